// The shadow styles' own elements in real widgets and drawn one by one,
// written to <build>/screenshots/shadow_<style>.png for a look.
#include "StyleTestSupport.h"

#include "styles/Style.h"
#include "styles/StyleOptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorla::Style;

namespace {

// Elements no widget of the panel shows in every state: menu items,
// scroll-bar sliders, the before/after buttons and a pop-up background.
class ElementSheet : public QWidget {
public:
    // The size has to hold what paintEvent draws at fixed places: the last menu item ends at 110 +
    // 22 = 132, the third button at 330 + 70 = 400 and the pop-up at 310 + 100 = 410. Anything
    // placed beyond 420 by 150 is cut off.
    ElementSheet() { setFixedSize(420, 150); }

protected:
    // The lambdas below share this one painter, so a clip or a shift set for one element has to be
    // undone before the next is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QStyle* s = style();

        // A menu: a titled separator, a selected item with a shortcut, a
        // checked item, a default item and a submenu.
        const auto menuItem = [&](int y, QStyleOptionMenuItem::MenuItemType type, const QString& text,
                                  QStyle::State state, bool checked = false) {
            QStyleOptionMenuItem item;
            // initFrom fills in the sheet's own rectangle, state and palette, so it has to come
            // before the lines that replace them with the item's values.
            item.initFrom(this);
            item.rect = QRect(0, y, 170, 22);
            item.menuItemType = type;
            item.text = text;
            item.state = state;
            // A QMenu works out these two widths over all its items. Single items have no menu to
            // do so, and each gets the same values here.
            item.maxIconWidth = 16;
            item.tabWidth = 40;
            item.font = font();
            // The palette came from the sheet, which is enabled, so its current group would give a
            // disabled item the colours of an enabled one.
            if (!(state & QStyle::State_Enabled))
                item.palette.setCurrentColorGroup(QPalette::Disabled); // as a menu gives it
            // An item that skips this keeps the option's default of not being checkable.
            // NonExclusive asks for a check mark, not a radio mark.
            if (checked) {
                item.checkType = QStyleOptionMenuItem::NonExclusive;
                item.checked = true;
            }
            s->drawControl(QStyle::CE_MenuItem, &item, &p, this);
        };
        const QStyle::State on = QStyle::State_Enabled;
        menuItem(0, QStyleOptionMenuItem::Separator, "View", on);
        // The tab splits the label from the shortcut, the form in which a QMenu passes on its
        // text.
        menuItem(22, QStyleOptionMenuItem::Normal, "Open\tCtrl+O", on | QStyle::State_Selected);
        menuItem(44, QStyleOptionMenuItem::Normal, "Grid", on, true);
        menuItem(66, QStyleOptionMenuItem::DefaultItem, "Run", on);
        menuItem(88, QStyleOptionMenuItem::SubMenu, "More", on);
        menuItem(110, QStyleOptionMenuItem::Normal, "Disabled", QStyle::State_None);

        // Sliders: plain, hovered, pressed; one vertical.
        const auto slider = [&](const QRect& r, Qt::Orientation orientation, QStyle::State state) {
            // Only the handle is asked for, not the groove or the arrows, so the rectangle given
            // is the handle's own.
            QStyleOptionSlider option;
            option.initFrom(this);
            option.rect = r;
            option.orientation = orientation;
            option.state = state;
            s->drawControl(QStyle::CE_ScrollBarSlider, &option, &p, this);
        };
        slider(QRect(190, 5, 80, 12), Qt::Horizontal, on);
        slider(QRect(190, 25, 80, 12), Qt::Horizontal, on | QStyle::State_MouseOver);
        // A handle being pressed also has the mouse over it, so both states are set together.
        slider(QRect(190, 45, 80, 12), Qt::Horizontal, on | QStyle::State_MouseOver | QStyle::State_Sunken);
        slider(QRect(280, 5, 14, 70), Qt::Vertical, on);

        // The before/after pair: checked, marked, plain.
        const auto tab = [&](int x, bool checked, bool marker, const QString& text) {
            StyledPushTabOption option;
            option.initFrom(this);
            option.rect = QRect(x, 90, 70, 20);
            option.checked = checked;
            option.marker = marker;
            option.enabled = true;
            option.text = text;
            option.font = font();
            p.save();
            // The buttons touch each other (190 + 70 = 260, 260 + 70 = 330), so the clip keeps one
            // from painting over its neighbour. Without the restore, the last clip, 90 to 110
            // down, would still hold and hide the pop-up, which lies between 5 and 75.
            p.setClipRect(option.rect);
            // No widget is passed, so the style has to take all it needs from the option; that is
            // why text and font are set there.
            s->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &option, &p, nullptr);
            p.restore();
        };
        tab(190, true, false, "Before");
        tab(260, false, true, "After");
        tab(330, false, false, "Plain");

