#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QStyle;

// Style choice, installation and the interface scale.
namespace Vorla::Style {

// True for the products whose default look is the dark one (this one).
bool prefersDarkTheme();
QString defaultStyleName();                       // "ModernDarkShadow"
QStringList allStyleNames();                      // the eight known names
bool isStyleNameAllowed(const QString& name);     // a known "...Shadow" name
// A stored name to the style to use: one of the three selectable styles.
QString resolveStyleName(const QString& stored);

// The largest scale offered on the primary screen (1 to 3 on the step grid).
double screenCap();
// The automatic interface scale; never grows within one process.
double autoScaleFactor();
// Rounds a scale to the step grid: halves above 2, quarters up to 2.
double roundToScaleGrid(double scale);

// A new style object for the name; the caller owns it until applyStyle.
QStyle* createStyle(const QString& name);
// Installs the style (the application then owns it) with the scale
// (0: automatic), capped by the screen, and tells the application object.
void applyStyle(QStyle* style, double scale);

Qt::WindowFlags dialogWindowFlags();

// Hands the style set-up and the program's message box to the application
// object (Vorla::UiServices). Call once before an application object is
// created; the program's entry and the tests that build one do.
void installKernelServices();

} // namespace Vorla::Style
