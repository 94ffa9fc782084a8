#pragma once

#include <QString>

class QWidget;

namespace Vorla::GUI {

// Asks whether to keep the changes before the window closes. Returns
// QMessageBox::Save (apply or save), QMessageBox::Discard or
// QMessageBox::Cancel (also for Escape and the close button). With a
// document name the question names the document.
int showQuitDialog(QWidget* parent, const QString& documentName);

} // namespace Vorla::GUI
