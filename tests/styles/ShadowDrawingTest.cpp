// The shadow styles' own drawing: button panels, line edits, radio buttons,
// the status bar, menu items, scroll-bar sliders, combo-box labels, the
// pop-up background and the before/after tab button, under each of the
// three styles with its own palette.
#include "ShadowTestSupport.h"

#include "styles/ModernStyle.h"
#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"

#include <QPainter>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorla::Style;

namespace {

// Each test draws one style element into a small off-screen image and compares chosen pixels with
// the colour expected there. The usual path is to install a style, fill an option by hand, let
// render() run the style's draw call on a painter, and then probe with at(), role() and the
// palette. The style is installed before the application palette is read, because expected colours
// come from both. Where pixels cannot tell which text, rectangle or pen was used, a recording
// subclass stands in for the installed style. Pixels equal to this background colour count as not
// painted.
const QColor kBackground = StyleTest::probeBackground();
using StyleTest::at;
using StyleTest::countColour;
using StyleTest::near;
using StyleTest::paintedBox;
using StyleTest::render;
using StyleTest::untouched;

using ShadowTest::install;
using ShadowTest::kShadowStyles;
using ShadowTest::role;

// A computed colour as an 8-bit pixel holds it.
QColor pixel(const QColor& c) { return QColor::fromRgba(c.rgba()); }

// A shadow style that records the texts, arrows and check marks it draws.
struct Recording : public ModernDarkShadow {
    // One drawItemText() call as the caller made it. Weight and pen are read from the painter
    // before the base class runs, so they show what the calling code had set, not a colour that
    // textRole may select afterwards.
    struct Text {
        QString text;
        QRect rect;
        int weight;
        QColor pen;
    };
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override
    {
        // Recorded first and then forwarded, so the image is still painted and the list keeps call
        // order. MenuItems relies on that order: the shortcut comes at index 0 and the label at
        // index 1.
        texts.append({text, rect, painter->font().weight(), painter->pen().color()});
        ModernDarkShadow::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        // Virtual dispatch brings the arrows and check marks that drawControl() asks for through
        // here. The option is dereferenced, so it must not be null. Rectangle and state are copied
        // because the option may be a local of the caller that is gone when the test looks.
        primitives.append({element, option->rect, option->state});
        ModernDarkShadow::drawPrimitive(element, option, painter, widget);
    }
    struct Primitive {
        PrimitiveElement element;
        QRect rect;
        State state;
    };
    // Mutable because the overridden draw functions are const. The lists keep growing until
    // cleared, so a test has to clear them before the draw it wants to inspect.
    mutable QVector<Text> texts;
    mutable QVector<Primitive> primitives;
};

} // namespace

// Uses literal RGB values where the other tests ask role(). A style that loaded another style's
// palette would still agree with its own role() answers, but not with these numbers.
TEST(ShadowDrawing, EachStyleReadsItsOwnPalette)
{
    // The button colours of the three palette files.
    struct Case {
        const char* style;
        QColor normal, hoveredFrame, focus;
    };
    for (const Case& c : {Case{"ModernDarkShadow", QColor(63, 63, 63), QColor(110, 110, 110), QColor(42, 110, 190)},
                          Case{"ModernLightShadow", QColor(222, 222, 222), QColor(140, 140, 140), QColor(60, 130, 215)},
                          Case{"ModernMidShadow", QColor(136, 136, 136), QColor(170, 170, 170), QColor(42, 110, 190)}}) {
        SCOPED_TRACE(c.style);
        ModernDarkShadow* style = install(c.style);
        QStyleOptionButton button;
        button.rect = QRect(0, 0, 60, 24);
        button.palette = QApplication::palette();
        button.state = QStyle::State_Enabled;
        const QImage plain = render(QSize(60, 24), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p); });
        EXPECT_EQ(at(plain, 30, 12), c.normal);
        // The states pile up on one option: the second image is enabled and hovered, the third
        // also has focus. The third therefore shows that focus takes the border over from hover.
        button.state |= QStyle::State_MouseOver;
        const QImage hovered = render(QSize(60, 24), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p); });
        EXPECT_EQ(at(hovered, 30, 0), c.hoveredFrame);
        button.state |= QStyle::State_HasFocus;
        const QImage focused = render(QSize(60, 24), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p); });
        // Row 1 tells the focus border from the ordinary one: an ordinary border is one pixel wide
        // and leaves fill here, while the focus border is two pixels wide and still covers it.
        EXPECT_EQ(at(focused, 30, 1), c.focus);
    }
}

