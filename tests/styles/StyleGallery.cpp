// A gallery of the controls the program uses, under each of the three shadow
// styles at the interface scale of the settings: every control enabled,
// disabled, hovered, focused and checked where that applies, the menus, the
// parameter rows, the before/after buttons, the news button and the
// dialogs. Writes PNG files for a person to look at.
//
// Usage: styles_control_gallery. The files go to <build>/screenshots/styles,
// named <style>_<scale>_<what>.png; the exit code is 1 when one could not be
// written.
#include "StyleTestSupport.h"

#include "gui/FileOptionsDialog.h"
#include "gui/KernelServices.h"
#include "gui/PowerParam.h"
#include "gui/QuitDialog.h"
#include "gui/RoundedShadowdedDialog.h"
#include "gui/VorlaMessageBox.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"
#include "gui/VorlaProgressWindow.h"
#include "gui/VorlaSlider.h"
#include "gui/VorlaStyledPushBTab.h"
#include "gui/WarningDlg.h"
#include "kernel/VorlaApplication.h"
#include "styles/ModernStyle.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"
#include "styles/StyleOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorla::Style;

namespace {

// Shows a widget in a state that only the mouse or the keyboard focus
// reaches: every option drawn for the widget gets the extra state (and,
// under the mouse, the control's main part as the active one). The drawing
// is the wrapped style's.
class StateStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the base and deletes it, so every StateStyle needs a base of
    // its own and must never be given the application's style.
    StateStyle(QStyle* base, QStyle::State extra) : QProxyStyle(base), m_extra(extra) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The guard needs a name so that it lives to the end of the function: the state is changed
        // during the drawing and put back once it is done, before the caller uses its option
        // again.
        Extra add(option, m_extra);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        Extra add(option, m_extra);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        Extra add(option, m_extra);
        // The option is changed in place because a copy made as QStyleOptionComplex would lose the
        // fields of the real type, such as the range and position of a slider option.
        auto* complex = const_cast<QStyleOptionComplex*>(option);
        const SubControls active = complex ? complex->activeSubControls : SubControls();
        // A hovered control also names the part under the mouse. Only these three kinds are given
        // one; other controls, and widgets shown with focus, keep the active part they came with.
        if (complex && (m_extra & State_MouseOver)) {
            if (control == CC_ScrollBar)
                complex->activeSubControls = SC_ScrollBarSlider;
            else if (control == CC_Slider)
                complex->activeSubControls = SC_SliderHandle;
            else if (control == CC_ToolButton)
                complex->activeSubControls = SC_ToolButton;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // The guard restores only the state, so the active part has to be put back by hand.
        if (complex)
            complex->activeSubControls = active;
    }

private:
    // Adds a state to an option for as long as the object lives. Nested use works too: an inner
    // guard saves the state that already has the extra bits and puts that back, and the outer one
    // then restores the first state.
    struct Extra {
        Extra(const QStyleOption* option, QStyle::State extra) : m_option(const_cast<QStyleOption*>(option))
        {
            if (!m_option)
                return;
            m_state = m_option->state;
            // Disabled options keep their state, since a disabled control shows neither hover nor
            // focus. An enabled one goes from State_Enabled to, say, State_Enabled |
            // State_MouseOver.
            if (m_option->state & State_Enabled)
                m_option->state |= extra;
        }
        ~Extra()
        {
            // With no option the constructor returned early and left m_state unset, so it must not
            // be read here either.
            if (m_option)
                m_option->state = m_state;
        }
        QStyleOption* m_option;
        QStyle::State m_state;
    };
    QStyle::State m_extra;
};

// The styles that show states; they outlive every page.
std::vector<std::unique_ptr<QStyle>>& stateStyles()
{
    // QWidget::setStyle does not take ownership, so the styles are kept here. main empties the
    // list after each page is gone.
    static std::vector<std::unique_ptr<QStyle>> styles;
    return styles;
}

// Gives one widget a StateStyle around a new style made from the application style's object name.
// Call it only after applyStyle, or the name is that of another style. Qt does not pass a widget's
// style on to its children, so the line edit inside an editable combo box keeps the application's
// style.
void giveState(QWidget* widget, QStyle::State state)
{
    QStyle* base = createStyle(QApplication::style()->objectName());
    // This style does not go through applyStyle, so it has to be told the interface scale here to
    // match the rest of the page.
    if (auto* vorla = dynamic_cast<VorlaStyle*>(base))
        vorla->setScale(scaleFactor());
    // The widget gets a bare pointer. It stays valid when the vector grows, because only the
    // unique_ptr moves and not the style it owns.
    stateStyles().push_back(std::make_unique<StateStyle>(base, state));
    widget->setStyle(stateStyles().back().get());
}