        // A pop-up background.
        QStyleOptionFrame frame;
        frame.initFrom(this);
        // The frame starts at 0, 0 and the painter is moved instead, which puts the pop-up at 310,
        // 5.
        frame.rect = QRect(0, 0, 100, 70);
        p.save();
        p.translate(310, 5);
        s->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 2), &frame, &p, nullptr);
        p.restore();
    }
};

// Returns a panel without a parent, which the caller has to delete. The grid makes every widget
// added to it a child of the panel, so the sheet handed out through the pointer dies with the
// panel and must not be deleted by itself.
QWidget* buildPanel(ElementSheet** sheet)
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    int row = 0;
    grid->addWidget(new QLabel("Push"), row, 0);
    grid->addWidget(new QPushButton("Apply"), row, 1);
    auto* checked = new QPushButton("Checked");
    checked->setCheckable(true);
    // Qt ignores setChecked on a button that is not checkable, so setCheckable comes first.
    checked->setChecked(true);
    grid->addWidget(checked, row, 2);
    auto* disabled = new QPushButton("Disabled");
    disabled->setEnabled(false);
    grid->addWidget(disabled, row, 3);
    auto* square = new QPushButton("Square");
    square->setProperty("RectangularPushButton", true);
    grid->addWidget(square, row, 4);

    ++row;
    grid->addWidget(new QLabel("Tool"), row, 0);
    const auto tool = [&](const char* text, const char* shape, bool isChecked, int column) {
        auto* button = new QToolButton;
        button->setText(text);
        if (shape)
            button->setProperty("vorlaShape", shape);
        button->setCheckable(true);
        button->setChecked(isChecked);
        button->setMinimumSize(60, 26);
        grid->addWidget(button, row, column);
    };
    tool("Tool", "ToolButton", false, 1);
    tool("On", "ToolButton", true, 2);
    tool("Type", "ToolType", true, 3);
    tool("Framed", nullptr, false, 4);

    ++row;
    grid->addWidget(new QLabel("Radio"), row, 0);
    auto* radioOn = new QRadioButton("On");
    // Radio buttons with the same parent exclude each other, so of the three in this row only one
    // can be checked.
    radioOn->setChecked(true);
    grid->addWidget(radioOn, row, 1);
    grid->addWidget(new QRadioButton("Off"), row, 2);
    auto* radioDisabled = new QRadioButton("Disabled");
    radioDisabled->setEnabled(false);
    grid->addWidget(radioDisabled, row, 3);

    ++row;
    grid->addWidget(new QLabel("Edit"), row, 0);
    grid->addWidget(new QLineEdit("Square frame"), row, 1, 1, 2);
    auto* modernEdit = new QLineEdit("Rounded frame");
    modernEdit->setProperty("qlineEditModernStyle", true);
    grid->addWidget(modernEdit, row, 3, 1, 2);

    ++row;
    grid->addWidget(new QLabel("Combo"), row, 0);
    auto* combo = new QComboBox;
    combo->addItems({"A rather long entry for the box", "Second"});
    grid->addWidget(combo, row, 1, 1, 2);
    auto* empty = new QComboBox;
    // The box has no items and so no current text to show. Property names are case-sensitive,
    // which makes this a dynamic property apart from Qt's own placeholderText.
    empty->setProperty("PlaceholderText", "Choose");
    grid->addWidget(empty, row, 3, 1, 2);

    ++row;
    auto* tabs = new QTabBar;
    tabs->addTab("Settings");
    tabs->addTab("Presets");
    tabs->addTab("About");
    grid->addWidget(tabs, row, 0, 1, 5);

    ++row;
    *sheet = new ElementSheet;
    grid->addWidget(*sheet, row, 0, 1, 5);

    ++row;
    auto* status = new QStatusBar;
    status->showMessage("Ready");
    grid->addWidget(status, row, 0, 1, 5);
    return panel;
}

} // namespace

TEST(ShadowGallery, Screenshots)
{
    StyleTest::app();
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        SCOPED_TRACE(name);
        // The style is in place before the panel is built, and the scale is fixed at 1, so the
        // sheet's plain pixel positions fit.
        applyStyle(createStyle(name), 1.0);
        ElementSheet* sheet = nullptr;
        // The panel goes at the end of each round, before the next style is applied.
        std::unique_ptr<QWidget> panel(buildPanel(&sheet));
        EXPECT_TRUE(StyleTest::saveScreenshot(panel.get(), QStringLiteral("shadow_%1").arg(name)));
        // The single elements three times enlarged, for their edges.
        const QImage elements = sheet->grab().toImage();
        // Fast scaling repeats pixels without smoothing, so each one becomes a 3 by 3 block; at a
        // device pixel ratio of 1 the 420 by 150 sheet gives 1260 by 450.
        EXPECT_TRUE(elements.scaled(elements.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(QStringLiteral(CALMORA_BUILD_DIR "/screenshots/shadow_%1_elements.png").arg(name)));
    }
}