TEST(ShadowDrawing, PushButtonPanel)
{
    using S = QStyle;
    using R = ExtendedColorRole;
    struct Case {
        const char* name;
        QStyle::State state;
        R border, fill;
    };
    // The combined states fix the order of precedence. Without State_Enabled hover is ignored;
    // with it hover wins over checked and pressed; checked wins over pressed; pressed alone comes
    // last. For example, Enabled, On and Sunken together give the checked colour for both border
    // and fill, not the clicked pair.
    const Case cases[] = {
        {"plain", S::State_Enabled, R::ComboBoxFrameColor, R::ButtonNormalColor},
        {"disabled and hovered", S::State_MouseOver, R::ComboBoxFrameColor, R::ButtonNormalColor},
        {"hovered, pressed and checked", S::State_Enabled | S::State_MouseOver | S::State_Sunken | S::State_On,
         R::ButtonHoveredFrame, R::ButtonHoveredColor},
        {"checked and pressed", S::State_Enabled | S::State_On | S::State_Sunken, R::ButtonCheckedColor,
         R::ButtonCheckedColor},
        {"pressed", S::State_Enabled | S::State_Sunken, R::ButtonClickedFrame, R::ButtonClickedColor},
    };
    // The application object has to exist before the first QWidget is constructed, and these two
    // widgets are created ahead of the first install().
    StyleTest::app();
    QWidget rounded, square;
    square.setProperty("RectangularPushButton", true);
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        // The widget goes along because the style reads the corner shape from a dynamic property
        // on it; the option itself has no field for that.
        const auto draw = [&](QStyle::State state, const QWidget* widget) {
            QStyleOptionButton button;
            button.rect = QRect(0, 0, 60, 24);
            button.palette = QApplication::palette();
            button.state = state;
            return render(QSize(60, 24),
                          [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p, widget); });
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QImage shot = draw(c.state, &rounded);
            EXPECT_EQ(at(shot, 30, 0), role(style, c.border));  // one pixel of border
            EXPECT_EQ(at(shot, 30, 1), role(style, c.fill));
            EXPECT_EQ(at(shot, 0, 12), role(style, c.border));
            EXPECT_EQ(at(shot, 30, 12), role(style, c.fill));
            EXPECT_EQ(at(shot, 0, 0), kBackground); // a rounded corner
            // With focus: 2 pixels of the focus colour, whatever the state.
            const QImage focused = draw(c.state | QStyle::State_HasFocus, &rounded);
            EXPECT_EQ(at(focused, 30, 0), role(style, R::OnKeyBoardFocusColor));
            EXPECT_EQ(at(focused, 30, 1), role(style, R::OnKeyBoardFocusColor));
            EXPECT_EQ(at(focused, 30, 2), role(style, c.fill));
        }
        // "RectangularPushButton": square corners (the bevel join shaves
        // only a corner pixel's outer tip).
        const QImage corner = draw(QStyle::State_Enabled, &square);
        // The outer corner pixel is only partly covered, so just a lower bound on its red channel
        // is checked. Its neighbour at (1, 0) must be the full border colour, which a rounded
        // corner would not give. (59, 23) is the opposite corner of the 60 by 24 panel.
        EXPECT_GT(at(corner, 0, 0).red(), role(style, R::ComboBoxFrameColor).red() / 2);
        EXPECT_GT(at(corner, 59, 23).red(), role(style, R::ComboBoxFrameColor).red() / 2);
        EXPECT_EQ(at(corner, 1, 0), role(style, R::ComboBoxFrameColor));
        EXPECT_EQ(at(corner, 1, 1), role(style, R::ButtonNormalColor));
    }
}

TEST(ShadowDrawing, ToolButtonPanel)
{
    using R = ExtendedColorRole;
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const QPalette palette = QApplication::palette();
        const QColor midlight = palette.color(QPalette::Active, QPalette::Midlight);
        const auto draw = [&](QStyle::State state, const QWidget* widget) {
            QStyleOptionToolButton button;
            button.rect = QRect(0, 0, 30, 30);
            button.palette = palette;
            button.state = state;
            return render(QSize(30, 30),
                          [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelButtonTool, &button, p, widget); });
        };
        // "ToolButton": the border of the application style and a fill mixed
        // by state; checked, hovered and pressed gives 80 - 10 - 15 = 55 %.
        QWidget toolButton;
        toolButton.setProperty("vorlaShape", "ToolButton");
        const QColor normal = role(style, R::ButtonNormalColor);
        const QColor highlight = role(style, R::ToolButtonHighlight);
        struct Mix {
            QStyle::State state;
            int percent;
        };
        // The percentage is the share of the normal colour, the rest being highlight. Checked
        // takes off 20, hovered 10 and pressed 15, so a plain button at 100 is purely the normal
        // colour.
        for (const Mix& m : {Mix{QStyle::State_Enabled, 100}, Mix{QStyle::State_Enabled | QStyle::State_On, 80},
                             Mix{QStyle::State_Enabled | QStyle::State_MouseOver, 90},
                             Mix{QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver |
                                     QStyle::State_Sunken,
                                 55}}) {
            SCOPED_TRACE(m.percent);
            const QImage shot = draw(m.state, &toolButton);
            EXPECT_EQ(at(shot, 15, 15), mixColors(normal, highlight, m.percent));
            // Asked of the application-wide lookup instead of the style pointer that the other
            // expectations use, since this border follows the application style.
            EXPECT_EQ(at(shot, 0, 15), extendedColor(R::TooLButtonBorder, QColor()));
            EXPECT_EQ(at(shot, 29, 15), extendedColor(R::TooLButtonBorder, QColor()));
            EXPECT_EQ(at(shot, 15, 29), extendedColor(R::TooLButtonBorder, QColor()));
        }
        // A child of a "ToolButton" panel takes its parent's shape.
        QWidget child(&toolButton);
        EXPECT_EQ(at(draw(QStyle::State_Enabled, &child), 15, 15), normal);

        // Other shapes: their background with a Midlight frame, none for
        // "ToolType"; the highlight when hovered.
        QWidget plain, toolType;
        toolType.setProperty("vorlaShape", "ToolType");
        const QImage framed = draw(QStyle::State_Enabled, &plain);
        EXPECT_EQ(at(framed, 15, 15), role(style, R::ToolButtonBG));
        EXPECT_EQ(at(framed, 0, 15), midlight);
        EXPECT_EQ(at(framed, 29, 15), midlight);
        const QImage bare = draw(QStyle::State_Enabled, &toolType);
        EXPECT_EQ(at(bare, 0, 15), role(style, R::ToolButtonBG));
        // Counts over the whole image, so a frame shifted by a pixel would be noticed as well as
        // one on the probed edge.
        EXPECT_EQ(countColour(bare, midlight), 0);
        // State_AutoRaise also drops the frame: the same widget that had Midlight at (0, 15) above
        // now shows the plain background there.
        const QImage raised = draw(QStyle::State_Enabled | QStyle::State_AutoRaise, &plain);
        EXPECT_EQ(at(raised, 0, 15), role(style, R::ToolButtonBG));
        QWidget noBackground;
        noBackground.setProperty("NoBG", true);
        // With "NoBG" the middle of the button stays unpainted, so whatever lies behind the button
        // shows through.
        EXPECT_EQ(at(draw(QStyle::State_Enabled, &noBackground), 15, 15), kBackground);
        const QImage hovered = draw(QStyle::State_Enabled | QStyle::State_MouseOver, &toolType);
        EXPECT_EQ(at(hovered, 15, 15), highlight);
        // The hover fill leaves the corner pixel untouched, which shows that it is rounded and not
        // a plain fillRect over the whole button.
        EXPECT_EQ(at(hovered, 0, 0), kBackground);
        // Checked: a ring in the border colour round the highlight; its
        // antialiased edge blends the two.
        const QImage checked = draw(QStyle::State_Enabled | QStyle::State_On, &toolType);
        EXPECT_EQ(at(checked, 15, 15), highlight);
        const int border = role(style, R::TooLButtonBorder).red();
        // The exact blend depends on antialiasing, so the red channel only has to lie between
        // border and highlight and differ from the highlight. That needs two colours with
        // different red values; if a palette made them equal, the last check would fail although
        // the ring was drawn.
        for (const QPoint& edge : {QPoint(15, 0), QPoint(15, 29), QPoint(0, 15)}) {
            const int red = at(checked, edge.x(), edge.y()).red();
            EXPECT_GE(red, std::min(border, highlight.red())) << edge.x() << "," << edge.y();
            EXPECT_LE(red, std::max(border, highlight.red())) << edge.x() << "," << edge.y();
            EXPECT_NE(red, highlight.red()) << edge.x() << "," << edge.y();
        }
    }
}