// Scales a length and cuts off the fraction: at 1.25, px(14) is 17 and px(4) is 5. Sums of scaled
// parts can therefore be a little less than the scaled sum.
int px(double v) { return int(v * scaleFactor()); }

// The order has to match the headers in controlsPage, and the value plus one is the grid column:
// Hovered is 2 and goes to column 3, since column 0 holds the captions. ColumnCount must stay
// last.
enum Column { Enabled, Disabled, Hovered, Focused, Checked, ColumnCount };

struct Row {
    QString caption;
    // Called once for every column the row fills, so it has to return a new widget without a
    // parent each time; a single widget cannot sit in two cells.
    std::function<QWidget*()> make;
    // Puts a new widget of the row into its checked (or pressed) state;
    // empty when the control has none.
    std::function<void(QWidget*)> check;
    // Whether hover and focus mean something to the control.
    bool interactive = true;
};

// The cast is not checked at run time, so a row that uses this must have a make function that
// returns exactly this kind of button.
template <class Button>
void setChecked(QWidget* w)
{
    auto* b = static_cast<Button*>(w);
    b->setCheckable(true);
    b->setChecked(true);
}

QToolButton* toolButton(const QString& text, const QString& icon, const QString& shape, Qt::ToolButtonStyle style,
                        const QSize& iconSize = QSize())
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolButtonStyle(style);
    // With an icon, the shape goes along in the same call. Without one, the shape is set by
    // itself, and with neither the button stays a plain QToolButton.
    if (!icon.isEmpty())
        setButtonIcon(button, icon, shape, iconSize);
    else if (!shape.isEmpty())
        setButtonShape(button, shape);
    return button;
}

QSpinBox* spinBox(const char* flag)
{
    auto* spin = new QSpinBox;
    // The range has to come before the values: a new QSpinBox ends at 99, so the 100 set further
    // down would be cut to 99.
    spin->setRange(0, 500);
    spin->setValue(42);
    if (flag) {
        spin->setProperty(flag, true);
        // This kind also loses its step buttons and shows "100%" in place of 42. A null flag gives
        // the plain box.
        if (QLatin1String(flag) == QLatin1String("boxBorder")) {
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            spin->setSuffix(QStringLiteral("%"));
            spin->setValue(100);
        }
    }
    return spin;
}

