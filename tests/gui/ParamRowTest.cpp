// The parameter rows: form, live changes, commits and their rounding.

#include "GuiTestSupport.h"

#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using GuiTest::pump;

namespace {

// Every signal of a row, in the order it came, as text.
struct Recorder {
    // Live changes and commits share one list, so a test can check their order as well as their
    // number.
    QStringList events;

    // The lambdas keep a pointer to this recorder and the connections have no context object, so
    // they last as long as the row does. The recorder must stay where it is while the row can
    // still emit.
    void attach(VorlaParam* row)
    {
        // QOverload picks one of three signals that share a name. arg(double) writes 0.0 as "0"
        // and 0.5 as "0.5", which is the form the expected lists use.
        QObject::connect(row, QOverload<double>::of(&VorlaParam::valueChanged),
                         [this](double d) { events << QStringLiteral("double %1").arg(d); });
        QObject::connect(row, QOverload<int>::of(&VorlaParam::valueChanged),
                         [this](int v) { events << QStringLiteral("int %1").arg(v); });
        QObject::connect(row, QOverload<const QString&>::of(&VorlaParam::valueChanged),
                         [this](const QString& s) { events << QStringLiteral("text %1").arg(s); });
        QObject::connect(row, &VorlaParam::sliderChanged, [this](int v) { events << QStringLiteral("live %1").arg(v); });
    }
    void attach(VorlaParamDouble* row)
    {
        QObject::connect(row, QOverload<double>::of(&VorlaParamDouble::valueChanged),
                         [this](double d) { events << QStringLiteral("double %1").arg(d); });
        QObject::connect(row, QOverload<int>::of(&VorlaParamDouble::valueChanged),
                         [this](int v) { events << QStringLiteral("int %1").arg(v); });
        QObject::connect(row, QOverload<const QString&>::of(&VorlaParamDouble::valueChanged),
                         [this](const QString& s) { events << QStringLiteral("text %1").arg(s); });
        QObject::connect(row, &VorlaParamDouble::sliderChanged,
                         [this](int v) { events << QStringLiteral("live %1").arg(v); });
    }
    // PowerParam has a single valueChanged signal, carrying an int, so no overload has to be
    // picked and a commit adds one entry instead of three.
    void attach(PowerParam* row)
    {
        QObject::connect(row, &PowerParam::valueChanged, [this](int v) { events << QStringLiteral("int %1").arg(v); });
        QObject::connect(row, &PowerParam::sliderChanged, [this](int v) { events << QStringLiteral("live %1").arg(v); });
    }
    // Leaves out the live entries and keeps the others in order. Typing several digits can cause
    // live changes on the way, which tests about commits do not want to count.
    QStringList commits() const
    {
        QStringList out;
        for (const QString& e : events)
            if (!e.startsWith(QLatin1String("live")))
                out << e;
        return out;
    }
    void clear() { events.clear(); }
};

// Types text over the whole spin box text and presses Return.
void type(QAbstractSpinBox* spin, const QString& text)
{
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to what is already there.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    // Return makes the spin box emit editingFinished() during the call, so a commit has already
    // been recorded when type() returns.
    QTest::keyClick(spin, Qt::Key_Return);
}

// Qt's style belongs to the whole application, so it is installed again before every test,
// whatever an earlier test left behind. Installing it also creates the application object that
// widgets need.
class ParamRow : public ::testing::Test {
protected:
    void SetUp() override { GuiTest::useStyle("ModernDarkShadow"); }
};

} // namespace

