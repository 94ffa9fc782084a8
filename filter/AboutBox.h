#pragma once

class QWidget;

// The program's about box: maker, product name and version in a modal
// message box with one OK button. Nobody can answer it off screen or under
// the test runner, so there it closes itself at once.
void showAboutBox(QWidget* parent = nullptr);
