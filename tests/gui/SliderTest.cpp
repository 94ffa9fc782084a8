// SkinnedSlider's double range, VorlaSlider's final-value signal and the
// Ctrl-drag stepping of spin boxes.

#include "GuiTestSupport.h"

#include "gui/SpinBoxCalmora.h"
#include "gui/VorlaSlider.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using GuiTest::pump;
using Vorla::GUI::SkinnedSlider;

TEST(SkinnedSlider, MapsPositionsOntoTheDoubleRange)
{
    GuiTest::app();
    SkinnedSlider slider;
    slider.setRange(0, 100);
    // Unset range: positions pass through, the double value is 0.
    slider.setValue(40);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(slider.toDouble(40), 40.0);
    // Halves round away from zero, on the negative side as well.
    EXPECT_EQ(slider.fromDouble(12.5), 13);
    EXPECT_EQ(slider.fromDouble(-12.5), -13);

    slider.setDoubleRange(1.0, 2.0);
    // The position is (d - 1.0) * 100, rounded: 1.006 gives 0.6 and so 1, 1.004 gives 0.4 and so
    // 0. Values outside the range are not clamped, so 0.5 gives -50. 0.875 and 1.125 are exact in
    // binary and land precisely on -12.5 and 12.5, which tests the rounding of halves.
    const struct {
        double d;
        int p;
    } table[] = {{1.0, 0}, {2.0, 100}, {1.5, 50}, {1.006, 1}, {1.004, 0}, {0.5, -50}, {0.875, -13}, {1.125, 13}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.d);
        EXPECT_EQ(slider.fromDouble(t.d), t.p);
    }
    EXPECT_DOUBLE_EQ(slider.toDouble(25), 1.25);
    EXPECT_DOUBLE_EQ(slider.toDouble(33), 1.33); // not rounded to a position
    // The position is still 40 from before; setting the double range only changes how it is read:
    // 1.0 + 0.40.
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 1.4);

    // A range of one position: the plain position.
    SkinnedSlider flat;
    // Minimum and maximum coincide, so scaling would divide by a span of zero. The mapping falls
    // back to the same pass-through as with no double range.
    flat.setRange(7, 7);
    flat.setDoubleRange(0.0, 1.0);
    EXPECT_DOUBLE_EQ(flat.doubleValue(), 7.0);
    EXPECT_DOUBLE_EQ(flat.toDouble(3), 3.0);
    EXPECT_EQ(flat.fromDouble(2.5), 3);
}

TEST(SkinnedSlider, ReportsDoubleValuesOnValueChangesOnly)
{
    GuiTest::app();
    SkinnedSlider slider;
    slider.setRange(0, 10);
    slider.setDoubleRange(0.0, 1.0);
    QSignalSpy doubles(&slider, &SkinnedSlider::valueDoubleChanged);
    // Sets the position to 0.3 * 10 = 3 and reports the value that belongs to it.
    slider.setDoubleValue(0.3);
    EXPECT_EQ(slider.value(), 3);
    ASSERT_FALSE(doubles.isEmpty());
    EXPECT_DOUBLE_EQ(doubles.last().at(0).toDouble(), 0.3);
    doubles.clear();
    // 0.31 gives 3.1, which rounds to position 3 again. The position does not change, so there is
    // nothing to report.
    slider.setDoubleValue(0.31); // the same position
    slider.setValue(3);
    EXPECT_TRUE(doubles.isEmpty());
    // Position 3 now stands for 0.15 instead of 0.3, but the position itself is unchanged and no
    // report follows.
    slider.setRange(0, 20); // a range change alone
    EXPECT_TRUE(doubles.isEmpty());
    slider.setValue(20);
    ASSERT_FALSE(doubles.isEmpty());
    EXPECT_DOUBLE_EQ(doubles.last().at(0).toDouble(), 1.0);
    doubles.clear();
    slider.setSingleStep(2); // step changes report too
    EXPECT_EQ(doubles.count(), 1);

    // Without a double range setDoubleValue is ignored.
    SkinnedSlider plain;
    plain.setRange(0, 10);
    // There is no double range to map 4.0 onto, so the position stays at 0 rather than moving to
    // 4.
    plain.setDoubleValue(4.0);
    EXPECT_EQ(plain.value(), 0);
}