// Works on strings alone, so it needs neither the fixture nor an application object.
TEST(CaptionWithoutUnit, CutsBeforeTheLastUnitMark)
{
    // A comma, an opening bracket and the non-ASCII mark given as UTF-8 bytes all start a unit.
    // Just the last mark counts: "Size, mm (max)" keeps its comma part. Spaces before the cut
    // stay, as in "Radius ".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Strength, %", "Strength"},
        {"Radius (px)", "Radius "},
        {"Size, mm (max)", "Size, mm "},
        {"Size\xe3\x80\x81mm", "Size"},
        {"Amount", "Amount"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionWithoutUnit(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ParamRow, FormsHoldTheirNamedParts)
{
    VorlaParam plain;
    VorlaParamDouble twin;
    PowerParam power;
    // The three classes are handled through QFrame, their common base here, so that one loop can
    // check the parts they share.
    const struct {
        QFrame* row;
        const char* name;
        const char* layout;
    } rows[] = {{&plain, "VorlaParamClass", "vorlaParamLayout"},
                {&twin, "VorlaParamDoubleClass", "vboxLayout"},
                {&power, "PowerParamClass", "vboxLayout"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.row->objectName(), QString::fromLatin1(r.name));
        EXPECT_EQ(r.row->size(), QSize(248, 50));
        auto* outer = qobject_cast<QVBoxLayout*>(r.row->layout());
        ASSERT_TRUE(outer);
        EXPECT_EQ(outer->objectName(), QString::fromLatin1(r.layout));
        EXPECT_EQ(outer->spacing(), 4);
        EXPECT_EQ(outer->contentsMargins(), QMargins(0, 0, 0, 0));
        auto* label = r.row->findChild<QLabel*>(QStringLiteral("label"));
        auto* unit = r.row->findChild<QLabel*>(QStringLiteral("labelSuffix"));
        // Searching for QAbstractSpinBox finds both the integer and the floating-point spin box.
        auto* spin = r.row->findChild<QAbstractSpinBox*>(QStringLiteral("ParamBox"));
        auto* slider = r.row->findChild<VorlaSlider*>(QStringLiteral("ParamSlider"));
        auto* inner = r.row->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
        // Stops the test before the checks below would use a null pointer.
        ASSERT_TRUE(label && unit && spin && slider && inner);
        EXPECT_EQ(label->text(), QStringLiteral("TextLabel"));
        EXPECT_EQ(label->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        EXPECT_EQ(label->buddy(), spin);
        EXPECT_EQ(unit->text(), QString());
        EXPECT_EQ(unit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(inner->contentsMargins().left(), 4);
        EXPECT_EQ(spin->minimumWidth(), 80);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        // Without a focus policy the slider takes no keyboard focus, which leaves the spin box as
        // the part that is typed into.
        EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(slider->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // A named row keeps its name; the caption loses its unit.
    VorlaParam named;
    named.setObjectName(QStringLiteral("strength"));
    named.setText(QStringLiteral("Strength, %"));
    EXPECT_EQ(named.caption()->text(), QStringLiteral("Strength"));
}

TEST(ParamRowFallback, SpinBoxWidthUnderAForeignStyleIs80)
{
    // This test stays outside the fixture, whose SetUp() would install ModernDarkShadow. The width
    // of 80 must hold under a style that is not the program's own too.
    GuiTest::useStyle("Fusion");
    VorlaParam row;
    EXPECT_EQ(row.spinBox()->minimumWidth(), 80);
}

TEST_F(ParamRow, SetIntValueEmitsOnlyTheLiveSignal)
{
    VorlaParam row;
    // Set before the recorder is attached, so signals from the range change cannot enter the list.
    row.setRange(0, 100);
    Recorder rec;
    rec.attach(&row);
    row.setIntValue(30);
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("live 30")});
    EXPECT_EQ(row.slider()->value(), 30);
    EXPECT_EQ(row.spinBox()->value(), 30);
    rec.clear();
    row.setIntValue(30);
    // The call before this one repeats the current value and emits nothing. 130 is cut to 100,
    // which is a change, so exactly one live entry is expected from the two calls.
    row.setIntValue(130); // clamped to 100
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("live 100")});
    // setIntValue makes its value the committed one: editing finishes
    // without a commit.
    rec.clear();
    // Typing the value that setIntValue() has just stored must not commit, since the row compares
    // with its last committed value.
    type(row.spinBox(), QStringLiteral("100"));
    EXPECT_TRUE(rec.commits().isEmpty());
}

TEST_F(ParamRow, CommitsOncePerDistinctValueAndAgainAfterARangeChange)
{
    VorlaParam row;
    row.setRange(0, 100);
    Recorder rec;
    rec.attach(&row);
    type(row.spinBox(), QStringLiteral("40"));
    // One commit emits three signals in this order. The double is 0 because the range was set
    // without floating-point bounds.
    EXPECT_EQ(rec.commits(), (QStringList{"double 0", "int 40", "text 40"}));
    rec.clear();
    type(row.spinBox(), QStringLiteral("40"));
    EXPECT_TRUE(rec.commits().isEmpty());
    // 40 is still inside the new range, yet the row forgets that it was committed, so entering it
    // again commits. PowerParam differs here and keeps a value that survives the change.
    row.setRange(0, 200);
    type(row.spinBox(), QStringLiteral("40"));
    EXPECT_EQ(rec.commits(), (QStringList{"double 0", "int 40", "text 40"}));
    rec.clear();
    type(row.spinBox(), QStringLiteral("40"));
    EXPECT_TRUE(rec.commits().isEmpty());
}

TEST_F(ParamRow, CommitRoundsToTheStepWithHalvesAwayFromZero)
{
    // The typed value is divided by the step, rounded and multiplied back: 12 / 5 = 2.4 gives 10
    // and 13 / 5 = 2.6 gives 15. 17 / 2 = 8.5 gives 18, where rounding halves to even would give
    // 16.
    const struct {
        int step;
        const char* typed;
        int committed;
    } cases[] = {{5, "12", 10}, {5, "13", 15}, {2, "15", 16}, {2, "17", 18}, {1, "17", 17}, {5, "98", 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a new row, because a value committed earlier would hide a commit of the
        // same value.
        VorlaParam row;
        row.setRange(0, 99);
        row.setSteps(c.step);
        QSignalSpy commits(&row, QOverload<int>::of(&VorlaParam::valueChanged));
        type(row.spinBox(), QString::fromLatin1(c.typed));
        ASSERT_EQ(commits.count(), 1);
        EXPECT_EQ(commits.at(0).at(0).toInt(), c.committed);
        EXPECT_EQ(row.value(), c.committed);
        // The spin box must drop the typed number and show the rounded one.
        EXPECT_EQ(row.spinBox()->value(), c.committed);
        // The value shown is the committed one: finishing again commits
        // nothing (98 rounds to 100, which the range holds at 99).
        type(row.spinBox(), QString::number(c.committed));
        // For the last case 99 is typed, rounds to 100 and is held at 99 again, which equals the
        // committed value.
        EXPECT_EQ(commits.count(), 1);
    }
}

TEST_F(ParamRow, ADoubleRangeMapsTheCommittedPosition)
{
    VorlaParam row;
    // Position 5 of 0 to 10 becomes 0.0 + 5 / 10 * 1.0 = 0.5 in the floating-point range.
    row.setRange(0, 10, 0.0, 1.0);
    Recorder rec;
    rec.attach(&row);
    type(row.spinBox(), QStringLiteral("5"));
    EXPECT_EQ(rec.commits(), (QStringList{"double 0.5", "int 5", "text 5"}));
    // The way back: 0.8 of the range 0.0 to 1.0 is position 8.
    row.setDoubleValue(0.8);
    EXPECT_EQ(row.value(), 8);
}

TEST_F(ParamRow, BlockedRowsMoveTheirWidgetsSilently)
{
    VorlaParam row;
    row.setRange(0, 100);
    row.setSteps(5);
    Recorder rec;
    rec.attach(&row);
    // Blocks the row's own signals, not those of its children. Slider and spin box still have to
    // follow each other, and typed values still have to be rounded.
    row.blockSignals(true);
    row.setIntValue(30);
    EXPECT_EQ(row.slider()->value(), 30);
    EXPECT_EQ(row.spinBox()->value(), 30);
    // 42 / 5 = 8.4 rounds to 8, so the row goes to 40 even though nobody hears of it.
    type(row.spinBox(), QStringLiteral("42"));
    EXPECT_EQ(row.value(), 40);
    EXPECT_EQ(row.spinBox()->value(), 40);
    row.slider()->setValue(70);
    EXPECT_EQ(row.spinBox()->value(), 70);
    // Runs the event loop so that a delayed commit of the slider move would have time to appear in
    // the list.
    pump(400);
    EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(", ").toStdString();
    // The child widgets' own signals were never left blocked.
    EXPECT_FALSE(row.slider()->signalsBlocked());
    EXPECT_FALSE(row.spinBox()->signalsBlocked());
}

TEST_F(ParamRow, DisabledRowsCommitNothing)
{
    VorlaParam row;
    row.setRange(0, 100);
    row.setEnabled(false);
    Recorder rec;
    rec.attach(&row);
    // Disabling the row disables its children, and a disabled widget ignores key events, so
    // nothing typed here arrives.
    type(row.spinBox(), QStringLiteral("20"));
    // Setting a value in code still works on a disabled slider. The spin box follows to 50, but
    // neither a live signal nor a commit may come out.
    row.slider()->setValue(50);
    pump(400);
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(row.spinBox()->value(), 50);
}

TEST_F(ParamRow, TheSliderCommitsAfterItRestsUnlessTheDelayIsShort)
{
    VorlaParam row;
    row.setRange(0, 100);
    Recorder rec;
    rec.attach(&row);
    QSignalSpy commits(&row, QOverload<int>::of(&VorlaParam::valueChanged));
    row.slider()->setValue(20);
    row.slider()->setValue(25);
    // The event loop has not run yet, so a delayed commit cannot be in the list: each move has
    // reported itself live at once and nothing else.
    EXPECT_EQ(rec.events, (QStringList{"live 20", "live 25"}));
    EXPECT_EQ(row.spinBox()->value(), 25);
    // wait() runs the event loop until the signal arrives or two seconds pass. The first commit
    // carries 25, so the move to 20 was not committed by itself.
    ASSERT_TRUE(commits.wait(2000));
    EXPECT_EQ(commits.at(0).at(0).toInt(), 25);

    // 50 ms: only release, wheel pause and editing-finished commit.
    row.setCalcDelay(50);
    commits.clear();
    row.slider()->setValue(60);
    // Waits far longer than the 50 ms delay, so a missing commit is not just a late one.
    pump(400);
    EXPECT_EQ(commits.count(), 0);
    // Finishing the edit commits during the call, with no delay involved.
    type(row.spinBox(), QStringLiteral("61"));
    EXPECT_EQ(commits.count(), 1);
}

TEST_F(ParamRow, ReleaseAndWheelPauseCommit)
{
    VorlaParam row;
    row.setRange(0, 100);
    // At this short delay a resting slider does not commit, so the commits counted below can come
    // just from the release and the wheel.
    row.setCalcDelay(50);
    row.resize(248, 50);
    // The row has to be shown and laid out before the handle's position can be asked for, hence
    // also the short run of the event loop.
    row.show();
    pump(50);
    QSignalSpy commits(&row, QOverload<int>::of(&VorlaParam::valueChanged));
    VorlaSlider* slider = row.slider();
    // The press must land on the handle for the following move to drag it.
    const QPoint at = GuiTest::handleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
    // A drag is a move with no newly changed button but the left one held, so the event carries
    // NoButton and then LeftButton.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(60, 0), slider->mapToGlobal(at + QPoint(60, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    // Proves that the drag really moved the slider; without that, the count of zero commits below
    // would mean nothing.
    EXPECT_GT(slider->value(), 0);
    // Even a long rest does not commit while the mouse button is held.
    pump(300);
    EXPECT_EQ(commits.count(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 0));
    // Checked without running the event loop, so the release has to commit immediately.
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toInt(), slider->value());

    // An angle of 120 is one notch of an ordinary wheel, since Qt counts in eighths of a degree
    // and a notch is 15 degrees.
    QWheelEvent wheel(QPointF(10, 5), QPointF(slider->mapToGlobal(QPoint(10, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    // Unlike the release, a wheel step does not commit at once; the commit follows when the wheel
    // has paused.
    EXPECT_EQ(commits.count(), 1);
    ASSERT_TRUE(commits.wait(2000));
    EXPECT_EQ(commits.at(1).at(0).toInt(), slider->value());
}

TEST_F(ParamRow, UnitBecomesTheSpinBoxSuffix)
{
    VorlaParam row;
    // Gives the label some text first, so that the check below shows setUnit() clearing it.
    row.unitLabel()->setText(QStringLiteral("old"));
    row.setUnit(QStringLiteral("px"));
    // The row adds the space between number and unit itself; callers pass the bare unit.
    EXPECT_EQ(row.spinBox()->suffix(), QStringLiteral(" px"));
    EXPECT_EQ(row.unitLabel()->text(), QString());
}

// ---- VorlaParamDouble -----------------------------------------------------------------------

TEST_F(ParamRow, DoubleRowCommitsThePositionOfTheTypedValue)
{
    VorlaParamDouble row;
    // Positions 5 to 50 stand for 0.5 to 5.0. That is 45 steps over 4.5, so one position is 0.1,
    // which becomes the step of the spin box.
    row.setRange(5, 50, 1, 0.5, 5.0);
    EXPECT_DOUBLE_EQ(row.spinBox()->singleStep(), 0.1);
    EXPECT_EQ(row.spinBox()->decimals(), 1);
    Recorder rec;
    rec.attach(&row);
    row.spinBox()->setValue(2.3);
    QTest::keyClick(row.spinBox(), Qt::Key_Return);
    EXPECT_EQ(row.value(), 23);
    // 2.3 is position 23. The int comes before the double here, while VorlaParam emits the double
    // first.
    EXPECT_EQ(rec.commits(), (QStringList{"int 23", "double 2.3", "text 2.3"}));
    rec.clear();
    QTest::keyClick(row.spinBox(), Qt::Key_Return);
    EXPECT_TRUE(rec.commits().isEmpty());

    // 60 is beyond the range and is held at 50, which the spin box shows as 5.0.
    row.setIntValue(60);
    EXPECT_EQ(row.value(), 50);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 5.0);
    EXPECT_EQ(row.spinBox()->text(), QStringLiteral("5.0"));
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("live 50")});
}

TEST_F(ParamRow, DoubleRowTypingCommits)
{
    VorlaParamDouble row;
    row.setRange(5, 50, 1, 0.5, 5.0);
    Recorder rec;
    rec.attach(&row);
    // The same value as in the test above, but entered key by key. Passing through "2" on the way
    // to "2.3" must not commit anything.
    type(row.spinBox(), QStringLiteral("2.3"));
    EXPECT_EQ(row.value(), 23);
    EXPECT_EQ(rec.commits(), (QStringList{"int 23", "double 2.3", "text 2.3"}));
}

TEST_F(ParamRow, DoubleRowRoundsToItsStepAndStaysSilentWhenBlocked)
{
    VorlaParamDouble row;
    row.setRange(0, 100, 2, 0.0, 10.0);
    // The step counts in positions: 5 of them at 0.1 each make 0.5 in the spin box.
    row.setSteps(5);
    EXPECT_DOUBLE_EQ(row.spinBox()->singleStep(), 0.5);
    QSignalSpy commits(&row, QOverload<int>::of(&VorlaParamDouble::valueChanged));
    row.spinBox()->setValue(1.3); // position 13
    QTest::keyClick(row.spinBox(), Qt::Key_Return);
    ASSERT_EQ(commits.count(), 1);
    // 13 / 5 = 2.6 rounds to 3, so position 15 is committed and the spin box shows 1.5.
    EXPECT_EQ(commits.at(0).at(0).toInt(), 15);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 1.5);

    row.blockSignals(true);
    row.spinBox()->setValue(4.2);
    QTest::keyClick(row.spinBox(), Qt::Key_Return);
    // 42 / 5 = 8.4 rounds to 8, so the row still rounds to position 40 while its signals are
    // blocked.
    EXPECT_EQ(row.value(), 40);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 4.0);
    // setIntValue() does not round to the step: 77 stays 77 and shows as 7.7, although the step is
    // 5.
    row.setIntValue(77);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 7.7);
    EXPECT_EQ(commits.count(), 1);
}

