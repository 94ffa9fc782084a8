/*
 * Checks that image files the styles draw with exist in the resources and have the form the
 * painting code needs. The first test loads them through VorlaStyle::loadSkinPixmap() with
 * different resource folders, and the others open full resource paths with QImage. Only the first
 * needs the application object, because QPixmap depends on one and QImage does not.
 */
#include "StyleTestSupport.h"

#include "styles/VorlaStyle.h"

#include <QImage>
#include <QPixmapCache>
#include <QSet>

#include <gtest/gtest.h>

using namespace Vorla::Style;

TEST(StyleResources, SkinImagesOfTheClassicFolderLoadForEveryStyle)
{
    StyleTest::app();
    QStringList names;
    for (const char* kind : {"normal", "checked", "partial"})
        for (const char* state : {"", "-hovered", "-clicked", "-disabled"})
            names << QStringLiteral("skin/checkbox-%1%2.svg").arg(kind, state);
    for (const char* kind : {"normal", "checked"})
        for (const char* state : {"", "-hovered", "-clicked", "-disabled"})
            names << QStringLiteral("skin/radiobutton-%1%2.svg").arg(kind, state);
    // The resize grip files end in "-hover", unlike the "-hovered" of the check boxes and radio
    // buttons.
    for (const char* state : {"", "-hover", "-clicked", "-disabled"})
        names << QStringLiteral("skin/statusbar-resizeico%1.png").arg(state);
    names << "skin/toolbar-handle-simple.png";
    // 3 * 4 check boxes, 2 * 4 radio buttons, 4 resize grips and 1 handle.
    ASSERT_EQ(names.size(), 25);

    for (const char* styleName : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        SCOPED_TRACE(styleName);
        // The pixmap cache is shared by the whole process; without clearing it, an image loaded
        // for one style could answer for the next.
        QPixmapCache::clear();
        VorlaStyle style;
        style.setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(styleName));
        for (const QString& name : names) {
            QPixmap pixmap;
            EXPECT_TRUE(style.loadSkinPixmap(name.toUtf8().constData(), pixmap)) << qPrintable(name);
            EXPECT_FALSE(pixmap.isNull());
        }
    }
}

TEST(StyleResources, SplitterGripIsAnIndexedImage)
{
    const QImage grip(":/Styles/VorlaStyle/skin/toolbar-handle-simple.png");
    ASSERT_FALSE(grip.isNull());
    EXPECT_EQ(grip.format(), QImage::Format_Indexed8);
    // Entry 3 exists only if the table has at least four colours, 0 to 3.
    EXPECT_GE(grip.colorCount(), 4);
    // Entries 1 to 3 are the ones the grip's painter recolours; all used.
    QSet<int> used;
    for (int y = 0; y < grip.height(); ++y)
        for (int x = 0; x < grip.width(); ++x)
            used.insert(grip.pixelIndex(x, y));
    EXPECT_TRUE(used.contains(1) && used.contains(2) && used.contains(3));
}

TEST(StyleResources, ComboArrowsOfTheSelectableStyles)
{
    for (const char* styleName : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"})
        for (const char* state : {"normal", "checked", "disabled"}) {
            const QString path = QStringLiteral(":/Styles/%1/components/arrow_down-%2.svg").arg(styleName, state);
            EXPECT_FALSE(QImage(path).isNull()) << qPrintable(path);
        }
}
