#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QFrame;
class QLayout;
class QObject;
class QStyle;
class QWidget;

// Style choice, installation and the interface scale.
namespace Vorla::Style {

// True for the products whose default look is the dark one (this one).
bool prefersDarkTheme();
QString defaultStyleName();                       // "ModernDarkShadow"
QStringList allStyleNames();                      // the eight known names
bool isStyleNameAllowed(const QString& name);     // a known "...Shadow" name
// A stored name to the style to use: one of the three selectable styles.
QString resolveStyleName(const QString& stored);

// The largest scale offered on the primary screen (1 to 3 on the step grid);
// 1.0 without a screen.
double screenCap();
// The same for a screen of width x height logical pixels.
double screenCapFor(int width, int height);
// The automatic interface scale of the primary screen (72 dpi and cap 1.0
// without one); never grows within one process.
double autoScaleFactor();
// The same for a screen of width x height logical pixels at dpi; shares the
// process's memory of the automatic scale.
double autoScaleFactorFor(int width, int height, double dpi);
// Rounds a scale to the step grid: halves above 2, quarters up to 2.
double roundToScaleGrid(double scale);

// A new style object for the name; the caller owns it until applyStyle.
QStyle* createStyle(const QString& name);
// Installs the style (the application then owns it) with the scale
// (0: automatic), capped by the screen, and tells the application object.
void applyStyle(QStyle* style, double scale);

Qt::WindowFlags dialogWindowFlags();

// The interface scale of the application style when it is one of the
// program's styles; 1.0 otherwise.
double scaleFactor();
// Sets the application font's pixel size to the object's "FontSizeScaled"
// (created as 12 when absent) times the interface scale, truncated.
void applyScaledAppFont(QObject* object);

// True when the application style is one of the modern styles of the family.
bool isModernStyle();
// True when the application style is a dark shadow style (or derived) and
// the product prefers the dark look.
bool isDarkShadowTheme();

// Scaling from the design sizes remembered in dynamic properties, so that
// rescaling never compounds. All products are truncated.
// Runs scaleWidgetTree with the application style's scale when that style is
// one of the program's; otherwise does nothing.
void scaleWidget(QWidget* widget, bool recursive);
void scaleWidgetTree(QWidget* widget, bool recursive, double scale);
void scaleLayout(QLayout* layout, double scale);
// Sets "IgnoreScale" (or removes it), on children that are widgets or
// layouts too when recursive.
void setIgnoreScale(QObject* object, bool ignore, bool recursive);
void updateGeometryRecursive(QWidget* widget);
void invalidateLayoutRecursive(QLayout* layout);

// The options dialog's choosers.
void fillStyleCombo(QComboBox* combo);
void fillScaleCombo(QComboBox* combo);

// A plain 1-pixel line of the frame's shape (HLine or VLine); with
// ignoreScale it stays 1 pixel at every scale.
void makeSeparatorLine(QFrame* frame, bool ignoreScale);
// Switches the combo box between a list and an editable box; with keepState
// the current index is kept and the combo box is polished again.
void setComboEditable(QComboBox* combo, bool editable, bool keepState);

} // namespace Vorla::Style
