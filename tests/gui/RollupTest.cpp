// Roll-up bar states, icons and pop-up geometry; roll-up box expansion,
// adoption and navigator handling; the integer animation.

#include "GuiTestSupport.h"

#include "gui/IntAnimation.h"
#include "gui/RollupBar.h"
#include "gui/RollupBox.h"
#include "styles/Palette.h"
#include "styles/StyleIcons.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QStatusTipEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using GuiTest::pump;
using Vorla::GUI::IntAnimation;
using Vorla::GUI::RollupBar;
using Vorla::GUI::RollupBox;

namespace {

// Renders the icon at 16x16 and converts it to one fixed pixel format, so that two icons can be
// compared as images with ==. An icon without a picture gives a null image, and two null images
// compare equal, so a caller that needs a real picture has to check isNull() first.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Goes through the same conversion as iconImage(), so a picture looked up by name can be compared
// directly with one read off a button.
QImage namedIcon(const QString& name)
{
    return iconImage(Vorla::Style::iconByName(name));
}

class Rollup : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a style set by an earlier test does not decide the
    // icons and colours seen here.
    void SetUp() override { GuiTest::useStyle("ModernDarkShadow"); }
};

} // namespace

TEST_F(Rollup, IconNamesFollowAreaAndState)
{
    // Each picture points away from the state it stands for, and opposite areas mirror each other:
    // area 1 expanded and area 2 collapsed both give "png/expand_to_left". Area 0 has no
    // direction, so the bare prefix comes back.
    const struct {
        int area;
        const char* expanded;
        const char* collapsed;
    } table[] = {{1, "left", "right"}, {2, "right", "left"}, {4, "top", "bottom"}, {8, "bottom", "top"}, {0, "", ""}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.area);
        EXPECT_EQ(RollupBar::expandIconName(t.area, true), QStringLiteral("png/expand_to_") + t.expanded);
        EXPECT_EQ(RollupBar::expandIconName(t.area, false), QStringLiteral("png/expand_to_") + t.collapsed);
    }
    // The four pictures differ, so the button's icon tells its name.
    for (int area : {1, 2, 4, 8}) {
        SCOPED_TRACE(area);
        RollupBar bar(nullptr, area);
        for (bool expanded : {false, true}) {
            // A new bar is expanded, so starting with false makes both calls real state changes
            // rather than a repeat of the initial state.
            bar.setExpanded(expanded);
            const QImage shown = iconImage(bar.expandButtonWidget()->icon());
            // Two missing pictures would compare equal, so the comparison below means something
            // only once the image is known to exist.
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown, namedIcon(RollupBar::expandIconName(area, expanded)));
            EXPECT_NE(shown, namedIcon(RollupBar::expandIconName(area, !expanded)));
        }
    }
}