// Builds the table that controlsPage turns into grid lines. Each entry gives the caption, the make
// function, the check function and whether hover and focus apply. An empty {} in third place
// leaves the Checked cell blank, and a final false leaves the Hovered and Focused cells blank.
std::vector<Row> rows()
{
    using T = Qt::ToolButtonStyle;
    std::vector<Row> r;
    r.push_back({"Push button", [] { return new QPushButton("Apply"); }, setChecked<QPushButton>});
    r.push_back({"PushLeft | PushRight",
                 [] {
                     // The two halves sit in a holder with no margins or spacing so that their
                     // edges meet. A state style set on the holder would not reach the buttons
                     // inside, so the row is marked as not interactive.
                     auto* pair = new QWidget;
                     auto* row = new QHBoxLayout(pair);
                     row->setContentsMargins(0, 0, 0, 0);
                     row->setSpacing(0);
                     for (const char* shape : {"PushLeft", "PushRight"}) {
                         // Wrapping one side in QLatin1String compares the text; two plain char
                         // pointers would compare addresses.
                         auto* b = new QPushButton(shape == QLatin1String("PushLeft") ? "Left" : "Right");
                         setButtonShape(b, shape);
                         row->addWidget(b);
                     }
                     return pair;
                 },
                 {}, false});
    r.push_back({"PushWrapText",
                 [] {
                     auto* b = new QPushButton("A long label that wraps");
                     setButtonShape(b, "PushWrapText");
                     // The fixed width is what makes the label too long for one line, and the
                     // minimum height leaves room for a second.
                     b->setFixedWidth(px(110));
                     b->setMinimumHeight(px(36));
                     return b;
                 },
                 setChecked<QPushButton>});
    r.push_back({"Rectangular push",
                 [] {
                     auto* b = new QPushButton("Square");
                     b->setProperty("RectangularPushButton", true);
                     return b;
                 },
                 setChecked<QPushButton>});
    r.push_back({"Tool button (plain)", [] { return toolButton("Tool", {}, {}, T::ToolButtonTextOnly); },
                 setChecked<QToolButton>});
    r.push_back({"Tool button, menu",
                 [] {
                     auto* b = toolButton("Menu", {}, {}, T::ToolButtonTextOnly);
                     // setMenu does not take ownership, so the button is made the menu's parent
                     // and deletes it.
                     auto* menu = new QMenu(b);
                     menu->addAction("One");
                     b->setMenu(menu);
                     b->setPopupMode(QToolButton::MenuButtonPopup);
                     return b;
                 },
                 {}});
    r.push_back({"ToolButton", [] { return toolButton({}, "tools/crop", "ToolButton", T::ToolButtonIconOnly); },
                 setChecked<QToolButton>});
    r.push_back({"ToolType",
                 [] {
                     auto* b = toolButton("Crop", "tools/crop", "ToolType", T::ToolButtonTextUnderIcon);
                     b->setMinimumSize(px(56), px(52));
                     return b;
                 },
                 setChecked<QToolButton>});
    r.push_back({"None (icon)",
                 [] { return toolButton({}, "Docking/expander", "None", T::ToolButtonIconOnly); },
                 setChecked<QToolButton>});
    r.push_back({"None (text only)",
                 [] {
                     auto* b = toolButton("Learn more", {}, "None", T::ToolButtonTextOnly);
                     b->setMinimumSize(px(90), px(28));
                     return b;
                 },
                 {}});
    r.push_back({"AboutButton",
                 [] {
                     auto* b = toolButton("About", "tools/crop", "AboutButton", T::ToolButtonTextUnderIcon);
                     b->setMinimumSize(px(110), px(90));
                     // Auto fill paints the background in the colour of the background role before
                     // the button draws itself, so the changed Button colour lies under whatever
                     // the style adds.
                     b->setAutoFillBackground(true);
                     QPalette p = b->palette();
                     p.setColor(QPalette::Button, QColor(40, 70, 110));
                     b->setPalette(p);
                     b->setBackgroundRole(QPalette::Button);
                     return b;
                 },
                 {}});
    r.push_back({"Spin box", [] { return spinBox(nullptr); }, {}});
    r.push_back({"Spin box \"boxBorder\"", [] { return spinBox("boxBorder"); }, {}});
    r.push_back({"Spin box \"SpinBoxDownArrow\"", [] { return spinBox("SpinBoxDownArrow"); }, {}});
    r.push_back({"Combo box",
                 [] {
                     auto* c = new QComboBox;
                     c->addItems({"Automatic", "Manual"});
                     return c;
                 },
                 {}});
    r.push_back({"Combo box, editable",
                 [] {
                     auto* c = new QComboBox;
                     c->setEditable(true);
                     c->addItems({"100%", "200%"});
                     return c;
                 },
                 {}});
    r.push_back({"Slider",
                 [] {
                     auto* s = new VorlaSlider;
                     s->setOrientation(Qt::Horizontal);
                     s->setRange(0, 100);
                     s->setValue(40);
                     s->setMinimumWidth(px(120));
                     return s;
                 },
                 {}});
    r.push_back({"Scroll bar",
                 [] {
                     auto* s = new QScrollBar(Qt::Horizontal);
                     s->setRange(0, 100);
                     s->setPageStep(30);
                     s->setValue(20);
                     s->setMinimumWidth(px(120));
                     return s;
                 },
                 {}});
    r.push_back({"Scroll bar \"noDownBorder\"",
                 [] {
                     auto* s = new QScrollBar(Qt::Horizontal);
                     s->setProperty("noDownBorder", true);
                     setButtonShape(s, "ScrollBig");
                     s->setRange(0, 100);
                     s->setPageStep(30);
                     s->setValue(60);
                     s->setMinimumWidth(px(120));
                     return s;
                 },
                 {}});
    r.push_back({"Check box", [] { return new QCheckBox("Option"); }, setChecked<QCheckBox>});
    r.push_back({"Check box, partly",
                 [] {
                     auto* c = new QCheckBox("Some");
                     c->setTristate(true);
                     // The row has no check function, because setChecked would replace the partial
                     // state this entry is there to show.
                     c->setCheckState(Qt::PartiallyChecked);
                     return c;
                 },
                 {}});
    r.push_back({"Radio button", [] { return new QRadioButton("Choice"); }, setChecked<QRadioButton>});
    r.push_back({"Group box",
                 [] {
                     auto* g = new QGroupBox("Group");
                     auto* l = new QVBoxLayout(g);
                     l->addWidget(new QLabel("Contents"));
                     return g;
                 },
                 [](QWidget* w) {
                     auto* g = static_cast<QGroupBox*>(w);
                     g->setCheckable(true);
                     g->setChecked(true);
                 }});
    r.push_back({"Line edit", [] { return new QLineEdit("Text"); }, {}});
    r.push_back({"Line edit, rounded",
                 [] {
                     auto* e = new QLineEdit("Text");
                     e->setProperty("qlineEditModernStyle", true);
                     return e;
                 },
                 {}});
    r.push_back({"Progress bar 50 %",
                 [] {
                     auto* p = new QProgressBar;
                     p->setRange(0, 100);
                     p->setValue(50);
                     return p;
                 },
                 {}, false});
    r.push_back({"Progress bar, busy",
                 [] {
                     auto* p = new QProgressBar;
                     // A range of 0 to 0 is how QProgressBar is told that the length of the work
                     // is unknown, which puts it in its busy state.
                     p->setRange(0, 0);
                     return p;
                 },
                 {}, false});
    r.push_back({"Before/After buttons",
                 [] {
                     auto* pair = new QWidget;
                     auto* row = new QHBoxLayout(pair);
                     row->setContentsMargins(0, 0, 0, 0);
                     row->setSpacing(0);
                     auto* before = new VorlaStyledPushBTab;
                     before->setText("Before");
                     before->setChecked(true);
                     auto* after = new VorlaStyledPushBTab;
                     after->setText("After");
                     row->addWidget(before);
                     row->addWidget(after);
                     pair->setFixedWidth(px(150));
                     return pair;
                 },
                 {}, false});
    return r;
}

