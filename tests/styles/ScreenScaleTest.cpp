// The screen cap and the chooser on a real (virtual) screen.
#include "StyleTestSupport.h"

#include "styles/Style.h"

#include <QComboBox>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Vorla::Style;

// One source for two screens: each binary names its case after its screen.
#ifndef SCREEN_CASE
#define SCREEN_CASE ScreenScale
#endif

TEST(SCREEN_CASE, CapAndChooserFollowThePrimaryScreen)
{
    StyleTest::app();
    const QSize size = QGuiApplication::primaryScreen()->virtualSize();
    const double cap = screenCapFor(size.width(), size.height());
    EXPECT_EQ(screenCap(), cap);
    applyStyle(createStyle("VorlaStyle"), 3.0);
    EXPECT_EQ(scaleFactor(), cap);
    QComboBox combo;
    fillScaleCombo(&combo);
    EXPECT_EQ(combo.currentIndex(), 0);
    QStringList texts;
    for (int i = 2; i < combo.count(); ++i)
        texts << combo.itemText(i);
    if (size == QSize(1920, 1080)) {
        EXPECT_EQ(cap, 2.0);
        EXPECT_EQ(texts, (QStringList{"100%", "125%", "150%", "175%", "200%"}));
    } else if (size == QSize(3840, 2160)) {
        EXPECT_EQ(cap, 3.0);
        EXPECT_EQ(texts, (QStringList{"100%", "125%", "150%", "175%", "200%", "250%", "300%"}));
    }
}
