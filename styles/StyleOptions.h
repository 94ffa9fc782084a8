#pragma once

#include <QString>
#include <QStyleOptionToolButton>

// Style options of the program's own widgets that the styles draw.

// The before/after tab button of the image window: a tool-button option
// (type SO_ToolButton) with the button's own state, drawn as the custom
// control element CE_CustomBase + 4.
struct StyledPushTabOption : public QStyleOptionToolButton {
    bool marker = false; // asks for a dashed outline
    bool checked = false;
    bool enabled = false;
    QString text;
};
