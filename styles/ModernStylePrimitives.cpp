// The flat style's primitives (plain and rounded frames, the menu frame, the
// check-box indicator, the news-item background), the styled panel and the
// lightened-image painter the modern styles share, and the news button's
// focus frame.
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleImages.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>
#include <QtMath>
#include <qdrawutil.h>

namespace Vorla::Style {

namespace {

// The match is exact and case-sensitive; any other string, an empty one included, means a square
// frame. The names have to agree with those drawShapedFrame tests.
bool isRoundedShape(const QString& shape)
{
    return shape == QLatin1String("RoundedBox") || shape == QLatin1String("RoundedFill") ||
           shape == QLatin1String("RoundedFillBack");
}

} // namespace

// ---- Shared drawing routines ---------------------------------------------------

void qDrawStylePanel(QPainter* painter, const QRect& rect, const QPalette& palette, QFrame::Shadow shadow,
                     int lineWidth, const QBrush* fill, int radius)
{
    if (!painter || rect.width() == 0 || rect.height() == 0)
        return;
    // Square panels go to Qt's own routines, which take the line width and fill directly. This
    // path leaves before any painter state is changed, so it has nothing to restore.
    if (radius == 0) {
        if (shadow == QFrame::Plain)
            qDrawPlainRect(painter, rect, palette.color(QPalette::Midlight), lineWidth, fill);
        else
            qDrawShadePanel(painter, rect, palette, shadow == QFrame::Sunken, lineWidth, fill);
        return;
    }
    if (rect.width() < 0 || rect.height() < 0 || lineWidth < 0)
        qWarning("qDrawStylePanel: Invalid parameters");

    // On a high-density device the panel is drawn in device pixels, so that
    // the line width stays whole.
    QRect r = rect;
    int lw = lineWidth;
    int radiusPx = radius;
    // A painter without a device counts as ratio 1, and then no scaling or save takes place.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool rescaled = !qFuzzyCompare(ratio, 1.0);
    if (rescaled) {
        painter->save();
        painter->scale(1.0 / ratio, 1.0 / ratio);
        // At ratio 1.5 a rectangle at (10, 10) of 100 by 20 becomes (15, 15) of 150 by 30, a
        // radius of 6 becomes 9 and a line of 1 becomes 2 whole device pixels. The inverse scale
        // on the painter puts the result back in the same place.
        r = QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio), qRound(r.height() * ratio));
        radiusPx = qRound(radius * ratio);
        lw = qRound(lineWidth * ratio);
    }
    const QPen oldPen = painter->pen();
    const QBrush oldBrush = painter->brush();
    const bool oldAntialiasing = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The stroke is centred on its path, so the path moves in by half the line width. For 150 by
    // 30 at (15, 15) with a line of 2 it is 148 by 28 at (16, 16), and the stroke stays within the
    // panel.
    const QRectF work(r.x() + lw / 2.0, r.y() + lw / 2.0, r.width() - lw, r.height() - lw);
    painter->setBrush(fill ? *fill : QBrush(Qt::NoBrush));
    const qreal x = work.x(), y = work.y(), w = work.width(), h = work.height(), k = radiusPx;

    if (shadow == QFrame::Plain) {
        painter->setPen(QPen(palette.color(QPalette::Midlight), lw));
        painter->drawRoundedRect(work, k, k);
    } else {
        const bool sunken = shadow == QFrame::Sunken;
        // A sunken panel is dark at the top and left and light at the bottom and right; a raised
        // one swaps the two.
        const QColor topLeft = palette.color(sunken ? QPalette::Dark : QPalette::Light);
        const QColor bottomRight = palette.color(sunken ? QPalette::Light : QPalette::Dark);
        // The fill goes down first, so that the edges drawn afterwards lie over its rim.
        if (fill) {
            painter->setPen(QPen());
            painter->drawRoundedRect(work, k, k);
        }
        painter->setBrush(Qt::NoBrush);
        // Taking a brush lets one helper build pens from the plain colours as well as from the
        // corner gradients.
        const auto pen = [lw](const QBrush& brush) { return QPen(brush, lw, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); };
        const qreal d = 2 * k;
        painter->setPen(pen(topLeft));
        painter->drawLine(QPointF(x + k, y), QPointF(x + w - k, y));
        painter->drawLine(QPointF(x, y + k), QPointF(x, y + h - k));
        // drawArc takes sixteenths of a degree, anticlockwise from three o'clock: a start of 90
        // and a sweep of 90 is the top-left corner. The other corners start at 270, 0 and 180.
        painter->drawArc(QRectF(x, y, d, d), 90 * 16, 90 * 16);
        painter->setPen(pen(bottomRight));
        painter->drawLine(QPointF(x + k, y + h), QPointF(x + w - k, y + h));
        painter->drawLine(QPointF(x + w, y + k), QPointF(x + w, y + h - k));
        painter->drawArc(QRectF(x + w - d, y + h - d, d, d), 270 * 16, 90 * 16);
        // The two corners where the colours meet blend across the corner.
        QLinearGradient topRight(QPointF(x + w - k, y), QPointF(x + w, y + k));
        // The gradient starts where the top edge ends and finishes where the right edge begins, so
        // each end of the arc has the colour of the line it meets. The bottom-left corner does the
        // same between the left and bottom edges.
        topRight.setColorAt(0, topLeft);
        topRight.setColorAt(1, bottomRight);
        painter->setPen(pen(topRight));
        painter->drawArc(QRectF(x + w - d, y, d, d), 0, 90 * 16);
        QLinearGradient bottomLeft(QPointF(x, y + h - k), QPointF(x + k, y + h));
        bottomLeft.setColorAt(0, topLeft);
        bottomLeft.setColorAt(1, bottomRight);
        painter->setPen(pen(bottomLeft));
        painter->drawArc(QRectF(x, y + h - d, d, d), 180 * 16, 90 * 16);
    }

    // These are put back by hand because save() was called only for a rescaled panel. They come
    // before restore(), which then also removes the scale.
    painter->setPen(oldPen);
    painter->setBrush(oldBrush);
    painter->setRenderHint(QPainter::Antialiasing, oldAntialiasing);
    if (rescaled)
        painter->restore();
}

