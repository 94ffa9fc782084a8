#pragma once
// The filter window's news button: a tool button that pulses while unread
// news exists, drawn by the style as the complex control CC_CustomBase + 2.

#include "app/NewsContainer.h"
#include "gui/IntAnimation.h"

#include <QSize>
#include <QToolButton>

namespace Vorla::GUI {

struct NewsButtonStyleOption;

class NewsButton : public QToolButton {
    Q_OBJECT
public:
    // A null iconSize leaves the icon at its own size.
    NewsButton(QWidget* parent, QSize iconSize);

    bool isPulsing() const { return pulsing; }
    // Shown bright: pulsing and in the upper half of the pulse.
    bool isHighlighted() const { return pulsing && pulseValue > 50; }
    // The pulse, for tests that set its time.
    IntAnimation& pulseAnimation() { return pulse; }
    void fillStyleOption(NewsButtonStyleOption* option) const;

public slots:
    void setState(Vorla::GUI::NewsContainer::eState state);
    void retranslateUi();
    void onAnimation(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool pulsing = false;
    int pulseValue = 0;
    IntAnimation pulse;
};

} // namespace Vorla::GUI