namespace {

// Delivers a move at once with a freely chosen set of held buttons. The button that caused the
// event is NoButton, as for any move; the held ones are passed separately.
void sendMove(QWidget* w, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

class VorlaSliderUnderStyle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The style is set before the slider exists, so the slider is built, sized and shown under
        // the style being tested.
        GuiTest::useStyle(GetParam());
        slider = std::make_unique<VorlaSlider>();
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->resize(200, 24);
        slider->show();
        pump(30);
    }
    std::unique_ptr<VorlaSlider> slider;
};

TEST_P(VorlaSliderUnderStyle, AnnouncesOnReleaseNeverWhileHeld)
{
    QSignalSpy now(slider.get(), &VorlaSlider::calculateNowSignal);
    // The press has to hit the handle: a click on the groove would not start a drag, and the
    // assertion on isSliderDown() would stop the test.
    const QPoint at = GuiTest::handleCentre(slider.get());
    QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(slider->isSliderDown());
    sendMove(slider.get(), at + QPoint(50, 0), Qt::LeftButton);
    EXPECT_GT(slider->value(), 0);
    // Longer than the half second that follows a wheel step, so a delayed announcement during the
    // drag would be caught here.
    pump(700);
    EXPECT_EQ(now.count(), 0);
    QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(50, 0));
    EXPECT_EQ(now.count(), 1);
    // A right-button release announces nothing.
    QTest::mouseClick(slider.get(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(now.count(), 1);
}

TEST_P(VorlaSliderUnderStyle, AMoveWithoutTheButtonFinishesALostRelease)
{
    // Moves without a button reach a widget only while it tracks the mouse.
    slider->setMouseTracking(true);
    QSignalSpy now(slider.get(), &VorlaSlider::calculateNowSignal);
    const QPoint at = GuiTest::handleCentre(slider.get());
    QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, at);
    sendMove(slider.get(), at + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(now.count(), 0);
    // No button is held although no release was seen, so the slider ends the drag itself: it
    // announces the value once and is no longer down.
    sendMove(slider.get(), at + QPoint(31, 0), Qt::NoButton);
    EXPECT_EQ(now.count(), 1);
    EXPECT_FALSE(slider->isSliderDown());
    // The drag is already over, so a further move without a button must not announce again.
    sendMove(slider.get(), at + QPoint(40, 0), Qt::NoButton);
    EXPECT_EQ(now.count(), 1);
}

TEST_P(VorlaSliderUnderStyle, AnnouncesHalfASecondAfterTheLastWheelStep)
{
    QSignalSpy now(slider.get(), &VorlaSlider::calculateNowSignal);
    // Each event is one notch of 120 units. With three scroll lines per notch and a single step of
    // 1 it moves the slider by 3, giving 9 after three notches.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(10, 5), QPointF(slider->mapToGlobal(QPoint(10, 5))), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider.get(), &wheel);
        pump(100);
    }
    EXPECT_EQ(slider->value(), 9);
    EXPECT_EQ(now.count(), 0);
    ASSERT_TRUE(now.wait(2000));
    // Waits past another half second, so that separate announcements for the individual wheel
    // steps would raise the count above 1.
    pump(700);
    EXPECT_EQ(now.count(), 1);
}

// Runs each test of the fixture once for each style name in kStyles.
INSTANTIATE_TEST_SUITE_P(Styles, VorlaSliderUnderStyle, ::testing::ValuesIn(GuiTest::kStyles));

// ---- SpinBoxCalmora ---------------------------------------------------------------------------

