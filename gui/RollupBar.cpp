/*
 * Shows a content widget inside a bar that can be collapsed to a button, and brings the content up
 * in a pop-up while the pointer rests on the collapsed bar. The content is one widget that moves
 * between two parents: showPopup() puts it into the pop-up, and setExpanded(true) takes it back.
 * Enter and leave events of the bar and, through an event filter, of the pop-up start and stop two
 * timers that open and close it. Buttons outside the bar can share or take over the toggling. The
 * expanded flag decides icons, background and whether hovering does anything.
 */
#include "gui/RollupBar.h"

#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QToolButton>

namespace Vorla::GUI {

namespace {

// One flag for all bars: collapsing a bar leaves the pointer over it, and
// that first entry must not pop the content straight back up.
bool suppressNextHoverPopup = false;

const char* const kShape = "vorlaShape";

} // namespace

RollupBar::RollupBar(QWidget* parent, int area, QWidget* contentWidget)
    : QWidget(parent)
{
    expandButton = new QToolButton(this);
    expandButton->setObjectName(QStringLiteral("rollupBtn"));
    expandButton->setCheckable(false);
    expandButton->setAutoRaise(true);
    expandButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    expandButton->setIconSize(QSize(16, 16));
    expandButton->setFocusPolicy(Qt::NoFocus);
    expandButton->setProperty(kShape, QStringLiteral("None"));
    connect(expandButton, &QToolButton::clicked, this, &RollupBar::my_rollupBtn_clicked);

    // Both states start with the button's own background, so they look alike until setBrushes() is
    // called.
    expandedBrush = expandButton->palette().brush(QPalette::Window);
    collapsedBrush = expandedBrush;
    Vorla::Style::setIgnoreScale(this, true, false);

    barLayout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // Ties the bar's minimum and maximum size to its layout, so hiding the content lets the bar
    // shrink to the button.
    barLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    barLayout->addWidget(expandButton);

    // A window of its own, yet a child of the bar, so it is deleted with it.
    popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popupLayout = new QBoxLayout(QBoxLayout::LeftToRight, popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->setSpacing(0);
    popup->installEventFilter(this);

    // These calls use the button and the layouts, so they have to follow their creation.
    setArea(area);
    setWidget(contentWidget);

    // The longer hide delay leaves time to cross between bar and pop-up, as entering either one
    // stops the hide timer.
    showTimer.setSingleShot(true);
    showTimer.setInterval(250);
    hideTimer.setSingleShot(true);
    hideTimer.setInterval(350);
    connect(&showTimer, &QTimer::timeout, this, &RollupBar::showPopup);
    connect(&hideTimer, &QTimer::timeout, this, &RollupBar::hidePopup);
}

RollupBar::~RollupBar()
{
    showTimer.stop();
    hideTimer.stop();
    disconnect(&showTimer, nullptr, this, nullptr);
    disconnect(&hideTimer, nullptr, this, nullptr);
    // The outside buttons may live longer than the bar, and either pointer may be null.
    for (QAbstractButton* button : {rollupButton1.data(), rollupButton2.data()})
        if (button)
            disconnect(button, nullptr, this, nullptr);
    // The pop-up is destroyed later, by the base class, and its last events must not come back to
    // a bar that is half gone.
    popup->removeEventFilter(this);
    qWarning("~RollupBar() exec");
}

// The name gives the direction a click moves the content: in the left area "left" while expanded,
// towards the edge, and "right" while collapsed. An unknown area yields the bare prefix.
QString RollupBar::expandIconName(int area, bool expandedState)
{
    QString side;
    switch (area) {
    case Qt::LeftDockWidgetArea:
        side = expandedState ? QStringLiteral("left") : QStringLiteral("right");
        break;
    case Qt::RightDockWidgetArea:
        side = expandedState ? QStringLiteral("right") : QStringLiteral("left");
        break;
    case Qt::TopDockWidgetArea:
        side = expandedState ? QStringLiteral("top") : QStringLiteral("bottom");
        break;
    case Qt::BottomDockWidgetArea:
        side = expandedState ? QStringLiteral("bottom") : QStringLiteral("top");
        break;
    default:
        break;
    }
    return QStringLiteral("png/expand_to_") + side;
}

// The result is in the bar's coordinates. A 20 x 300 bar on the left with a 200 x 150 hint gives
// (19, 0, 200, 300), beside the bar and over its last column. With outside buttons it is (0, 0,
// 200, 300), covering the bar. Side areas take the height from the bar and the width from the
// hint; top and bottom do the reverse.
QRect RollupBar::popupGeometry(int area, bool externalButtons, const QSize& bar, const QSize& hint)
{
    const int W = bar.width();
    const int H = bar.height();
    const int hw = hint.width();
    const int hh = hint.height();
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return externalButtons ? QRect(0, 0, hw, H) : QRect(W - 1, 0, hw, H);
    case Qt::RightDockWidgetArea:
        return externalButtons ? QRect(W - 1 - hw, 0, hw, H) : QRect(-hw, 0, hw, H);
    case Qt::TopDockWidgetArea:
        return externalButtons ? QRect(0, 0, W, hh) : QRect(0, H - 1, W, hh);
    case Qt::BottomDockWidgetArea:
        return externalButtons ? QRect(0, H - 1 - hh, W, hh) : QRect(0, -hh, W, hh);
    default:
        return QRect(QPoint(0, 0), hint);
    }
}

void RollupBar::setArea(int a)
{
    if (a == m_area)
        return;
    m_area = a;
    // The button is first in the layout, so these directions keep it at the outer edge, with the
    // content towards the middle of the window.
    QBoxLayout::Direction direction = QBoxLayout::LeftToRight;
    if (a == Qt::RightDockWidgetArea)
        direction = QBoxLayout::RightToLeft;
    else if (a == Qt::TopDockWidgetArea)
        direction = QBoxLayout::TopToBottom;
    else if (a == Qt::BottomDockWidgetArea)
        direction = QBoxLayout::BottomToTop;
    barLayout->setDirection(direction);
    const bool side = a == Qt::LeftDockWidgetArea || a == Qt::RightDockWidgetArea;
    // The bar stretches along its edge and stays fixed across it.
    const QSizePolicy policy = side ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding)
                                    : QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    expandButton->setSizePolicy(policy);
    setSizePolicy(policy);
    expandButton->setIcon(Vorla::Style::iconByName(expandIconName(m_area, expanded)));
    if (oneSharedButton())
        rollupButton1->setIcon(expandButton->icon());
}

