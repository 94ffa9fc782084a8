#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QStyle>

class QPainter;
class QPalette;
class QPoint;
class QRect;
class QStyleOption;
class QWidget;
class QWindow;

// Drawing helpers shared by every style of the program's family.
namespace Vorla::Style {

// The drawing shapes a widget asks for through its "vorlaShape" property.
enum class ButtonShape {
    NoShape, // "None"
    ToolType, ToolButton, AboutButton, PushLeft, PushRight, PushWrapText, TopBar, ToolBar, RoundedBox,
    RoundedFill, RoundedFillBack, ScrollMini, ScrollMidi, ScrollOver, ScrollBig, BorderOver, BorderNone,
    IconMenu, SpinBoxDownArrow, RectangularPushButton
};
// The property text of a shape ("None", "ToolType", ...).
QString buttonShapeName(ButtonShape shape);
// The shape of a property text; NoShape for the empty or an unknown text.
ButtonShape buttonShapeFromName(const QString& name);
// The widget's "vorlaShape" text; empty without a widget or property.
QString widgetShape(const QWidget* widget);
// Whether the widget's property of that name is true; false without a widget.
bool widgetFlag(const QWidget* widget, const char* name);
// Qt::TextShowMnemonic, with Qt::TextHideMnemonic when the style does not
// underline shortcuts (SH_UnderlineShortcut).
int mnemonicFlags(const QStyle* style, const QStyleOption* option, const QWidget* widget);
// Whether a tab shape (QTabBar::Shape) runs along the left or right side.
bool isVerticalTabShape(int shape);

// A copy of a whose red, green and blue are a * percent + b * (100 - percent),
// divided by 100 (truncating); a's alpha.
QColor mixColors(const QColor& a, const QColor& b, int percent);

// The native window of w's top-level window; null without a widget.
QWindow* windowHandleOf(const QWidget* w);

// Direction of drawTriangleArrow.
enum ArrowDirection { ArrowLeft = 0, ArrowUp = 1, ArrowRight = 2, ArrowDown = 3 };
// A filled triangle of lineCount one-pixel lines in the current pen: the tip
// is a point tipOffset pixels from centre in the arrow's direction, each
// further line one pixel back and two pixels longer.
void drawTriangleArrow(QPainter* painter, const QPoint& centre, int lineCount, int tipOffset, int direction);

// Tiles the grip image, recoloured from the option's palette, down a column
// (orientation Qt::Horizontal) or along a row (Qt::Vertical) of rect.
void drawToolBarHandleGrip(QPainter* painter, const QStyleOption* option, const QRect& rect, int orientation,
                           const QWidget* widget);

// The check-box skin image for a state ("skin/checkbox-<partial|checked|
// normal><-disabled|-clicked|-hovered|>.svg"): partial before on; disabled
// before pressed before hovered.
QByteArray checkBoxSkinName(QStyle::State state);

// Whether a disabled widget is to be drawn as enabled: it is disabled only
// through an ancestor (up to its window) that carries "FakeDisabled".
bool isFakeDisabled(const QWidget* widget);

// The drawing entry rule: for the guard's lifetime an option of a
// fake-disabled widget is drawn as enabled (State_Enabled set, a Disabled
// colour group switched to Active); the option is put back on destruction.
class FakeEnabledScope {
public:
    FakeEnabledScope(const QStyleOption* option, const QWidget* widget);
    ~FakeEnabledScope();
    FakeEnabledScope(const FakeEnabledScope&) = delete;
    FakeEnabledScope& operator=(const FakeEnabledScope&) = delete;
    bool active() const { return m_option != nullptr; }

private:
    QStyleOption* m_option = nullptr;
    QStyle::State m_state;
    int m_group = 0;
};

// Saves a painter's state for a drawing branch. A full save uses
// save()/restore(); otherwise pen, brush and clip region are copied back.
class PainterStateSaver {
public:
    PainterStateSaver(QPainter* painter, bool fullSave = false);
    ~PainterStateSaver();
    PainterStateSaver(const PainterStateSaver&) = delete;
    PainterStateSaver& operator=(const PainterStateSaver&) = delete;

private:
    QPainter* m_painter;
    QPen m_pen;
    QBrush m_brush;
    QRegion m_clip;
    bool m_hadClipping = false;
    bool m_fullSave;
};

// Colours every drawing call derives from the option's palette.
struct DerivedColors {
    QColor border;      // Window darker(178)
    QColor corner;      // background role colour mixed with border, 50 %
    QColor textMix;     // Window and Text, 50 %
    QColor baseLight;   // Base darker(101)
    QColor baseDark;    // Base darker(106)
    QColor buttonLight; // Button lighter(104)
    QColor buttonDark;  // Button darker(105)
};
DerivedColors derivedColors(const QPalette& palette, const QWidget* widget);

} // namespace Vorla::Style
