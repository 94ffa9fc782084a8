/*
 * Gives the styles their common drawing tools: shape names, colour mixing, arrows, and guards that
 * undo temporary changes. Shape names travel as text in a widget property and are matched against
 * a table that runs parallel to the ButtonShape enum. The two guard classes change or record state
 * in the constructor and put it back in the destructor, so they must live as long as the drawing
 * they cover. derivedColors computes a fresh set of colours from the palette it is given.
 */
#include "styles/StyleDrawing.h"

#include <QPainter>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>

namespace Vorla::Style {

namespace {
// Indexed by the enum value, so the order must match ButtonShape. The assertion below checks the
// number of names, not their order.
const char* const kShapeNames[] = {"None", "ToolType", "ToolButton", "AboutButton", "PushLeft", "PushRight",
                                   "PushWrapText", "TopBar", "ToolBar", "RoundedBox", "RoundedFill",
                                   "RoundedFillBack", "ScrollMini", "ScrollMidi", "ScrollOver", "ScrollBig",
                                   "BorderOver", "BorderNone", "IconMenu", "SpinBoxDownArrow",
                                   "RectangularPushButton"};
constexpr int kShapeCount = int(sizeof(kShapeNames) / sizeof(kShapeNames[0]));
static_assert(kShapeCount == int(ButtonShape::RectangularPushButton) + 1, "one name per shape");
} // namespace

QString buttonShapeName(ButtonShape shape)
{
    const int i = int(shape);
    return i >= 0 && i < kShapeCount ? QString::fromLatin1(kShapeNames[i]) : QString();
}

ButtonShape buttonShapeFromName(const QString& name)
{
    for (int i = 0; i < kShapeCount; ++i)
        if (name == QLatin1String(kShapeNames[i]))
            return ButtonShape(i);
    return ButtonShape::NoShape;
}

QString widgetShape(const QWidget* widget)
{
    return widget ? widget->property("vorlaShape").toString() : QString();
}

bool widgetFlag(const QWidget* widget, const char* name) { return widget && widget->property(name).toBool(); }

int mnemonicFlags(const QStyle* style, const QStyleOption* option, const QWidget* widget)
{
    int flags = Qt::TextShowMnemonic;
    if (!style->styleHint(QStyle::SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    return flags;
}

bool isVerticalTabShape(int shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest ||
           shape == QTabBar::TriangularEast;
}

QColor mixColors(const QColor& a, const QColor& b, int percent)
{
    QColor result = a;
    // Integer division truncates: 255 and 0 at 50 percent give 127. With percent outside 0 to 100
    // a channel can leave the range QColor accepts.
    result.setRgb((a.red() * percent + b.red() * (100 - percent)) / 100,
                  (a.green() * percent + b.green() * (100 - percent)) / 100,
                  (a.blue() * percent + b.blue() * (100 - percent)) / 100, a.alpha());
    return result;
}

QWindow* windowHandleOf(const QWidget* w)
{
    if (!w)
        return nullptr;
    // Still null while the top-level widget has no native window, which Qt creates on demand, so
    // callers must check the result.
    return w->window()->windowHandle();
}

void drawTriangleArrow(QPainter* painter, const QPoint& centre, int lineCount, int tipOffset, int direction)
{
    // Unit vector toward the tip and the perpendicular along each line.
    int dx = 0, dy = 0;
    switch (direction) {
    case ArrowLeft: dx = -1; break;
    case ArrowUp: dy = -1; break;
    case ArrowRight: dx = 1; break;
    default: dy = 1; break;
    }
    const int px = dy != 0 ? 1 : 0;
    const int py = dx != 0 ? 1 : 0;
    // Lines run from the tip backwards. With centre (10,10), three lines, tip offset 1 and
    // ArrowDown, this draws the point (10,11), then x 9 to 11 at y 10, then x 8 to 12 at y 9.
    for (int i = 0; i < lineCount; ++i) {
        const QPoint mid(centre.x() + dx * (tipOffset - i), centre.y() + dy * (tipOffset - i));
        if (i == 0)
            painter->drawPoint(mid);
        else
            painter->drawLine(QPoint(mid.x() - px * i, mid.y() - py * i), QPoint(mid.x() + px * i, mid.y() + py * i));
    }
}

bool isFakeDisabled(const QWidget* widget)
{
    bool marked = false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const bool carries = w->property("FakeDisabled").isValid();
        // WA_ForceDisabled marks a widget that was disabled explicitly rather than through its
        // parent. One such widget without the FakeDisabled mark means the disabling is real,
        // whatever marks were found below it. The walk starts at the widget itself and includes
        // its window.
        if (w->testAttribute(Qt::WA_ForceDisabled) && !carries)
            return false;
        marked = marked || carries;
        if (w->isWindow())
            break;
    }
    return marked;
}

FakeEnabledScope::FakeEnabledScope(const QStyleOption* option, const QWidget* widget)
{
    // In each of these cases m_option stays null, so active() is false and the destructor leaves
    // the option alone.
    if (!option || !widget || (option->state & QStyle::State_Enabled) || !isFakeDisabled(widget))
        return;
    // The option is the caller's own object; it is put back before the
    // drawing call returns.
    m_option = const_cast<QStyleOption*>(option);
    m_state = m_option->state;
    m_group = int(m_option->palette.currentColorGroup());
    m_option->state |= QStyle::State_Enabled;
    // Only the Disabled group is replaced; an option already set to Inactive keeps its colours.
    if (m_option->palette.currentColorGroup() == QPalette::Disabled)
        m_option->palette.setCurrentColorGroup(QPalette::Active);
}

FakeEnabledScope::~FakeEnabledScope()
{
    if (!m_option)
        return;
    m_option->state = m_state;
    m_option->palette.setCurrentColorGroup(QPalette::ColorGroup(m_group));
}

PainterStateSaver::PainterStateSaver(QPainter* painter, bool fullSave)
    : m_painter(painter), m_fullSave(fullSave)
{
    if (!m_painter)
        return;
    // With a full save the destructor calls restore(), so drawing code in between must balance its
    // own save() calls. The light form covers pen, brush and clip only: a changed font, opacity or
    // transform stays changed.
    if (m_fullSave) {
        m_painter->save();
        return;
    }
    m_pen = m_painter->pen();
    m_brush = m_painter->brush();
    m_hadClipping = m_painter->hasClipping();
    if (m_hadClipping)
        m_clip = m_painter->clipRegion();
}

PainterStateSaver::~PainterStateSaver()
{
    if (!m_painter)
        return;
    if (m_fullSave) {
        m_painter->restore();
        return;
    }
    m_painter->setPen(m_pen);
    m_painter->setBrush(m_brush);
    // The region was read in logical coordinates, so the painter needs the same transform here as
    // at construction. If there was no clipping before, any clip set meanwhile is switched off.
    if (m_hadClipping)
        m_painter->setClipRegion(m_clip, Qt::ReplaceClip);
    else
        m_painter->setClipping(false);
}

DerivedColors derivedColors(const QPalette& palette, const QWidget* widget)
{
    DerivedColors c;
    const QColor window = palette.color(QPalette::Window);
    c.border = window.darker(178);
    // Uses c.border, so it must follow the line above. Without a widget the Window colour stands
    // in for the background role.
    c.corner = mixColors(widget ? palette.color(widget->backgroundRole()) : window, c.border, 50);
    c.textMix = mixColors(window, palette.color(QPalette::Text), 50);
    c.baseLight = palette.color(QPalette::Base).darker(101);
    c.baseDark = palette.color(QPalette::Base).darker(106);
    c.buttonLight = palette.color(QPalette::Button).lighter(104);
    c.buttonDark = palette.color(QPalette::Button).darker(105);
    return c;
}

} // namespace Vorla::Style
