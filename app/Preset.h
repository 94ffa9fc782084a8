#pragma once
// A named set of settings-panel values: the built-in presets, the user's own
// and the panel state kept between runs.

#include <QList>
#include <QString>

#include <cstdint>

namespace Vorla {

// One value of a preset. The key is a four-character settings code
// (ScriptParameterKey) compared as a whole number; the value is the decimal
// text of an integer, booleans "0" or "1".
struct PresetOption {
    uint64_t key = 0;
    QString value;
};

struct Preset {
    QString name;        // an empty name marks the separator entry of the list
    QString version = QStringLiteral("1.1"); // that of every preset the program creates or fills
    int32_t id = 0;      // change counter value; not stored
    QList<PresetOption> options;

    // The first option of the key read as a base-10 integer: text that does
    // not parse gives 0; def only when no option has the key.
    int intValue(uint64_t key, int def) const;
    // intValue() != 0.
    bool boolValue(uint64_t key, bool def) const;
    // The first option's text, or def.
    QString text(uint64_t key, const QString& def = QString()) const;

    // Replace the first option of the key, or append one at the end.
    void setInt(uint64_t key, int value);
    void setBool(uint64_t key, bool value);
    void setText(uint64_t key, const QString& value);
    // Appends without looking for the key.
    void appendOption(uint64_t key, const QString& value);

    // The settings text form: "name{=}<name>{;}version{=}<version>", then
    // "{;}<key>{=}<value>" per option in list order, the key as an unsigned
    // decimal number. Name and values are written as they are.
    QString toText() const;
    // Reads the settings text form; a text holding ";version=1.0;" uses the
    // older separators ";" and "=". Fails on an empty text, on fewer than
    // two items, and when the first two items are not exactly the name and
    // the version pairs: the preset is then left as it was. An option item
    // that is not one pair stops the reading with failure, keeping the
    // options read before it; a key that is not a number reads as 0.
    bool fromText(const QString& text);

private:
    const PresetOption* find(uint64_t key) const;
};

// The code of a four-character key: its characters packed big-endian, one
// byte each, a character above 255 giving a zero byte. Any other length
// gives 0, which matches no key.
uint32_t presetKeyCode(const QString& key);

} // namespace Vorla
