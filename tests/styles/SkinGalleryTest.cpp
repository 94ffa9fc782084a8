// Shows the classic skin images and the combo arrows on the window colours
// of the three selectable palettes, and writes the window to
// <build>/screenshots/style_skins.png for a look.

#include "StyleTestSupport.h"

#include "styles/Palette.h"
#include "styles/VorlaStyle.h"

#include <QDir>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

class Gallery : public QWidget {
public:
    // The width is three of the 260 pixel columns that paintEvent lays out, so the two have to
    // change together.
    Gallery() { resize(3 * 260, 220); }

protected:
    // The checks run while painting, so a picture that cannot be loaded fails the test, once for
    // each repaint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const char* styles[] = {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"};
        for (int column = 0; column < 3; ++column) {
            // Each column has a style of its own that is never made the application's; the
            // resource path alone tells the three apart.
            VorlaStyle style;
            style.setScale(2.0);
            style.setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(styles[column]));
            const QPalette palette = style.standardPalette();
            const QRect area(column * 260, 0, 260, 220);
            painter.fillRect(area, palette.color(QPalette::Window));
            painter.fillRect(area.x(), 0, 260, 24, ExtendedPalette::color(style.extendedPalette(),
                                                                          int(ExtendedColorRole::TopBarBackground),
                                                                          Qt::magenta));
            painter.setPen(palette.color(QPalette::WindowText));
            painter.drawText(area.adjusted(8, 4, 0, 0), styles[column]);
            int x = area.x() + 8, y = 34;
            auto place = [&](const QString& name) {
                QPixmap pixmap;
                EXPECT_TRUE(style.loadSkinPixmap(name.toUtf8().constData(), pixmap)) << qPrintable(name);
                // Wraps before drawing. In the first column the limit is 259 - 4 = 255, so a
                // picture 32 wide due at x = 230 would reach 262 and goes to x = 8, one line of 38
                // lower.
                if (x + pixmap.width() > area.right() - 4) {
                    x = area.x() + 8;
                    y += 38;
                }
                painter.drawPixmap(x, y, pixmap);
                x += pixmap.width() + 6;
            };
            for (const char* kind : {"normal", "checked", "partial"})
                for (const char* state : {"", "-hovered", "-clicked", "-disabled"})
                    place(QStringLiteral("skin/checkbox-%1%2.svg").arg(kind, state));
            for (const char* kind : {"normal", "checked"})
                for (const char* state : {"", "-hovered", "-clicked", "-disabled"})
                    place(QStringLiteral("skin/radiobutton-%1%2.svg").arg(kind, state));
            // These names end in "-hover" where the two sets above use "-hovered", so the lists
            // cannot be shared.
            for (const char* state : {"", "-hover", "-clicked", "-disabled"})
                place(QStringLiteral("skin/statusbar-resizeico%1.png").arg(state));
            place("skin/toolbar-handle-simple.png");
            for (const char* state : {"normal", "checked", "disabled"})
                place(QStringLiteral("components/arrow_down-%1.svg").arg(state));
            // The pixmap cache belongs to the whole application and every column asks for the same
            // names, so nothing may carry over from one palette to the next.
            QPixmapCache::clear();
        }
    }
};

} // namespace

TEST(SkinGallery, Screenshot)
{
    StyleTest::app();
    Gallery gallery;
    gallery.show();
    QCoreApplication::processEvents();
    const QPixmap shot = gallery.grab();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    // Saving a pixmap does not create directories, so the path has to be there first.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/style_skins.png"));
}