TEST(ShadowDrawing, RadioButtonIndicator)
{
    using S = QStyle;
    struct Case {
        const char* name;
        QStyle::State state;
        const char* image;
    };
    // Precedence again: disabled ignores pressed and hovered and looks only at checked; when
    // enabled, pressed wins over hovered, both for checked and unchecked buttons. So On, Sunken
    // and MouseOver together pick the "clicked" image.
    const Case cases[] = {
        {"disabled checked", S::State_On | S::State_Sunken, "skin/radiobutton-checked-disabled.svg"},
        {"disabled", S::State_MouseOver, "skin/radiobutton-normal-disabled.svg"},
        {"checked pressed hovered", S::State_Enabled | S::State_On | S::State_Sunken | S::State_MouseOver,
         "skin/radiobutton-checked-clicked.svg"},
        {"checked hovered", S::State_Enabled | S::State_On | S::State_MouseOver, "skin/radiobutton-checked-hovered.svg"},
        {"checked", S::State_Enabled | S::State_On, "skin/radiobutton-checked.svg"},
        {"pressed hovered", S::State_Enabled | S::State_Sunken | S::State_MouseOver, "skin/radiobutton-normal-clicked.svg"},
        {"hovered", S::State_Enabled | S::State_MouseOver, "skin/radiobutton-normal-hovered.svg"},
        {"plain", S::State_Enabled, "skin/radiobutton-normal.svg"},
    };
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        // Builds the expected picture from the same skin image, drawn unscaled at the top left of
        // the option's rectangle. Whole images are compared, so a wrong position, a scaled image
        // or a stray pixel fails. If the image cannot be loaded, the check here reports it.
        const auto expect = [&](const char* image) {
            QPixmap pixmap;
            EXPECT_TRUE(style->loadSkinPixmap(image, pixmap)) << image;
            return render(QSize(30, 30), [&](QPainter* p) { p->drawPixmap(3, 4, pixmap); });
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QStyleOptionButton option;
            // The origin is away from zero and differs in x and y, so a drawing that ignored the
            // offset or swapped its parts would not match.
            option.rect = QRect(3, 4, 20, 20);
            option.state = c.state;
            EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p); }),
                      expect(c.image));
        }

        // Disabled only through a "FakeDisabled" panel: the enabled image,
        // and the option comes back as it was.
        QWidget panel;
        // Owned by the panel, which deletes it when it goes out of scope. Only the panel is
        // disabled explicitly; the child becomes disabled through it.
        auto* radio = new QWidget(&panel);
        panel.setProperty("FakeDisabled", true);
        panel.setEnabled(false);
        QStyleOptionButton option;
        // Has to follow setEnabled(false): initFrom() then leaves out State_Enabled and selects
        // the Disabled colour group. It also overwrites rectangle and state, which is why those
        // are set afterwards.
        option.initFrom(radio);
        option.rect = QRect(3, 4, 20, 20);
        option.state |= QStyle::State_On;
        const QStyle::State state = option.state;
        EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p, radio); }),
                  expect("skin/radiobutton-checked.svg"));
        // The enabled look must come from a copy or be undone again. An option left changed would
        // alter whatever the caller draws with it next.
        EXPECT_EQ(option.state, state);
        EXPECT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);

        // With focus: a ring in the focus colour over a wider one in Window.
        QStyleOptionButton focused;
        focused.rect = QRect(0, 0, 21, 21);
        focused.palette = QApplication::palette();
        focused.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        const auto drawRadio = [&](const QStyleOptionButton& option) {
            return render(QSize(21, 21), [&](QPainter* p) {
                // A solid red ground gives the ring and the plain image the same known backdrop,
                // so the two differ only by what focus adds.
                p->fillRect(0, 0, 21, 21, Qt::red);
                style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p);
            });
        };
        const QImage ring = drawRadio(focused);
        focused.state &= ~QStyle::State_HasFocus;
        const QImage plain = drawRadio(focused);
        // The ellipse (1, 1, 18, 18) crosses y = 10 at x = 1: the focus pen
        // covers 0.1 to 1.9 there, the Window pen under it -0.5 to 2.5.
        EXPECT_TRUE(near(at(ring, 1, 10), role(style, ExtendedColorRole::OnKeyBoardFocusColor), 40))
            << at(ring, 1, 10).name().toStdString();
        const QColor window = focused.palette.color(QPalette::Window);
        const QColor under = at(plain, 2, 10);
        // Column 2 spans 2.0 to 3.0 and the Window pen ends at 2.5, so half of the pixel is Window
        // and half is what the image without focus shows there. The expected value is that
        // average, channel by channel.
        const QColor half((window.red() + under.red()) / 2, (window.green() + under.green()) / 2,
                          (window.blue() + under.blue()) / 2);
        EXPECT_TRUE(near(at(ring, 2, 10), half, 12)) << at(ring, 2, 10).name().toStdString();
        EXPECT_EQ(at(ring, 10, 10), at(plain, 10, 10)); // the image inside is left as it is
    }
}

