/*
 * Converts filter settings to and from the property tree that carries them as script parameters,
 * and checks both directions. Key text is tested first, then writing, then reading. Trees come
 * either from putScriptParameters or, built by hand, from entry and treeOf;
 * fillFromScriptParameters reads them into an FltOption whose fields are compared. The last test
 * also captures the log, since that is where the reader reports entries it cannot use.
 */
#include "filter/ScriptParameters.h"
#include "support/LogCapture.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sets only the value and the key. A written entry also carries "t" and "f", but the reading tests
// below get by without them.
ScriptTree entry(const std::string& n, const std::string& v)
{
    ScriptTree e;
    e.put("v", v);
    e.put("n", n);
    return e;
}

// push_back keeps the order and lets equal names stand side by side, where put would overwrite the
// earlier "z".
ScriptTree treeOf(std::initializer_list<ScriptTree> entries)
{
    ScriptTree t;
    for (const ScriptTree& e : entries)
        t.push_back(ScriptTree::value_type("z", e));
    return t;
}

} // namespace

TEST(ScriptKeys, TextAndParse)
{
    EXPECT_EQ(scriptKeyText(ScriptKey_currMode), "kMNo");
    EXPECT_EQ(scriptKeyText(ScriptKey_refineEdges), "kAUf");
    EXPECT_EQ(scriptKeyText(ScriptType_long), "long");
    EXPECT_EQ(scriptKeyText(1), "0x00000001");
    EXPECT_EQ(scriptKeyText(0x6B4D4E80), "0x6B4D4E80") << "a byte of 0x80 is not printable";
    // Both 0x20 and 0x7F still come out as characters, so one byte of 0x80, as above, is what
    // turns the whole key into hex.
    EXPECT_EQ(scriptKeyText(0x204D4E7F), " MN\x7F");

    EXPECT_EQ(parseScriptKey("kALA"), 0x6B414C41u);
    EXPECT_EQ(parseScriptKey("0x6B414C41"), 0x6B414C41u);
    EXPECT_EQ(parseScriptKey("0x41"), 0x30783431u) << "four characters are read as characters first";
    // What is neither four characters long nor "0x" with valid digits gives 0: here bad digits,
    // then no digits, then one character too few.
    EXPECT_EQ(parseScriptKey("0xZZ9"), 0u);
    EXPECT_EQ(parseScriptKey("0x"), 0u);
    EXPECT_EQ(parseScriptKey("kAL"), 0u);
    // The escape \x80 stops before "k", which is no hex digit, so this literal has exactly four
    // characters. Sign-extended bytes would spill ones into the bytes above them.
    EXPECT_EQ(parseScriptKey("\xff\x01\x80k"), 0xFF01806Bu) << "characters as unsigned bytes";
}

TEST(ScriptParameters, WritingTheDefaults)
{
    ScriptTree tree;
    putScriptParameters(FltOption(), tree);
    ASSERT_EQ(tree.size(), 18u);
    const char* keys[] = {"kMNo", "kMAI", "kPAI", "kPSH", "kPED", "kASt", "kAMo", "kALA", "kALN",
                          "kALS", "kACN", "kACS", "kABL", "kAUA", "kAUf", "kABU", "kABS", "kAHB"};
    // Matched to keys by position, so the order of the entries is part of what is checked. "kASt"
    // holds chkUseOldAlg as one of two numbers: 1632851521 stands for 0 and 1632851511 for 1.
    const char* values[] = {"0",  "0",  "false", "0",  "100", "1632851521", "false", "100", "30",
                            "30", "30", "30",    "80", "0",   "0",          "false", "10",  "6"};
    int i = 0;
    for (const auto& child : tree) {
        EXPECT_EQ(child.first, "z");
        std::vector<std::string> names;
        for (const auto& sub : child.second)
            names.push_back(sub.first);
        EXPECT_EQ(names, (std::vector<std::string>{"v", "n", "t", "f"}));
        EXPECT_EQ(child.second.get<std::string>("n"), keys[i]);
        EXPECT_EQ(child.second.get<std::string>("v"), values[i]) << keys[i];
        // Positions 2, 6 and 15 are kPAI, kAMo and kABU, the entries whose values are written as
        // "true" or "false".
        const bool isBool = i == 2 || i == 6 || i == 15;
        EXPECT_EQ(child.second.get<std::string>("t"), isBool ? "bool" : "long");
        EXPECT_EQ(child.second.get<std::string>("f"), "0");
        ++i;
    }

    FltOption set;
    set.chkUseOldAlg = 1;
    set.postAI = 1;
    set.s_denoiseFilter.halfSizeBox = 17;
    ScriptTree t2;
    putScriptParameters(set, t2);
    FltOption back;
    // The memcmp below covers padding too, and reading leaves padding as it finds it, so back
    // needs known zero bytes there to match set.
    std::memset(static_cast<void*>(&back), 0, sizeof back);
    fillFromScriptParameters(back, t2);
    EXPECT_EQ(std::next(t2.begin(), 5)->second.get<std::string>("v"), "1632851511");
    EXPECT_EQ(std::next(t2.begin(), 2)->second.get<std::string>("v"), "true");
    EXPECT_EQ(std::memcmp(&back, &set, sizeof set), 0) << "a written record reads back byte for byte";
}

