// The driver's step files without a window: every step and its arguments,
// quoting and comments, and the lines refused with their numbers; reading
// refuses large files, links and folders.

#include "app/UiScript.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using Vorla::App::UiStep;
using Vorla::App::parseUiScript;

namespace {

// A refused text fails the test through EXPECT but still returns, so callers check the number of
// steps before they index them.
std::vector<UiStep> parsed(const char* text)
{
    std::vector<UiStep> steps;
    QString error;
    int line = 0;
    EXPECT_TRUE(parseUiScript(QByteArray(text), steps, &error, &line)) << line << ": " << error.toStdString();
    return steps;
}

} // namespace

TEST(UiScript, EveryStepWithItsArgumentsAndLine)
{
    const std::vector<UiStep> steps = parsed("# a comment\n"
                                             "timeout 5000\n"
                                             "\n"
                                             "wait-idle\n"
                                             "wait-idle 250   # its own limit\n"
                                             "type LmNoiseLabel 80\n"
                                             "type comboPresets \"My look #2\"\n"
                                             "key Ctrl+R\r\n"
                                             "key Enter\n"
                                             "click btnOK\n"
                                             "answer \"&Don't apply\"\n"
                                             "answer \"say \\\"no\\\"\"\n"
                                             "expect-text LmNoiseLabel 80\n"
                                             "expect-modified\n"
                                             "shot after-run_2\n"
                                             "\tclose\n"
                                             "resize 1400 1000\n");
    // The loop below runs to steps.size() and indexes expected with it, so a wrong count has to
    // stop here.
    ASSERT_EQ(steps.size(), 15u);
    const struct {
        UiStep::Kind kind;
        int line;
        QStringList args;
    } expected[] = {
        {UiStep::Timeout, 2, {"5000"}},
        {UiStep::WaitIdle, 4, {}},
        {UiStep::WaitIdle, 5, {"250"}},
        {UiStep::Type, 6, {"LmNoiseLabel", "80"}},
        {UiStep::Type, 7, {"comboPresets", "My look #2"}},
        {UiStep::Key, 8, {"Ctrl+R"}},
        {UiStep::Key, 9, {"Enter"}},
        {UiStep::Click, 10, {"btnOK"}},
        {UiStep::Answer, 11, {"&Don't apply"}},
        {UiStep::Answer, 12, {"say \"no\""}},
        {UiStep::ExpectText, 13, {"LmNoiseLabel", "80"}},
        {UiStep::ExpectModified, 14, {}},
        {UiStep::Shot, 15, {"after-run_2"}},
        {UiStep::Close, 16, {}},
        {UiStep::Resize, 17, {"1400", "1000"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].kind, expected[i].kind);
        EXPECT_EQ(steps[i].line, expected[i].line);
        EXPECT_EQ(steps[i].args, expected[i].args);
    }
    EXPECT_EQ(steps[0].ms, 5000);
    // -1 marks a wait-idle that gives no limit of its own; the next one carries its 250.
    EXPECT_EQ(steps[1].ms, -1);
    EXPECT_EQ(steps[2].ms, 250);
    // The source text ends before the comment and the blanks in front of it.
    EXPECT_EQ(steps[2].source, QString("wait-idle 250"));
    // This line ended in CR LF; a CR left in the argument would spoil the key name.
    EXPECT_EQ(steps[5].keys, QKeySequence(Qt::CTRL | Qt::Key_R));
    // Qt keeps Key_Enter, the keypad's key, apart from Key_Return, so "Enter" does not mean the
    // main one.
    EXPECT_EQ(steps[6].keys, QKeySequence(Qt::Key_Enter));
    EXPECT_EQ(steps[14].width, 1400);
    EXPECT_EQ(steps[14].height, 1000);
}