TEST(ShadowDrawing, LineEditFrameAndStatusBar)
{
    using R = ExtendedColorRole;
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const QPalette palette = QApplication::palette();
        const QColor midlight = palette.color(QPalette::Active, QPalette::Midlight);
        const QColor focus = role(style, R::OnKeyBoardFocusColor);
        const QColor fill = role(style, R::ButtonNormalColor);
        QWidget plain, modern, about;
        // The style tells these variants apart by dynamic properties on the widget, so the same
        // option gives a square, a rounded or an "About" field depending on which widget is
        // passed.
        modern.setProperty("qlineEditModernStyle", true);
        about.setProperty("About", true);
        const auto draw = [&](const QWidget* widget, bool hasFocus) {
            QStyleOptionFrame frame;
            frame.rect = QRect(0, 0, 60, 20);
            frame.palette = palette;
            frame.lineWidth = 1;
            frame.state = QStyle::State_Enabled | (hasFocus ? QStyle::State_HasFocus : QStyle::State_None);
            return render(QSize(60, 20), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, p, widget); });
        };
        // Square: 1 pixel of Midlight, or 2 of the focus colour.
        const QImage square = draw(&plain, false);
        // Both opposite corners carry the full frame colour, which shows that the frame is square
        // and reaches the last column, 59, and the last row, 19.
        EXPECT_EQ(at(square, 0, 0), midlight);
        EXPECT_EQ(at(square, 59, 19), midlight);
        EXPECT_EQ(at(square, 30, 1), fill);
        const QImage squareFocus = draw(&plain, true);
        EXPECT_EQ(at(squareFocus, 0, 0), focus);
        EXPECT_EQ(at(squareFocus, 30, 1), focus);
        EXPECT_EQ(at(squareFocus, 30, 2), fill);
        // A fixed grey, expected unchanged under all three styles, so this field does not follow
        // the palette.
        EXPECT_EQ(at(draw(&about, false), 30, 10), QColor(85, 85, 85));
        // Rounded: the frame colour, or 2 pixels of focus one pixel in.
        const QImage rounded = draw(&modern, false);
        EXPECT_EQ(at(rounded, 30, 0), role(style, R::ComboBoxFrameColor));
        EXPECT_EQ(at(rounded, 0, 0), kBackground);
        EXPECT_EQ(at(rounded, 30, 10), fill);
        // The 2-pixel pen runs from 0.5 to 2.5: row 1 whole, rows 0 and 2 half.
        const QImage roundedFocus = draw(&modern, true);
        EXPECT_EQ(at(roundedFocus, 30, 1), focus);
        // Half coverage mixes the focus colour with the background in row 0 and with the fill in
        // row 2. Row 0 must therefore equal neither of its two colours, and row 3 is the first row
        // of pure fill.
        EXPECT_NE(at(roundedFocus, 30, 0), focus);
        EXPECT_NE(at(roundedFocus, 30, 0), kBackground);
        EXPECT_NE(at(roundedFocus, 30, 2), focus);
        EXPECT_EQ(at(roundedFocus, 30, 3), fill);

        // Status bar: a Midlight line under the top row, then the
        // application palette's Window.
        QStyleOption bar;
        bar.rect = QRect(0, 0, 60, 20);
        bar.palette = palette;
        bar.palette.setColor(QPalette::Window, Qt::red); // not the option's Window
        const QImage status = render(QSize(60, 20), [&](QPainter* p) { style->drawPrimitive(QStyle::PE_PanelStatusBar, &bar, p); });
        // The top row is left to whatever was there before; the bar's own painting starts at row
        // 1.
        EXPECT_EQ(at(status, 30, 0), kBackground);
        EXPECT_EQ(at(status, 30, 1), midlight);
        EXPECT_EQ(at(status, 30, 10), QApplication::palette().color(QPalette::Window));
    }
}

