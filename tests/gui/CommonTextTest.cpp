/*
 * Checks the tool tip and status tip a button receives for a numeric kind, and that its own text
 * is emptied. The first test walks a table of kinds without a translator, including numbers that
 * have no texts; the second installs a catalogue and applies the same kinds again to buttons
 * already filled. Each test makes its own QApplication on the stack, which is gone before the next
 * test makes another.
 */
#include "gui/CommonText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <QTranslator>

namespace {

// QApplication takes argc by reference and needs argv for its whole lifetime, so both live at file
// scope.
int g_argc = 1;
char g_arg0[] = "gui_common_text_test";
char* g_argv[] = {g_arg0, nullptr};

struct Expected {
    int kind;
    const char* toolTip;
    const char* statusTip;
};

// The source texts: without a catalogue each is shown as it stands.
const Expected kTable[] = {
    {0, "", ""},
    {1, "Load image from file", "LoadImage_HINT"},
    {2, "Save result image into file", "SaveImage_HINT"},
    {3, "Print result image on printer", "Print_HINT"},
    {4, "Help", "Help_HINT"},
    {5, "About the program", "Info_HINT"},
    {6, "Apply the result to the image", "Apply_HINT"},
    {7, "Preferences", "BTN_OPTION_HINT"},
    {8, "Run", "Run_HINT"},
    {9, "Cancel the result", "Cancel_HINT"},
    {10, "Undo", "BTN_UNDO_HINT"},
    {11, "Redo", "BTN_REDO_HINT"},
    {12, "Calmora AI home page...", ""},
    {13, "Batch processing", "BTN_BATCH_HINT"},
    {14, "Share", "BTN_SHARE_HINT"},
    {15, "", ""},
    {-1, "", ""},
    {1000, "", ""},
};

TEST(CommonText, KindsGiveTheirTextsAndEmptyTheButtonText)
{
    QApplication app(g_argc, g_argv);
    for (const Expected& e : kTable) {
        SCOPED_TRACE(e.kind);
        QToolButton button;
        // The button starts with leftovers, so kinds with empty texts, such as 0, 15 or -1, prove
        // that the old tips are cleared and not just left alone.
        button.setText("old text");
        button.setToolTip("old tip");
        button.setStatusTip("old status");
        Vorla::GUI::CommonText::applyToButton(&button, e.kind);
        EXPECT_EQ(button.text(), QString());
        EXPECT_EQ(button.toolTip(), QString::fromUtf8(e.toolTip));
        EXPECT_EQ(button.statusTip(), QString::fromUtf8(e.statusTip));
    }
    Vorla::GUI::CommonText::applyToButton(nullptr, 4);   // ignored
}

TEST(CommonText, ASecondCallAfterALanguageChangeGivesTheNewTexts)
{
    QApplication app(g_argc, g_argv);
    QToolButton undo;
    QToolButton home;
    Vorla::GUI::CommonText::applyToButton(&undo, 10);
    Vorla::GUI::CommonText::applyToButton(&home, 12);
    ASSERT_EQ(undo.toolTip(), "Undo");

    QTranslator translator;
    ASSERT_TRUE(translator.load(":/translate/Translations/vorlalib_de.qm"));
    app.installTranslator(&translator);
    // The second round starts from texts that are already translated, so it shows that the result
    // does not depend on what the button held before.
    for (int round = 0; round < 2; ++round) {
        Vorla::GUI::CommonText::applyToButton(&undo, 10);
        Vorla::GUI::CommonText::applyToButton(&home, 12);
        EXPECT_EQ(undo.toolTip(), "[de] Undo");
        EXPECT_EQ(undo.statusTip(), "[de] undo hint");
        EXPECT_EQ(undo.text(), QString());
        // The product's full name carries the AI suffix; no status tip.
        EXPECT_EQ(home.toolTip(), "[de] Calmora AI home page");
        EXPECT_EQ(home.statusTip(), QString());
    }
}

} // namespace
