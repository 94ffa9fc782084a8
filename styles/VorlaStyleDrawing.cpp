// Drawing of the skinned base style: the primitives, controls and complex
// controls that the modern styles leave to it. Every call first applies the
// fake-enabled rule; every branch that changes pen, brush, clip or transform
// puts them back before it returns.
#include "styles/VorlaStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleIcons.h"
#include "styles/StyleOptions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmapCache>
#include <QPolygon>
#include <QStyleOption>

#include <algorithm>

namespace Vorla::Style {

// Roles are looked up in the extended palette by their integer value, so an enumerator inserted
// ahead of one of these would quietly draw with another entry's colour. The build stops here
// instead.
static_assert(int(ExtendedColorRole::Splitter1) == 5 && int(ExtendedColorRole::IndicatorArrowBase) == 54 &&
                  int(ExtendedColorRole::IndicatorArrowShadow) == 55 &&
                  int(ExtendedColorRole::IndicatorArrowHidhlight) == 56 &&
                  int(ExtendedColorRole::IndicatorArrowDisabled) == 57 &&
                  int(ExtendedColorRole::ProgressBarBackground) == 61 &&
                  int(ExtendedColorRole::ProgressBarItem) == 62,
              "the drawing reads these roles by their file ids");

namespace {

// The rectangle with the inclusive corners (ax, ay) and (bx, by).
QRect corners(int ax, int ay, int bx, int by) { return QRect(QPoint(ax, ay), QPoint(bx, by)); }

// Looks in the palette of the style that is drawing, through the virtual extendedPalette(), so a
// derived style can supply its own colours. The progress bar colours do not come this way: they
// use extendedColor(), which is not given a style.
QColor styleColor(const VorlaStyle& style, ExtendedColorRole role, const QColor& fallback)
{
    return ExtendedPalette::color(style.extendedPalette(), int(role), fallback);
}

bool hasShape(const QWidget* widget, const char* shape) { return widgetShape(widget) == QLatin1String(shape); }

// ---- Primitives ------------------------------------------------------------------

// Arrows are drawn once per style, state, size and palette into a cached
// pixmap. The corner form (tool buttons) fills the lower right corner.
void drawIndicatorArrow(const VorlaStyle& style, QStyle::PrimitiveElement element, const QStyleOption* option,
                        QPainter* painter, const QWidget* widget)
{
    const QRect r = option->rect;
    // With a smaller side of at least 2, the even image side computed below is at least 2 as well.
    // A side of 1 would round down to 0 and give a null image that cannot be painted on.
    if (r.width() < 2 || r.height() < 2)
        return;
    const int m = std::min(r.width(), r.height());
    const bool corner = hasShape(widget, "ToolButton") || hasShape(widget, "ToolType");
    // Whatever changes the picture has to be part of this key, or a pixmap drawn for another case
    // is returned. The corner flag follows the palette key without a dash, which stays unambiguous
    // because it is a single digit at the end.
    const QString key = QString::asprintf("%s-%s-%d-%d-%d-%lld%d", "$vorla_ia", style.metaObject()->className(),
                                          int(option->state), int(element), m,
                                          static_cast<long long>(option->palette.cacheKey()), corner ? 1 : 0);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // The side is rounded down to an even number and the points follow from it. For m = 15: e
        // = 14, a = 3, c = 7, b = 11, so a plain down arrow is (3,7), (7,11), (11,7).
        const int e = m & ~1;
        QImage image(e, e, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const int a = m / 5, c = m / 2, b = e - a;
        QPolygon triangle;
        switch (element) {
        case QStyle::PE_IndicatorArrowLeft: triangle << QPoint(a, c) << QPoint(c, a) << QPoint(c, b); break;
        case QStyle::PE_IndicatorArrowRight: triangle << QPoint(b, c) << QPoint(c, a) << QPoint(c, b); break;
        case QStyle::PE_IndicatorArrowUp: triangle << QPoint(a, c) << QPoint(c, a) << QPoint(b, c); break;
        default:
            if (corner)
                triangle << QPoint(a, b) << QPoint(b, a) << QPoint(b, b);
            else
                triangle << QPoint(a, c) << QPoint(c, b) << QPoint(b, c);
            break;
        }
        const QRect box = triangle.boundingRect();
        const QStyle::State state = option->state;
        const bool hot = state & (QStyle::State_MouseOver | QStyle::State_Selected);
        const bool enabled = state & QStyle::State_Enabled;
        // Hover or selection picks the highlight colour first. The test for a disabled arrow comes
        // afterwards and overwrites the choice, so a selected but disabled item still gets the
        // disabled colour.
        QColor fill = hot ? styleColor(style, ExtendedColorRole::IndicatorArrowHidhlight,
                                       option->palette.color(QPalette::HighlightedText))
                          : styleColor(style, ExtendedColorRole::IndicatorArrowBase,
                                       option->palette.color(QPalette::Dark));
        if (!enabled)
            fill = styleColor(style, ExtendedColorRole::IndicatorArrowDisabled,
                              option->palette.color(QPalette::HighlightedText));
        QPainter p(&image);
        // Moves the centre of the triangle's bounding box to pixel c - 1, the first of the two
        // middle pixels of the even image. For the m = 15 down arrow the box is x 3..11, y 7..11,
        // the shift is (-1, -3), and the arrow ends up at x 2..10, y 4..8.
        p.translate(c - 1 - (box.left() + box.right()) / 2, c - 1 - (box.top() + box.bottom()) / 2);
        p.setPen(fill);
        p.setBrush(fill);
        p.drawPolygon(triangle);
        if (enabled && !hot && corner) {
            const QColor shadow =
                styleColor(style, ExtendedColorRole::IndicatorArrowShadow, option->palette.color(QPalette::Dark));
            p.setPen(shadow);
            p.setBrush(shadow);
            // Points 0 and 1 span the long slanted side of the corner triangle, and one slanted
            // side of the left, right and up arrows. The order in which the points are added above
            // therefore decides where the shadow falls.
            p.drawLine(triangle.point(0), triangle.point(1));
        }
        p.end();
        pixmap = QPixmap::fromImage(image);
        QPixmapCache::insert(key, pixmap);
    }
    // The pixmap is centred by m and not by its own even side, so for an odd m the spare pixel is
    // left on the right and at the bottom.
    painter->drawPixmap(r.x() + (r.width() - m) / 2, r.y() + (r.height() - m) / 2, pixmap);
}

// Draws the connecting lines first and the expander box last, so that the box's Base fill covers
// the dots crossing under it. The state flags choose the pieces: Item gives the horizontal arm,
// Sibling the lower half of the vertical line, and Children the box.
void drawTreeBranch(const VorlaStyle& style, const QStyleOption* option, QPainter* painter,
                    const DerivedColors& colors)
{
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    // The lines are filled rectangles one pixel thick. The half-dense pattern brush is what makes
    // them look dotted.
    const QBrush dots(colors.textMix, Qt::Dense4Pattern);
    const int mx = x1 + r.width() / 2, my = y1 + r.height() / 2;
    const QStyle::State state = option->state;
    if (state & QStyle::State_Item) {
        if (option->direction == Qt::RightToLeft)
            painter->fillRect(corners(x1, my, mx - 1, my), dots);
        else
            painter->fillRect(corners(mx, my, x2, my), dots);
    }
    // The lower half starts at my and the upper half below ends at my - 1, so they meet without
    // overlapping. In a 20 x 20 cell at the origin the halves are rows 10..19 and 0..9. An item
    // without a further sibling has no lower half, and its line ends at the elbow.
    if (state & QStyle::State_Sibling)
        painter->fillRect(corners(mx, my, mx, y2), dots);
    if (state & (QStyle::State_Open | QStyle::State_Children | QStyle::State_Item | QStyle::State_Sibling))
        painter->fillRect(corners(mx, y1, mx, my - 1), dots);
    if (!(state & QStyle::State_Children))
        return;
    // The expander box: a minus, and a plus when the branch is closed.
    PainterStateSaver saver(painter);
    // drawRect() with a one-pixel pen reaches one pixel past the rectangle's right and bottom, so
    // the box is really centred on (cx + 1, cy + 1), and the signs are drawn around that point.
    // For a 20 x 20 cell at scale 1: cx = 9, z = 3, the outline covers 6..14, k = 2, and the minus
    // covers 8..12.
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, z = style.scaledInt(3);
    painter->setPen(colors.textMix);
    painter->setBrush(option->palette.brush(QPalette::Base));
    painter->drawRect(corners(cx - z, cy - z, cx + z + 1, cy + z + 1));
    const int k = (z + 1) / 2;
    painter->drawLine(cx + 1 - k, cy + 1, cx + 1 + k, cy + 1);
    if (!(state & QStyle::State_Open))
        painter->drawLine(cx + 1, cy + 1 - k, cx + 1, cy + 1 + k);
}

// A dot for exclusive items and combo boxes, a tick of short vertical
// segments for the others.
void drawMenuCheckMark(const VorlaStyle& style, const QStyleOptionMenuItem* item, QPainter* painter,
                       const QWidget* widget)
{
    if (!item->checked)
        return;
    const QRect r = item->rect;
    if (qobject_cast<const QComboBox*>(widget) || item->checkType == QStyleOptionMenuItem::Exclusive) {
        PainterStateSaver saver(painter, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(item->palette.brush((item->state & QStyle::State_MouseOver) ? QPalette::HighlightedText
                                                                                       : QPalette::ButtonText));
        painter->setRenderHint(QPainter::Antialiasing, true);
        const int radius = style.scaledInt(2);
        // The centre is the right-hand one of the two middle pixels of an even width, which suits
        // the even diameter. In a 16 x 16 cell at scale 1 the dot has radius 2, cx = 8, and fills
        // 6..9, with six pixels free on either side.
        const int cx = (r.left() + r.right()) / 2 + 1, cy = (r.top() + r.bottom()) / 2 + 1;
        painter->drawEllipse(corners(cx - radius, cy - radius, cx + radius - 1, cy + radius - 1));
        return;
    }
    PainterStateSaver saver(painter);
    // A cell narrower than the tick makes the tick smaller. A negative width gives a negative n,
    // in which case both loops are skipped and reserve() is still given 0.
    const int n = std::min(r.width(), style.scaledInt(7));
    const int length = style.scaledInt(2);
    int x = r.x() + (r.width() - n) / 2 + 1;
    int y = int(r.y() + (r.height() - n) / 2 + 3 * style.scale());
    QVector<QLine> segments;
    segments.reserve(std::max(n, 0));
    int i = 0;
    // The short stroke goes down to the right and the long one goes up again. In a 16 x 16 cell at
    // scale 1, n = 7 and length = 2: the segments start at (5,7), (6,8), (7,9) and then at (8,8),
    // (9,7), (10,6), (11,5), each three pixels tall.
    for (; i < n / 2; ++i, ++x, ++y)
        segments.append(QLine(x, y, x, y + length));
    // The loop leaves y one below the lowest segment. Taking off 2 starts the long stroke one
    // pixel above that segment, so the tick has a single lowest point.
    y -= 2;
    for (; i < n; ++i, ++x, --y)
        segments.append(QLine(x, y, x, y + length));
    painter->setPen(item->palette.color((item->state & QStyle::State_On) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawLines(segments);
}

// The frame of a top-level window below its title bar; an inactive window
// takes its colours from the Disabled group.
void drawWindowFrame(const VorlaStyle& style, const QStyleOption* option, QPainter* painter, const QWidget* widget)
{
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    // The first row below the title bar. The side lines start here and no top edge is drawn. The
    // height is asked through the proxy, so a style wrapped around this one can change it.
    const int t = y1 + style.proxy()->pixelMetric(QStyle::PM_TitleBarHeight, option, widget);
    const bool active = option->state & QStyle::State_Active;
    QPalette palette = option->palette;
    // This palette is a copy, so switching its group does not touch the caller's option. The
    // lookups below name no group and follow the current one.
    if (!active)
        palette.setCurrentColorGroup(QPalette::Disabled);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor window = palette.color(QPalette::Window);
    PainterStateSaver saver(painter);
    painter->setPen(mixColors(highlight, Qt::black, 50));
    // The bottom line stops one pixel short at both ends and the side lines stop one row above it,
    // which leaves the two outermost corner pixels unpainted.
    painter->drawLine(x1 + 1, y2, x2 - 1, y2);
    painter->drawLine(x1, t, x1, y2 - 1);
    painter->drawLine(x2, t, x2, y2 - 1);
    painter->drawPoint(x1 + 1, y2 - 1);
    painter->drawPoint(x2 - 1, y2 - 1);
    painter->setPen(mixColors(highlight, window, 55));
    painter->drawPoint(x1 + 2, y2 - 1);
    painter->drawPoint(x1 + 1, y2 - 2);
    painter->drawPoint(x2 - 2, y2 - 1);
    painter->drawPoint(x2 - 1, y2 - 2);
    painter->setPen(active ? mixColors(highlight, window, 50) : window.darker(120));
    painter->drawLine(x1 + 1, t, x1 + 1, y2 - 2);
    painter->setPen(active ? mixColors(highlight, window, 57) : window.darker(130));
    painter->drawLine(x2 - 1, t, x2 - 1, y2 - 2);
    painter->drawLine(x1 + 1, y2 - 1, x2 - 1, y2 - 1);
}

// ---- Controls --------------------------------------------------------------------

// The frame in which a progress bar's contents or label is drawn: vertical
// bars are turned so that the bar runs along x, and a flipped bar is turned
// half round. The turn is about the rectangle's own corner, so a bar drawn
// away from the origin (in an item view, say) stays inside its rectangle.
// Returns the working rectangle in the turned frame.
QRect turnProgressFrame(QPainter* painter, const QRect& r, bool vertical, bool flip)
{
    // The translation comes before the rotation, so the turn happens about the moved origin. For r
    // = (10, 20, 16 x 100) the unflipped origin is (26, 20) with x running down the screen, and
    // the flipped origin is (10, 120) with x running up. The working rectangle is (0, 0, 100 x 16)
    // in both cases.
    if (vertical) {
        painter->translate(r.x(), r.y());
        if (flip) {
            painter->translate(0, r.height());
            painter->rotate(-90);
        } else {
            painter->translate(r.width(), 0);
            painter->rotate(90);
        }
        return QRect(0, 0, r.height(), r.width());
    }
    if (flip) {
        painter->translate(r.x() + r.width(), r.y() + r.height());
        painter->rotate(180);
        return QRect(0, 0, r.width(), r.height());
    }
    // The unturned case keeps the bar's own position, while the turned ones start at 0. Callers
    // must therefore measure from the returned rectangle's left and top. They must also have saved
    // the painter, since the transform is left changed here.
    return r;
}

// Square blocks over the filled part; a busy bar shows one moving block of
// the application style's block length.
void drawProgressContents(const VorlaStyle& style, const QStyleOptionProgressBar* bar, QPainter* painter,
                          const QWidget* widget)
{
    const bool busy = bar->minimum == 0 && bar->maximum == 0;
    // A progress of -1 is what Qt reports for a reset bar whose minimum is 0. A busy bar ignores
    // its progress value, so it is let through.
    if (!busy && bar->progress == -1)
        return;
    PainterStateSaver saver(painter, true);
    const bool vertical = bar->orientation == Qt::Vertical;
    // In the working frame the bar fills toward growing x. A plain vertical bar is flipped so that
    // it fills from the bottom up, a right-to-left one so that it fills from the right, and
    // invertedAppearance reverses either choice.
    const bool flip = (vertical || bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    const QRect work = turnProgressFrame(painter, bar->rect, vertical, flip);
    const int L = work.left(), T = work.top(), B = work.bottom(), W = work.width(), H = work.height();
    const int m = style.scaledInt(1);
    // The fill leaves room on both sides for the one-pixel outline and a gap of m. With W = 100, L
    // = 0 and m = 1, n is 96 and the fill may cover x 2..97.
    const int n = std::max(0, W - 2 * m - 2);
    const int start = L + m + 1;
    qint64 a = start;
    qint64 v = 0;
    if (busy) {
        const int k = std::max(0, QApplication::style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 27),
                                                                     bar, widget));
        const qint64 cycle = qint64(n) + k;
        // The block starts just outside the fill area and leaves it completely before it comes
        // round again. With n = 96, k = 30 and start = 2 the cycle is 126: step 0 puts it at
        // -28..1, out of sight, step 50 at 22..51, and step 125 shows its last pixel at 97. A
        // cycle of 0 would divide by zero and is left out.
        a = start - k + (cycle > 0 ? style.animationStep() % cycle : 0);
        // When minimum and maximum are equal but not 0 there is no range to divide by, so v stays
        // 0 and no block is drawn.
        v = k;
    } else if (bar->maximum != bar->minimum) {
        // Progress outside the range fills nothing or the whole bar.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // The product is formed in 64 bits because width times progress can exceed an int. For n =
        // 96 and progress 50 of 0..200, v = 96 * 50 / 200 = 24.
        v = std::clamp<qint64>(qint64(n) * (qint64(bar->progress) - bar->minimum) / range, 0, n);
    }
    // The side of one square block, equal to the inner height of the bar. Requiring at least 1
    // below also keeps the loop's step q + m above zero, without which the loop would not end.
    const int q = H - 2 * m - 2;
    if (v <= 0 || q < 1)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(extendedColor(ExtendedColorRole::ProgressBarItem, QColor(Qt::gray)));
    // The moving block is kept inside the groove.
    const QRect inner = corners(start, T + m + 1, start + n - 1, B - m - 1);
    // The clip cuts the last block to the exact fill length, so the loop may draw whole squares
    // past the end. With v = 24, q = 16 and m = 1 the blocks start at offsets 0 and 17, and the
    // second shows just 7 of its 16 pixels. Intersecting keeps a clip that the caller has set.
    painter->setClipRect(corners(int(a), T + m + 1, int(a + v - 1), B - m - 1) & inner, Qt::IntersectClip);
    for (qint64 j = 0; j < v; j += q + m)
        painter->drawRect(corners(int(a + j), T + m + 1, int(a + j + q - 1), B - m - 1));
}

// The label in bold, in Text over the empty part and in BrightText over the
// filled part.
void drawProgressLabel(const QStyleOptionProgressBar* bar, QPainter* painter)
{
    if (bar->minimum == 0 && bar->maximum == 0)
        return; // a busy bar shows only its moving block
    PainterStateSaver saver(painter, true);
    // A default-constructed QFont is the application's font, so neither the painter's nor the
    // widget's font has a say in the label.
    QFont font;
    font.setWeight(75);
    painter->setFont(font);
    const bool vertical = bar->orientation == Qt::Vertical;
    // Only vertical bars are ever flipped here, because a half turn would put a horizontal label
    // upside down. The direction of the fill is handled by reversed instead.
    const QRect work = turnProgressFrame(painter, bar->rect, vertical, vertical && bar->bottomToTop);
    // True when the fill starts at the far end of the text's own x axis. An ordinary vertical bar
    // fills from the bottom: with the text running down, the fill comes from the far end, and with
    // bottomToTop it starts where the text starts. For horizontal bars this is the same rule as
    // the flip in drawProgressContents().
    const bool reversed = vertical ? bar->invertedAppearance == bar->bottomToTop
                                   : (bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    const int length = work.width();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // Keeps an empty or negative range from dividing by zero or turning the sign of the result.
    const double d = range > 1 ? double(range) : 1.0;
    const double split = (double(bar->progress) - bar->minimum) / d * length;
    // Limiting the value first keeps the conversion to an integer in range however far progress
    // lies outside. One pixel of slack at either end lets the tests below tell a value outside the
    // range from one exactly on its border.
    const qint64 p = qint64(std::clamp(split, -1.0, double(length) + 1.0));
    const auto draw = [&](QPalette::ColorRole role) {
        painter->setPen(bar->palette.color(role));
        painter->drawText(work, Qt::AlignCenter | Qt::AlignAbsolute, bar->text);
    };
    if (p < 0) {
        draw(QPalette::Text);
        return;
    }
    if (p > length) {
        draw(QPalette::BrightText);
        return;
    }
    // The whole label goes first and the clipped part is painted over it, since the clip stays in
    // force until the saver restores it. With length 100 and p = 25 a normal bar repaints the left
    // 25 pixels in BrightText. A reversed one starts in BrightText and repaints the left 75, its
    // empty part, in Text.
    draw(reversed ? QPalette::BrightText : QPalette::Text);
    const int clipped = int(reversed ? length - p : p);
    painter->setClipRect(QRect(work.x(), work.y(), clipped, work.height()), Qt::IntersectClip);
    draw(reversed ? QPalette::Text : QPalette::BrightText);
}

// The hover tint lies under the grip and needs an enabled handle. The grip takes the middle third
// of the handle's long side: a horizontal splitter's 6 x 90 handle at the origin gets a column 3
// wide and 30 high at (2, 29). The other orientation swaps the axes.
void drawSplitter(const VorlaStyle& style, const QStyleOption* option, QPainter* painter, const QWidget* widget)
{
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom(), w = r.width(), h = r.height();
    if ((option->state & QStyle::State_Enabled) && (option->state & QStyle::State_MouseOver))
        painter->fillRect(r, styleColor(style, ExtendedColorRole::Splitter1, QColor(255, 255, 255, 128)));
    if (option->state & QStyle::State_Horizontal)
        drawToolBarHandleGrip(painter, option, QRect(x1 + (w - 2) / 2, (y1 + y2) / 2 - h / 6, 3, h / 3),
                              Qt::Horizontal, widget);
    else
        drawToolBarHandleGrip(painter, option, QRect((x1 + x2) / 2 - w / 6, y1 + (h - 2) / 2, w / 3, 3),
                              Qt::Vertical, widget);
}

// Chooses between two looks by the widget's shape: nested outlines for "ToolBar", and separating
// lines for the rest. A "TopBar" or a toolbar with a line width of 0 gets neither.
void drawToolBar(const QStyleOptionToolBar* bar, QPainter* painter, const QWidget* widget,
                 const DerivedColors& colors)
{
    if (hasShape(widget, "TopBar") || bar->lineWidth == 0)
        return;
    const QRect rect = bar->rect;
    if (hasShape(widget, "ToolBar")) {
        // Two nested outlines; the edge toward the window's border is
        // pushed outside the clip.
        PainterStateSaver saver(painter, true);
        // drawRect() outlines one pixel beyond the right and bottom of its rectangle. An edge
        // reduced by 1 below therefore shows on the toolbar's border, and one left alone falls
        // outside this clip. For the top area and a 100 x 30 bar the Dark outline runs x 0..99, y
        // -1..29, so its top row is hidden and the Light one shows in row 0.
        painter->setClipRect(rect, Qt::IntersectClip);
        QRect r = rect;
        switch (bar->toolBarArea) {
        case Qt::LeftToolBarArea:
        case Qt::RightToolBarArea:
            r.setTop(r.top() - 1);
            r.setRight(r.right() - 1);
            break;
        case Qt::TopToolBarArea:
            r.setTop(r.top() - 1);
            r.setRight(r.right() - 1);
            r.setBottom(r.bottom() - 1);
            break;
        case Qt::BottomToolBarArea:
            r.setRight(r.right() - 1);
            break;
        default:
            break;
        }
        painter->setPen(bar->palette.color(QPalette::Dark));
        painter->drawRect(r);
        painter->setPen(bar->palette.color(QPalette::Light));
        painter->drawRect(r.adjusted(1, 1, -1, -1));
        return;
    }
    // Separating lines by where the toolbar sits in its line of toolbars.
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const QColor P = colors.corner;
    const QColor L = bar->palette.color(QPalette::Window).lighter(104);
    PainterStateSaver saver(painter);
    // Sets the pen on each call, so the lines below can be rearranged without one inheriting
    // another's colour.
    const auto line = [painter](const QColor& colour, int ax, int ay, int bx, int by) {
        painter->setPen(colour);
        painter->drawLine(ax, ay, bx, by);
    };
    const auto top = [&](const QColor& c) { line(c, x1, y1, x2, y1); };
    const auto bottom = [&](const QColor& c) { line(c, x1, y2, x2, y2); };
    const auto left = [&](const QColor& c) { line(c, x1, y1, x1, y2); };
    const auto right = [&](const QColor& c) { line(c, x2, y1, x2, y2); };
    const auto row = [&](const QColor& c, int y) { line(c, x1, y, x2, y); };
    const auto column = [&](const QColor& c, int x) { line(c, x, y1, x, y2); };
    using Pos = QStyleOptionToolBar::ToolBarPosition;
    const Pos pos = bar->positionOfLine;
    const bool beginOrMiddle = pos == QStyleOptionToolBar::Beginning || pos == QStyleOptionToolBar::Middle;
    const bool endOrOnly = pos == QStyleOptionToolBar::End || pos == QStyleOptionToolBar::OnlyOne;
    const bool beginOrOnly = pos == QStyleOptionToolBar::Beginning || pos == QStyleOptionToolBar::OnlyOne;
    // P is the dividing line and L the highlight. Where both belong to the same edge they sit side
    // by side: the last or only line of the top area has L in its bottom row and P in the row
    // above. A position with no branch for its area draws nothing.
    switch (bar->toolBarArea) {
    case Qt::TopToolBarArea:
        if (beginOrMiddle) {
            bottom(P);
            top(L);
        } else if (endOrOnly) {
            bottom(L);
            row(P, y2 - 1);
            top(L);
        }
        break;
    case Qt::BottomToolBarArea:
        if (pos == QStyleOptionToolBar::Middle) {
            bottom(P);
            top(L);
        } else if (pos == QStyleOptionToolBar::End) {
            bottom(P);
            top(P);
            row(L, y1 + 1);
        } else if (beginOrOnly) {
            row(P, y2 - 1);
            bottom(L);
            top(L);
        }
        break;
    case Qt::RightToolBarArea:
        if (pos == QStyleOptionToolBar::Beginning) {
            left(L);
        } else if (pos == QStyleOptionToolBar::Middle) {
            right(P);
            left(L);
        } else if (pos == QStyleOptionToolBar::End) {
            right(P);
            left(P);
            column(L, x1 + 1);
        } else {
            // The other three positions are taken above, so this is the toolbar line that is alone
            // in its area.
            left(P);
            column(L, x1 + 1);
        }
        break;
    case Qt::LeftToolBarArea:
        if (pos == QStyleOptionToolBar::Middle) {
            left(L);
            right(P);
        } else if (pos == QStyleOptionToolBar::End) {
            left(L);
            column(P, x2 - 1);
            right(L);
        } else if (beginOrOnly) {
            right(P);
        }
        break;
    default:
        break;
    }
}

// The slanted tab of a tool box: a border line and a Base line under it.
void drawToolBoxTabShape(const QStyleOption* option, QPainter* painter, const DerivedColors& colors)
{
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    // The shape has a short low step at the near edge, a slope, and a high line to the far edge,
    // mirrored for right-to-left. For a 100 x 20 tab at the origin, left to right: c = 10, a = 89,
    // b = 71, giving (99,17) to (89,17), (88,17) to (71,0), and (70,0) to (0,0).
    const int c = r.width() / 10;
    const bool rtl = option->direction == Qt::RightToLeft;
    const int toFar = rtl ? 1 : -1; // one pixel toward the far edge
    const int nearEdge = rtl ? x1 : x2, farEdge = rtl ? x2 : x1;
    const int a = nearEdge + toFar * c;
    // The horizontal run is taken from the tab's height, which makes the slope exactly 45 degrees.
    // In a tab that is tall compared with its width, the slope uses up more of the high line.
    const int b = a + toFar * (y2 - y1 - 1);
    PainterStateSaver saver(painter);
    const auto lines = [&](const QColor& colour, int dy) {
        painter->setPen(colour);
        painter->drawLine(nearEdge, y2 - 2 + dy, a, y2 - 2 + dy);
        painter->drawLine(a + toFar, y2 - 2 + dy, b, y1 + dy);
        painter->drawLine(b + toFar, y1 + dy, farEdge, y1 + dy);
    };
    lines(colors.border, 0);
    lines(option->palette.color(QPalette::Base), 1);
}

// ---- Complex controls ------------------------------------------------------------

void drawGroupBox(const VorlaStyle& style, const QStyleOptionGroupBox* box, QPainter* painter, const QWidget* widget)
{
    const QStyle* proxy = style.proxy();
    // Both rectangles are needed up front: the frame is cut around them before the label and the
    // check box are drawn into the gap. They are asked through the proxy so that a wrapping
    // style's geometry is used for the cut and the contents alike.
    const QRect labelRect = proxy->subControlRect(QStyle::CC_GroupBox, box, QStyle::SC_GroupBoxLabel, widget);
    const QRect checkRect = proxy->subControlRect(QStyle::CC_GroupBox, box, QStyle::SC_GroupBoxCheckBox, widget);

    if (box->subControls & QStyle::SC_GroupBoxFrame) {
        PainterStateSaver saver(painter);
        QStyleOptionFrame frame;
        // Copies the common part of the option, including the whole box's rectangle. The frame's
        // own rectangle has to be assigned after this, or it would be overwritten.
        frame.QStyleOption::operator=(*box);
        frame.features = box->features;
        frame.lineWidth = box->lineWidth;
        frame.midLineWidth = box->midLineWidth;
        frame.rect = proxy->subControlRect(QStyle::CC_GroupBox, box, QStyle::SC_GroupBoxFrame, widget);
        QRegion region(box->rect);
        // The title is left out of the frame by clipping instead of being painted over, so the
        // background behind it stays as it was. With a check box the gap spans both parts plus 4
        // pixels on the outer side: a box at x 10..22 and a label at 26..80 give a gap of 6..80.
        // An empty title cuts nothing.
        if (!box->text.isEmpty()) {
            QRect cut = labelRect;
            if (box->subControls & QStyle::SC_GroupBoxCheckBox) {
                cut = checkRect.united(labelRect);
                if (box->direction == Qt::RightToLeft)
                    cut.setRight(cut.right() + 4);
                else
                    cut.setLeft(cut.left() - 4);
            }
            region -= cut;
        }
        painter->setClipRegion(region, Qt::IntersectClip);
        proxy->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, painter, widget);
    }

    if ((box->subControls & QStyle::SC_GroupBoxLabel) && !box->text.isEmpty()) {
        PainterStateSaver saver(painter, true);
        QFont font = widget ? widget->font() : painter->font();
        font.setWeight(75);
        painter->setFont(font);
        const bool coloured = box->textColor.isValid();
        if (coloured)
            painter->setPen(box->textColor);
        const int flags = mnemonicFlags(proxy, box, widget) | Qt::AlignHCenter | int(box->textAlignment);
        // With a valid textColor the pen set above is meant to decide the colour, and by Qt's
        // convention NoRole asks for the painter's current pen. Otherwise the palette's WindowText
        // is used.
        proxy->drawItemText(painter, labelRect, flags, box->palette, box->state & QStyle::State_Enabled, box->text,
                            coloured ? QPalette::NoRole : QPalette::WindowText);
        if (box->state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*box);
            focus.rect = labelRect;
            // VorlaStyle's own drawPrimitive() draws nothing for this element, so a focus frame
            // appears when a proxy or a derived style supplies one.
            proxy->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    if (box->subControls & QStyle::SC_GroupBoxCheckBox) {
        QStyleOptionButton check;
        // The checked, hovered and disabled flags reach the indicator through the copied state.
        // The rectangle is set afterwards for the same reason as the frame's.
        check.QStyleOption::operator=(*box);
        check.rect = checkRect;
        proxy->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    }
}

// The mode follows a fixed priority: disabled, then pressed, then hovered, then normal. The
// highlight is independent of it and picks the icon's On or Off variant, so an icon can have up to
// eight different looks.
void drawNewsButton(const Vorla::GUI::NewsButtonStyleOption* news, QPainter* painter)
{
    if (news->icon.isNull())
        return;
    const QStyle::State state = news->state;
    const QIcon::Mode mode = !(state & QStyle::State_Enabled) ? QIcon::Disabled
                             : news->down                     ? QIcon::Selected
                             : (state & QStyle::State_MouseOver) ? QIcon::Active
                                                                 : QIcon::Normal;
    news->icon.paint(painter, news->rect, Qt::AlignCenter, mode, news->highlighted ? QIcon::On : QIcon::Off);
}

} // namespace

// Builds a name for loadSkinPixmap() out of two independent choices. In the first, a partial state
// wins over a checked one. In the second, disabled wins over pressed, and pressed over hovered. An
// enabled, hovered, partial box gives "skin/checkbox-partial-hovered.svg", and an enabled one at
// rest has no suffix.
QByteArray checkBoxSkinName(QStyle::State state)
{
    const char* kind = (state & QStyle::State_NoChange) ? "partial" : (state & QStyle::State_On) ? "checked" : "normal";
    const char* look = !(state & QStyle::State_Enabled) ? "-disabled"
                       : (state & QStyle::State_Sunken) ? "-clicked"
                       : (state & QStyle::State_MouseOver) ? "-hovered"
                                                           : "";
    return QByteArray("skin/checkbox-") + kind + look + ".svg";
}

// The grip image, recoloured from the palette, tiled with 2-pixel gaps down
// a column (Qt::Horizontal) or along a row (Qt::Vertical).
void drawToolBarHandleGrip(QPainter* painter, const QStyleOption* option, const QRect& rect, int orientation,
                           const QWidget* widget)
{
    if (!painter || !option)
        return;
    // The image is read anew on each call because its colours are changed below to suit the
    // current palette. The built-in copy is tried when the first path yields no image, and without
    // either nothing is drawn.
    QImage grip(resourcePath(QStringLiteral("skin/toolbar-handle-simple.png")));
    if (grip.isNull())
        grip.load(QStringLiteral(":/Styles/VorlaStyle/skin/toolbar-handle-simple.png"));
    if (grip.isNull())
        return;
    // Only an image with a colour table can be recoloured this way. Entries 1 to 3 become the dark
    // tone, a mix and the light tone, while entry 0 keeps its own colour. Images in other formats
    // are drawn in the colours they come with.
    if (grip.format() == QImage::Format_Indexed8) {
        QColor dark = derivedColors(option->palette, widget).corner;
        dark.setAlpha(170);
        // Makes sure that entries 1 to 3 exist before they are set.
        if (grip.colorCount() < 4)
            grip.setColorCount(4);
        grip.setColor(1, dark.rgba());
        grip.setColor(2, mixColors(dark, option->palette.color(QPalette::Light), 50).rgba());
        grip.setColor(3, option->palette.color(QPalette::Light).rgba());
    }
    if (orientation == Qt::Horizontal) {
        // The count is rounded down and includes the gap after the last copy. An image 4 pixels
        // high in a column of 32 gives 32 / 6 = 5 copies with 2 pixels left over at the end, and a
        // column of exactly 4 gives none.
        const int count = rect.height() / (grip.height() + 2);
        for (int i = 0; i < count; ++i)
            painter->drawImage(rect.x(), rect.y() + i * (grip.height() + 2), grip);
    } else {
        const int count = rect.width() / (grip.width() + 2);
        for (int i = 0; i < count; ++i)
            painter->drawImage(rect.x() + i * (grip.width() + 2), rect.y(), grip);
    }
}

// Elements with a skinned look are handled here and the rest go to QCommonStyle. Where one element
// is drawn as another, the call goes through proxy(), so an overriding style can still take over
// that part.
void VorlaStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Stands ahead of the derived colours and the copies of the option's fields, so that what
    // follows works with the adjusted option.
    FakeEnabledScope fakeEnabled(option, widget);
    const DerivedColors colors = derivedColors(option->palette, widget);
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    switch (element) {
    // Returning here, instead of reaching the default case, keeps QCommonStyle from drawing its
    // own version, such as its focus rectangle.
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
    case PE_FrameTabBarBase:
    case PE_PanelMenuBar:
        return;
    case PE_FrameGroupBox:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // A flat group box has just a line along its top edge. When drawGroupBox() is the
            // caller, its clip is still in force here, so both the line and the full frame leave
            // the gap for the title.
            if (frame->features & QStyleOptionFrame::Flat) {
                PainterStateSaver saver(painter);
                painter->setPen(QPen(option->palette.brush(QPalette::Midlight), scaledRound(frame->lineWidth),
                                     Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter->drawLine(x1, y1, x2, y1);
            } else {
                proxy()->drawPrimitive(PE_Frame, option, painter, widget);
            }
        }
        return;
    case PE_FrameStatusBarItem: {
        PainterStateSaver saver(painter);
        painter->setPen(colors.border);
        // The pen adds a pixel on the right and at the bottom, so the rectangle is made one
        // smaller to keep the outline inside r. The same x2 - 1, y2 - 1 correction is used for the
        // other outlines in these switches.
        painter->drawRect(corners(x1, y1, x2 - 1, y2 - 1));
        return;
    }
    case PE_FrameWindow:
        drawWindowFrame(*this, option, painter, widget);
        return;
    case PE_PanelLineEdit: {
        const QWidget* parent = widget ? widget->parentWidget() : nullptr;
        // The editor inside a combo box or spin box draws neither background nor frame, leaving
        // both to the control around it.
        if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            return;
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            const int lw = frame->lineWidth;
            // Only the area inside the line width is filled, so the frame's own pixels are left to
            // PE_FrameLineEdit, which is skipped for a width below 1.
            painter->fillRect(corners(x1 + lw, y1 + lw, x2 - lw, y2 - lw), option->palette.brush(QPalette::Base));
            if (lw >= 1)
                proxy()->drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        }
        return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
        drawIndicatorArrow(*this, element, option, painter, widget);
        return;
    case PE_IndicatorBranch:
        drawTreeBranch(*this, option, painter, colors);
        return;
    case PE_IndicatorButtonDropDown:
        proxy()->drawPrimitive(PE_PanelButtonTool, option, painter, widget);
        return;
    case PE_IndicatorItemViewItemCheck: {
        QPixmap image;
        // The image keeps its own size and sits at the top left of the rectangle, so a cell of
        // another size neither stretches nor centres it. If no folder has the file, nothing is
        // drawn.
        if (loadSkinPixmap(checkBoxSkinName(option->state).constData(), image))
            painter->drawPixmap(x1, y1, image);
        return;
    }
    case PE_IndicatorHeaderArrow: {
        PainterStateSaver saver(painter, true);
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Calls the base class directly. Going through proxy() with the same element would lead
        // back into this case.
        QCommonStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    case PE_IndicatorMenuCheckMark:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            drawMenuCheckMark(*this, item, painter, widget);
        else
            QCommonStyle::drawPrimitive(element, option, painter, widget);
        return;
    case PE_IndicatorItemViewItemDrop: {
        const int w = r.width(), h = r.height();
        if (w == 0 && h == 0)
            return;
        // A rectangle without height marks a drop between two rows and becomes a horizontal line.
        // One without width becomes a vertical line, and a full rectangle outlines the item to
        // drop on. The painter's current pen is used, and negative sizes draw nothing.
        if (h == 0)
            painter->drawLine(x1, y1, x2, y1);
        else if (w == 0)
            painter->drawLine(x1, y1, x1, y2);
        else if (w > 0 && h > 0)
            painter->drawRect(corners(x1, y1, x2 - 1, y2 - 1));
        return;
    }
    case PE_PanelItemViewRow:
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            const QPalette::ColorGroup group = !(item->state & State_Enabled) ? QPalette::Disabled
                                               : (item->state & State_Active) ? QPalette::Active
                                                                              : QPalette::Inactive;
            // The selection is filled across the row only if the style hint asks for it. If the
            // hint is off, a selected row falls through to the next test and still gets its
            // alternate colour.
            if ((item->state & State_Selected) && proxy()->styleHint(SH_ItemView_ShowDecorationSelected, option, widget))
                painter->fillRect(r, item->palette.brush(group, QPalette::Highlight));
            else if (item->features & QStyleOptionViewItem::Alternate)
                painter->fillRect(r, item->palette.brush(group, QPalette::AlternateBase));
        }
        return;
    default:
        QCommonStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

// Follows the pattern of drawPrimitive(). Elements that need a particular option type are checked
// with qstyleoption_cast first, and apart from the push button bevel they draw nothing when the
// type does not match.
void VorlaStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (!option || !painter)
        return;
    FakeEnabledScope fakeEnabled(option, widget);
    const DerivedColors colors = derivedColors(option->palette, widget);
    const QRect r = option->rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    switch (element) {
    case CE_PushButtonBevel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const State state = button->state;
            // A flat button gets a light tint while hovered, but not when it is pressed or
            // checked. The tint has to come before the QCommonStyle call, so that the ordinary
            // bevel is drawn on top of it.
            if ((button->features & QStyleOptionButton::Flat) && (state & State_Enabled) &&
                (state & State_MouseOver) && !(state & (State_Sunken | State_On))) {
                QColor fill = button->palette.color(QPalette::Button);
                fill.setAlphaF(0.4);
                painter->fillRect(corners(x1, y1, x2 - 1, y2 - 1), fill);
            }
        }
        QCommonStyle::drawControl(element, option, painter, widget);
        return;
    case CE_ProgressBarGroove:
        if (qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
            const QPalette& palette = option->palette;
            PainterStateSaver saver(painter);
            // The palette colours are read from the Active group by name, so they do not change
            // when the window loses focus or the bar is disabled.
            painter->setPen(mixColors(palette.color(QPalette::Active, QPalette::Midlight),
                                      palette.color(QPalette::Active, QPalette::Window), 75));
            painter->setBrush(extendedColor(ExtendedColorRole::ProgressBarBackground,
                                            palette.color(QPalette::Active, QPalette::Button)));
            painter->drawRect(corners(x1, y1, x2 - 1, y2 - 1));
        }
        return;
    case CE_ProgressBarContents:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option))
            drawProgressContents(*this, bar, painter, widget);
        return;
    case CE_ProgressBarLabel:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option))
            drawProgressLabel(bar, painter);
        return;
    case CE_MenuBarEmptyArea:
        // The empty part of a menu bar is painted only when the bar sits directly in a main
        // window. The line along the last row separates it from what lies below.
        if (widget && qobject_cast<const QMainWindow*>(widget->parentWidget())) {
            PainterStateSaver saver(painter);
            painter->fillRect(r, option->palette.brush(QPalette::Window));
            painter->setPen(option->palette.color(QPalette::Dark));
            painter->drawLine(x1, y2, x2, y2);
        }
        return;
    case CE_SizeGrip: {
        const State state = option->state;
        const char* name = !(state & State_Enabled)  ? "skin/statusbar-resizeico-disabled.png"
                           : (state & State_Sunken)    ? "skin/statusbar-resizeico-clicked.png"
                           : (state & State_MouseOver) ? "skin/statusbar-resizeico-hover.png"
                                                       : "skin/statusbar-resizeico.png";
        QPixmap grip;
        if (loadSkinPixmap(name, grip))
            painter->drawPixmap(x1, y1 - 5, grip);
        return;
    }
    case CE_Splitter:
        drawSplitter(*this, option, painter, widget);
        return;
    case CE_ToolBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option))
            drawToolBar(bar, painter, widget, colors);
        return;
    case CE_ToolBoxTabShape:
        if (qstyleoption_cast<const QStyleOptionToolBox*>(option))
            drawToolBoxTabShape(option, painter, colors);
        return;
    default:
        QCommonStyle::drawControl(element, option, painter, widget);
        return;
    }
}

// Draws the group box and the news button itself and hands the rest to QCommonStyle. For these
// two, an option of another type results in nothing being drawn, with no fallback to the base
// class.
void VorlaStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (!option || !painter)
        return;
    FakeEnabledScope fakeEnabled(option, widget);
    if (control == CC_GroupBox) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option))
            drawGroupBox(*this, box, painter, widget);
        return;
    }
    // A custom control is known by its offset from CC_CustomBase, so the widget that requests it
    // must use the same offset and pass a NewsButtonStyleOption.
    if (control == CC_CustomBase + 2) {
        if (const auto* news = qstyleoption_cast<const Vorla::GUI::NewsButtonStyleOption*>(option))
            drawNewsButton(news, painter);
        return;
    }
    QCommonStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace Vorla::Style