TEST(ShadowDrawing, MenuItems)
{
    using R = ExtendedColorRole;
    StyleTest::app();
    install("ModernDarkShadow");
    // A separate object does the drawing, while the installed style supplies the application
    // palette read on the next line. The recorder is never installed itself, so its lists hold
    // just what the calls below cause.
    Recording style;
    QPalette palette = QApplication::palette();
    // The menu background is Window made 3 percent lighter. lighter() keeps more precision than 8
    // bits per channel and QColor compares exactly, so the result is rounded through pixel()
    // before it is held against an image.
    const QColor window = pixel(palette.color(QPalette::Window).lighter(103));
    const QColor splitter = role(&style, R::MenuAndComboboxSplittersColor);
    // A row 160 wide and 22 high: the last column is 159, the middle row 11. The expected
    // rectangles below are worked out from these numbers and from the icon width of 16, so
    // changing them here means recalculating those.
    const auto item = [&](QStyleOptionMenuItem::MenuItemType type, const QString& text, QStyle::State state) {
        QStyleOptionMenuItem option;
        option.rect = QRect(0, 0, 160, 22);
        option.palette = palette;
        option.menuItemType = type;
        option.text = text;
        option.state = state;
        option.maxIconWidth = 16;
        option.font = QApplication::font();
        return option;
    };
    const auto draw = [&](const QStyleOptionMenuItem& option, Qt::LayoutDirection direction = Qt::LeftToRight) {
        // Works on a copy so that one option can be drawn in both directions. Clearing the lists
        // makes the counts and indices checked afterwards refer to the latest draw alone.
        QStyleOptionMenuItem copy = option;
        copy.direction = direction;
        style.texts.clear();
        style.primitives.clear();
        return render(QSize(160, 22), [&](QPainter* p) { style.drawControl(QStyle::CE_MenuItem, &copy, p); });
    };

    // Separators: the line across the middle, after the text when there is one.
    const int m = 5;
    const QImage bare = draw(item(QStyleOptionMenuItem::Separator, QString(), QStyle::State_Enabled));
    EXPECT_EQ(at(bare, 0, 11), window);
    EXPECT_EQ(at(bare, m, 11), splitter);
    EXPECT_EQ(at(bare, m - 1, 11), window);
    // With m = 5 the line covers columns 5 to 156: 159 - 5 + 2 = 156 is its last pixel and 157 is
    // background again. The right margin is thus narrower than the left one.
    EXPECT_EQ(at(bare, 159 - m + 2, 11), splitter);
    EXPECT_EQ(at(bare, 159 - m + 3, 11), window);
    const QString label = QStringLiteral("Group");
    // The text width plus one margin, so the line starts a margin after the text. A label 30
    // pixels wide gives t = 35 and a line from column 40 on.
    const int t = QFontMetrics(QApplication::font()).horizontalAdvance(label) + m;
    const QImage titled = draw(item(QStyleOptionMenuItem::Separator, label, QStyle::State_Enabled));
    EXPECT_EQ(at(titled, m + t, 11), splitter);
    EXPECT_NE(at(titled, m + t - 1, 11), splitter);
    // Column 6 would lie on the line of a separator without text; with a title it must not.
    EXPECT_EQ(at(titled, m + 1, 11) == splitter, false);
    ASSERT_EQ(style.texts.size(), 1);
    EXPECT_EQ(style.texts[0].text, label);
    // Right to left: the line from the left up to the text.
    const QImage mirrored = draw(item(QStyleOptionMenuItem::Separator, label, QStyle::State_Enabled), Qt::RightToLeft);
    EXPECT_EQ(at(mirrored, m, 11), splitter);
    // With the same 30 pixel label this is column 159 - 35 - 5 + 3 = 122, where the line has to
    // have ended to leave room for the text on the right.
    EXPECT_NE(at(mirrored, 159 - t - m + 3, 11), splitter);

    // Items: the highlight only when selected and enabled.
    const QColor highlight = role(&style, R::MenuItemHighlight);
    EXPECT_EQ(at(draw(item(QStyleOptionMenuItem::Normal, "Open", QStyle::State_Enabled | QStyle::State_Selected)), 1, 1),
              highlight);
    // A disabled item can still be selected, for instance while moving through the menu with the
    // keyboard, but it keeps the plain background.
    EXPECT_EQ(at(draw(item(QStyleOptionMenuItem::Normal, "Open", QStyle::State_Selected)), 1, 1), window);
    EXPECT_EQ(at(draw(item(QStyleOptionMenuItem::Normal, "Open", QStyle::State_Enabled)), 1, 1), window);

    // The text after the icon column, its shortcut from past its rectangle;
    // HighlightedText when selected; a default item in bold.
    QStyleOptionMenuItem open = item(QStyleOptionMenuItem::Normal, "Open\tCtrl+O", QStyle::State_Enabled | QStyle::State_Selected);
    // Width reserved for the shortcut column. It ends the label's rectangle early, and the tab
    // character in the text marks where label and shortcut are split.
    open.tabWidth = 40;
    draw(open);
    ASSERT_EQ(style.texts.size(), 2);
    EXPECT_EQ(style.texts[0].text, QStringLiteral("Ctrl+O"));
    EXPECT_EQ(style.texts[1].text, QStringLiteral("Open"));
    const int c = std::max(14, 16); // icon column: max(S(14), maxIconWidth)
    // The corners are inclusive: c = 16 puts the left edge at 19, and 159 - 40 - 15 + 1 = 105 is
    // the right edge, with rows 2 to 19. The shortcut then starts at 105 + 4 = 109 and runs to the
    // last column.
    EXPECT_EQ(style.texts[1].rect, QRect(QPoint(c + 3, 2), QPoint(159 - 40 - 15 + 1, 19)));
    EXPECT_EQ(style.texts[0].rect.left(), style.texts[1].rect.right() + 4);
    EXPECT_EQ(style.texts[0].rect.right(), 159);
    EXPECT_EQ(style.texts[1].pen, palette.color(QPalette::HighlightedText));
    EXPECT_EQ(style.texts[1].weight, QFont::Normal);
    draw(item(QStyleOptionMenuItem::DefaultItem, "Run", QStyle::State_Enabled));
    // Without a tab in the text there is a single call, so no empty shortcut is drawn.
    ASSERT_EQ(style.texts.size(), 1);
    EXPECT_EQ(style.texts[0].weight, QFont::Bold);
    EXPECT_EQ(style.texts[0].pen, palette.color(QPalette::ButtonText));

    // A submenu's arrow in a square of side (height - 4) / 2 ending 4 from the right.
    draw(item(QStyleOptionMenuItem::SubMenu, "More", QStyle::State_Enabled));
    ASSERT_EQ(style.primitives.size(), 1);
    EXPECT_EQ(style.primitives[0].element, QStyle::PE_IndicatorArrowRight);
    // The side is (22 - 4) / 2 = 9 and the square starts at 147, so it covers 147 to 155 and
    // leaves four columns free. The top is 11 - 4 = 7, because 18 / 4 is an integer division.
    // Mirrored, the same square starts at column 4 and the arrow points left.
    EXPECT_EQ(style.primitives[0].rect, QRect(159 - 9 - 3, 11 - 18 / 4, 9, 9));
    draw(item(QStyleOptionMenuItem::SubMenu, "More", QStyle::State_Enabled), Qt::RightToLeft);
    ASSERT_EQ(style.primitives.size(), 1);
    EXPECT_EQ(style.primitives[0].element, QStyle::PE_IndicatorArrowLeft);
    EXPECT_EQ(style.primitives[0].rect, QRect(4, 11 - 18 / 4, 9, 9));

    // A checkable item without an icon: the check mark, hovered when selected.
    QStyleOptionMenuItem check = item(QStyleOptionMenuItem::Normal, "Grid", QStyle::State_Enabled | QStyle::State_Selected);
    check.checkType = QStyleOptionMenuItem::NonExclusive;
    check.checked = true;
    draw(check);
    ASSERT_EQ(style.primitives.size(), 1);
    EXPECT_EQ(style.primitives[0].element, QStyle::PE_IndicatorMenuCheckMark);
    // Centred by integer division: (22 - 13) / 2 = 4, leaving 4 rows above and 5 below.
    EXPECT_EQ(style.primitives[0].rect, QRect(2, (22 - 13) / 2, 13, 13));
    // The item itself carries State_Selected but not State_MouseOver; the style adds the flag,
    // since a selected menu row is to look hovered.
    EXPECT_TRUE(style.primitives[0].state & QStyle::State_MouseOver);
}