// Each refused line is named by its number and nothing is kept.
TEST(UiScript, AnUnknownStepOrAMalformedLineIsRefusedWithItsLine)
{
    // Each reason is only a part of the expected message. The numeric cases sit just outside a
    // range: 0 and 3600001 for a timeout, 0 and 16385 for a window side. Where a good line comes
    // first, as in "wait-idle" before "frobnicate", the number must be that of the bad line, 2.
    const struct {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"wait-idle\nfrobnicate now\n", 2, "unknown step \"frobnicate\""},
        {"WAIT-IDLE\n", 1, "unknown step"},
        {"\n\ntimeout\n", 3, "timeout takes 1 argument(s), not 0"},
        {"timeout 0\n", 1, "no time limit"},
        {"timeout 3600001\n", 1, "no time limit"},
        {"timeout 12abc\n", 1, "no time limit"},
        {"wait-idle 1 2\n", 1, "takes 0 to 1 arguments"},
        {"type LmNoiseLabel\n", 1, "type takes 2 argument(s), not 1"},
        {"type Lm/Noise 80\n", 1, "no object name"},
        {"click\n", 1, "click takes 1 argument(s)"},
        {"click a b\n", 1, "click takes 1 argument(s), not 2"},
        {"key Ctrl+R,Ctrl+S\n", 1, "no key sequence of one key"},
        {"key Ctrl\n", 1, "no key sequence of one key"},
        {"key NoSuchKey\n", 1, "no key sequence of one key"},
        {"answer\n", 1, "answer takes 1 argument(s)"},
        {"answer \"\"\n", 1, "answer needs a button text"},
        {"answer \"&Don't apply\n", 1, "not closed"},
        {"answer \"a\"b\n", 1, "runs into the next one"},
        {"answer a\"b\n", 1, "a quote inside an argument"},
        {"shot ../escape\n", 1, "no screenshot name"},
        {"shot a.png\n", 1, "no screenshot name"},
        {"shot \"two words\"\n", 1, "no screenshot name"},
        {"shot aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", 1, "no screenshot name"},
        {"expect-modified now\n", 1, "takes 0 argument(s)"},
        {"resize 1400\n", 1, "resize takes 2 argument(s), not 1"},
        {"resize 0 600\n", 1, "no window size"},
        {"resize 800 16385\n", 1, "no window size"},
        {"close\nclose \x01\n", 2, "control character"},
        {"close\n\xff\xfe\n", 2, "not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with one element, so the check for an empty list below proves that a refusal
        // clears what the caller passed in as well as the steps read before the bad line.
        std::vector<UiStep> steps(1);
        QString error;
        int line = 0;
        EXPECT_FALSE(parseUiScript(QByteArray(c.text), steps, &error, &line));
        EXPECT_EQ(line, c.line);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(steps.empty());
    }
}

TEST(UiScript, ReadingTakesAtMost64KiBOfARegularFile)
{
    const std::string dir = TestSupport::freshDir("ui-script");
    const std::string full = dir + "/full.steps", over = dir + "/over.steps", link = dir + "/link.steps";
    // Exactly at the limit: 65530 marks plus the six bytes of "\nclose" make 65536. The unnamed
    // stream is closed at the end of the statement, so the file is complete before it is read.
    std::ofstream(full) << std::string(64 * 1024 - 6, '#') << "\nclose";
    // One byte too many: 65536 marks and a line end make 65537.
    std::ofstream(over) << std::string(64 * 1024, '#') << "\n";
    // The link leads to the file that is accepted below, so its refusal is due to the link and not
    // to the content.
    ASSERT_EQ(symlink(full.c_str(), link.c_str()), 0);
    QByteArray text;
    QString error;
    ASSERT_TRUE(Vorla::App::readUiScript(QString::fromStdString(full), text, &error)) << error.toStdString();
    EXPECT_EQ(text.size(), 64 * 1024);
    std::vector<UiStep> steps;
    int line = 0;
    ASSERT_TRUE(parseUiScript(text, steps, &error, &line));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].line, 2);
    // A folder can be opened for reading on Linux, so it is refused by its kind, while the link
    // and the absent file already fail to open.
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        {over, "larger than 65536 bytes"},
        {link, "cannot open"},
        {dir, "not a regular file"},
        {dir + "/absent.steps", "cannot open"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(Vorla::App::readUiScript(QString::fromStdString(r.path), text, &error));
        EXPECT_TRUE(error.contains(r.reason)) << error.toStdString();
        // On the first pass text still holds the 65536 bytes read above, so this shows that a
        // failed read empties it.
        EXPECT_TRUE(text.isEmpty());
    }
}
