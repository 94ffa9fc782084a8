#pragma once

#include <QString>

class QStyle;
class QWidget;

namespace Vorla {

// The application object's message boxes and its style set-up come from the
// widget library and the styles, which build on the kernel. Those libraries
// hand their entry points in here (Vorla::GUI::installKernelServices)
// before an application object is created. Until then the kernel falls back
// to plain Qt: a QMessageBox, and Qt's own style left in place.
struct UiServices {
    bool (*prefersDarkTheme)() = nullptr;
    // icon: QMessageBox::Icon number; buttons: QMessageBox::StandardButtons
    // flags; returns the pressed standard button.
    int (*messageBox)(int icon, const QString& title, const QString& text, int buttons, QWidget* parent) = nullptr;
    QString (*resolveStyleName)(const QString& stored) = nullptr;
    QStyle* (*createStyle)(const QString& name) = nullptr;
    double (*autoScaleFactor)() = nullptr;
    void (*applyStyle)(QStyle* style, double scale) = nullptr;
};

void setUiServices(const UiServices& services);
const UiServices& uiServices();

} // namespace Vorla
