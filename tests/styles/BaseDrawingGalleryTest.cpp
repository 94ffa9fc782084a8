// The elements the modern styles leave to the base style, in real widgets and
// drawn by hand, written to <build>/screenshots/base_<style>_<scale>.png for
// a look.

#include "StyleTestSupport.h"

#include "styles/Style.h"
#include "styles/StyleOptions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

// Arrows in every direction and state, the news button in its modes, the
// window frame and the tool-box tab shape, drawn through the style.
class HandDrawn : public QWidget {
public:
    // Leaves room for the fixed coordinates used in paintEvent, where the rightmost shapes end at
    // x = 320.
    HandDrawn() { setMinimumSize(330, 150); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyle* s = style();
        const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowUp,
                                                   QStyle::PE_IndicatorArrowRight, QStyle::PE_IndicatorArrowDown};
        // The three rows: enabled, enabled under the mouse, and disabled, which is simply the
        // absence of State_Enabled.
        const QStyle::State states[] = {QStyle::State_Enabled, QStyle::State_Enabled | QStyle::State_MouseOver,
                                        QStyle::State_None};
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 4; ++i) {
                QStyleOption option;
                option.initFrom(this);
                // Boxes of 18 pixels at a pitch of 22 leave gaps of 4. The last column starts at 6
                // + 3 * 22 = 72 and ends before the news buttons at x = 100.
                option.rect = QRect(6 + i * 22, 6 + row * 22, 18, 18);
                // Assigned after initFrom, which fills the state from the widget and would
                // otherwise overwrite the one wanted for this row.
                option.state = states[row];
                s->drawPrimitive(arrows[i], &option, &painter, this);
            }
        QPixmap bell(20, 20);
        // A new pixmap has undefined content, so it is cleared before the disc is drawn.
        bell.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap is copied into icons; a pixmap
            // should not be copied while it is being painted on.
            QPainter p(&bell);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(230, 160, 40));
            p.setPen(Qt::NoPen);
            p.drawEllipse(2, 2, 16, 16);
        }
        // From left to right: normal, pressed (i = 1) and disabled (i = 2).
        for (int i = 0; i < 3; ++i) {
            Vorla::GUI::NewsButtonStyleOption news;
            news.initFrom(this);
            news.rect = QRect(100 + i * 30, 6, 28, 28);
            news.icon = QIcon(bell);
            news.down = i == 1;
            if (i == 2)
                news.state &= ~QStyle::State_Enabled;
            // The news button has no element of its own in Qt; the style knows it by this number
            // in the custom range, together with the option class.
            s->drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, &painter, this);
        }
        QStyleOption frame;
        frame.initFrom(this);
        // Forces the look of an active window, whether or not the test window has the focus.
        frame.state |= QStyle::State_Active;
        // The height follows the style's title bar, with 30 pixels of frame left below it.
        frame.rect = QRect(100, 40, 90, s->pixelMetric(QStyle::PM_TitleBarHeight) + 30);
        s->drawPrimitive(QStyle::PE_FrameWindow, &frame, &painter, this);
        QStyleOptionToolBox tab;
        tab.initFrom(this);
        tab.rect = QRect(200, 40, 120, 22);
        s->drawControl(QStyle::CE_ToolBoxTabShape, &tab, &painter, this);
        QStyleOptionFrame status;
        status.initFrom(this);
        status.rect = QRect(200, 70, 120, 20);
        s->drawPrimitive(QStyle::PE_FrameStatusBarItem, &status, &painter, this);
    }
};