// Takes over w: whatever it replaces is scheduled for deletion. Null just removes the present
// content.
void RollupBar::setWidget(QWidget* w)
{
    if (w == content)
        return;
    if (content) {
        if (expanded)
            content->hide();
        // The content sits in one of the two layouts; removing it from the other does nothing.
        barLayout->removeWidget(content);
        popupLayout->removeWidget(content);
        content->deleteLater();
    }
    content = w;
    if (!w)
        return;
    w->setParent(this);
    barLayout->addWidget(w);
    // Changing the parent hides a widget, so its visibility has to be set again.
    w->setVisible(expanded);
}

void RollupBar::refreshIcons()
{
    expandButton->setIcon(Vorla::Style::iconByName(expandIconName(m_area, expanded)));
    // A shared button serves both states and must follow the icon. Two separate buttons each stand
    // for one state and keep theirs.
    if (oneSharedButton())
        rollupButton1->setIcon(expandButton->icon());
}

void RollupBar::applyBackground()
{
    QPalette palette = expandButton->palette();
    const QBrush& brush = expanded ? expandedBrush : collapsedBrush;
    // All three groups are set, so the background does not change when the window loses activation
    // or the bar is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, brush);
    expandButton->setPalette(palette);
    expandButton->setAutoFillBackground(true);
}

void RollupBar::updateButtonVisibility()
{
    if (!hasRollupButtons) {
        expandButton->setVisible(rollupEnabled);
        return;
    }
    // With outside buttons the inner one is needed only while collapsed. A shared button stays
    // visible in both states; of a pair, the first shows while expanded and the second while
    // collapsed.
    expandButton->setVisible(rollupEnabled && !expanded);
    if (oneSharedButton()) {
        rollupButton1->setVisible(rollupEnabled);
    } else {
        if (rollupButton1)
            rollupButton1->setVisible(rollupEnabled && expanded);
        if (rollupButton2)
            rollupButton2->setVisible(rollupEnabled && !expanded);
    }
}

void RollupBar::setExpanded(bool e)
{
    if (content) {
        if (e) {
            // True after a hover has moved the content into the pop-up, which keeps it even when
            // hidden.
            if (content->parent() != this) {
                popupLayout->removeWidget(content);
                content->setParent(this);
                barLayout->addWidget(content);
            }
            if (rollupEnabled && hasRollupButtons) {
                expandButton->hide();
                if (twoButtons()) {
                    rollupButton1->show();
                    rollupButton2->hide();
                }
            }
            content->show();
        } else {
            // Collapsing only hides the content; it moves to the pop-up when that is first shown.
            content->hide();
            if (rollupEnabled && hasRollupButtons) {
                expandButton->show();
                if (twoButtons()) {
                    rollupButton1->hide();
                    rollupButton2->show();
                }
            }
            if (!hasRollupButtons)
                suppressNextHoverPopup = true;
        }
        if (popup->isVisible())
            popup->hide();
    }
    // Set before the next two calls, which read it, and before the signal, so listeners see the
    // new state. Without content, the state still changes.
    expanded = e;
    refreshIcons();
    applyBackground();
    emit expandChanged(e);
}

