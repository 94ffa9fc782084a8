/*
 * Draws and operates a window frame inside a frameless, translucent dialog: rounded panel, shadow,
 * title band, title buttons, moving and edge resizing. The contents rectangle is the visible
 * panel, and painting, button placement and hit testing measure from it. Hover and press events go
 * through hitTestEdges, which stores the edge mode; a press on an edge starts a resize, and the
 * moves that follow run resizeStep with that mode until the left button is released.
 */
#include "gui/FileOptionsDialog.h"

#include "gui/ApplicationIcon.h"
#include "gui/DialogPainting.h"
#include "styles/Palette.h"
#include "styles/ShadowStub.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

namespace Vorla::GUI {

using Vorla::Style::ExtendedColorRole;

namespace {

constexpr int kTitleBandFlags = DialogIcon | DialogTitle | DialogCloseButton | DialogMaximizeButton;
// DialogTitleBar reserves layout room but is left out of the mask above, so on its own it draws no
// separator line.
constexpr int kReserveFlags = kTitleBandFlags | DialogTitleBar;
// The width of the edge zones that resize the dialog.
constexpr int kEdge = 10;

QColor extended(ExtendedColorRole role, const QColor& fallback) { return Vorla::Style::extendedColor(role, fallback); }

// The parent owns the button. It takes no keyboard focus, so tabbing through the dialog passes it
// by.
QToolButton* makeTitleButton(QWidget* parent, const QString& iconName)
{
    auto* button = new QToolButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    Vorla::Style::setButtonIcon(button, iconName, QStringLiteral("None"), QSize(16, 16));
    return button;
}

} // namespace

FileOptionsDialog::FileOptionsDialog(QWidget* parent, int titleButtons, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint | Qt::Dialog), titleButtons(titleButtons)
{
    // The parent is changed too: it stops filling its own background, and nothing here turns that
    // back on.
    if (parent) {
        parent->setAutoFillBackground(false);
        parent->update();
    }
    // Hover events arrive without a pressed button, which lets event() change the cursor before a
    // drag starts.
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    // A 410 by 310 dialog gets the contents rectangle (1, 1, 400, 300); the wide right and bottom
    // margins stay outside the panel.
    setContentsMargins(1, 1, 9, 9);

    if (titleButtons & DialogCloseButton) {
        closeButton = makeTitleButton(this, QStringLiteral("skin/top-icon-closew"));
        closeButton->setObjectName(QStringLiteral("closeTitleButton"));
        connect(closeButton, &QToolButton::clicked, this, &FileOptionsDialog::closeWindow);
    }
    if (titleButtons & DialogMaximizeButton) {
        maximizeButton = makeTitleButton(this, QStringLiteral("skin/top-icon-maxw"));
        maximizeButton->setObjectName(QStringLiteral("maximizeTitleButton"));
        connect(maximizeButton, &QToolButton::clicked, this, &FileOptionsDialog::maximizeWindow);
    }
    if (titleButtons & DialogIcon)
        icon = loadApplicationIcon(true);
}

void FileOptionsDialog::reserveTitleBar(QLayout* layout, int flags)
{
    if (!layout || !(flags & kReserveFlags))
        return;
    // Adds to the margin already there, so a second call on the same layout reserves the band
    // twice.
    QMargins margins = layout->contentsMargins();
    margins.setTop(margins.top() + 27);
    layout->setContentsMargins(margins);
}

// Goes through close(), so QDialog's close handling runs and by default rejects the dialog.
void FileOptionsDialog::closeWindow() { close(); }

// Fills the screen's available area, reaching past its right and bottom edge
// by the transparent margin the panel leaves there.
void FileOptionsDialog::maximizeWindow()
{
    // Works as a toggle: one click stores size and position and enlarges, the next restores them.
    // The saved rectangle only carries the size; the position is kept apart.
    if (!maximized) {
        savedGeometry = QRect(QPoint(0, 0), size());
        savedPosition = pos();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect avail = screen->availableGeometry();
            setGeometry(QRect(QPoint(avail.left() + 3, avail.top() + 3), QPoint(avail.right() + 20, avail.bottom() + 20)));
        }
        maximized = true;
        if (maximizeButton)
            Vorla::Style::setButtonIcon(maximizeButton, QStringLiteral("skin/top-icon-restoresize"), QStringLiteral("None"),
                                        QSize(16, 16));
        return;
    }
    if (!savedGeometry.isValid())
        return;
    setGeometry(QRect(savedPosition, savedGeometry.size()));
    maximized = false;
    if (maximizeButton)
        Vorla::Style::setButtonIcon(maximizeButton, QStringLiteral("skin/top-icon-maxw"), QStringLiteral("None"),
                                    QSize(16, 16));
}