// Draws the named image centred on (cx, cy), with factor as a percentage of its brightness. If the
// image cannot be loaded, nothing is drawn and nothing is cached.
void drawLightenedPixmap(QPainter* painter, const QString& name, int factor, double cx, double cy)
{
    if (!painter)
        return;
    QPixmap pixmap;
    if (!QPixmapCache::find(name, &pixmap)) {
        if (!loadScaledPixmap(pixmap, name) || pixmap.isNull())
            return;
        // The image is cached before it is lightened, so one entry under the name serves every
        // factor. The cache may drop entries, in which case the next call loads the image again.
        QPixmapCache::insert(name, pixmap);
    }
    QImage image = pixmap.toImage();
    // A factor of 100 would leave each pixel as it is, so the slow pixel loop is skipped.
    // Otherwise it runs on a copy at each call, and its cost grows with the image's area.
    if (factor != 100) {
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px)
                image.setPixelColor(px, py, image.pixelColor(px, py).lighter(factor));
    }
    // An image of 32 by 20 centred on (100, 50) gets its top-left corner at (84, 40).
    painter->drawImage(QPoint(qRound(cx - image.width() / 2.0), qRound(cy - image.height() / 2.0)), image);
}

// ---- Primitives ----------------------------------------------------------------

void ModernStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // This has to come first, as the scope object and the rectangle below both use the option.
    if (!option || !painter)
        return;
    FakeEnabledScope fakeEnabled(option, widget);
    const QRect r = option->rect;
    switch (quint32(element)) {
    case PE_Frame:
        // A line width of zero draws nothing at all, not even the fill of a rounded shape.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0) {
            const QString shape = widgetShape(widget);
            const int lw = scaledRound(frame->lineWidth);
            if (isRoundedShape(shape)) {
                // Sunken wins if both flags are set. The shadow matters only for rounded shapes;
                // square frames are drawn flat whatever their state.
                const QFrame::Shadow shadow = (frame->state & State_Sunken) ? QFrame::Sunken
                                              : (frame->state & State_Raised) ? QFrame::Raised
                                                                              : QFrame::Plain;
                const QBrush midlight = frame->palette.brush(QPalette::Midlight);
                const QBrush window = frame->palette.brush(QPalette::Window);
                const QBrush* fill = shape == QLatin1String("RoundedFill")       ? &midlight
                                     : shape == QLatin1String("RoundedFillBack") ? &window
                                                                                 : nullptr;
                qDrawStylePanel(painter, r, frame->palette, shadow, lw, fill, scaledRound(6));
            } else {
                qDrawPlainRect(painter, r, frame->palette.color(QPalette::Midlight), lw, nullptr);
            }
        }
        return;
    case PE_FrameMenu: {
        PainterStateSaver saver(painter);
        painter->setPen(option->palette.color(QPalette::Midlight));
        painter->setBrush(Qt::NoBrush);
        // drawRect strokes one pixel beyond the rectangle it is given, so this one is a pixel
        // smaller each way: a menu 200 wide is outlined from 0 to 199.
        painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
        return;
    }
    case PE_IndicatorCheckBox: {
        QPixmap image;
        // The image is drawn at its own size, not stretched to the rectangle. If it fails to load,
        // the focus frame below is still drawn.
        if (loadSkinPixmap(checkBoxSkinName(option->state).constData(), image))
            painter->drawPixmap(r.topLeft(), image);
        if (option->state & State_HasFocus) {
            PainterStateSaver saver(painter);
            painter->setPen(QPen(roleColor(ExtendedColorRole::OnKeyBoardFocusColor), 2, Qt::SolidLine,
                                 Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            // The inset matches the pen of 2: for a box of 16 the path runs from 1 to 15 and the
            // stroke covers 0 to 16, so it does not spill over the edge.
            painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1)));
        }
        return;
    }
    case PE_CustomBase + 2: // the news item's background
        // The cast only checks the option's type, since the rectangle comes from the base option.
        // The corner radius of 12 does not follow the interface scale.
        if (qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            PainterStateSaver saver(painter, true);
            const QColor colour = roleColor(ExtendedColorRole::NotificationsNewsItemBackgroundColor);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(colour);
            painter->setBrush(colour);
            painter->drawRoundedRect(r, 12, 12);
        }
        return;
    default:
        VorlaStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

// A rounded frame at 70 % opacity round a control that has keyboard focus.
void ModernStyle::drawFocusFrame(const QStyleOption* option, QPainter* painter) const
{
    if (!(option->state & State_HasFocus))
        return;
    PainterStateSaver saver(painter);
    // Opacity and the hint are read before they change, because both are put back by hand at the
    // end.
    const qreal opacity = painter->opacity();
    const bool antialiasing = painter->testRenderHint(QPainter::Antialiasing);
    // setOpacity replaces the painter's opacity instead of multiplying it, so the frame looks the
    // same on a painter that was already translucent.
    painter->setOpacity(0.7);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(roleColor(ExtendedColorRole::OnKeyBoardFocusColor), 2, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
    const qreal radius = scaled(4);
    // One pixel of inset on each side holds the outer half of the pen: for 40 by 20 the path runs
    // from 1 to 39 and from 1 to 19.
    painter->drawRoundedRect(option->rect.adjusted(1, 1, -1, -1), radius, radius);
    painter->setOpacity(opacity);
    painter->setRenderHint(QPainter::Antialiasing, antialiasing);
}

} // namespace Vorla::Style
