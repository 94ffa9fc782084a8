/*
 * Draws and runs a dialog without a system frame: shadow, rounded body, title and dividing line
 * are painted by hand inside the contents rectangle, and the window margins around it leave room
 * for the shadow. The buttons belong to no layout, so resizeEvent places them in the title band,
 * while the main layout keeps the content widget below it. Rolling up and maximising work through
 * height limits and saved sizes instead of the window states of Qt, and the two flags they set
 * also steer painting and resizing.
 */
#include "gui/RoundedShadowdedDialog.h"

#include "gui/DialogPainting.h"
#include "styles/Palette.h"
#include "styles/ShadowStub.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace Vorla::GUI {

using Vorla::Style::ExtendedColorRole;

namespace {

QToolButton* makeButton(QWidget* parent, const QString& iconName, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    Vorla::Style::setButtonIcon(button, iconName, QStringLiteral("None"), QSize(15, 15));
    return button;
}

// An empty rectangle, with height 0, if there is no screen.
QRect availableGeometry()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// The buttons value is a bit mask: 5, for example, gives a minimise and a close button. Those not
// asked for stay null, which resizeEvent checks for.
RoundedShadowdedDialog::RoundedShadowdedDialog(QWidget* parent, int buttons)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint), buttons(buttons)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    // The paint and button code measures from contentsRect(), so changing these margins moves the
    // frame, title and buttons together; maximizeWindow repeats the 3 and 20 and must be changed
    // with them.
    setContentsMargins(3, 3, 20, 20);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 25, 0, 0);
    contentWidget = new QWidget;
    contentWidget->setObjectName(QStringLiteral("contentWidget"));
    contentWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mainLayout->addWidget(contentWidget);

    if (buttons & MinimizeButton) {
        minimizeButton = makeButton(this, QStringLiteral("skin/top-icon-minw"), "minimizeButton");
        connect(minimizeButton, &QToolButton::clicked, this, &RoundedShadowdedDialog::minimizeWindow);
    }
    if (buttons & MaximizeButton) {
        maximizeButton = makeButton(this, QStringLiteral("skin/top-icon-maxw"), "maximizeButton");
        connect(maximizeButton, &QToolButton::clicked, this, &RoundedShadowdedDialog::maximizeWindow);
    }
    if (buttons & CloseButton) {
        closeButton = makeButton(this, QStringLiteral("skin/top-icon-closew"), "closeButton");
        connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    }
}

// The content widget takes ownership of the layout. Qt refuses a second layout while one is
// installed, so this works once.
void RoundedShadowdedDialog::setContentLayout(QLayout* contentLayout) { contentWidget->setLayout(contentLayout); }

// Rolls the dialog up to its title band, and back down.
void RoundedShadowdedDialog::minimizeWindow()
{
    if (!minimized) {
        savedHeight = height();
        // At a scale factor of 1, the 48 equals the top margin 3, the band 25 and the bottom
        // margin 20, so just the band stays visible.
        const int rolled = int(48 * Vorla::Style::scaleFactor());
        setMinimumHeight(rolled);
        setMaximumHeight(rolled);
        minimized = true;
        return;
    }
    if (savedHeight > 0) {
        // Raising the minimum is what brings the window back to its old height; the maximum then
        // makes room for it to grow again.
        setMinimumHeight(savedHeight);
        setMaximumHeight(availableGeometry().height());
    }
    minimized = false;
}

void RoundedShadowdedDialog::maximizeWindow()
{
    const QRect avail = availableGeometry();
    if (!maximized) {
        // Only the size is kept; the position is not saved.
        savedGeometry = QRect(QPoint(0, 0), size());
        // Pushes the right and bottom margins off the available area, so that the visible frame
        // ends at its edge. For an area of 1920 by 1040 at the origin, the window runs from (3, 3)
        // to (1939, 1059), and its contents end at (1919, 1039).
        const QRect filled(QPoint(avail.left() + 3, avail.top() + 3), QPoint(avail.right() + 20, avail.bottom() + 20));
        // The height limits first, so that a limit left by a roll-up or a
        // restore does not cut the new height short.
        setMinimumHeight(savedGeometry.height());
        setMaximumHeight(filled.height());
        setGeometry(filled);
        maximized = true;
        return;
    }
    if (!savedGeometry.isValid())
        return;
    resize(savedGeometry.size());
    move(avail.center());
    setMinimumHeight(savedGeometry.height());
    setMaximumHeight(avail.height());
    maximized = false;
}

