/*
 * Looks up and edits an ordered list of numbered text values and converts it to and from a single
 * string. Typed reads go through find() and typed writes through setText(), so both act on the
 * first option of a key. fromText() appends instead, which keeps repeated keys in their order, the
 * later ones out of reach of the typed reads. Numbers and booleans exist only as text and are
 * parsed at each read.
 */
#include "app/Preset.h"

#include <QStringList>

namespace Vorla {

// The pointer leads into options, so it must not be kept across a change of the list.
const PresetOption* Preset::find(uint64_t key) const
{
    for (const PresetOption& option : options)
        if (option.key == key)
            return &option;
    return nullptr;
}

int Preset::intValue(uint64_t key, int def) const
{
    const PresetOption* option = find(key);
    if (!option)
        return def;
    bool ok = false;
    const int v = option->value.toInt(&ok, 10);
    return ok ? v : 0;
}

bool Preset::boolValue(uint64_t key, bool def) const
{
    // The text "true" is not a number and reads as false even when def is true, while "2" reads as
    // true.
    return intValue(key, def ? 1 : 0) != 0;
}

QString Preset::text(uint64_t key, const QString& def) const
{
    const PresetOption* option = find(key);
    return option ? option->value : def;
}

void Preset::setInt(uint64_t key, int value)
{
    setText(key, QString::number(value));
}

void Preset::setBool(uint64_t key, bool value)
{
    setText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Preset::setText(uint64_t key, const QString& value)
{
    for (PresetOption& option : options)
        if (option.key == key) {
            option.value = value;
            return;
        }
    appendOption(key, value);
}

void Preset::appendOption(uint64_t key, const QString& value)
{
    options.append(PresetOption{key, value});
}

QString Preset::toText() const
{
    QString out = QStringLiteral("name{=}") + name + QStringLiteral("{;}version{=}") + version;
    for (const PresetOption& option : options)
        out += QStringLiteral("{;}") + QString::number(option.key) + QStringLiteral("{=}") + option.value;
    return out;
}

bool Preset::fromText(const QString& text)
{
    if (text.isEmpty())
        return false;
    const bool oldForm = text.contains(QStringLiteral(";version=1.0;"), Qt::CaseSensitive);
    const QString itemSeparator = oldForm ? QStringLiteral(";") : QStringLiteral("{;}");
    const QString pairSeparator = oldForm ? QStringLiteral("=") : QStringLiteral("{=}");
    // Empty items are skipped, so a trailing separator does no harm; within a pair empty parts are
    // kept, so that "name{=}" still gives two parts and an empty name.
    const QStringList items = text.split(itemSeparator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (items.size() < 2)
        return false;
    const QStringList namePair = items[0].split(pairSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    const QStringList versionPair = items[1].split(pairSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (namePair.size() != 2 || namePair[0] != QLatin1String("name") || versionPair.size() != 2 ||
        versionPair[0] != QLatin1String("version"))
        return false;
    name = namePair[1];
    version = versionPair[1];
    options.clear();
    for (int i = 2; i < items.size(); ++i) {
        const QStringList pair = items[i].split(pairSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (pair.size() != 2)
            return false;
        bool ok = false;
        const qulonglong key = pair[0].toULongLong(&ok, 10);
        appendOption(ok ? key : 0, pair[1]);
    }
    return true;
}

uint32_t presetKeyCode(const QString& key)
{
    if (key.size() != 4)
        return 0;
    uint32_t code = 0;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        // "kALN" grows from 0x6B through 0x6B41 and 0x6B414C to 0x6B414C4E; four characters
        // exactly fill the 32 bits.
        code = (code << 8) | (u > 255 ? 0u : u);
    }
    return code;
}

} // namespace Vorla
