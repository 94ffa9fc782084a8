/*
 * Checks how LogRuleSet parses log rules, drops redundant ones and picks the level for a category.
 * A new set already holds two built-in rules, *=critical and qt*=info, and parsed rules are added
 * after them. Order carries the meaning, since the last matching rule decides; removeRedundant may
 * only drop rules that the later or earlier ones make pointless. Most tests compare the text from
 * describe(), so they also fix the order of the rules.
 */
#include "kernel/LogRules.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>

namespace {

std::string rulesOf(const LogRuleSet& set) { return set.describe().toStdString(); }

// Parses each text in a separate call, as is done for the common and product sections, and removes
// redundant rules once at the end. Later texts therefore override earlier ones.
LogRuleSet cleaned(std::initializer_list<const char*> texts)
{
    LogRuleSet set;
    for (const char* t : texts)
        set.parseRules(t);
    set.removeRedundant();
    return set;
}

} // namespace

// A star is accepted only at the end of a name, and level names are case-sensitive, so "Debug"
// fails.
TEST(LogRules, RejectedPiecesAreReportedWithTheirText)
{
    const char* rejected[] = {"a=*debug", "lib.*.x=debug", "x=verbose", "x==debug", "=debug", "x=Debug", "novalue"};
    for (const char* piece : rejected) {
        SCOPED_TRACE(piece);
        LogRuleSet set;
        set.parseRules(piece);
        // Only the two built-in rules are left: a rejected piece adds nothing.
        EXPECT_EQ(set.rules.size(), 2u);
        EXPECT_EQ(set.errors, QByteArray("Logger ERROR: LogRule::parse() failed on \"") + piece + "\"");
    }
}

// Rules are separated by semicolons or line breaks, and blanks around the parts are ignored. A #
// ends the whole line, not just its piece, so "a=debug;#b=info;c=warning" yields only the first
// rule. The word true means debug, while false, none and off are stored as fatal, which switches
// the category off.
TEST(LogRules, AcceptedForms)
{
    struct Case {
        const char* text;
        const char* added;   // describe() lines after the two built-ins
    };
    const Case cases[] = {
        {"lib.cmm = debug", "lib.cmm=debug\n"},
        {"lib.kernel=debug # all", "lib.kernel=debug\n"},
        {"a=debug;#b=info;c=warning", "a=debug\n"},
        {"lib.*=true\nx=false;y=none;z=off", "lib.*=debug\nx=fatal\ny=fatal\nz=fatal\n"},
        {"p*=info;q=critical;r=warning", "p*=info\nq=critical\nr=warning\n"},
        {"# only a comment", ""},
        {";; a=debug ;\n", "a=debug\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogRuleSet set;
        set.parseRules(c.text);
        EXPECT_TRUE(set.errors.isEmpty()) << set.errors.toStdString();
        EXPECT_EQ(rulesOf(set), std::string("*=critical\nqt*=info\n") + c.added);
    }
    LogRuleSet star;
    star.parseRules("lib.*=debug");
    // The star is not stored in the name but as the prefix flag; describe() adds it again.
    EXPECT_EQ(star.rules.back().name, "lib.");
    EXPECT_EQ(star.rules.back().isPrefix, 1);
}

// A rule goes when a later one covers all its names, or when it repeats the level that an earlier
// rule already gives. With "qt.network=debug;q*=warning" the last rule covers both qt.network and
// the built-in qt*, so only *=critical and q*=warning remain.
TEST(LogRules, RedundantRulesAreRemoved)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> texts;
        const char* remaining;
    };
    const Case cases[] = {
        {"prefix then a different exact level", {"lib.*=debug;lib.kernel=critical"},
         "*=critical\nqt*=info\nlib.*=debug\nlib.kernel=critical\n"},
        {"user catch-all removes built-ins and a later repeat", {"*=critical;lib.kernel=critical"},
         "*=critical\n"},
        {"later prefix covers an earlier exact", {"lib.kernel=debug;lib.*=info"},
         "*=critical\nqt*=info\nlib.*=info\n"},
        {"common then product section: product wins", {"lib.kernel=debug;", "lib.kernel=warning;"},
         "*=critical\nqt*=info\nlib.kernel=warning\n"},
        {"the opposite order", {"lib.kernel=warning;", "lib.kernel=debug;"},
         "*=critical\nqt*=info\nlib.kernel=debug\n"},
        {"exact rule repeating its prefix's level", {"lib.*=warning;lib.cmm=warning"},
         "*=critical\nqt*=info\nlib.*=warning\n"},
        {"later shorter prefix covers longer names", {"qt.network=debug;q*=warning"},
         "*=critical\nq*=warning\n"},
        {"exact rule does not cover a prefix of its name", {"lib.kernel*=debug;lib.kernel=warning"},
         "*=critical\nqt*=info\nlib.kernel*=debug\nlib.kernel=warning\n"},
        {"a user's info under Qt's built-in info stays (it opens quiet categories)", {"qt.quiet*=info"},
         "*=critical\nqt*=info\nqt.quiet*=info\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rulesOf(cleaned(c.texts)), c.remaining);
    }
}