// The news button in its states, drawn through the style as the filter
// window's button will draw it.
class NewsButtons : public QWidget {
public:
    // Room for five places 44 wide. Before scaling, the last button starts at 4 + 4 * 44 = 180 and
    // ends at 212 of 220, and its lower edge is at 36 of 40. A sixth state needs a wider widget.
    NewsButtons() { setFixedSize(px(5 * 44), px(40)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int side = px(32);
        const QIcon icon = iconByName(QStringLiteral("tools/crop"));
        struct State {
            QStyle::State state;
            bool highlighted, down;
        };
        // The order is the one the caption above the widget in controlsPage names: normal,
        // pulsing, pressed, focused, disabled. The highlighted flag is what marks the pulsing one.
        const State states[] = {{QStyle::State_Enabled, false, false},
                                {QStyle::State_Enabled, true, false},
                                {QStyle::State_Enabled | QStyle::State_MouseOver, false, true},
                                {QStyle::State_Enabled | QStyle::State_HasFocus, false, false},
                                {QStyle::State_None, false, false}};
        int x = px(4);
        for (const State& s : states) {
            Vorla::GUI::NewsButtonStyleOption news;
            // As initFrom sets the rectangle and state of the whole widget, both are replaced for
            // each button right after it.
            news.initFrom(this);
            news.rect = QRect(x, px(4), side, side);
            news.state = s.state;
            news.icon = icon;
            news.highlighted = s.highlighted;
            news.down = s.down;
            style()->drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, &p, this);
            x += px(44);
        }
    }
};

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A menu as it opens: normal, hovered, checked, disabled and default items,
// a titled separator, a shortcut and a submenu.
QLabel* menuPicture(QWidget* owner)
{
    // The owner becomes the menu's parent and deletes it; the label returned holds only a picture.
    // A QMenu is a pop-up window of its own and could not be placed in the page's layout as it is.
    auto* menu = new QMenu(owner);
    menu->addSection("View");
    // The empty lambda is there because this form of addAction takes the shortcut along with
    // something to call.
    QAction* open = menu->addAction("Open", [] {}, QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* grid = menu->addAction("Grid");
    grid->setCheckable(true);
    grid->setChecked(true);
    menu->addAction(iconByName(QStringLiteral("tools/crop")), "Crop");
    menu->addSeparator();
    QAction* off = menu->addAction("Disabled");
    off->setEnabled(false);
    QAction* run = menu->addAction("Run");
    menu->setDefaultAction(run);
    menu->addMenu("More")->addAction("Inner");
    // Making an action the active one highlights it as the mouse would, without the menu being
    // opened.
    menu->setActiveAction(open);
    // The menu is never popped up, so it has to be brought to its proper size before the grab.
    menu->adjustSize();
    auto* label = new QLabel;
    label->setPixmap(menu->grab());
    return label;
}

// Builds the page for the style now applied: the control table on the left, the vertical bars,
// menu, parameter rows and news buttons on the right. The result has no parent and the caller
// deletes it, along with all it holds.
QWidget* controlsPage()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* outer = new QHBoxLayout(page);
    auto* gridHolder = new QWidget;
    auto* grid = new QGridLayout(gridHolder);
    grid->setHorizontalSpacing(px(14));
    grid->setVerticalSpacing(px(4));
    const char* headers[ColumnCount] = {"Enabled", "Disabled", "Hovered", "Focused", "Checked"};
    for (int c = 0; c < ColumnCount; ++c)
        grid->addWidget(caption(headers[c]), 0, c + 1);
    int line = 1;
    for (const Row& row : rows()) {
        grid->addWidget(caption(row.caption), line, 0);
        for (int c = 0; c < ColumnCount; ++c) {
            // A skipped cell stays empty and the later columns keep their places, because the grid
            // column comes from c and not from a running count.
            if ((c == Hovered || c == Focused) && !row.interactive)
                continue;
            if (c == Checked && !row.check)
                continue;
            QWidget* w = row.make();
            switch (c) {
            case Disabled:
                w->setEnabled(false);
                break;
            case Hovered:
                // Each call makes another style, so the hovered and focused cells of one row never
                // share theirs.
                giveState(w, QStyle::State_MouseOver);
                break;
            case Focused:
                giveState(w, QStyle::State_HasFocus);
                break;
            case Checked:
                row.check(w);
                break;
            default:
                break;
            }
            // With an alignment the widget keeps its preferred size; without one the grid would
            // stretch it to fill the cell.
            grid->addWidget(w, line, c + 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++line;
    }
    outer->addWidget(gridHolder, 0, Qt::AlignTop);

    // The rest: vertical bars, the menu, the parameter rows, the news button
    // and a separator line that stays one pixel at every scale.
    auto* side = new QVBoxLayout;
    auto* bars = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QScrollBar(Qt::Vertical);
        // The four bars are a plain one, one with the property and shape set below, a disabled one
        // and, as i == 3, one whose range is 0 to 0 and so has nothing to scroll.
        bar->setRange(0, i == 3 ? 0 : 100);
        bar->setPageStep(25);
        bar->setValue(30);
        bar->setFixedHeight(px(140));
        if (i == 1) {
            bar->setProperty("noScrollRightBorder", true);
            setButtonShape(bar, "ScrollBig");
        }
        if (i == 2)
            bar->setEnabled(false);
        bars->addWidget(bar);
    }
    auto* vertical = new VorlaSlider;
    vertical->setOrientation(Qt::Vertical);
    vertical->setRange(0, 100);
    vertical->setValue(70);
    vertical->setFixedHeight(px(140));
    bars->addWidget(vertical);
    bars->addWidget(menuPicture(page));
    bars->addStretch();
    side->addLayout(bars);

    // Goes through the three parameter rows twice, so the enabled set stands above the disabled
    // one.
    for (const bool enabled : {true, false}) {
        auto* param = new VorlaParam;
        param->setText("Strength");
        param->setRange(0, 100);
        param->setIntValue(40);
        param->setEnabled(enabled);
        side->addWidget(param);
        auto* fine = new VorlaParamDouble;
        fine->setText("Detail");
        fine->setRange(0, 100, 1, 0.0, 10.0);
        fine->setDoubleValue(2.5);
        fine->setEnabled(enabled);
        side->addWidget(fine);
        auto* power = new PowerParam;
        power->setText("Radius");
        power->setRange(1, 400, 100);
        power->setValue(50);
        power->setEnabled(enabled);
        side->addWidget(power);
    }
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    makeSeparatorLine(separator, true);
    side->addWidget(separator);
    side->addWidget(caption("News button: normal, pulsing, pressed, focused, disabled"));
    side->addWidget(new NewsButtons);
    side->addStretch();
    outer->addLayout(side);
    return page;
}

// Grabs the first dialog that shows up while a modal prompt runs, then
// answers it.
void grabModalPrompt(const QString& name, bool* ok)
{
    // The timer is started before the prompt, whose own event loop then runs it, since a modal
    // prompt does not return until it is answered. The flag is passed by pointer and has to
    // outlive the timer; in dialogs it does, because that function is still waiting in the prompt.
    QTimer::singleShot(400, [name, ok] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            // The list of top-level widgets also has hidden windows and ones that are not dialogs,
            // so the first visible dialog is taken as the prompt.
            if (!dialog || !dialog->isVisible())
                continue;
            *ok = StyleTest::saveScreenshot(dialog, name, 100) && *ok;
            // Rejecting the dialog ends the prompt, which lets the call that opened it return.
            dialog->reject();
            return;
        }
        *ok = false;
    });
}

