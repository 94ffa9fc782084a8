// The preset value type and the four-character key codes.

#include "app/Preset.h"
#include "filter/ScriptParameters.h"

#include <gtest/gtest.h>

using Vorla::Preset;
using Vorla::presetKeyCode;

namespace {

// Lists the options as key=value in stored order, so one string comparison checks order,
// duplicates and empty values together; an empty value shows as "1=".
QString optionsText(const Preset& p)
{
    QStringList out;
    for (const Vorla::PresetOption& o : p.options)
        out << QStringLiteral("%1=%2").arg(o.key).arg(o.value);
    return out.join(QLatin1Char(' '));
}

TEST(Preset, KeyCodesPackFourCharactersBigEndian)
{
    // The first character lands in the highest byte: k, A, L, N are 6B, 41, 4C, 4E, giving
    // 0x6B414C4E, which is 1799441486.
    EXPECT_EQ(presetKeyCode("kALN"), 1799441486u);
    EXPECT_EQ(presetKeyCode("kABU"), 1799438933u);
    // Preset keys and the filter's script keys must stay the same numbers, so two codes are
    // checked against the script constants themselves.
    EXPECT_EQ(presetKeyCode("kAUf"), uint32_t(ScriptKey_refineEdges));
    EXPECT_EQ(presetKeyCode("kMNo"), uint32_t(ScriptKey_currMode));
    // A character above 255 packs as a zero byte; 255 itself is kept.
    EXPECT_EQ(presetKeyCode(QString::fromUtf8("k\xc4\x80LN")), 0x6B004C4Eu);
    // The bytes c3 bf are the single character U+00FF, so the string still counts as four
    // characters; c4 80 above is U+0100, the first one too large for a byte.
    EXPECT_EQ(presetKeyCode(QString::fromUtf8("k\xc3\xbfLN")), 0x6BFF4C4Eu);
    // Lengths 0, 3, 5 and 10 all give 0; the last is the hex spelling of a code, which is not
    // parsed as a number.
    for (const char* other : {"", "kAL", "kALNx", "0x6B414C4E"})
        EXPECT_EQ(presetKeyCode(QString::fromLatin1(other)), 0u) << other;
}

TEST(Preset, ValuesAreReadFromTheFirstOptionOfTheKey)
{
    Preset p;
    p.appendOption(1, "37");
    p.appendOption(1, "99");
    p.appendOption(2, "abc");
    p.appendOption(3, "0");
    p.appendOption(4, "-5");
    // Key 5 exists with an empty value, which must stay distinct from a missing key such as 99.
    p.appendOption(5, "");
    p.appendOption(6, "0x10");

    EXPECT_EQ(p.intValue(1, 7), 37);
    // Text that does not parse gives 0, not the default.
    EXPECT_EQ(p.intValue(2, 7), 0);
    EXPECT_EQ(p.intValue(5, 7), 0);
    // Numbers are read as decimal only: with prefix detection this would be 16.
    EXPECT_EQ(p.intValue(6, 7), 0);
    EXPECT_EQ(p.intValue(4, 7), -5);
    EXPECT_EQ(p.intValue(99, 7), 7);

    // Any nonzero number is true, negative ones included. Each default for a present key is the
    // opposite of the expected answer, so wrongly falling back to it would fail.
    EXPECT_TRUE(p.boolValue(1, false));
    EXPECT_TRUE(p.boolValue(4, false));
    EXPECT_FALSE(p.boolValue(3, true));
    EXPECT_FALSE(p.boolValue(2, true));
    EXPECT_TRUE(p.boolValue(99, true));
    EXPECT_FALSE(p.boolValue(99, false));

    EXPECT_EQ(p.text(1, "d"), "37");
    EXPECT_EQ(p.text(5, "d"), "");
    EXPECT_EQ(p.text(99, "d"), "d");
}

TEST(Preset, SettersReplaceTheFirstOptionOrAppend)
{
    Preset p;
    p.appendOption(1, "a");
    p.appendOption(2, "b");
    p.appendOption(1, "c");
    p.setInt(1, 40);
    p.setBool(2, true);
    p.setBool(3, false);
    p.setText(4, "x");
    p.setInt(5, -12);
    // Setting key 1 changes "a" and leaves the later "c"; keys 3, 4 and 5 were missing, so they go
    // to the end in call order.
    EXPECT_EQ(optionsText(p), "1=40 2=1 1=c 3=0 4=x 5=-12");
    // Appending never looks for an existing key: this adds a seventh option, and reads still find
    // the earlier "x".
    p.appendOption(4, "y");
    EXPECT_EQ(p.text(4), "x");
    EXPECT_EQ(p.options.size(), 7);
}

// ---- the settings text form ------------------------------------------------------------

TEST(PresetText, WritesNameVersionAndOptionsInOrder)
{
    Preset soft;
    soft.name = "Soft";
    soft.setInt(presetKeyCode("kALN"), 40);
    soft.setBool(presetKeyCode("kABU"), true);
    // The version was not set above, so 1.1 is what a new preset starts with.
    EXPECT_EQ(soft.toText(), "name{=}Soft{;}version{=}1.1{;}1799441486{=}40{;}1799438933{=}1");

    Preset back;
    ASSERT_TRUE(back.fromText(soft.toText()));
    EXPECT_EQ(back.name, "Soft");
    EXPECT_EQ(back.version, "1.1");
    EXPECT_EQ(optionsText(back), "1799441486=40 1799438933=1");

    // A key beyond 32 bits and empty values go through unchanged.
    Preset wide;
    wide.name = QString::fromUtf8("VORLA Demoir\xc3\xa9* (2)");
    wide.version = "";
    // The largest unsigned 64-bit value; a narrower or signed key type would lose it.
    wide.appendOption(18446744073709551615ull, "");
    // The target still holds two options from the first read, so the single option below shows
    // that reading replaces the list.
    ASSERT_TRUE(back.fromText(wide.toText()));
    EXPECT_EQ(back.name, wide.name);
    EXPECT_EQ(back.version, "");
    EXPECT_EQ(optionsText(back), "18446744073709551615=");
}

// Failure has two stages. A bad name or version item leaves the preset untouched; a bad later
// option comes after name and version are stored and the old options dropped, so the options read
// before it remain.
TEST(PresetText, ReadingTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name;    // after reading; the preset starts as "Before" 0.9 with 7=7
        const char* version;
        const char* options;
    };
    // In the second row the older separators win although the text uses the newer ones: splitting
    // at "=" makes the first key "name{", so the header is refused.
    const Case cases[] = {
        // The older separators, chosen by ";version=1.0;" anywhere.
        {"name=A;version=1.0;12=5;;13=x", true, "A", "1.0", "12=5 13=x"},
        {"name{=}A{;}version{=}1.1{;}12{=}5{;}x;version=1.0;y", false, "Before", "0.9", "7=7"},
        {"name=A;Version=1.0;12=5", false, "Before", "0.9", "7=7"},
        // Empty items are dropped; a key that is not a number reads as 0.
        {"{;}name{=}A{;}{;}version{=}1.1{;}{;}k{=}5{;}-3{=}6{;}", true, "A", "1.1", "0=5 0=6"},
        {"name{=}{;}version{=}{;}1{=}", true, "", "", "1="},
        // An option that is not one pair ends the reading with failure.
        {"name{=}A{;}version{=}1.1{;}12{=}5{;}oops", false, "A", "1.1", "12=5"},
        {"name{=}A{;}version{=}1.1{;}12{=}5{=}6{;}13{=}1", false, "A", "1.1", ""},
        // The first two items must be exactly the name and version pairs.
        {"", false, "Before", "0.9", "7=7"},
        {"name{=}A", false, "Before", "0.9", "7=7"},
        {"name{=}A{;}{;}", false, "Before", "0.9", "7=7"},
        {"version{=}1.1{;}name{=}A", false, "Before", "0.9", "7=7"},
        {"Name{=}A{;}version{=}1.1", false, "Before", "0.9", "7=7"},
        {"name{=}A{=}B{;}version{=}1.1", false, "Before", "0.9", "7=7"},
        {"name{=}A{;}version{=}1.1{=}", false, "Before", "0.9", "7=7"},
        {"name=A;version=1.1;12=5", false, "Before", "0.9", "7=7"},
    };
    for (const Case& c : cases) {
        Preset p;
        p.name = "Before";
        p.version = "0.9";
        // A nonempty starting option lets a row tell an untouched preset (7=7) from a cleared one.
        p.appendOption(7, "7");
        // These checks do not stop the loop, so the text is printed to identify the failing row.
        EXPECT_EQ(p.fromText(QString::fromUtf8(c.text)), c.ok) << c.text;
        EXPECT_EQ(p.name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(p.version, QString::fromUtf8(c.version)) << c.text;
        EXPECT_EQ(optionsText(p), QString::fromUtf8(c.options)) << c.text;
    }
}

} // namespace