TEST(ShadowDrawing, ScrollBarSlider)
{
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const QColor fill = role(style, ExtendedColorRole::ScrollSliderColor);
        const auto draw = [&](Qt::Orientation orientation, QStyle::State state, const QWidget* widget = nullptr) {
            QStyleOptionSlider slider;
            slider.orientation = orientation;
            slider.rect = orientation == Qt::Horizontal ? QRect(0, 0, 60, 12) : QRect(0, 0, 14, 60);
            slider.palette = QApplication::palette();
            slider.state = state;
            // The canvas is larger than either slider, so painting past the option's rectangle
            // would be seen and not clipped away.
            return render(QSize(64, 64), [&](QPainter* p) { style->drawControl(QStyle::CE_ScrollBarSlider, &slider, p, widget); });
        };
        // Horizontal: the pill spans (1.5, -0.5) to (60.5, 10.5); its ends
        // are half circles of radius 5.5 round (7, 5) and (55, 5).
        const QImage plain = draw(Qt::Horizontal, QStyle::State_Enabled);
        EXPECT_EQ(at(plain, 30, 5), fill);
        // The pixel's nearest point to the centre (7, 5) is (3, 1), at a distance of about 5.66.
        // That is beyond the radius of 5.5, so not even antialiasing may touch it. (59, 0) is the
        // mirror case round (55, 5).
        EXPECT_EQ(at(plain, 2, 0), kBackground);
        EXPECT_EQ(at(plain, 59, 0), kBackground);
        EXPECT_NE(at(plain, 2, 5), kBackground);
        EXPECT_EQ(at(plain, 30, 11), kBackground);
        // Hover lightens the fill by 10 percent and pressing while hovered by 20. Pressing alone
        // changes nothing, as the last of these checks shows.
        EXPECT_EQ(at(draw(Qt::Horizontal, QStyle::State_Enabled | QStyle::State_MouseOver), 30, 5), pixel(fill.lighter(110)));
        EXPECT_EQ(at(draw(Qt::Horizontal, QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken), 30, 5),
                  pixel(fill.lighter(120)));
        EXPECT_EQ(at(draw(Qt::Horizontal, QStyle::State_Enabled | QStyle::State_Sunken), 30, 5), fill);
        // Vertical: 2 pixels narrower on the right, the pill from 1.5 to
        // 12.5; the image window's bar without its right border gets one
        // back, one without its left border one on the left.
        const QRect narrow = paintedBox(draw(Qt::Vertical, QStyle::State_Enabled));
        EXPECT_EQ(narrow.left(), 1);
        EXPECT_EQ(narrow.right(), 12);
        QWidget noRight, noLeft;
        noRight.setProperty("noScrollRightBorder", true);
        noLeft.setProperty("noScrollLeftBorder", true);
        EXPECT_EQ(paintedBox(draw(Qt::Vertical, QStyle::State_Enabled, &noRight)).right(), 13);
        EXPECT_EQ(paintedBox(draw(Qt::Vertical, QStyle::State_Enabled, &noLeft)).left(), 0);
        // Horizontal without its bottom border: the pill runs from 1.5 to
        // 11.5 instead of -0.5 to 10.5.
        QWidget noDown;
        noDown.setProperty("noDownBorder", true);
        const QRect lowered = paintedBox(draw(Qt::Horizontal, QStyle::State_Enabled, &noDown));
        EXPECT_EQ(lowered.top(), 1);
        // The lower edge moves from 10.5 to 11.5 and so from row 10 to row 11. It is compared with
        // the ordinary pill to show the shift directly.
        EXPECT_EQ(lowered.bottom(), paintedBox(plain).bottom() + 1);
        // Arrows: nothing.
        QStyleOptionSlider arrows;
        arrows.rect = QRect(0, 0, 20, 20);
        for (QStyle::ControlElement element : {QStyle::CE_ScrollBarAddLine, QStyle::CE_ScrollBarSubLine})
            EXPECT_TRUE(untouched(render(QSize(20, 20), [&](QPainter* p) { style->drawControl(element, &arrows, p); })));
    }
}

