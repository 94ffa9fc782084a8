/*
 * Checks how icon names become icons, cursors and pixmaps under the current application style, by
 * rendering the results and comparing pixels, sizes and dynamic properties. The functions under
 * test take no style argument, so tests that depend on one first get the application from
 * StyleTest::app() and then call install() with a resource folder name and a scale. Each install()
 * replaces the global style for everything after it, including widgets that already exist, and the
 * button test relies on this.
 */
#include "StyleTestSupport.h"

#include "styles/Style.h"
#include "styles/StyleIcons.h"
#include "styles/VorlaStyle.h"
#include "support/LogCapture.h"

#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

// One fixed format is needed because QImage's == treats images of different formats as unequal,
// whatever their pixels are.
QImage imageOf(const QIcon& icon, QIcon::Mode mode, QIcon::State state, const QSize& size = QSize(20, 20))
{
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The application takes ownership in setStyle() and deletes the style it held before, so a
// returned pointer is good only until the next install(). Path and scale are set first, so the
// style is complete when the application starts to use it.
VorlaStyle* install(const char* name, double scale = 1.0)
{
    auto* style = new VorlaStyle;
    style->setObjectName(name);
    style->setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(name));
    style->setScale(scale);
    QApplication::setStyle(style);
    return style;
}

} // namespace

TEST(StyleIcons, AbsoluteNames)
{
    for (const char* name : {"", "$x", "/x", ":/x", "\\x", "C:x"})
        EXPECT_TRUE(isAbsoluteIconName(name)) << name;
    // The colon in "xy:" is the third character, so it doesn't count as a drive prefix like the
    // one in "C:x".
    for (const char* name : {"topbar/open", "x", "xy:"})
        EXPECT_FALSE(isAbsoluteIconName(name)) << name;
}

