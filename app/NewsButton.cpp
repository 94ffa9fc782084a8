/*
 * Turns the unread state into a looping value from 0 to 100 and repaints on each step, while the
 * style does the drawing. setState starts or stops the loop, onAnimation stores the value, and
 * paintEvent hands the result to the style through fillStyleOption.
 */
#include "app/NewsButton.h"

#include "styles/StyleIcons.h"
#include "styles/StyleOptions.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QStyle>

namespace Vorla::GUI {

NewsButton::NewsButton(QWidget* parent, QSize iconSize)
    : QToolButton(parent)
{
    // 1.
    const QString icon = QStringLiteral("topbar/notifications");
    // Tests both sides, so a default QSize, which is -1 by -1, also selects the icon's own size.
    if (iconSize.width() > 0 && iconSize.height() > 0)
        Style::setButtonIcon(this, icon, QStringLiteral("None"), iconSize);
    else
        Style::setButtonIcon(this, icon, QStringLiteral("None"));
    // 2. Bright for three quarters of every two seconds.
    pulse.setEasingCurve(QEasingCurve::Linear);
    pulse.setDuration(2000);
    // The value climbs for 500 ms, holds for 1000 ms and falls for 500 ms. It passes 50 at 250 ms
    // and again at 1750 ms, which gives 1500 bright milliseconds in 2000.
    pulse.setKeyValueAt(0.0, 0);
    pulse.setKeyValueAt(0.25, 100);
    pulse.setKeyValueAt(0.75, 100);
    pulse.setKeyValueAt(1.0, 0);
    pulse.setLoopCount(-1);
    connect(&pulse, &IntAnimation::valueChanged, this, &NewsButton::onAnimation);
    // 3.
    retranslateUi();
}

void NewsButton::retranslateUi()
{
    setToolTip(QCoreApplication::translate("NewsButton", "Notifications"));
    setStatusTip(QCoreApplication::translate("NewsButton", "Notifications_HINT"));
}

void NewsButton::setState(NewsContainer::eState state)
{
    const bool on = state == NewsContainer::eUnreadNews;
    if (on == pulsing)
        return;
    pulsing = on;
    if (on) {
        pulseValue = 0;
        pulse.start();
    } else {
        pulse.stop();
    }
    update();
}

void NewsButton::onAnimation(int value)
{
    if (!isEnabled()) {
        pulsing = false;
    } else {
        pulseValue = value;
        pulsing = true;
    }
    update();
}

void NewsButton::fillStyleOption(NewsButtonStyleOption* option) const
{
    option->initFrom(this);
    option->icon = icon();
    option->highlighted = isHighlighted();
    option->down = isDown();
}

void NewsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    NewsButtonStyleOption option;
    fillStyleOption(&option);
    // The style must know this same number and expect a NewsButtonStyleOption with it.
    style()->drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &option, &painter, this);
}

} // namespace Vorla::GUI