TEST_F(ParamRow, DoubleRowSetIntValueOnThePositionOnlyRefreshesTheSpinBox)
{
    VorlaParamDouble row;
    row.setRange(0, 10, 1, 0.0, 1.0);
    row.setIntValue(4);
    {
        // Moves the spin box away from the position without the row hearing of it. The blocker
        // ends with the braces, so the signals work again before the next call.
        const QSignalBlocker block(row.spinBox());
        row.spinBox()->setValue(0.9);
    }
    QSignalSpy live(&row, &VorlaParamDouble::sliderChanged);
    // The position is 4 already, so no live signal may come, but the spin box has to be put back
    // to 0.4.
    row.setIntValue(4);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 0.4);
    EXPECT_EQ(live.count(), 0);
}

// ---- PowerParam ---------------------------------------------------------------------------------

TEST_F(ParamRow, PowerSliderCompressesAboveTheKnee)
{
    PowerParam row;
    // The third argument is the knee. Values up to 100 take the first half of the slider's 2000
    // positions, ten positions to a value; the values above share the second half.
    row.setRange(0, 1000, 100);
    ASSERT_TRUE(row.isPowerMode());
    EXPECT_EQ(row.sliderLengthValue(), 2000);
    EXPECT_EQ(row.slider()->maximum(), 2000);
    // Above the knee each doubling of the value halves the distance left to the end: 200 leaves
    // 500 positions, 400 leaves 250 and 800 leaves 125. The maximum sits exactly on the last
    // position.
    const struct {
        int value;
        int position;
    } points[] = {{0, 0}, {50, 500}, {100, 1000}, {200, 1500}, {400, 1750}, {800, 1875}, {1000, 2000}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.value);
        EXPECT_EQ(row.valueToSlider(p.value), p.position);
        EXPECT_EQ(row.sliderToValue(p.position), p.value);
    }
    // Every position maps to a value whose position lies near it.
    for (int pos = 0; pos <= 2000; ++pos) {
        const int v = row.sliderToValue(pos);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 1000);
        // The round trip is compared in values, not positions, because below the knee about ten
        // positions share one value. Rounding may shift the result by one.
        ASSERT_LE(row.sliderToValue(row.valueToSlider(v)), v + 1) << pos;
        ASSERT_GE(row.sliderToValue(row.valueToSlider(v)), v - 1) << pos;
    }

    // Linear: the knee too close to either end.
    for (const auto& r : {std::make_tuple(0, 100, 8, 100), std::make_tuple(0, 200, 100, 200),
                          std::make_tuple(10, 60, 5, 50)}) {
        // Each tuple holds minimum, maximum, knee and expected slider length. The linear length is
        // maximum minus minimum, as in 60 - 10 = 50, and a position is the value minus the
        // minimum.
        PowerParam linear;
        linear.setRange(std::get<0>(r), std::get<1>(r), std::get<2>(r));
        EXPECT_FALSE(linear.isPowerMode());
        EXPECT_EQ(linear.sliderLengthValue(), std::get<3>(r));
        EXPECT_EQ(linear.valueToSlider(std::get<0>(r) + 7), 7);
        EXPECT_EQ(linear.sliderToValue(7), std::get<0>(r) + 7);
    }
    // An offset range: values count from the minimum.
    PowerParam offset;
    offset.setRange(10, 1010, 110);
    // With the minimum of 10 taken off, this is the first range again: 210 counts as 200 and sits
    // at 1500. In the other direction 1875 stands for 800, plus 10.
    EXPECT_EQ(offset.valueToSlider(210), 1500);
    EXPECT_EQ(offset.sliderToValue(1875), 810);
}