TEST(StyleIcons, SvgFamilyWithOnlyTheNormalFile)
{
    StyleTest::app();
    install("VorlaStyle");
    const QIcon icon = iconByName("testicons/svgonly");
    ASSERT_FALSE(icon.isNull());
    const QImage normal = imageOf(icon, QIcon::Normal, QIcon::Off);
    // (10, 10) lies in the middle of the default 20 x 20 image, away from any smoothed edge.
    EXPECT_EQ(QColor(normal.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(imageOf(icon, QIcon::Active, QIcon::Off), normal);
    EXPECT_EQ(imageOf(icon, QIcon::Selected, QIcon::Off), normal);
    EXPECT_EQ(imageOf(icon, QIcon::Active, QIcon::On), normal);
    const QImage disabled = imageOf(icon, QIcon::Disabled, QIcon::Off);
    // A disabled icon without a file of its own is the normal one at about a quarter of its
    // opacity: 255 * 0.25 = 63.75, with 1 allowed for rounding.
    EXPECT_NEAR(qAlpha(disabled.pixel(10, 10)), 64, 1);
    // A relative name gets the style's ResourcePath put in front; an absolute one comes back
    // unchanged.
    EXPECT_EQ(resourcePath("testicons/svgonly"), ":/Styles/VorlaStyle/testicons/svgonly");
    EXPECT_EQ(resourcePath(":/abs"), ":/abs");
}

TEST(StyleIcons, OlderRasterScheme)
{
    StyleTest::app();
    install("VorlaStyle");
    const QIcon older = iconByName("testicons/older");
    ASSERT_FALSE(older.isNull());
    // Normal and Active have different colours here, so a lookup that ignored the mode would fail
    // on one of the two lines.
    EXPECT_EQ(QColor(imageOf(older, QIcon::Normal, QIcon::Off, QSize(8, 8)).pixel(4, 4)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(imageOf(older, QIcon::Active, QIcon::Off, QSize(8, 8)).pixel(4, 4)), QColor(0, 200, 0));
    const QIcon alone = iconByName("testicons/alone");
    EXPECT_EQ(QColor(imageOf(alone, QIcon::Active, QIcon::Off, QSize(8, 8)).pixel(4, 4)), QColor(0, 0, 200));
}

TEST(StyleIcons, FallbackFoldersAndFailures)
{
    StyleTest::app();
    install("ModernDarkShadow");
    EXPECT_FALSE(iconByName("testicons/gray").isNull());
    install("ModernLightShadow");
    {
        // The inner block ends this capture before the next one starts, so the two never overlap.
        TestSupport::LogCapture log;
        EXPECT_TRUE(iconByName("testicons/gray").isNull());
        EXPECT_TRUE(log.texts().contains("Style::loadIconForEngine('testicons/gray') is failed"));
    }
    TestSupport::LogCapture log;
    // An absolute name fails in another function than a relative one, and its message shows the
    // searched pattern: the name plus "-normal.*".
    EXPECT_TRUE(iconByName(":/nowhere/icon").isNull());
    EXPECT_TRUE(log.texts().contains("Style::iconByPrefixAbs(':/nowhere/icon-normal.*') is failed"));
}

TEST(StyleIcons, ButtonIconFollowsTheScale)
{
    StyleTest::app();
    install("VorlaStyle", 1.0);
    QPushButton button;
    // A default QSize is invalid, which means no size of its own: the vorlaIconSize property stays
    // unset.
    setButtonIcon(&button, "testicons/svgonly", "ToolType", QSize());
    EXPECT_EQ(button.property("vorlaShape").toString(), "ToolType");
    EXPECT_EQ(button.property("vorlaIcon").toString(), "testicons/svgonly");
    EXPECT_FALSE(button.property("vorlaIconSize").isValid());
    EXPECT_EQ(button.icon().actualSize(QSize(512, 512)), QSize(20, 20));
    install("VorlaStyle", 2.0);
    // The button gets no second setButtonIcon() call; installing the new style alone takes its
    // icon from 20 to 20 * 2 = 40.
    EXPECT_EQ(button.icon().actualSize(QSize(512, 512)), QSize(40, 40));

    QPushButton sized;
    setButtonIcon(&sized, "testicons/svgonly", "None", QSize(24, 24));
    EXPECT_EQ(sized.property("vorlaIconSize").toSize(), QSize(24, 24));
    install("VorlaStyle", 1.0);
    setButtonShape(&sized, "ToolButton");
    EXPECT_EQ(sized.property("vorlaShape").toString(), "ToolButton");
    // The property holds the unscaled 24 x 24 given while the scale was 2.0, so at 1.0 the icon
    // size is 24 again.
    EXPECT_EQ(sized.iconSize(), QSize(24, 24));
}

TEST(StyleIcons, CursorsPixmapsAndStandardIcons)
{
    StyleTest::app();
    install("VorlaStyle", 2.0);
    const QCursor cursor = cursorFromSvg("slider_cursor.svg", 18, 6);
    EXPECT_EQ(cursor.pixmap().size(), QSize(48, 24));
    // The hot spot is expected exactly as passed, without the style's factor of 2.
    EXPECT_EQ(cursor.hotSpot(), QPoint(18, 6));
    EXPECT_EQ(cursorFromSvg("missing.svg", 1, 1).shape(), Qt::ArrowCursor);

    // Each size in its own colour shows which image was picked.
    QIcon icon;
    for (auto [n, colour] : {std::pair{16, Qt::blue}, std::pair{32, Qt::green}, std::pair{256, Qt::red}}) {
        QPixmap p(n, n);
        p.fill(colour);
        icon.addPixmap(p);
    }
    const QImage wide = iconPixmapOfWidth(icon, 48).toImage();
    EXPECT_EQ(wide.width(), 48);
    // No 48 wide image exists; red shows that the 256 one was reduced, not the 32 one enlarged.
    EXPECT_EQ(wide.pixelColor(24, 24), QColor(Qt::red));
    const QImage exact = iconPixmapOfWidth(icon, 32).toImage();
    EXPECT_EQ(exact.size(), QSize(32, 32));
    EXPECT_EQ(exact.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_TRUE(iconPixmapOfWidth(QIcon(), 48).isNull());
    // The test's application object holds no application icon.
    EXPECT_TRUE(appIconPixmap(48, true).isNull());
    QIcon small;
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    small.addPixmap(p);
    // Even when the widest image is only 16, the result has the full requested width.
    EXPECT_EQ(iconPixmapOfWidth(small, 48).width(), 48);

    const QPixmap half = opacityPixmap(p, 0.5);
    EXPECT_NEAR(qAlpha(half.toImage().pixel(3, 3)), 128, 1);

    install("ModernDarkShadow", 1.0);
    QPushButton button;
    const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &button);
    EXPECT_FALSE(warning.isNull());
    EXPECT_EQ(button.property("vorlaIcon").toString(), "std/MessageBoxWarning");
    // A fresh button is needed, as the first one already carries vorlaIcon. This icon is not one
    // of the style's own: it matches QCommonStyle's and leaves no mark on the widget.
    QPushButton other;
    QCommonStyle common;
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder, nullptr, &other);
    EXPECT_FALSE(other.property("vorlaIcon").isValid());
    EXPECT_EQ(folder.availableSizes(), common.standardIcon(QStyle::SP_FileDialogNewFolder).availableSizes());
}

TEST(StyleIcons, PainterRestoreGuard)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    {
        // The two inner saves store red and then green. One restore would leave the pen green, so
        // the guard must undo both when it goes out of scope.
        PainterRestoreGuard guard(&painter, 2);
        painter.save();
        painter.setPen(Qt::green);
        painter.save();
        painter.setPen(Qt::blue);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
}
