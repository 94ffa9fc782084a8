/*
 * Builds, paints and runs a frameless modal message box. The constructor lays out icon, text and
 * buttons; paintEvent then draws the shadow, panel, title band, application icon and window title
 * by hand, and records the band in titleRect. The mouse handlers depend on that rectangle to
 * decide whether a press starts a drag. A click on a button passes through onClicked, which ends
 * exec() with the button's value.
 */
#include "gui/VorlaMessageBox.h"

#include "gui/ApplicationIcon.h"
#include "gui/DialogPainting.h"
#include "styles/ShadowStub.h"
#include "styles/Style.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 31;
// The height of the band that drags the box; it does not follow the scale.
constexpr int kDragBand = 27;

// SP_CustomBase stands for "no icon" here; the constructor tests for it. Kind 0 and unknown
// numbers both end there.
QStyle::StandardPixmap standardPixmapOf(int kind)
{
    switch (kind) {
    case 1: return QStyle::SP_MessageBoxInformation;
    case 2: return QStyle::SP_MessageBoxWarning;
    case 3: return QStyle::SP_MessageBoxCritical;
    case 4: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

VorlaMessageBox::VorlaMessageBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), kind(icon)
{
    // The rounded corners and the strip around the shadow stay see-through; paintEvent fills only
    // the panel.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setMinimumSize(450, 100);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 11);

    appIcon = Vorla::GUI::loadApplicationIcon(false);

    auto* messageRow = new QHBoxLayout;
    // The top margin of 32 keeps the message clear of the painted title band, which is 27 pixels
    // high at scale 1.
    messageRow->setContentsMargins(7, 32, 7, 0);
    messageRow->setSpacing(6);
    messageRow->addItem(new QSpacerItem(20, 1, QSizePolicy::Maximum, QSizePolicy::Minimum));
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(kIconSide, kIconSide);
    iconLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    messageRow->addWidget(iconLabel);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    messageRow->addWidget(textLabel);
    messageRow->addItem(new QSpacerItem(20, 1, QSizePolicy::Maximum, QSizePolicy::Minimum));

    setWindowTitle(title);
    textLabel->setText(text);

    buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(7, 6, 11, 0);
    buttonRow->setSpacing(6);

    const QStyle::StandardPixmap pixmap = standardPixmapOf(icon);
    QPixmap shown;
    if (pixmap != QStyle::SP_CustomBase)
        shown = QApplication::style()->standardIcon(pixmap).pixmap(QSize(kIconSide, kIconSide), QIcon::Normal, QIcon::Off);
    // Still null for kind 0, and also when the style supplies no pixmap for the icon.
    if (!shown.isNull()) {
        iconLabel->setPixmap(shown.scaled(iconLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Without an icon the text starts where the icon would have been.
        iconLabel->hide();
    }

    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);
    // clicked fires for every button in the box, standard or not, so this one connection is enough
    // to close the dialog.
    connect(buttonBox, &QDialogButtonBox::clicked, this, &VorlaMessageBox::onClicked);
    if (buttons != 0)
        buttonBox->setStandardButtons(QDialogButtonBox::StandardButtons(buttons));

    buttonRow->addWidget(buttonBox);
    outer->addLayout(messageRow);
    outer->addLayout(buttonRow);

    // Delayed until the event loop runs, when exec() has shown the box and its width and height
    // are the laid-out ones.
    if (!parent)
        QTimer::singleShot(0, this, &VorlaMessageBox::centreOverActiveWindow);
}

VorlaMessageBox::~VorlaMessageBox() = default;

void VorlaMessageBox::centreOverActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (!active || active == this)
        return;
    const QPoint topLeft = active->mapToGlobal(QPoint(0, 0));
    // Half the size difference is added to the window's corner: a 450x150 box over a 1000x700
    // window at (200, 100) moves to (475, 375). A box larger than the window gets a negative
    // offset and stays centred.
    move(topLeft + QPoint(qRound((active->width() - width()) * 0.5), qRound((active->height() - height()) * 0.5)));
}

void VorlaMessageBox::onClicked(QAbstractButton* button)
{
    clickedButton = button;
    clickedStandardButton = int(buttonBox->standardButton(button));
    // 0 is already QDialog's result for a rejected box, so a button without a standard value is
    // reported as -1 to keep the two apart.
    done(clickedStandardButton == 0 ? -1 : clickedStandardButton);
}

int VorlaMessageBox::critical(QWidget* parent, const QString& title, const QString& text, int buttons)
{
    VorlaMessageBox box(3, title, text, buttons, parent);
    return box.exec();
}

void VorlaMessageBox::paintEvent(QPaintEvent*)
{
    const double s = Vorla::Style::scaleFactor();
    const QRect c = contentsRect();
    const int W = c.width();
    const int H = c.height();
    // Both corners are inclusive: for a width of 450 the band spans x 0 to 445, as wide as the
    // panel. Recomputed on each paint, so it follows a resize.
    titleRect = QRect(QPoint(0, 0), QPoint(W - 5, kDragBand));
    const int e = qRound(6 * s);
    const int band = int(27 * s);

    // Colours come from the style's palette, not the widget's own; only the active, inactive or
    // disabled group is taken from the widget.
    const QPalette standard = QApplication::style()->standardPalette();
    const QPalette::ColorGroup group = palette().currentColorGroup();
    const QColor frame = standard.color(group, QPalette::Midlight);
    const QColor text = standard.color(group, QPalette::WindowText);

    QPainter painter(this);
    // Painted first, so the panel covers all but the 4 pixels left free at the right and bottom.
    drawShadowStub(&painter, c.adjusted(0, 0, -4, -4), 4, e, 0.3);
    const QLinearGradient gradient = Vorla::GUI::titleBandGradient(
        height(), band, standard.color(group, QPalette::Window), standard.color(group, QPalette::Base));

    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF panel(0, 0, W - 4, H - 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(panel, e, e, Qt::AbsoluteSize);
    painter.setPen(frame);
    // The half-pixel shift puts the one-pixel outline on pixel centres; without it antialiasing
    // would smear the line over two rows.
    painter.drawRoundedRect(panel.translated(0.5, 0.5), e, e, Qt::AbsoluteSize);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    const int y = c.top() + band - 1;
    painter.drawLine(c.left(), y, c.right() - 4, y);

    const int side = int(16 * s);
    const QRect iconRect(c.left() + int(s * e), c.top() + (band - side) / 2, side, side);
    appIcon.paint(&painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    const QFont font = QApplication::font();
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QPoint(iconRect.right() + int(4 * s), Vorla::GUI::titleBaseline(c.top(), band, QFontMetrics(font))),
                     windowTitle());
}

// The title band drags the box; a press elsewhere is left to the box.
void VorlaMessageBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    lastGlobalPos = pressGlobalPos = event->screenPos().toPoint();
    // The frame's corner is what move() sets, so it can be combined directly with the global press
    // position.
    pressWindowPos = frameGeometry().topLeft();
    if (titleRect.contains(event->pos())) {
        dragging = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void VorlaMessageBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->screenPos().toPoint();
    // Offsets count from the press, so errors cannot add up: a window at (100, 100) pressed at
    // (150, 110) with the pointer now at (170, 130) moves to (120, 120).
    if (dragging)
        move(global + pressWindowPos - pressGlobalPos);
    lastGlobalPos = global;
}

void VorlaMessageBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}
