// Interface scale at start-up on a 1920 x 1080 screen (run under Xvfb).
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QScreen>
#include <QSettings>

namespace {
int g_argc = 1;
char g_arg0[] = "test";
char* g_argv[] = {g_arg0, nullptr};

QSettings userStore() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora"); }

// The scale chooser's selected text for the stored scale.
QString chosenScale()
{
    QComboBox combo;
    Vorla::Style::fillScaleCombo(&combo);
    return combo.currentText();
}
} // namespace

TEST(DisplayScale, StoredScaleIsCappedByTheScreen)
{
    setenv("VORLA_LOG_RULES", "", 1);
    QSettings store = userStore();
    struct Case {
        double stored;   // < 0: no key
        double expected;
        const char* chosen;
    };
    for (const Case c : {Case{1.5, 1.5, "150%"}, Case{3.0, 2.0, "Auto"}, Case{-1, -1, "Auto"}}) {
        SCOPED_TRACE(c.stored);
        if (c.stored < 0)
            store.remove("UIScale");
        else
            store.setValue("UIScale", c.stored);
        store.sync();
        VorlaApplication app(g_argc, g_argv, "Calmora");
        ASSERT_EQ(QGuiApplication::primaryScreen()->virtualSize(), QSize(1920, 1080));
        EXPECT_DOUBLE_EQ(Vorla::Style::screenCap(), 2.0);
        EXPECT_DOUBLE_EQ(app.styleScale(), c.expected < 0 ? Vorla::Style::autoScaleFactor() : c.expected);
        // A stored scale beyond the screen's offer shows as "Auto".
        EXPECT_EQ(chosenScale(), c.chosen);
    }
}

TEST(DisplayScale, ApplyStyleTellsScaleThenStyleAndScalesTheFont)
{
    setenv("VORLA_LOG_RULES", "", 1);
    QSettings store = userStore();
    store.setValue("UIScale", 1.0);
    store.sync();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    ASSERT_DOUBLE_EQ(app.styleScale(), 1.0);
    QStringList signalsSeen;
    QObject::connect(&app, &VorlaApplication::styleScaleChanged,
                     [&](double s) { signalsSeen << QString("scale %1").arg(s); });
    QObject::connect(&app, &VorlaApplication::styleChanged, [&] { signalsSeen << "style"; });

    Vorla::Style::applyStyle(Vorla::Style::createStyle("VorlaStyle"), 1.5);
    EXPECT_EQ(signalsSeen, (QStringList{"scale 1.5", "style"}));
    EXPECT_DOUBLE_EQ(Vorla::Style::scaleFactor(), 1.5);
    EXPECT_EQ(QApplication::font().pixelSize(), 18); // 12 design pixels

    // The application icon at the interface scale: 32 x 1.5 is the 48 image.
    const QPixmap scaled = Vorla::Style::appIconPixmap(32, true);
    EXPECT_EQ(scaled.width(), 48);
    EXPECT_EQ(Vorla::Style::appIconPixmap(24, false).size(), QSize(24, 24));
    EXPECT_EQ(Vorla::Style::appIconPixmap(21, true).width(), 32); // 31.5 rounds away from zero
    EXPECT_EQ(Vorla::Style::appIconPixmap(1000, false).width(), 1000); // the first size, scaled up
}