// Takes the dialogs one after another and returns false if any picture failed. Each one lives in a
// block of its own and is gone before the next, so the search for the quit prompt at the end
// cannot come upon one of them.
bool dialogs(const QString& tag)
{
    bool ok = true;
    const auto shot = [&](QWidget* w, const QString& what) {
        // The call stands to the left of the &&, so a picture is still taken after an earlier one
        // has failed. With the tag ModernDarkShadow_1 and "warning" the name is
        // styles/ModernDarkShadow_1_warning.
        ok = StyleTest::saveScreenshot(w, QStringLiteral("styles/%1_%2").arg(tag, what), 300) && ok;
        w->hide();
    };
    {
        VorlaMessageBox box(QMessageBox::Critical, "Calmora", "The picture could not be read.",
                            int(QMessageBox::Ok | QMessageBox::Cancel));
        shot(&box, "message_box");
    }
    {
        VorlaMessageBox box(QMessageBox::Question, "Calmora", "Replace the preset?",
                            int(QMessageBox::Yes | QMessageBox::No));
        shot(&box, "question_box");
    }
    {
        WarningDlg warning;
        warning.message()->setText("The preview is out of date. Update it now?");
        shot(&warning, "warning");
    }
    {
        VorlaProgressWindow progress("Reducing noise", "Calmora", 0, 100);
        progress.setValue(50);
        shot(&progress, "progress");
    }
    {
        Vorla::GUI::FileOptionsDialog options(nullptr, Vorla::GUI::DialogIcon | Vorla::GUI::DialogTitle |
                                                           Vorla::GUI::DialogCloseButton |
                                                           Vorla::GUI::DialogMaximizeButton);
        options.setWindowTitle("Options");
        auto* layout = new QVBoxLayout(&options);
        Vorla::GUI::FileOptionsDialog::reserveTitleBar(layout, Vorla::GUI::DialogTitleBar);
        layout->addWidget(new QCheckBox("Show the preview"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        options.resize(px(320), px(160));
        shot(&options, "options_dialog");
    }
    {
        using Vorla::GUI::RoundedShadowdedDialog;
        RoundedShadowdedDialog panel(nullptr, RoundedShadowdedDialog::CloseButton |
                                                  RoundedShadowdedDialog::MinimizeButton);
        auto* layout = new QVBoxLayout;
        layout->addWidget(new QLabel("A rounded panel"));
        layout->addWidget(new QPushButton("Close"));
        panel.setContentLayout(layout);
        panel.resize(px(260), px(140));
        shot(&panel, "rounded_dialog");
    }
    // This has to come before showQuitDialog, which blocks; the timer it sets both takes the
    // picture and answers the prompt.
    grabModalPrompt(QStringLiteral("styles/%1_quit").arg(tag), &ok);
    Vorla::GUI::showQuitDialog(nullptr, QStringLiteral("holiday.tif"));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Vorla::GUI::installKernelServices();
    VorlaApplication app(argc, argv, QStringLiteral("Calmora"));
    const double scale = scaleFactor();
    QDir().mkpath(QStringLiteral(CALMORA_BUILD_DIR "/screenshots/styles"));
    bool ok = true;
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        // The style is applied before any widget of the round is made, as giveState reads the name
        // of the application's style.
        applyStyle(createStyle(name), scale);
        // The scale is written in its short form, so 1.0 gives ModernDarkShadow_1 and 1.5 gives
        // ModernDarkShadow_1.5. Runs at different scales therefore do not overwrite each other.
        const QString tag = QStringLiteral("%1_%2").arg(name).arg(scale);
        {
            // The block ends the page before the state styles are cleared further down; its
            // widgets hold bare pointers to those styles and must go first.
            std::unique_ptr<QWidget> page(controlsPage());
            ok = StyleTest::saveScreenshot(page.get(), QStringLiteral("styles/%1_controls").arg(tag), 400) && ok;
        }
        ok = dialogs(tag) && ok;
        stateStyles().clear();
        std::printf("%s: written\n", qPrintable(tag));
    }
    // A failure is only noted on the way, so all three styles are gone through before the exit
    // code tells of it.
    return ok ? 0 : 1;
}