TEST_F(Rollup, BarWithoutContentSwitchesStateIconAndBackground)
{
    // The bar gets no content widget here, so toggling has to work with nothing to show or hide.
    // Area 4 is fixed in height, while the area 1 bar at the end of the test is fixed in width and
    // stretches vertically.
    RollupBar bar(nullptr, 4);
    EXPECT_EQ(bar.expandButtonWidget()->objectName(), QStringLiteral("rollupBtn"));
    EXPECT_FALSE(bar.expandButtonWidget()->isCheckable());
    EXPECT_TRUE(bar.expandButtonWidget()->autoRaise());
    EXPECT_EQ(bar.expandButtonWidget()->iconSize(), QSize(16, 16));
    EXPECT_EQ(bar.expandButtonWidget()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bar.expandButtonWidget()->property("vorlaShape").toString(), QStringLiteral("None"));
    EXPECT_TRUE(bar.property("IgnoreScale").isValid());
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(bar.isExpanded());

    // The first brush belongs to the expanded state and the second to the collapsed one: blue is
    // expected after the click and red after expanding again.
    bar.setBrushes(QBrush(Qt::red), QBrush(Qt::blue));
    QSignalSpy changes(&bar, &RollupBar::expandChanged);
    bar.expandButtonWidget()->click();
    EXPECT_FALSE(bar.isExpanded());
    ASSERT_EQ(changes.count(), 1);
    // The signal carries the new state, not the old one.
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    const QPalette collapsed = bar.expandButtonWidget()->palette();
    // A palette keeps separate colours per group, and color(role) alone reads just the current
    // group. Checking all three makes sure the background does not change when the window loses
    // focus or the button is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(collapsed.color(group, QPalette::Window), QColor(Qt::blue));
    EXPECT_TRUE(bar.expandButtonWidget()->autoFillBackground());
    EXPECT_EQ(iconImage(bar.expandButtonWidget()->icon()), namedIcon(QStringLiteral("png/expand_to_bottom")));
    // Expanding from code emits expandChanged just as a click does, which brings the count to 2.
    bar.setExpanded(true);
    EXPECT_EQ(bar.expandButtonWidget()->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(changes.count(), 2);

    RollupBar side(nullptr, 1);
    EXPECT_EQ(side.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(side.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST_F(Rollup, PopupGeometryPerArea)
{
    // The two sizes differ in both directions, so a mix-up of bar and hint, or of width and
    // height, changes the expected rectangle.
    const QSize bar(300, 20);
    const QSize hint(120, 80);
    // Areas 1 and 2 take the width from the hint and the height from the bar; areas 4 and 8 do the
    // reverse. With buttons the pop-up covers the bar, without them it lies beside it. Area 1
    // without buttons starts at 300 - 1 = 299, area 2 with buttons at 300 - 120 - 1 = 179, and
    // area 8 with buttons at 20 - 80 - 1 = -61. A value that is none of the four gives the hint's
    // size at the origin.
    const struct {
        int area;
        bool buttons;
        QRect rect;
    } table[] = {
        {1, true, QRect(0, 0, 120, 20)},   {1, false, QRect(299, 0, 120, 20)},
        {2, true, QRect(179, 0, 120, 20)}, {2, false, QRect(-120, 0, 120, 20)},
        {4, true, QRect(0, 0, 300, 80)},   {4, false, QRect(0, 19, 300, 80)},
        {8, true, QRect(0, -61, 300, 80)}, {8, false, QRect(0, -80, 300, 80)},
        {0, false, QRect(0, 0, 120, 80)},  {16, true, QRect(0, 0, 120, 80)},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(testing::Message() << t.area << " " << t.buttons);
        EXPECT_EQ(RollupBar::popupGeometry(t.area, t.buttons, bar, hint), t.rect);
    }
}

TEST_F(Rollup, ExternalButtonsAndDisabledRollup)
{
    // Owns the bar and the buttons created below, and deletes those still alive when the test
    // ends.
    QWidget owner;
    auto* bar = new RollupBar(&owner, 4, new QLabel(QStringLiteral("content")));
    auto* first = new QToolButton(&owner);
    auto* second = new QToolButton(&owner);
    // The first button shows while the bar is expanded and collapses it; the second shows while it
    // is collapsed and expands it.
    bar->setRollupButtons(first, second);
    EXPECT_EQ(first->property("vorlaShape").toString(), QStringLiteral("None"));
    EXPECT_EQ(iconImage(first->icon()), namedIcon(QStringLiteral("png/expand_to_top")));
    EXPECT_EQ(iconImage(second->icon()), namedIcon(QStringLiteral("png/expand_to_bottom")));
    // The owner is never shown, so isVisible() would be false for all its children. isHidden()
    // tells whether a child was hidden explicitly, which is what the bar controls.
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(bar->expandButtonWidget()->isHidden());

    first->click();
    EXPECT_FALSE(bar->isExpanded());
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    // The bar's own button is hidden only while the bar is expanded; once collapsed it appears
    // next to the second external button.
    EXPECT_FALSE(bar->expandButtonWidget()->isHidden());
    EXPECT_TRUE(bar->widget()->isHidden());
    second->click();
    EXPECT_TRUE(bar->isExpanded());
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());

    // Disabling roll-up while collapsed expands the bar.
    bar->setExpanded(false);
    // With roll-up off, none of the three buttons may remain, because each of them could collapse
    // the bar again.
    bar->setRollupEnabled(false);
    EXPECT_TRUE(bar->isExpanded());
    EXPECT_FALSE(bar->widget()->isHidden());
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(bar->expandButtonWidget()->isHidden());

    // One button serves both states and shows the expand button's icon;
    // the buttons given up no longer toggle the bar.
    auto* shared = new QToolButton(&owner);
    bar->setRollupEnabled(true);
    bar->setRollupButtons(shared, nullptr);
    EXPECT_EQ(iconImage(shared->icon()), iconImage(bar->expandButtonWidget()->icon()));
    // click() works on a hidden button too, so an unchanged state shows that the button was
    // disconnected and not merely hidden.
    first->click();
    EXPECT_TRUE(bar->isExpanded());
    shared->click();
    EXPECT_FALSE(bar->isExpanded());
    EXPECT_EQ(iconImage(shared->icon()), namedIcon(QStringLiteral("png/expand_to_bottom")));
    // A button deleted before the bar is forgotten safely.
    delete shared;
    // A state change updates the button's icon and visibility, so this call would reach the
    // deleted button if the bar still held its pointer. Getting through it is the check.
    bar->setExpanded(true);
}

TEST_F(Rollup, ReplacedContentIsDeletedAndTheDestructorLogs)
{
    // Declared outside the inner block so that it outlives the bar and can record what the bar's
    // destructor logs.
    TestSupport::LogCapture log;
    {
        RollupBar bar(nullptr, 4);
        // QPointer turns null when the label is deleted, which lets the test observe the deletion
        // without touching freed memory.
        QPointer<QLabel> first = new QLabel(QStringLiteral("one"));
        bar.setWidget(first);
        EXPECT_EQ(first->parentWidget(), &bar);
        bar.setWidget(new QLabel(QStringLiteral("two")));
        // Deferred deletions wait for an event loop and none is running here, so they are
        // delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("~RollupBar() exec")));
}

namespace {
// Counts the status tips and context-menu requests it receives.
class TipCatcher : public QWidget {
public:
    int tips = 0;
    int menus = 0;
    // Starts as true so that the later expectation of false holds only if an event has really
    // arrived and overwritten it.
    bool spontaneous = true;

protected:
    // Catches both event types before QWidget passes them to their own handlers. Returning true
    // marks them as handled, so they travel no further up; other events take the normal path.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::StatusTip || e->type() == QEvent::ContextMenu) {
            (e->type() == QEvent::StatusTip ? tips : menus)++;
            spontaneous = e->spontaneous();
            return true;
        }
        return QWidget::event(e);
    }
};
} // namespace

TEST_F(Rollup, PopupPassesStatusTipsAndContextMenusToTheBarsParent)
{
    TipCatcher owner;
    auto* bar = new RollupBar(&owner, 4, new QLabel(QStringLiteral("content")));
    QStatusTipEvent tip(QStringLiteral("hint"));
    // Sent straight to the pop-up, the event can reach the owner only if it is passed on from
    // there.
    QApplication::sendEvent(bar->popupWidget(), &tip);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2));
    QApplication::sendEvent(bar->popupWidget(), &menu);
    // Exactly one of each is expected, so an event that is forwarded and also travels up the
    // parent chain would show up as a count of 2.
    EXPECT_EQ(owner.tips, 1);
    EXPECT_EQ(owner.menus, 1);
    EXPECT_FALSE(owner.spontaneous);
}

