#pragma once

#include <QBrush>
#include <QIcon>
#include <QString>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>

// Style options of the program's own widgets that the styles draw.

// The before/after tab button of the image window: a tool-button option
// (type SO_ToolButton) with the button's own state, drawn as the custom
// control element CE_CustomBase + 4. Its version tells it from a plain
// tool-button option, so that qstyleoption_cast finds it safely.
struct StyledPushTabOption : public QStyleOptionToolButton {
    enum StyleOptionType { Type = SO_ToolButton };
    enum StyleOptionVersion { Version = 100 };
    StyledPushTabOption() { version = Version; }

    bool marker = false; // asks for a dashed outline
    bool checked = false;
    bool enabled = false;
    QString text;
};

// A slider option that carries a brush for the slider's whole band. A brush
// other than solid Qt::transparent replaces the colours before and after
// the handle.
struct GrooveSliderStyleOption : public QStyleOptionSlider {
    enum StyleOptionType { Type = SO_Slider };
    enum StyleOptionVersion { Version = 2 };
    GrooveSliderStyleOption() { version = Version; }

    QBrush grooveBrush = QBrush(Qt::transparent);
};

namespace Vorla::GUI {

// The filter window's news button, drawn as the complex control
// CC_CustomBase + 2: its icon, whether the pulse is in its bright phase, and
// whether the button is pressed.
struct NewsButtonStyleOption : public QStyleOptionComplex {
    enum StyleOptionType { Type = SO_ComplexCustomBase + 1 };
    enum StyleOptionVersion { Version = 1 };
    NewsButtonStyleOption() : QStyleOptionComplex(Version, Type) {}

    QIcon icon;
    bool highlighted = false;
    bool down = false;
};

} // namespace Vorla::GUI