// Builds the window with everything in it. The caller owns the result; the widgets created here
// without a parent get one when they are added to a layout, splitter, tool box or window, and go
// with it.
QWidget* buildPanel()
{
    auto* window = new QMainWindow;
    window->menuBar()->addMenu("File");
    window->menuBar()->addMenu("View");
    auto* top = window->addToolBar("Top");
    top->addAction("One");
    top->addAction("Two");
    auto* shaped = window->addToolBar("Shaped");
    // Same kind of tool bar as "Top", but marked with the dynamic property through which the
    // styles choose a shape, so both variants can be compared in one picture.
    shaped->setProperty("vorlaShape", "ToolBar");
    shaped->addAction("Shaped");
    auto* left = new QToolBar("Left");
    left->addAction("L");
    window->addToolBar(Qt::LeftToolBarArea, left);
    window->statusBar()->showMessage("Ready");
    window->statusBar()->setSizeGripEnabled(true);

    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    auto* progress = new QProgressBar;
    progress->setValue(60);
    progress->setTextVisible(true);
    grid->addWidget(progress, 0, 0);
    auto* inverted = new QProgressBar;
    inverted->setValue(30);
    inverted->setInvertedAppearance(true);
    grid->addWidget(inverted, 0, 1);
    auto* busy = new QProgressBar;
    // An empty range from 0 to 0 is Qt's way to ask for a busy indicator without a percentage.
    busy->setRange(0, 0);
    grid->addWidget(busy, 1, 0);
    auto* rtl = new QProgressBar;
    rtl->setValue(75);
    // Right-to-left layout and inverted appearance are separate switches that both turn the
    // filling direction, hence a bar for each.
    rtl->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(rtl, 1, 1);
    auto* vertical = new QProgressBar;
    vertical->setOrientation(Qt::Vertical);
    vertical->setValue(40);
    // Spans three rows of the third column, beside the two rows of bars and the group boxes.
    grid->addWidget(vertical, 0, 2, 3, 1);

    auto* group = new QGroupBox("Checkable group");
    group->setCheckable(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel("Inside the group"));
    grid->addWidget(group, 2, 0);
    auto* plainGroup = new QGroupBox;
    auto* plainLayout = new QVBoxLayout(plainGroup);
    plainLayout->addWidget(new QLabel("Untitled group"));
    grid->addWidget(plainGroup, 2, 1);

    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    // Passing the parent to the constructor inserts the item and hands it over to the tree, so the
    // bare new expressions below need no variable.
    auto* root = new QTreeWidgetItem(tree, {"Root"});
    root->setCheckState(0, Qt::Checked);
    auto* child = new QTreeWidgetItem(root, {"Child"});
    // Root, Child and Closed cover the three check states; the leaves have no check box, as none
    // is set for them.
    child->setCheckState(0, Qt::PartiallyChecked);
    new QTreeWidgetItem(child, {"Leaf"});
    auto* closed = new QTreeWidgetItem(tree, {"Closed"});
    closed->setCheckState(0, Qt::Unchecked);
    new QTreeWidgetItem(closed, {"Hidden"});
    // Root and Child are opened while Closed stays shut with a child inside, so open and closed
    // branch marks both appear.
    tree->expandItem(root);
    tree->expandItem(child);
    tree->setCurrentItem(child);

    auto* list = new QListWidget;
    list->setAlternatingRowColors(true);
    list->addItems({"Alpha", "Beta", "Gamma", "Delta"});
    list->setCurrentRow(1);

    auto* splitter = new QSplitter;
    splitter->addWidget(tree);
    splitter->addWidget(list);
    grid->addWidget(splitter, 3, 0, 1, 2);

    auto* box = new QToolBox;
    box->addItem(new QLabel("First page"), "First");
    box->addItem(new QLabel("Second page"), "Second");
    box->setMinimumWidth(150);
    grid->addWidget(new HandDrawn, 4, 0, 1, 2);
    grid->addWidget(box, 4, 2);

    window->setCentralWidget(central);
    window->resize(640, 640);
    return window;
}

} // namespace

TEST(BaseDrawingGallery, Screenshots)
{
    // The application object has to exist before a style is applied or a widget is created.
    StyleTest::app();
    struct Shot {
        const char* style;
        double scale;
    };
    // The three modern styles at normal size, and the dark one again at one and a half times the
    // size to show scaled drawing.
    for (const Shot& shot : {Shot{"ModernDarkShadow", 1.0}, Shot{"ModernLightShadow", 1.0},
                             Shot{"ModernMidShadow", 1.0}, Shot{"ModernDarkShadow", 1.5}}) {
        SCOPED_TRACE(shot.style);
        // Applied before the panel is built, so that the widgets are created and laid out under
        // the style they are shown in.
        applyStyle(createStyle(shot.style), shot.scale);
        // The panel is destroyed at the end of each round, before the next style is applied.
        std::unique_ptr<QWidget> panel(buildPanel());
        // The scale is printed in its shortest form: 1.0 gives "base_ModernDarkShadow_1", 1.5
        // gives "base_ModernDarkShadow_1.5".
        EXPECT_TRUE(StyleTest::saveScreenshot(panel.get(), QStringLiteral("base_%1_%2").arg(shot.style).arg(shot.scale),
                                              300));
    }
}
