#include "app/Preset.h"

namespace Vorla {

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

uint32_t presetKeyCode(const QString& key)
{
    if (key.size() != 4)
        return 0;
    uint32_t code = 0;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        code = (code << 8) | (u > 255 ? 0u : u);
    }
    return code;
}

} // namespace Vorla
