/*
 * Fills a table of function pointers with the style functions and a message box wrapper, then
 * hands it over so code holding the table can reach them.
 */
#include "gui/KernelServices.h"

#include "gui/VorlaMessageBox.h"
#include "kernel/UiServices.h"
#include "styles/Style.h"

namespace Vorla::GUI {

namespace {
int showMessageBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent)
{
    // The box lives on the stack and is gone once its result is returned.
    VorlaMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}
} // namespace

void installKernelServices()
{
    Vorla::UiServices services;
    services.prefersDarkTheme = &Style::prefersDarkTheme;
    services.messageBox = &showMessageBox;
    services.resolveStyleName = &Style::resolveStyleName;
    services.createStyle = &Style::createStyle;
    services.autoScaleFactor = &Style::autoScaleFactor;
    services.applyStyle = &Style::applyStyle;
    Vorla::setUiServices(services);
}

} // namespace Vorla::GUI