// ---- RollupBox ---------------------------------------------------------------------------

namespace {

// Creates a plain child of the box and lets the event loop run until the box has taken it over as
// its content. The box owns the result.
QWidget* addContent(RollupBox& box, int minimumHeight, const QString& name = QString())
{
    auto* content = new QWidget(&box);
    // Name and minimum height are set before the events run, because the box looks at the child at
    // adoption; the navigator test depends on the name being there by then.
    content->setObjectName(name);
    content->setMinimumHeight(minimumHeight);
    pump(10); // adoption runs once the child is built
    return content;
}

} // namespace

TEST_F(Rollup, BoxStartsCollapsedAndAnimatesItsExpansion)
{
    RollupBox box;
    box.setText(QStringLiteral("Navigator"));
    EXPECT_EQ(box.text(), QStringLiteral("Navigator"));
    EXPECT_EQ(box.property("text").toString(), QStringLiteral("Navigator"));
    EXPECT_FALSE(box.isExpanded());
    EXPECT_EQ(box.headerWidget()->objectName(), QStringLiteral("__RollupHeader__"));
    // The header is 18 high, and a collapsed box is exactly as tall as its header.
    EXPECT_EQ(box.headerWidget()->height(), 18);
    EXPECT_EQ(box.height(), 18);
    EXPECT_TRUE(box.property("IgnoreScale").isValid());
    EXPECT_TRUE(box.menu()->isHidden());
    EXPECT_TRUE(box.check()->isHidden());

    box.show();
    QWidget* content = addContent(box, 40);
    EXPECT_EQ(box.content(), content);
    // Adoption moves the child from the box itself into the content area.
    EXPECT_EQ(content->parentWidget(), box.contentAreaWidget());
    // Header, top margin, content and bottom margin: 18 + 4 + 40 + 4 = 66, the end value expected
    // of the animation below.
    EXPECT_EQ(box.expandedHeight(), 18 + 4 + 40 + 4);

    QSignalSpy changes(&box, &RollupBox::expandChanged);
    // The second argument asks for an animation. The signal repeats the state and says whether an
    // animation was really started.
    box.setExpanded(true, true);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(changes.at(0).at(1).toBool());
    QVariantAnimation* animation = box.animation();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InQuint);
    EXPECT_EQ(animation->duration(), 250);
    EXPECT_EQ(animation->startValue().toInt(), 18);
    EXPECT_EQ(animation->endValue().toInt(), 66);
    EXPECT_TRUE(box.expander()->isChecked());
    // Runs the event loop while it waits, which the animation needs to advance. The limit of 3000
    // ms leaves ample room for the 250 ms duration.
    QTRY_COMPARE_WITH_TIMEOUT(animation->state(), QAbstractAnimation::Stopped, 3000);
    EXPECT_EQ(box.height(), 66);

    // The same value again: no animation.
    box.setExpanded(true, true);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    // The first signal carried true here, so false in the last one shows that a repeated call
    // still emits, now reporting no animation.
    EXPECT_FALSE(changes.last().at(1).toBool());

    // A taller content makes the expanded box taller.
    content->setMinimumHeight(60);
    // The height follows once the layout events have been handled, without another call of
    // setExpanded(): 18 + 4 + 60 + 4 = 86.
    pump(10);
    EXPECT_EQ(box.height(), 18 + 4 + 60 + 4);
}

