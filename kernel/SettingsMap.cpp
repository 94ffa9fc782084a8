/*
 * Keeps settings in one sorted flat map, where groups exist only as shared key beginnings. That
 * order lets remove and contains find a group with lower_bound instead of a full scan. The
 * changing calls set the dirty flag even when the content stays the same.
 */
#include "kernel/SettingsMap.h"

namespace Vorla {

void SettingsMap::clear()
{
    dirty = true;
    map.clear();
}

QStringList SettingsMap::allKeys() const
{
    QStringList keys;
    keys.reserve(int(map.size()));
    for (const auto& entry : map)
        keys << entry.first;
    return keys;
}

void SettingsMap::setValue(const QString& key, const QVariant& value)
{
    dirty = true;
    map[key] = value;
}

QVariant SettingsMap::value(const QString& key, const QVariant& defaultValue) const
{
    const auto it = map.find(key);
    return it == map.end() ? defaultValue : it->second;
}

void SettingsMap::remove(const QString& key)
{
    dirty = true;
    if (key.isEmpty()) {
        map.clear();
        return;
    }
    const auto first = map.lower_bound(key);
    if (key.back().unicode() == 0xFFFF) {
        // No code unit above it: walk the keys that begin with the text.
        auto it = first;
        while (it != map.end() && it->first.startsWith(key))
            it = map.erase(it);
        return;
    }
    // Raising the last code unit gives the first text past the range: for "a/b", the keys from
    // "a/b" up to but not including "a/c" go.
    QString upper = key;
    upper.back() = QChar(ushort(key.back().unicode() + 1));
    map.erase(first, map.lower_bound(upper));
}

bool SettingsMap::contains(const QString& key) const
{
    if (map.count(key))
        return true;
    // The added "/" keeps "ab/x" from counting as content of "a".
    const QString group = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    const auto it = map.lower_bound(group);
    return it != map.end() && it->first.startsWith(group);
}

} // namespace Vorla
