// The roll-up bar's hover pop-up under a real X server: timing with wide
// margins around 250 ms (show) and 350 ms (hide), the suppressed first
// entry after collapsing, and the content moving between bar and pop-up.

#include "GuiTestSupport.h"

#include "gui/RollupBar.h"
#include "gui/RollupBox.h"

#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using GuiTest::pump;
using Vorla::GUI::RollupBar;
using Vorla::GUI::RollupBox;

namespace {

// Puts a bar at the top of a window at a known screen position, so that real pointer moves can
// enter and leave it.
struct HoverFixture {
    HoverFixture()
    {
        GuiTest::useStyle("ModernDarkShadow", 1.0);
        window.setGeometry(200, 200, 400, 300);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        content = new QLabel(QStringLiteral("Panel content"));
        content->setMinimumSize(300, 60);
        bar = new RollupBar(&window, Qt::TopDockWidgetArea, content);
        column->addWidget(bar);
        // The stretch takes the spare height, so the bar keeps its own.
        column->addStretch();
        // Parked before the window appears, below its bottom edge near y 500, so the first entry
        // into the bar is one the test makes.
        away();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // No window manager activates it.
        QApplication::setActiveWindow(&window);
        pump(50);
        EXPECT_TRUE(window.isActiveWindow());
    }
    QPoint barCentre() const { return bar->mapToGlobal(bar->rect().center()); }
    // No mapToGlobal here: the pop-up is a window, so its geometry is already in screen
    // coordinates.
    QPoint popupCentre() const { return bar->popupWidget()->geometry().center(); }
    static void away() { QCursor::setPos(20, 900); }
    // The pump is what lets enter and leave events arrive and timers run during the stay.
    static void moveTo(QPoint p, int stay)
    {
        QCursor::setPos(p);
        pump(stay);
    }

    // Members are initialised in the order they are declared, so this must stay above the window.
    QApplication* application = GuiTest::app(); // before any widget
    QWidget window;
    QLabel* content = nullptr;
    RollupBar* bar = nullptr;
};

} // namespace

TEST(RollupHover, ShortHoversOpenNothingLongOnesOpenThePopup)
{
    HoverFixture f;
    f.bar->setExpanded(false);
    pump(50);
    ASSERT_GT(f.bar->height(), 0);

    // The first entry after collapsing is swallowed.
    HoverFixture::moveTo(f.barCentre(), 800);
    // 800 ms is well past the 250 ms delay, so only the swallowed entry can explain a closed
    // pop-up.
    EXPECT_FALSE(f.bar->popupWidget()->isVisible());
    HoverFixture::away();
    pump(100);

    // 100 ms is too short.
    HoverFixture::moveTo(f.barCentre(), 100);
    HoverFixture::away();
    // Waits long enough for a show timer left running to fire; leaving must have cancelled it.
    pump(600);
    EXPECT_FALSE(f.bar->popupWidget()->isVisible());

    // 600 ms opens it, below the bar, with the content inside.
    HoverFixture::moveTo(f.barCentre(), 600);
    ASSERT_TRUE(f.bar->popupWidget()->isVisible());
    EXPECT_EQ(f.content->parentWidget(), f.bar->popupWidget());
    // Qt hides a widget when it gets a new parent, so the content must have been shown again after
    // the move.
    EXPECT_FALSE(f.content->isHidden());
    // The pop-up overlaps the bar's last pixel row: under a bar 20 high it starts at y 19.
    EXPECT_EQ(f.bar->popupWidget()->geometry().topLeft(), f.bar->mapToGlobal(QPoint(0, f.bar->height() - 1)));
    EXPECT_EQ(f.bar->popupWidget()->width(), f.bar->width());

    // Into the pop-up, out for 100 ms and back: it stays.
    HoverFixture::moveTo(f.popupCentre(), 100);
    HoverFixture::away();
    pump(100);
    HoverFixture::moveTo(f.popupCentre(), 800);
    // 100 ms outside is under the 350 ms hide delay, and the 800 ms back inside would have let a
    // hide timer run out had the return not stopped it.
    EXPECT_TRUE(f.bar->popupWidget()->isVisible());

    // Out for 800 ms: it goes.
    HoverFixture::away();
    pump(800);
    EXPECT_FALSE(f.bar->popupWidget()->isVisible());

    // Expanding brings the content back into the bar.
    f.bar->setExpanded(true);
    EXPECT_EQ(f.content->parentWidget(), f.bar);
    EXPECT_FALSE(f.content->isHidden());
}

TEST(RollupHover, BoxTakesItsNewHeightAfterAScaleChange)
{
    GuiTest::useStyle("ModernDarkShadow", 1.0);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* box = new RollupBox(&window);
    column->addWidget(box);
    column->addStretch();
    auto* content = new QLabel(QStringLiteral("Navigator"), box);
    content->setMinimumHeight(40);
    window.show();
    pump(50);
    box->setExpanded(true, false);
    // Header 18, content 40 and 4 above and below it make 66. Nothing is pumped after setExpanded,
    // so the height must be right when it returns.
    EXPECT_EQ(box->height(), 18 + 4 + 40 + 4);

    GuiTest::useStyle("ModernDarkShadow", 1.5);
    ASSERT_EQ(Vorla::Style::scaleFactor(), 1.5);
    pump(50);
    EXPECT_EQ(box->headerWidget()->minimumHeight(), 27);
    EXPECT_EQ(box->height(), box->expandedHeight());
    // The header grows from 18 to 27 and the content from 40 to 60, but both 4s stay unscaled: 95
    // in all.
    EXPECT_EQ(box->height(), 27 + 4 + 60 + 4);
    // The scale applies to the whole process, so it is put back for the tests that follow.
    GuiTest::useStyle("ModernDarkShadow", 1.0);
}

TEST(RollupHover, Screenshots)
{
    for (const char* style : {"ModernDarkShadow", "ModernLightShadow"}) {
        GuiTest::useStyle(style, 1.0);
        // Made anew for each style, after the style is set; it deletes the bars and boxes at the
        // end of the pass.
        QWidget window;
        window.resize(320, 260);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* collapsed = new RollupBar(&window, Qt::TopDockWidgetArea, new QLabel(QStringLiteral("Top panel")));
        collapsed->setExpanded(false);
        column->addWidget(collapsed);
        auto* open = new RollupBar(&window, Qt::TopDockWidgetArea, new QLabel(QStringLiteral("Expanded panel")));
        column->addWidget(open);
        auto* box = new RollupBox(&window);
        box->setText(QStringLiteral("Navigator"));
        auto* inside = new QLabel(QStringLiteral("Box content"), box);
        inside->setMinimumHeight(60);
        column->addWidget(box);
        auto* folded = new RollupBox(&window);
        folded->setText(QStringLiteral("Folded"));
        column->addWidget(folded);
        column->addStretch();
        window.show();
        pump(50);
        box->setExpanded(true, false);
        pump(100);
        const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        // Only the saving is checked, not the picture. Passing both arguments to one arg() call
        // keeps a percent sign in the directory from being taken for a placeholder.
        EXPECT_TRUE(window.grab().save(QStringLiteral("%1/gui_rollup_%2.png").arg(dir, style)));
    }
    GuiTest::useStyle("ModernDarkShadow", 1.0);
}