TEST(LogRules, LastMatchingRuleDecides)
{
    const LogRuleSet none = cleaned({});
    EXPECT_EQ(none.levelFor("lib.kernel"), QtCriticalMsg);
    EXPECT_EQ(none.levelFor("qt.network"), QtInfoMsg);
    EXPECT_EQ(none.levelFor("default"), QtCriticalMsg);

    const LogRuleSet set = cleaned({"lib.*=debug;lib.cmm=warning;lib.kernel=off"});
    EXPECT_EQ(set.levelFor("lib.ds"), QtDebugMsg);
    EXPECT_EQ(set.levelFor("lib.cmm"), QtWarningMsg);
    // The rule for lib.cmm is exact, so the longer name falls back to lib.*, which gives debug.
    EXPECT_EQ(set.levelFor("lib.cmmx"), QtDebugMsg);
    EXPECT_EQ(set.levelFor("lib.kernel"), QtFatalMsg);
    // The prefix is "lib." with its dot, so libx matches only the catch-all.
    EXPECT_EQ(set.levelFor("libx"), QtCriticalMsg);

    LogRuleSet empty;
    empty.rules.clear();
    // Without the built-in rules nothing matches, and -1 tells that apart from a real level.
    EXPECT_EQ(empty.levelFor("anything"), -1);
}

// Qt's message type numbers do not follow severity: QtInfoMsg is 4, above QtFatalMsg at 3.
// Comparing the raw numbers would therefore go wrong for info, which is why each level has its own
// row here.
TEST(LogRules, LevelsEnableTheirTypeAndEverythingMoreSevere)
{
    struct Case {
        int level;
        bool debug, info, warning, critical;
    };
    const Case cases[] = {
        {QtDebugMsg, true, true, true, true},   {QtInfoMsg, false, true, true, true},
        {QtWarningMsg, false, false, true, true}, {QtCriticalMsg, false, false, false, true},
        {QtFatalMsg, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        QLoggingCategory category("test.levels");
        LogRuleSet::applyLevel(&category, c.level);
        EXPECT_EQ(category.isDebugEnabled(), c.debug);
        EXPECT_EQ(category.isInfoEnabled(), c.info);
        EXPECT_EQ(category.isWarningEnabled(), c.warning);
        EXPECT_EQ(category.isCriticalEnabled(), c.critical);
    }
}

// Rules before the first section and in sections for other names are ignored without an error.
// Section names may have blanks around them and differ in case, and a section that appears twice
// is joined, so lib.ds follows lib.kernel in the common rules.
TEST(LogRules, RulesFileSections)
{
    const QString path = QString::fromStdString(TestSupport::inTestRoot("LogRules.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stray=debug\n"
            "[common]\n"
            "lib.kernel=debug   # user's choice\n"
            "\n"
            "  [ CALMORA ]  \n"
            "lib.kernel=warning\n"
            "[other]\n"
            "lib.nn=debug\n"
            "[common]\n"
            "lib.ds=info\n");
    // Writes out the buffered text; the file is read again by name below.
    f.close();
    QByteArray common, product, errors;
    LogRuleSet::readRulesFile(path, common, product, errors);
    // Comments are cut off and each rule ends in a semicolon, so the result can be passed to
    // parseRules as it is.
    EXPECT_EQ(common, "lib.kernel=debug;lib.ds=info;");
    EXPECT_EQ(product, "lib.kernel=warning;");
    EXPECT_TRUE(errors.isEmpty());

    LogRuleSet::readRulesFile(path + ".missing", common, product, errors);
    EXPECT_EQ(errors, "Error opening \"" + path.toUtf8() + ".missing\"\n");
}