TEST_F(Rollup, BoxWithTheNavigatorChangesHeightAtOnce)
{
    TestSupport::LogCapture log;
    RollupBox box;
    // The object name "mainNavigator" is what sets this content apart; the widget is otherwise the
    // same plain one used in the other tests.
    QWidget* navigator = addContent(box, 50, QStringLiteral("mainNavigator"));
    QSignalSpy changes(&box, &RollupBox::expandChanged);
    box.setExpanded(true, true);
    EXPECT_EQ(box.animation()->state(), QAbstractAnimation::Stopped);
    // Read right after the call with no events run in between, so the height must already be
    // final: 18 + 4 + 50 + 4 = 76.
    EXPECT_EQ(box.height(), 18 + 58);
    EXPECT_FALSE(navigator->isHidden());
    EXPECT_TRUE(log.contains(QStringLiteral("mainNavigator showed")));
    box.setExpanded(false, true);
    EXPECT_EQ(box.height(), 18);
    EXPECT_TRUE(navigator->isHidden());
    EXPECT_TRUE(log.contains(QStringLiteral("mainNavigator hided")));
    ASSERT_EQ(changes.count(), 2);
    // Both calls asked for an animation, yet the signal says false, since it reports what happened
    // rather than what was requested.
    EXPECT_FALSE(changes.at(0).at(1).toBool());
    EXPECT_FALSE(changes.at(1).at(1).toBool());
}

TEST_F(Rollup, NewChildReplacesTheContent)
{
    RollupBox box;
    // Expanded while still empty, so each adopted child has to set the height by itself: 18 + 4 +
    // 30 + 4 = 56, then 18 + 4 + 20 + 4 = 46.
    box.setExpanded(true, false);
    QPointer<QWidget> first = addContent(box, 30);
    EXPECT_EQ(box.height(), 18 + 38);
    QPointer<QLabel> second = new QLabel(QStringLiteral("second"), &box);
    second->setMinimumHeight(20);
    pump(10);
    // The replaced content may be waiting for a deferred deletion, which has to be delivered
    // before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(box.content(), second.data());
    EXPECT_EQ(box.height(), 18 + 28);
}