void FileOptionsDialog::paintEvent(QPaintEvent* event)
{
    const double s = Vorla::Style::scaleFactor();
    const QRect c = contentsRect();
    const int W = c.width();
    const int H = c.height();
    const int m = qRound(8 * s);
    const int band = int(27 * s);

    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    drawShadowStub(&painter, c, 8, m, 0.3);

    const QPalette& pal = palette();
    QColor top = extended(ExtendedColorRole::WindowBase, pal.color(QPalette::Window));
    QColor body = top;
    const QColor frame = extended(ExtendedColorRole::FloatingDockFrameColor, pal.color(QPalette::Midlight));
    // Only here can band and body differ in colour; otherwise both are equal and the gradient is
    // flat.
    if (Vorla::Style::isDarkShadowTheme()) {
        top = extended(ExtendedColorRole::TabBackgroundColor, top);
        body = extended(ExtendedColorRole::TabRealBackgroundColor, body);
    }
    const QLinearGradient gradient = titleBandGradient(height(), band, top, body);

    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0.5, 2.5, W - 1, H - 1.5), m, m, Qt::AbsoluteSize);
    painter.fillPath(fill, gradient);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0.5, 1.5, W, H), m, m, Qt::AbsoluteSize);
    painter.setPen(frame);
    painter.setBrush(gradient);
    painter.drawPath(outline);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    const QRect iconPlace = iconRect();
    if (titleButtons & DialogIcon)
        icon.paint(&painter, iconPlace, Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    if (titleButtons & DialogTitle) {
        const QFont font = titleFont();
        painter.setFont(font);
        painter.setPen(extended(ExtendedColorRole::WindowTitle, pal.color(QPalette::WindowText)));
        // At scale 1 the title starts at x = 33 beside an icon (right edge 29) and at x = 11
        // without one (right edge 7).
        painter.drawText(QPoint(iconPlace.right() + int(4 * s), titleBaseline(c.top(), band, QFontMetrics(font))),
                         shownTitle());
        QFont normal = font;
        normal.setWeight(50);
        painter.setFont(normal);
    }

    if (titleButtons & kTitleBandFlags) {
        painter.setPen(extended(ExtendedColorRole::TabBorder, pal.color(QPalette::Mid)));
        // The last row of the band: y = 27 at scale 1, as the contents start at y = 1.
        const int y = c.top() + band - 1;
        painter.drawLine(c.left(), y, c.right(), y);
    }
    event->accept();
}

void FileOptionsDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const double s = Vorla::Style::scaleFactor();
    const QRect c = contentsRect();
    const int side = int(16 * s);
    const int y = c.top() + int(6 * s);
    // At scale 1 with a right edge of 400, the close button covers x = 377 to 392 and leaves eight
    // pixels free.
    if (closeButton)
        closeButton->setGeometry(c.right() - int(24 * s) + 1, y, side, side);
    // Sits left of the close button, at 353 to 368 in the same example, or takes that button's
    // place when there is none.
    if (maximizeButton)
        maximizeButton->setGeometry(c.right() - int((closeButton ? 48 : 24) * s) + 1, y, side, side);
}

QRect FileOptionsDialog::iconRect() const
{
    const double s = Vorla::Style::scaleFactor();
    if (!(titleButtons & DialogIcon))
        return QRect(0, 0, int(8 * s), -1);
    const QRect c = contentsRect();
    const int side = int(21 * s);
    return QRect(c.left() + int(8 * s), c.top() + (int(27 * s) - side) / 2, side, side);
}

// Shared by paintEvent and shownTitle, so that eliding measures the same font that is drawn.
QFont FileOptionsDialog::titleFont()
{
    QFont font = QApplication::font();
    font.setWeight(75);
    return font;
}

QString FileOptionsDialog::shownTitle() const
{
    const double s = Vorla::Style::scaleFactor();
    const int iconWidth = iconRect().width();
    // With a contents width of 400, scale 1 and an icon, 400 - 21 - 8 - 8 - 21 leaves 342 pixels,
    // or 318 when both buttons exist.
    int room = int(contentsRect().width() - iconWidth - int(8 * s) - 8 - iconWidth);
    // The room ends before the close button; a maximise button beside it
    // takes its own place too.
    if (closeButton && maximizeButton)
        room -= int(24 * s);
    return QFontMetrics(titleFont()).elidedText(windowTitle(), Qt::ElideRight, room);
}