void RoundedShadowdedDialog::paintEvent(QPaintEvent*)
{
    const double s = Vorla::Style::scaleFactor();
    const QRect c = contentsRect();
    const QPalette& pal = palette();
    QPainter painter(this);
    // The shadow is drawn first, so that the body painted afterwards covers its inner part.
    drawShadowStub(&painter, c, 8, 6, 0.3);

    const QColor border = Vorla::Style::extendedColor(ExtendedColorRole::TabBorder, pal.color(QPalette::Mid));
    painter.setPen(QPen(border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QColor base = Vorla::Style::extendedColor(ExtendedColorRole::WindowBase, pal.color(QPalette::Window));
    if (Vorla::Style::isDarkShadowTheme()) {
        painter.setBrush(titleBandGradient(height(), int(27 * s),
                                           Vorla::Style::extendedColor(ExtendedColorRole::TabBackgroundColor, base),
                                           Vorla::Style::extendedColor(ExtendedColorRole::TabRealBackgroundColor, base)));
    } else {
        painter.setBrush(base);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel puts the 1-pixel pen on pixel centres, which keeps the left and top edges
    // sharp under antialiasing.
    painter.drawRoundedRect(QRectF(c.x() + 0.5, c.y() + 0.5, c.width() + 0.7, c.height()), 6, 6, Qt::AbsoluteSize);
    painter.setRenderHint(QPainter::Antialiasing, false);

    QFont font = QApplication::font();
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(Vorla::Style::extendedColor(ExtendedColorRole::WindowTitle, pal.color(QPalette::WindowText)));
    const int band = int(25 * s);
    painter.drawText(QPoint(c.x() + int(12 * s), titleBaseline(c.y(), band, QFontMetrics(font))), windowTitle());

    // Rolled up, the dialog shows nothing below the band, so there is nothing to divide. Otherwise
    // the line takes the last row of the band: with top 3 and band 25, y is 27.
    if (!minimized) {
        painter.setPen(border);
        const int y = c.top() + band - 1;
        painter.drawLine(c.left(), y, c.right(), y);
    }
}

void RoundedShadowdedDialog::resizeEvent(QResizeEvent* event)
{
    if (minimized && maximized)
        return;
    QDialog::resizeEvent(event);
    contentWidget->setGeometry(mainLayout->contentsRect());
    const double s = Vorla::Style::scaleFactor();
    const QRect c = contentsRect();
    const int side = int(15 * s);
    const int y = c.top() + int(6 * s);
    // One past the last contents column, so the offsets below count from the outer edge. In a 400
    // wide dialog at scale 1, right is 380 and the buttons start at 311, 334 and 357. Each has its
    // own slot, so a missing one leaves a gap instead of shifting the others.
    const int right = c.right() + 1;
    if (minimizeButton)
        minimizeButton->setGeometry(right - int(69 * s), y, side, side);
    if (maximizeButton)
        maximizeButton->setGeometry(right - int(46 * s), y, side, side);
    if (closeButton)
        closeButton->setGeometry(right - int(23 * s), y, side, side);
}

void RoundedShadowdedDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Kept in dialog coordinates as the grip point for mouseMoveEvent. Presses that child widgets
    // ignore arrive here too, so empty content can also be dragged.
    pressPos = event->pos();
    setCursor(Qt::OpenHandCursor);
}

// Moves the dialog so that the grip point stays under the pointer. Pressed at (100, 10) and now at
// (130, 25), a dialog at (200, 200) goes to (230, 215); the pointer is then at (100, 10) again, so
// pressPos needs no update during the drag.
void RoundedShadowdedDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag that began with the left button here moves the dialog.
    if (event->buttons() & Qt::LeftButton)
        setGeometry(QRect(pos() + event->pos() - pressPos, size()));
}

void RoundedShadowdedDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ArrowCursor);
}

} // namespace Vorla::GUI
