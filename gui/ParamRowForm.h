#pragma once
// The form the three parameter rows share: a caption, a unit label and a
// spin box above a slider.

#include "gui/VorlaSlider.h"

#include <QString>

class QAbstractSpinBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace Vorla::GUI {

struct ParamRowForm {
    QVBoxLayout* outerLayout = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* labelSuffix = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    VorlaSlider* ParamSlider = nullptr;

    // Builds the form on row around spinBox (which it names "ParamBox"). An
    // unnamed row is named rowName; the outer layout is named layoutName.
    // Then the spin box gets its least width from the style, becomes the
    // caption's buddy, and the unit label is emptied.
    void setup(QFrame* row, QAbstractSpinBox* spinBox, const char* rowName, const char* layoutName);
    // Cuts the spin box's and the slider's signals to row. A row's destructor
    // calls it first: its children outlive its own part, and the spin box
    // still finishes editing as focus leaves it while they go.
    void disconnectFrom(QFrame* row, QAbstractSpinBox* spinBox);
};

// The least width of a row's spin box: the style's PM_CustomBase + 24, or 80
// under a style that does not answer it.
int paramBoxMinimumWidth(const QWidget* row);

// value rounded to a multiple of step (step > 0) in single precision, halves
// away from zero, then kept inside [lo, hi] so that the value committed is
// the one the widgets show.
int roundToStep(int value, int step, int lo, int hi);

} // namespace Vorla::GUI

// The caption without its unit: t cut before the last ',', '(' or U+3001
// (blanks before the cut stay); unchanged when it holds none of them.
QString captionWithoutUnit(const QString& t);