// The resize zones as (x, y, width, height), tried in order: the four edges,
// then the four corners. The corner rectangles reach beyond the dialog; the
// point has already been found inside the contents rectangle.
bool FileOptionsDialog::hitTestEdges(const QPoint& p)
{
    const QRect c = contentsRect();
    if ((titleButtons & DialogResizable) && c.contains(p)) {
        const int W = c.width();
        const int H = c.height();
        const int m = qRound(8 * Vorla::Style::scaleFactor());
        struct Zone {
            QRect rect;
            int mode;
            Qt::CursorShape cursor;
        };
        // Modes run left, top, right, bottom, then top left, top right, bottom left, bottom right.
        // With contents (1, 1, 400, 300) at scale 1, the point (395, 150) gives 3 and (395, 298)
        // gives 8, because the side strips stop at the corners.
        const Zone zones[] = {
            {QRect(c.x(), c.y() + m, kEdge, H - 2 * m), 1, Qt::SizeHorCursor},
            {QRect(c.x() + m, c.y(), W - 2 * m, kEdge), 2, Qt::SizeVerCursor},
            {QRect(W - kEdge, c.y() + m, W, H - 2 * m), 3, Qt::SizeHorCursor},
            {QRect(c.x() + m, H - kEdge, W - 2 * m, H), 4, Qt::SizeVerCursor},
            {QRect(c.x(), c.y(), c.x() + m, c.y() + m), 5, Qt::SizeFDiagCursor},
            {QRect(W - m, c.y(), W, c.y() + m), 6, Qt::SizeBDiagCursor},
            {QRect(c.x(), H - m, c.x() + m, H), 7, Qt::SizeBDiagCursor},
            {QRect(W - m, H - m, W, H), 8, Qt::SizeFDiagCursor},
        };
        for (const Zone& zone : zones) {
            if (zone.rect.contains(p)) {
                resizeMode = zone.mode;
                setCursor(zone.cursor);
                return true;
            }
        }
    }
    // A miss must also clear the mode and cursor that an earlier hit left behind.
    setCursor(Qt::ArrowCursor);
    resizeMode = 0;
    return false;
}

bool FileOptionsDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // During a drag the mode must stay as the press set it; a pointer that runs ahead of the
        // edge would otherwise reset it to 0.
        if (resizing)
            return true;
        return hitTestEdges(static_cast<QHoverEvent*>(event)->posF().toPoint());
    default:
        return QDialog::event(event);
    }
}

void FileOptionsDialog::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

void FileOptionsDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Tested again at the press point, so the mode belongs to the spot where the drag starts.
    if (hitTestEdges(event->localPos().toPoint())) {
        resizing = true;
        // Kept in screen coordinates, because the dialog's own origin moves when its left or top
        // edge is dragged.
        lastGlobalPos = event->globalPos();
    } else if (!resizing && (titleButtons & DialogMovable)) {
        // The grabbed point in dialog coordinates; mouseMoveEvent shifts the window until this
        // point lies under the pointer again.
        pressPos = event->pos();
        setCursor(Qt::ArrowCursor);
    }
}

void FileOptionsDialog::mouseMoveEvent(QMouseEvent* event)
{
    if ((titleButtons & DialogResizable) && resizing) {
        resizeStep(event->globalPos());
        return;
    }
    // Only a drag that began with the left button here moves the dialog.
    if ((titleButtons & DialogMovable) && (event->buttons() & Qt::LeftButton))
        setGeometry(QRect(pos() + event->pos() - pressPos, size()));
}

void FileOptionsDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    resizing = false;
    setCursor(Qt::ArrowCursor);
}

// One step of an edge drag. A size limit stops the edge; the pointer is then
// put back on the edge, so that it never drifts away from what it holds.
void FileOptionsDialog::resizeStep(const QPoint& p)
{
    const QPoint d = p - lastGlobalPos;
    const int w = width();
    const int h = height();
    int x = pos().x();
    int y = pos().y();
    int newW = w;
    int newH = h;
    int ox = 0;
    int oy = 0;
    const int mode = resizeMode;
    // The left edge moves and the right one must stay, so x takes up what the width loses. From
    // width 400 with minimum 380, a pull of 50 to the right gives width 380, x + 20 and ox = 400 -
    // (50 + 380) = -30.
    if (mode == 1 || mode == 5 || mode == 7) {
        newW = qBound(minimumWidth(), w - d.x(), maximumWidth());
        x = pos().x() + w - newW;
        ox = w - (d.x() + newW);
    }
    // The right edge moves and x stays. With the same limit, a pull of 50 to the left gives ox =
    // 380 - 350 = 30.
    if (mode == 3 || mode == 6 || mode == 8) {
        newW = qBound(minimumWidth(), w + d.x(), maximumWidth());
        ox = newW - (w + d.x());
    }
    if (mode == 2 || mode == 5 || mode == 6) {
        newH = qBound(minimumHeight(), h - d.y(), maximumHeight());
        y = pos().y() + h - newH;
        oy = h - (d.y() + newH);
    }
    if (mode == 4 || mode == 7 || mode == 8) {
        newH = qBound(minimumHeight(), h + d.y(), maximumHeight());
        oy = newH - (h + d.y());
    }
    // Non-zero only when a limit cut the step short. The corrected point becomes the reference, so
    // the next step counts from the edge and not from where the pointer overshot.
    if (ox != 0 || oy != 0) {
        lastGlobalPos = p + QPoint(ox, oy);
        QCursor::setPos(lastGlobalPos);
    } else {
        lastGlobalPos = p;
    }
    setGeometry(x, y, newW, newH);
}

} // namespace Vorla::GUI