namespace {

struct DragFixture {
    DragFixture()
    {
        spin.setRange(-1000, 1000);
        spin.resize(100, 24);
        spin.show();
        pump(20);
        // The spin box creates its line edit internally, so it has to be searched for among the
        // children. The tests that use it rely on it being found.
        field = spin.findChild<QLineEdit*>();
        // The callback turns the reported steps into a change of the spin box's value. It captures
        // this, so the fixture must stay where it was created.
        drag.install(&spin, [this](int steps) { spin.stepBy(steps); });
    }
    // Calls the filter directly instead of sending the event, because the return value is what
    // matters: true means the filter swallowed the event, false that it would go on to the line
    // edit. The line edit itself does not see these events.
    bool send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, at, field->mapToGlobal(at), button, buttons, mods);
        return drag.eventFilter(field, &e);
    }
    void key(QEvent::Type type)
    {
        // The modifiers describe the state after the key event: Ctrl is set on the press and
        // already gone on the release.
        QKeyEvent e(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(&spin, &e);
    }
    QSpinBox spin;
    QLineEdit* field = nullptr;
    SpinBoxCalmora drag;
};

} // namespace

TEST(SpinBoxCalmora, CtrlDragStepsOnePerPixel)
{
    GuiTest::useStyle("ModernDarkShadow");
    DragFixture f;
    ASSERT_TRUE(f.field);
    QSignalSpy steps(&f.drag, &SpinBoxCalmora::stepBy);
    f.key(QEvent::KeyPress);
    EXPECT_EQ(f.field->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(f.send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton,
                        Qt::ControlModifier));
    // From x = 10 to 17 is 7 pixels and so 7 steps. The move is swallowed, so the line edit does
    // not select text during the drag.
    EXPECT_TRUE(f.send(QEvent::MouseMove, QPoint(17, 10), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier));
    ASSERT_EQ(steps.count(), 1);
    EXPECT_EQ(steps.at(0).at(0).toInt(), 7);
    EXPECT_EQ(f.spin.value(), 7);
    // Vertical movement alone steps nothing and passes on.
    EXPECT_FALSE(f.send(QEvent::MouseMove, QPoint(17, 3), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(steps.count(), 1);
    // Measured from the last position and not from the press: 12 - 17 = -5, which takes the value
    // from 7 to 2.
    EXPECT_TRUE(f.send(QEvent::MouseMove, QPoint(12, 3), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(steps.at(1).at(0).toInt(), -5);
    EXPECT_EQ(f.spin.value(), 2);
    EXPECT_FALSE(f.send(QEvent::MouseButtonRelease, QPoint(12, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier));
    // Still armed: the drag cursor stays until Ctrl goes up.
    EXPECT_EQ(f.field->cursor().shape(), Qt::BitmapCursor);
    f.key(QEvent::KeyRelease);
    EXPECT_EQ(f.field->cursor().shape(), Qt::IBeamCursor);
}

TEST(SpinBoxCalmora, APressWithoutCtrlSelectsText)
{
    GuiTest::useStyle("ModernDarkShadow");
    DragFixture f;
    f.spin.setValue(123456);
    // The fixture limits the value to 1000, so 123456 can be held only after the range has been
    // widened.
    f.spin.setRange(0, 999999);
    f.spin.setValue(123456);
    // With the digits at the left edge, the drag from x = 2 to x = 80 runs across them and selects
    // some.
    f.spin.setAlignment(Qt::AlignLeft);
    QSignalSpy steps(&f.drag, &SpinBoxCalmora::stepBy);
    QTest::mousePress(f.field, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    QMouseEvent move(QEvent::MouseMove, QPoint(80, 10), f.field->mapToGlobal(QPoint(80, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Sent through the application this time, so the line edit gets the move as well and can
    // extend its selection.
    QApplication::sendEvent(f.field, &move);
    QTest::mouseRelease(f.field, Qt::LeftButton, Qt::NoModifier, QPoint(80, 10));
    EXPECT_EQ(steps.count(), 0);
    EXPECT_FALSE(f.field->selectedText().isEmpty());
    EXPECT_EQ(f.spin.value(), 123456);
    // A move without a button follows the Ctrl bit.
    EXPECT_FALSE(f.send(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton, Qt::ControlModifier));
    EXPECT_EQ(f.field->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(f.send(QEvent::MouseMove, QPoint(6, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_EQ(f.field->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(steps.count(), 0);
}
