// Renders one hint text of every interface language, as the window's hint
// box shows it, into build/screenshots/translation_hints.png.
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

namespace {

// The application object keeps a reference to the argument count and uses the array for its whole
// life, so both have static storage; the array ends in a null pointer like a real argv.
int g_argc = 1;
char g_arg0[] = "resources_hints_screenshot";
char* g_argv[] = {g_arg0, nullptr};

TEST(TranslationHints, ScreenshotOfEveryLanguage)
{
    // Set before the application object is built, so that the machine's LANG doesn't influence its
    // start.
    setenv("LANG", "C", 1);
    VorlaApplication app(g_argc, g_argv, "Calmora");
    QWidget page;
    page.setStyleSheet("background: #dcdcdc;");
    auto* layout = new QVBoxLayout(&page);
    for (const char* language : {"en", "de", "fr", "es", "it", "pt", "jp", "ru", "cn"}) {
        app.switchLanguage(language);
        auto* label = new QLabel(&page);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setFixedWidth(420);
        // The text is looked up at once in the language just switched to, so earlier labels keep
        // theirs. A missing translation would return "Run_HINT" itself and fail the prefix check.
        const QString hint = QCoreApplication::translate("CommonText", "Run_HINT");
        EXPECT_TRUE(hint.startsWith("<b><FONT COLOR=\"#18115A\">")) << language;
        label->setText(hint);
        layout->addWidget(label);
    }
    page.adjustSize();
    page.show();
    const QString folder = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page.grab().save(folder + "/translation_hints.png"));
}

} // namespace