void RollupBar::setRollupEnabled(bool r)
{
    rollupEnabled = r;
    updateButtonVisibility();
    // With the buttons hidden, a collapsed bar could not be opened by clicking, so it is expanded
    // here.
    if (!r && !expanded)
        setExpanded(true);
}

void RollupBar::setRollupButtons(QAbstractButton* first, QAbstractButton* second)
{
    for (QAbstractButton* old : {rollupButton1.data(), rollupButton2.data()})
        if (old)
            disconnect(old, &QAbstractButton::clicked, this, nullptr);
    // If one of them is null, the other fills both places and acts as a shared button.
    rollupButton1 = first ? first : second;
    rollupButton2 = second ? second : first;
    hasRollupButtons = first || second;
    if (!hasRollupButtons)
        return;
    // A shared button is listed once: connected twice, it would toggle the bar twice per click and
    // seem to do nothing.
    QList<QAbstractButton*> distinct{rollupButton1.data()};
    if (!oneSharedButton())
        distinct << rollupButton2.data();
    for (QAbstractButton* button : distinct) {
        connect(button, &QAbstractButton::clicked, this, &RollupBar::my_rollupBtn_clicked);
        button->setProperty(kShape, QStringLiteral("None"));
    }
    if (oneSharedButton()) {
        rollupButton1->setIcon(expandButton->icon());
    } else {
        rollupButton1->setIcon(Vorla::Style::iconByName(expandIconName(m_area, true)));
        rollupButton2->setIcon(Vorla::Style::iconByName(expandIconName(m_area, false)));
    }
    updateButtonVisibility();
}

void RollupBar::setBrushes(const QBrush& expandedState, const QBrush& collapsedState)
{
    expandedBrush = expandedState;
    collapsedBrush = collapsedState;
    applyBackground();
}

void RollupBar::my_rollupBtn_clicked()
{
    setExpanded(!expanded);
}

// ---- Hover pop-up -----------------------------------------------------------------------------

bool RollupBar::pointerOutside() const
{
    // The pop-up is a window, so its geometry is already global, while the bar's rectangle has to
    // be mapped first.
    const QPoint at = QCursor::pos();
    const QRect bar(mapToGlobal(QPoint(0, 0)), size());
    return !bar.contains(at) && !popup->geometry().contains(at);
}

void RollupBar::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    if (expanded)
        return;
    // Coming back from the pop-up to the bar keeps the pop-up open.
    hideTimer.stop();
    if (popup->isHidden() && window()->isActiveWindow()) {
        if (suppressNextHoverPopup)
            suppressNextHoverPopup = false;
        else
            showTimer.start();
    }
}

void RollupBar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (expanded)
        return;
    // A pointer that merely passes over the bar leaves before the delay ends and opens nothing.
    showTimer.stop();
    // The pop-up stays while another one, such as a menu opened from its content, is on top of it.
    if (popup->isVisible() && QApplication::activePopupWidget() == popup && pointerOutside())
        hideTimer.start();
}

bool RollupBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != popup)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        hideTimer.stop();
        break;
    case QEvent::Leave:
        if (popup->isVisible() && QApplication::activePopupWidget() == popup && pointerOutside())
            hideTimer.start();
        break;
    case QEvent::ContextMenu:
    case QEvent::StatusTip:
        // The window around the bar answers these (sendEvent marks the
        // event as not spontaneous).
        if (QWidget* owner = parentWidget())
            QCoreApplication::sendEvent(owner, event);
        break;
    default:
        break;
    }
    // The events are only observed, so the pop-up still handles them itself.
    return false;
}

void RollupBar::showPopup()
{
    // The bar may have been expanded while the timer was running.
    if (expanded || popup->isVisible())
        return;
    if (content) {
        if (content->parent() != popup) {
            barLayout->removeWidget(content);
            content->setParent(popup);
            popupLayout->addWidget(content);
        }
        content->show();
    }
    Vorla::Style::updateGeometryRecursive(popup);
    // The size hint is read after the content has moved in, since the pop-up's layout derives it
    // from the content.
    const QRect r = popupGeometry(m_area, hasRollupButtons, size(), popup->sizeHint());
    popup->setFixedSize(r.size());
    popup->move(mapToGlobal(r.topLeft()));
    popup->show();
}

void RollupBar::hidePopup()
{
    // The content stays in the pop-up's layout, so the next hover can show it without moving it
    // again.
    popup->hide();
}

} // namespace Vorla::GUI