TEST_F(ParamRow, PowerRowCommitsThroughValueChangedOnly)
{
    PowerParam row;
    row.setRange(0, 1000, 100);
    Recorder rec;
    rec.attach(&row);
    type(row.spinBox(), QStringLiteral("200"));
    // The slider holds a position and not the value: 200 belongs to position 1500 in this range.
    EXPECT_EQ(row.slider()->value(), 1500);
    EXPECT_EQ(rec.commits(), QStringList{QStringLiteral("int 200")});
    rec.clear();
    row.slider()->setValue(1750);
    EXPECT_EQ(row.spinBox()->value(), 400);
    // The live signal carries the value 400, not position 1750. No commit is in the list yet,
    // because the event loop has not run since the move.
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("live 400")});
    // Created after the slider move but before the event loop runs, so it still catches the
    // delayed commit.
    QSignalSpy commits(&row, &PowerParam::valueChanged);
    ASSERT_TRUE(commits.wait(2000));
    EXPECT_EQ(rec.commits(), QStringList{QStringLiteral("int 400")});

    // setValue moves both widgets and reports a live change only.
    rec.clear();
    row.setValue(800);
    EXPECT_EQ(row.slider()->value(), 1875);
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("live 800")});
    // setValue() has made 800 the committed value, so entering it again commits nothing.
    type(row.spinBox(), QStringLiteral("800"));
    EXPECT_TRUE(rec.commits().isEmpty());

    rec.clear();
    row.setEnabled(false);
    type(row.spinBox(), QStringLiteral("300"));
    row.slider()->setValue(100);
    pump(400);
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(ParamRow, PowerRangeChangeInvalidatesOnlyAClampedValue)
{
    PowerParam row;
    row.setRange(0, 1000, 100);
    QSignalSpy commits(&row, &PowerParam::valueChanged);
    type(row.spinBox(), QStringLiteral("300"));
    ASSERT_EQ(commits.count(), 1);
    // The value survives the new range: re-entering it commits nothing.
    row.setRange(0, 2000, 200);
    // The value stays 300 even though the new range gives it another slider position.
    EXPECT_EQ(row.spinBox()->value(), 300);
    type(row.spinBox(), QStringLiteral("300"));
    EXPECT_EQ(commits.count(), 1);
    // Clamped: the clamped value commits once.
    row.setRange(0, 250, 50);
    // 300 does not fit into 0 to 250 and is cut. The value committed last was 300, so 250 counts
    // as new when it is entered.
    EXPECT_EQ(row.spinBox()->value(), 250);
    // The slider has to be placed by the mapping of the new range; its old position would stand
    // for another value.
    EXPECT_EQ(row.slider()->value(), row.valueToSlider(250));
    type(row.spinBox(), QStringLiteral("250"));
    ASSERT_EQ(commits.count(), 2);
    EXPECT_EQ(commits.at(1).at(0).toInt(), 250);
}
