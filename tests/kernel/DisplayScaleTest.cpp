// Interface scale at start-up on a 1920 x 1080 screen (run under Xvfb).
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QSettings>

TEST(DisplayScale, StoredScaleIsCappedByTheScreen)
{
    setenv("VORLA_LOG_RULES", "", 1);
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
    struct Case {
        double stored;   // < 0: no key
        double expected;
    };
    for (const Case c : {Case{1.5, 1.5}, Case{3.0, 2.0}, Case{-1, -1}}) {
        if (c.stored < 0)
            store.remove("UIScale");
        else
            store.setValue("UIScale", c.stored);
        store.sync();
        VorlaApplication app(argc, argv, "Calmora");
        ASSERT_EQ(QGuiApplication::primaryScreen()->virtualSize(), QSize(1920, 1080));
        EXPECT_DOUBLE_EQ(Vorla::Style::screenCap(), 2.0);
        EXPECT_DOUBLE_EQ(app.styleScale(), c.expected < 0 ? Vorla::Style::autoScaleFactor() : c.expected);
    }
}