TEST(ScriptParameters, ReadingClampsEachKey)
{
    struct Case {
        const char* n;
        const char* v;
        std::function<int(const FltOption&)> field;
        int expected;
    };
    auto htBlur = [](const FltOption& o) { return o.s_denoiseFilter.htBlurRadius; };
    auto quality = [](const FltOption& o) { return o.s_denoiseFilter.halfSizeBox; };
    auto oldAlg = [](const FltOption& o) { return int(o.chkUseOldAlg); };
    // Limits are tried from outside and from within: kABS is held to 5..50, so 3 becomes 5, 60
    // becomes 50 and 6 stays 6; kAHB is held to 1..20. For kASt even an unlisted number such as 0
    // selects the old algorithm. Switches accept "true" as well as "1", and a key may be given in
    // hex.
    const Case cases[] = {
        {"kABS", "3", htBlur, 5},
        {"kABS", "60", htBlur, 50},
        {"kABS", "6", htBlur, 6},
        {"kABS", "5", htBlur, 5},
        {"kAHB", "0", quality, 1},
        {"kAHB", "25", quality, 20},
        {"kAHB", "2", quality, 2},
        {"kALN", "-4", [](const FltOption& o) { return o.s_denoiseFilter.LmNoise; }, 0},
        {"kMAI", "7", [](const FltOption& o) { return o.curAImode; }, 2},
        {"kMNo", "5", [](const FltOption& o) { return o.currMode; }, 5},
        {"kMNo", "101", [](const FltOption& o) { return o.currMode; }, 100},
        {"kASt", "0", oldAlg, 1},
        {"kASt", "1632851511", oldAlg, 1},
        {"kASt", "1632851521", oldAlg, 0},
        {"0x6B414C41", "42", [](const FltOption& o) { return o.LmAmount; }, 42},
        {"kAUf", "77", [](const FltOption& o) { return o.s_denoiseSharp.refineEdges; }, 77},
        {"kAUA", "200", [](const FltOption& o) { return o.s_denoiseSharp.unsharpAmount; }, 100},
        {"kABU", "true", [](const FltOption& o) { return int(o.s_denoiseFilter.htBoxRestore); }, 1},
        {"kAMo", "true", [](const FltOption& o) { return int(o.chkAutoMode); }, 1},
        {"kPAI", "1", [](const FltOption& o) { return int(o.postAI); }, 1},
    };
    for (const Case& c : cases) {
        // A fresh record and a tree of one entry for each case, so no case can lean on the result
        // of another.
        FltOption o;
        o.chkUseOldAlg = 0;
        fillFromScriptParameters(o, treeOf({entry(c.n, c.v)}));
        EXPECT_EQ(c.field(o), c.expected) << c.n << " = " << c.v;
    }
}

TEST(ScriptParameters, ReadingStartsFromTheDefaultsAndSkipsWhatItCannotUse)
{
    TestSupport::LogCapture log;
    FltOption o;
    o.LmAmount = 7;             // not in the tree: back to the default
    o.s_denoiseFilter.LmNoise = 99;
    o.padding1[0] = 0x5A;       // padding is left as it is
    ScriptTree bad = entry("kALN", "lots");
    ScriptTree noValue;
    noValue.put("n", "kALS");
    ScriptTree noKey;
    noKey.put("v", "12");
    // Good, unknown and broken entries are mixed on purpose: a broken one must not stop the reader
    // from reaching those after it, such as the kACN entry appended last.
    const ScriptTree tree = treeOf({
        entry("kXYZ", "5"),     // unknown four-character key
        entry("kABL", "10"),
        entry("kABL", "20"),    // the later of two equal keys wins
        bad, noValue, noKey,
        entry("kCrap", "junk"), // unknown key: "v" is never read
    });
    ScriptTree other = entry("kACN", "44");
    ScriptTree withOtherName = tree;
    withOtherName.push_back(ScriptTree::value_type("q", other)); // any child name
    fillFromScriptParameters(o, withOtherName);

    EXPECT_EQ(o.LmAmount, 100);
    EXPECT_EQ(o.s_denoiseFilter.LmNoise, 30) << "a bad value keeps the default, not the previous value";
    EXPECT_EQ(o.s_denoiseFilter.BlurLerp, 20);
    EXPECT_EQ(o.s_denoiseFilter.CrNoise, 44);
    EXPECT_EQ(o.padding1[0], 0x5A);

    // Each captured message has to be one of these criticals, so a warning about kXYZ or kCrap
    // would fail the test too.
    int criticals = 0;
    for (const TestSupport::LoggedMessage& l : log.messages()) {
        EXPECT_EQ(l.type, QtCriticalMsg);
        EXPECT_EQ(l.category, "default");
        EXPECT_TRUE(l.text.startsWith("ptree_error caught, ")) << l.text.toStdString();
        ++criticals;
    }
    EXPECT_EQ(criticals, 3) << "bad value, missing v, missing n";
}
