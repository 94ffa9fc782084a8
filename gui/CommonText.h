#pragma once

class QAbstractButton;

namespace Vorla::GUI::CommonText {

// Standard tool bar buttons, worded alike in every window.
enum ButtonKind : int {
    None = 0,
    LoadImage = 1,
    SaveImage = 2,
    Print = 3,
    Help = 4,
    About = 5,
    Apply = 6,
    Options = 7,
    Run = 8,
    Cancel = 9,
    Undo = 10,
    Redo = 11,
    HomePage = 12,
    Batch = 13,
    Share = 14,
};

// Gives the button its tooltip (title) and status tip (hint key, which the
// catalogues turn into a rich help text) for the kind, translated now, and
// empties its own text: these buttons show icons only. An unknown kind
// clears all three; a null button is ignored. Call again after the language
// changed.
void applyToButton(QAbstractButton* button, int kind);

} // namespace Vorla::GUI::CommonText