TEST(ShadowDrawing, ComboBoxLabel)
{
    StyleTest::app();
    install("ModernDarkShadow");
    Recording style;
    const auto draw = [&](const QString& text, const QWidget* widget, QStyle::State state = QStyle::State_Enabled) {
        QStyleOptionComboBox combo;
        combo.rect = QRect(0, 0, 90, 22);
        combo.palette = QApplication::palette();
        combo.state = state;
        combo.currentText = text;
        combo.editable = false;
        combo.fontMetrics = QFontMetrics(QApplication::font());
        style.texts.clear();
        return render(QSize(90, 22), [&](QPainter* p) {
            // A colour the style would not choose itself, so a recorded red pen means that the
            // label left the caller's pen in place.
            p->setPen(Qt::red);
            style.drawControl(QStyle::CE_ComboBoxLabel, &combo, p, widget);
        });
    };
    QWidget plain, withPlaceholder;
    withPlaceholder.setProperty("PlaceholderText", QStringLiteral("Choose"));
    // With neither a text nor a placeholder there is nothing to draw, and not even an empty string
    // may reach drawItemText().
    EXPECT_TRUE(untouched(draw(QString(), &plain)));
    EXPECT_TRUE(style.texts.isEmpty());
    draw(QString(), &withPlaceholder);
    ASSERT_EQ(style.texts.size(), 1);
    EXPECT_EQ(style.texts[0].text, QStringLiteral("Choose"));
    EXPECT_EQ(style.texts[0].pen, QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));

    // A long text is cut to the edit field; the caller's pen unless active.
    QStyleOptionComboBox probe;
    probe.rect = QRect(0, 0, 90, 22);
    const QRect edit = style.subControlRect(QStyle::CC_ComboBox, &probe, QStyle::SC_ComboBoxEditField);
    draw(QStringLiteral("A very long entry that cannot fit the box"), &plain);
    ASSERT_EQ(style.texts.size(), 1);
    // U+2026 is the single ellipsis character that marks a cut text. The shortened text, ellipsis
    // included, must still fit the width of the edit field.
    EXPECT_TRUE(style.texts[0].text.endsWith(QChar(0x2026))) << style.texts[0].text.toStdString();
    EXPECT_LE(plain.fontMetrics().horizontalAdvance(style.texts[0].text), edit.width());
    EXPECT_EQ(style.texts[0].rect, edit.translated(1, 0));
    EXPECT_EQ(style.texts[0].pen, QColor(Qt::red));
    draw(QStringLiteral("Short"), &plain, QStyle::State_Enabled | QStyle::State_MouseOver);
    ASSERT_EQ(style.texts.size(), 1);
    EXPECT_EQ(style.texts[0].text, QStringLiteral("Short"));
    // Hover counts as active here: the label switches from the caller's pen to the selected-tab
    // text colour.
    EXPECT_EQ(style.texts[0].pen, role(&style, ExtendedColorRole::TabSelectedTextColor));
    QWidget leftAligned;
    leftAligned.setProperty("leftTextAlign", true);
    draw(QStringLiteral("Short"), &leftAligned);
    ASSERT_EQ(style.texts.size(), 1);
    // "leftTextAlign" moves the text 5 pixels into the edit field where the default is 1. The size
    // of the rectangle stays the same.
    EXPECT_EQ(style.texts[0].rect, edit.translated(5, 0));
}

TEST(ShadowDrawing, PopupBackgroundAndTabButton)
{
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const QPalette palette = QApplication::palette();
        QWidget popup, news;
        // The size matters because initFrom() takes the option's rectangle from the widget;
        // without it the drawing would depend on a default widget size.
        popup.resize(60, 40);
        news.resize(60, 40);
        news.setProperty("NewsWidgetsContainer", true);
        for (QWidget* widget : {&popup, &news}) {
            QStyleOptionFrame frame;
            frame.initFrom(widget);
            // Set after initFrom(), which would otherwise put the widget's own palette back.
            frame.palette = palette;
            const QImage shot = render(QSize(60, 40), [&](QPainter* p) {
                style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 2), &frame, p, widget);
            });
            // The panel is 55 by 35, so (27, 17) is its middle, and column 57 further down lies
            // just outside it. Both widgets get the same frame and differ only in the fill.
            EXPECT_EQ(at(shot, 27, 17), palette.color(widget == &news ? QPalette::Window : QPalette::Base));
            EXPECT_EQ(at(shot, 27, 0), palette.color(QPalette::Midlight));
            EXPECT_EQ(at(shot, 0, 0), kBackground); // radius 6
            EXPECT_EQ(at(shot, 57, 17), kBackground); // the panel is 5 pixels smaller
        }

        // The before/after button in the widget's palette: outline and Base
        // when checked, only the bottom line when not.
        QWidget button;
        // The option below is given no palette, so the colours have to reach the style through
        // this widget.
        button.setPalette(palette);
        for (bool checked : {true, false}) {
            StyledPushTabOption tab;
            tab.rect = QRect(0, 0, 80, 20);
            tab.checked = checked;
            tab.enabled = true;
            const QImage shot = render(QSize(80, 20), [&](QPainter* p) {
                style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &tab, p, &button);
            });
            EXPECT_EQ(at(shot, 40, 10), palette.color(checked ? QPalette::Base : QPalette::Window));
            EXPECT_EQ(at(shot, 40, 0), checked ? palette.color(QPalette::Midlight) : palette.color(QPalette::Window));
            // The bottom line is the reverse of the outline: Midlight when unchecked, absent when
            // checked, so the checked tab is open towards the area beneath it.
            EXPECT_EQ(at(shot, 40, 19) == palette.color(QPalette::Midlight), !checked);
        }
    }
}

