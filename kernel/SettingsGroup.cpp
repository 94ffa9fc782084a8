/*
 * Maps keys relative to a group onto full keys of a shared store and passes the calls on to it.
 * The group text is trimmed and turned into a prefix once, at construction; fullKey joins that
 * prefix, the array index if one applies and the trimmed key. The listing calls go the other way:
 * allKeys filters the store's keys by the prefix and cuts it off, and the two child listings pick
 * from its result. The store is held by plain pointer, so it must outlive its views.
 */
#include "kernel/SettingsGroup.h"

namespace Vorla {

namespace {
QString prefixOf(const QString& group)
{
    // The root group must give no "/", or its full keys would begin with one.
    return group.isEmpty() ? QString() : group + QLatin1Char('/');
}
} // namespace

SettingsGroupRO::SettingsGroupRO(ISettings* store, const QString& group)
    : settings(store), groupPath(trimKey(group)), groupPrefix(prefixOf(groupPath))
{
}

// The parent's current array index becomes part of the path: under "list" at element 2, "pen"
// gives "list/2/pen". The new view's own array mode starts off.
SettingsGroupRO::SettingsGroupRO(const SettingsGroupRO& parent, const QString& subGroup)
    : settings(parent.settings), groupPath(trimKey(parent.fullKey(subGroup))), groupPrefix(prefixOf(groupPath))
{
}

SettingsGroupRO::~SettingsGroupRO() = default;

bool SettingsGroupRO::isWritable() const { return false; }

QString SettingsGroupRO::trimKey(const QString& key)
{
    int from = 0, to = key.size();
    while (from < to && key[from] == QLatin1Char('/'))
        ++from;
    while (to > from && key[to - 1] == QLatin1Char('/'))
        --to;
    return key.mid(from, to - from);
}

QString SettingsGroupRO::effectivePrefix() const
{
    // Index 0 addresses the group itself, even in array mode.
    if (arrayMode && arrayIndex > 0)
        return groupPrefix + QString::number(arrayIndex) + QLatin1Char('/');
    return groupPrefix;
}

QString SettingsGroupRO::fullKey(const QString& key) const
{
    return effectivePrefix() + trimKey(key);
}

QVariant SettingsGroupRO::value(const QString& key, const QVariant& defaultValue) const
{
    return settings->value(fullKey(key), defaultValue);
}

bool SettingsGroupRO::contains(const QString& key) const
{
    return settings->contains(fullKey(key));
}

QStringList SettingsGroupRO::allKeys() const
{
    const QStringList keys = settings->allKeys();
    const QString p = effectivePrefix();
    if (p.isEmpty())
        return keys;
    QStringList result;
    for (const QString& key : keys)
        if (key.startsWith(p, Qt::CaseInsensitive))
            result << key.mid(p.size());
    return result;
}

QStringList SettingsGroupRO::childKeys() const
{
    QStringList result;
    for (const QString& key : allKeys())
        if (!key.contains(QLatin1Char('/')))
            result << key;
    return result;
}

QStringList SettingsGroupRO::childGroups() const
{
    QStringList result;
    for (const QString& key : allKeys()) {
        // A key without an inner "/" is a value, not a group; "a/b/c" gives "a", listed once
        // however many keys share it.
        if (key.indexOf(QLatin1Char('/'), 1) < 0)
            continue;
        const QString name = key.left(key.indexOf(QLatin1Char('/')));
        if (!result.contains(name))
            result << name;
    }
    return result;
}

SettingsGroupRW::SettingsGroupRW(ISettings* store, const QString& group)
    : SettingsGroupRO(store, group)
{
}

SettingsGroupRW::~SettingsGroupRW() = default;

bool SettingsGroupRW::isWritable() const { return settings->isWritable(); }

void SettingsGroupRW::setValue(const QString& key, const QVariant& value)
{
    settings->setValue(fullKey(key), value);
}

void SettingsGroupRW::remove(const QString& key)
{
    settings->remove(fullKey(key));
}

} // namespace Vorla