TEST_F(Rollup, HeaderClickTogglesAndTheCheckBoxEnablesTheContent)
{
    RollupBox box;
    addContent(box, 30);
    QSignalSpy clicked(&box, &RollupBox::expandClicked);
    QTest::mouseClick(box.headerWidget(), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    // The argument is the state after the click: the box starts collapsed, so the first click
    // reports true.
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_TRUE(box.isExpanded());
    box.expander()->click(); // the expander toggles too
    EXPECT_FALSE(box.isExpanded());
    EXPECT_EQ(clicked.count(), 2);
    box.headerWidget()->setEnabled(false);
    QTest::mouseClick(box.headerWidget(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    box.headerWidget()->setEnabled(true);

    QSignalSpy checks(&box, &RollupBox::CheckClicked);
    // The check box starts checked, so one click unchecks it, reports false and disables the
    // content area. click() reaches it even though it is hidden by default.
    box.check()->click();
    ASSERT_EQ(checks.count(), 1);
    EXPECT_FALSE(checks.at(0).at(0).toBool());
    EXPECT_FALSE(box.contentAreaWidget()->isEnabled());
    box.setChecked(true);
    EXPECT_TRUE(box.contentAreaWidget()->isEnabled());
    EXPECT_TRUE(box.check()->isChecked());
}

TEST_F(Rollup, HeaderTakesTheRollupColours)
{
    RollupBox box;
    const QPalette palette = box.headerWidget()->palette();
    // The invalid fallback colour makes a role the style does not define visible: fill would stay
    // invalid and the assertion below would stop the test.
    const QColor fill = Vorla::Style::extendedColor(Vorla::Style::ExtendedColorRole::RollupHeaderColor, QColor());
    const QColor text =
        Vorla::Style::extendedColor(Vorla::Style::ExtendedColorRole::RollupHeaderTextColor, QColor());
    ASSERT_TRUE(fill.isValid());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(palette.color(group, QPalette::Window), fill);
        EXPECT_EQ(palette.color(group, QPalette::WindowText), text);
    }
    EXPECT_TRUE(box.headerWidget()->autoFillBackground());
}

// ---- IntAnimation ----------------------------------------------------------------------------

namespace {
// interpolated() is protected in the animation class; the using declaration makes it public so the
// test can call it with chosen progress values.
struct ProbeAnimation : IntAnimation {
    using IntAnimation::interpolated;
};
} // namespace

TEST(IntAnimation, TruncatesAndReachesTheEndOnlyAtTheEnd)
{
    GuiTest::app();
    ProbeAnimation animation;
    // 49.9 is cut to 49 instead of being rounded to 50.
    EXPECT_EQ(animation.interpolated(0, 100, 0.499).toInt(), 49);
    EXPECT_EQ(animation.interpolated(0, 100, 1.0).toInt(), 100);
    // Counting down, the value is 100 - 49.9 = 50.1, cut to 50. The result is truncated, not the
    // distance covered.
    EXPECT_EQ(animation.interpolated(100, 0, 0.499).toInt(), 50);
    EXPECT_EQ(animation.interpolated(-10, 10, 0.26).toInt(), -4); // -4.8 toward zero
    // Even at progress 0.999 the value is 99.9 and must give 99, so the end value marks the real
    // end.
    for (int i = 0; i < 1000; ++i)
        ASSERT_LT(animation.interpolated(0, 100, i / 1000.0).toInt(), 100) << i;

    IntAnimation running;
    running.setStartValue(0);
    running.setEndValue(100);
    running.setDuration(100);
    QSignalSpy values(&running, &IntAnimation::valueChanged);
    running.start();
    // Frame times vary from run to run, so the test fixes no intermediate values, only that the
    // last one is 100 and the earlier ones lie below it.
    QTRY_COMPARE_WITH_TIMEOUT(running.state(), QAbstractAnimation::Stopped, 3000);
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.last().at(0).toInt(), 100);
    for (int i = 0; i + 1 < values.count(); ++i)
        EXPECT_LT(values.at(i).at(0).toInt(), 100);
}