TEST(ShadowDrawing, CustomPrimitivesAndForeignOptions)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    const QPalette palette = QApplication::palette();
    QStyleOptionViewItem item;
    item.rect = QRect(0, 0, 20, 20);
    item.palette = palette;
    // The corner pixel is probed because this element fills its whole rectangle, unlike the
    // rounded one below, which leaves the left edge unpainted.
    EXPECT_EQ(at(render(QSize(20, 20), [&](QPainter* p) {
                  style->drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 1), &item, p);
              }), 0, 0),
              palette.color(QPalette::Base));
    QStyleOptionToolButton tool;
    tool.rect = QRect(0, 0, 20, 20);
    tool.palette = palette;
    const QImage rounded = render(QSize(20, 20), [&](QPainter* p) {
        style->drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 4), &tool, p);
    });
    EXPECT_EQ(at(rounded, 10, 10), palette.color(QPalette::Base));
    EXPECT_EQ(at(rounded, 0, 10), kBackground);
    // A custom element number that the style has no drawing for has to leave the image alone, even
    // with a valid option.
    EXPECT_TRUE(untouched(render(QSize(20, 20), [&](QPainter* p) {
        style->drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 6), &tool, p);
    })));

    // An element handled here with an option of another kind draws nothing,
    // and the painter comes back as it was given.
    QStyleOption bare;
    bare.rect = QRect(0, 0, 20, 20);
    bare.palette = palette;
    bare.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_MouseOver;
    for (QStyle::PrimitiveElement element :
         {QStyle::PE_FrameLineEdit, QStyle::PE_PanelButtonCommand, QStyle::PrimitiveElement(QStyle::PE_CustomBase + 1),
          QStyle::PrimitiveElement(QStyle::PE_CustomBase + 4)})
        EXPECT_TRUE(untouched(render(QSize(20, 20), [&](QPainter* p) { style->drawPrimitive(element, &bare, p); })))
            << element;
    for (int element : {int(QStyle::CE_MenuItem), int(QStyle::CE_ScrollBarSlider), int(QStyle::CE_ComboBoxLabel),
                        int(QStyle::CE_CustomBase) + 4})
        EXPECT_TRUE(untouched(render(QSize(20, 20), [&](QPainter* p) {
            style->drawControl(QStyle::ControlElement(element), &bare, p);
        }))) << element;
    // Pen and brush differ from a painter's defaults, so a style that reset them to defaults
    // instead of restoring them would be caught.
    const QPen pen(Qt::green, 3);
    render(QSize(20, 20), [&](QPainter* p) {
        p->setPen(pen);
        p->setBrush(Qt::yellow);
        QStyleOptionButton button;
        button.rect = QRect(0, 0, 20, 20);
        button.palette = palette;
        button.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p);
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &button, p);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &button, p);
        style->drawPrimitive(QStyle::PE_PanelStatusBar, &button, p);
        // Checked inside the lambda because the painter is only available there, and after all
        // four calls, so one element that forgets to restore is enough to fail. The antialiasing
        // hint was off on entry and must be off again.
        EXPECT_EQ(p->pen(), pen);
        EXPECT_EQ(p->brush(), QBrush(Qt::yellow));
        EXPECT_FALSE(p->testRenderHint(QPainter::Antialiasing));
    });
}

TEST(ShadowDrawing, DegenerateRectanglesDrawWithoutHarm)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    QWidget widget;
    // An empty, a one-pixel and a negative size. The arrow formula (height - 4) / 2 gives -2, -1
    // and -4 for them, so radii, insets and sides can turn negative inside the style.
    for (const QRect& rect : {QRect(), QRect(0, 0, 1, 1), QRect(5, 5, -4, -4)}) {
        SCOPED_TRACE(testing::Message() << rect.width() << "x" << rect.height());
        QStyleOptionButton button;
        QStyleOptionFrame frame;
        QStyleOptionMenuItem item;
        QStyleOptionSlider slider;
        QStyleOptionComboBox combo;
        StyledPushTabOption tab;
        // The shared fields are set through the base class. Each option keeps its own type, so the
        // casts in the style succeed and the real drawing code runs instead of the early exit for
        // foreign options.
        for (QStyleOption* option : std::initializer_list<QStyleOption*>{&button, &frame, &item, &slider, &combo, &tab}) {
            option->rect = rect;
            option->state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_MouseOver;
        }
        // A submenu with a shortcut sends one item through the label, the shortcut and the arrow
        // code.
        item.menuItemType = QStyleOptionMenuItem::SubMenu;
        item.text = QStringLiteral("Item\tCtrl+I");
        combo.currentText = QStringLiteral("Text");
        tab.checked = true;
        tab.text = QStringLiteral("After");
        // No pixel is checked: the test passes if the calls return without a crash or a failed
        // assertion.
        render(QSize(8, 8), [&](QPainter* p) {
            for (QStyle::PrimitiveElement element :
                 {QStyle::PE_FrameLineEdit, QStyle::PE_PanelButtonCommand, QStyle::PE_PanelButtonTool,
                  QStyle::PE_IndicatorRadioButton, QStyle::PE_PanelStatusBar})
                style->drawPrimitive(element, element == QStyle::PE_FrameLineEdit ? static_cast<QStyleOption*>(&frame)
                                                                                  : &button,
                                     p, &widget);
            style->drawControl(QStyle::CE_MenuItem, &item, p, &widget);
            style->drawControl(QStyle::CE_ScrollBarSlider, &slider, p, &widget);
            style->drawControl(QStyle::CE_ComboBoxLabel, &combo, p, &widget);
            // The two custom controls get a null widget here, so they also have to manage without
            // a widget's properties or palette.
            style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 2), &frame, p, nullptr);
            style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &tab, p, nullptr);
        });
    }
}
