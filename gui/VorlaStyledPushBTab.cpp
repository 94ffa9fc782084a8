/*
 * A checkable tab button that hands its painting to the program's own style. paintEvent packs
 * state and text into an option for that style, while event keeps the palette on the
 * application's.
 */
#include "gui/VorlaStyledPushBTab.h"

#include "styles/BaseStyle.h"
#include "styles/StyleOptions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

VorlaStyledPushBTab::VorlaStyledPushBTab(QWidget* parent)
    : QPushButton(parent)
{
    setPalette(QGuiApplication::palette());
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    setFixedHeight(20);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    // Checking one of these unchecks its auto-exclusive siblings under the same parent, so no
    // button group is needed.
    setAutoExclusive(true);
    setFlat(true);
}

bool VorlaStyledPushBTab::event(QEvent* event)
{
    // The palette set in the constructor is the widget's own, so it is taken afresh when the style
    // changes.
    if (event->type() == QEvent::StyleChange)
        setPalette(QGuiApplication::palette());
    return QPushButton::event(event);
}

void VorlaStyledPushBTab::paintEvent(QPaintEvent* event)
{
    // Only the program's styles know the tab element.
    if (!dynamic_cast<const Vorla::Style::BaseStyle*>(style())) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    StyledPushTabOption option;
    option.initFrom(this);
    option.marker = m_marker;
    option.checked = isChecked();
    option.enabled = isEnabled();
    option.text = text();
    style()->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &option, &painter, this);
}
