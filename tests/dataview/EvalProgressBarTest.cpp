// The progress strip: its form, button modes, the value it shows for a
// record and its poll timer.

#include "dataview/EvalProgressBar.h"

#include "datastorage/ProgressData.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Vorla::DataStorage::ProgressData;
using Vorla::Document::EvalProgressBar;

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so the count, the name
// buffer and the array are all static. The first call builds the instance, later calls return the
// same one, and it is not deleted.
QApplication* app()
{
    static int argc = 1;
    static char name[] = "dataview_eval_progress_bar";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

void setFraction(ProgressData& record, double f) { record.fraction.store(f); }

class EvalProgressBarTest : public ::testing::Test {
protected:
    // Qt needs a QApplication before a widget is constructed, so it is made here, ahead of the
    // strip in each test body.
    void SetUp() override { app(); }
};

} // namespace

TEST_F(EvalProgressBarTest, Form)
{
    EvalProgressBar strip;
    EXPECT_EQ(strip.objectName(), "EvalProgressBar");
    EXPECT_EQ(strip.size(), QSize(395, 46));
    EXPECT_EQ(strip.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(strip.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    auto* layout = strip.findChild<QHBoxLayout*>("horizontalLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 2);
    EXPECT_EQ(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    auto* bar = strip.findChild<QProgressBar*>("progressBar");
    ASSERT_EQ(bar, strip.progressBar());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(strip.findChild<QPushButton*>("buttonCommit"), strip.commitButton());
    EXPECT_EQ(strip.findChild<QPushButton*>("buttonCancel"), strip.cancelButton());
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(strip.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(strip.autoFillBackground());
    EXPECT_EQ(strip.backgroundRole(), QPalette::Window);
    EXPECT_EQ(strip.buttonMode(), 1);
    EXPECT_EQ(strip.cancelButton()->text(), "Cancel");
    EXPECT_EQ(strip.commitButton()->text(), "Stop");
    // isHidden() reads a widget's own hidden state, so it tells the two buttons apart although the
    // strip is not shown. isVisible() would be false for both.
    EXPECT_TRUE(strip.commitButton()->isHidden());
    EXPECT_FALSE(strip.cancelButton()->isHidden());
    EXPECT_EQ(strip.timerId(), -1);
}

TEST_F(EvalProgressBarTest, ButtonModes)
{
    EvalProgressBar strip;
    QSignalSpy canceled(&strip, &EvalProgressBar::Canceled);
    QSignalSpy commited(&strip, &EvalProgressBar::Commited);
    struct Case {
        int mode;
        bool cancelShown;
        bool commitShown;
        const char* cancelText;
        int canceledAfterClick;
        int commitedAfterClick;
    };
    const Case cases[] = {
        {0, false, false, "???", 0, 0},
        {2, false, true, "Stop", 0, 1},
        {1, true, false, "Cancel", 1, 0},
        {7, false, false, "???", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The spies collect over the whole test, so they are emptied to make the counts belong to
        // this mode alone.
        canceled.clear();
        commited.clear();
        strip.setButtonMode(c.mode);
        EXPECT_EQ(strip.buttonMode(), c.mode);
        EXPECT_EQ(!strip.cancelButton()->isHidden(), c.cancelShown);
        EXPECT_EQ(!strip.commitButton()->isHidden(), c.commitShown);
        EXPECT_EQ(strip.cancelButton()->text(), c.cancelText);
        EXPECT_EQ(strip.commitButton()->text(), "Stop");
        // buttonClick() emits the signal of the current mode: Canceled in mode 1, Commited in mode
        // 2, nothing in the other two.
        strip.buttonClick();
        EXPECT_EQ(canceled.count(), c.canceledAfterClick);
        EXPECT_EQ(commited.count(), c.commitedAfterClick);
    }
    // The buttons themselves emit their own signal whatever the mode.
    canceled.clear();
    commited.clear();
    // The mode is still 7 here and both buttons are hidden. click() works on a hidden button as
    // long as it is enabled.
    strip.cancelButton()->click();
    strip.commitButton()->click();
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_EQ(commited.count(), 1);
}

TEST_F(EvalProgressBarTest, ValueOfARecordWhileShown)
{
    ProgressData record;
    record.displayStart.store(123);
    record.displayRange.store(7);
    setFraction(record, 0.4567);
    EvalProgressBar strip(&record);
    EXPECT_EQ(strip.progressData(), &record);
    // The record's own display fields belong to the job.
    EXPECT_EQ(record.displayStart.load(), 123);
    EXPECT_EQ(record.displayRange.load(), 7);
    // Attaching the record does not move the bar while the strip is hidden, although the fraction
    // is already 0.4567.
    EXPECT_EQ(strip.progressBar()->value(), 0);
    strip.show();
    // Showing the strip reads the record at once, without waiting for the timer: 0.4567 * 1000 =
    // 456.7, which rounds to 457.
    EXPECT_EQ(strip.progressBar()->value(), 457);
    EXPECT_NE(strip.timerId(), -1);

    setFraction(record, 0.0005);
    // From here the poll timer has to pick up the change: 0.0005 * 1000 = 0.5 rounds up to 1. The
    // 2000 ms are only an upper limit, as the wait ends as soon as the value arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.progressBar()->value() == 1; }, 2000));
    // The same record again keeps the bar; another one starts at 0.
    strip.setProgressData(&record);
    EXPECT_EQ(strip.progressBar()->value(), 1);
    ProgressData other;
    strip.setProgressData(&other);
    EXPECT_EQ(strip.progressBar()->value(), 0);
}

TEST_F(EvalProgressBarTest, DisplayValueRounding)
{
    EvalProgressBar strip;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions map to the bar's 0 to 1000 with halves rounded up: 0.0005 gives 0.5 and so 1,
    // while 0.0004999 gives 0.4999 and so 0. Values outside 0 to 1 clamp to the ends, and NaN
    // shows as 0.
    const struct {
        double fraction;
        int value;
    } cases[] = {{0.0, 0}, {0.4567, 457}, {0.0005, 1}, {0.0004999, 0}, {1.0, 1000}, {2.0, 1000}, {-1.0, 0}, {nan, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(strip.displayValue(c.fraction), c.value) << c.fraction;
}

TEST_F(EvalProgressBarTest, BusyRecordShowsTheIndeterminateBar)
{
    // The record is declared before the strip, so it outlives the strip that polls it.
    ProgressData record;
    record.indeterminate.store(1);
    EvalProgressBar strip(&record);
    strip.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.busyShown(); }, 2000));
    // A QProgressBar whose minimum and maximum are both 0 draws its moving busy indicator instead
    // of a share.
    EXPECT_EQ(strip.progressBar()->minimum(), 0);
    EXPECT_EQ(strip.progressBar()->maximum(), 0);
    record.indeterminate.store(0);
    setFraction(record, 0.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip.busyShown(); }, 2000));
    // Leaving the busy state must restore the range of 1000, or 0.25 could not be shown as 250.
    // The value gets a wait of its own, so it may follow later.
    EXPECT_EQ(strip.progressBar()->maximum(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.progressBar()->value() == 250; }, 2000));
}

TEST_F(EvalProgressBarTest, PollTimerRunsOnlyWhileShownWithARecord)
{
    EvalProgressBar strip;
    strip.show();
    EXPECT_EQ(strip.timerId(), -1);
    // A record attached while shown is polled from the next show on.
    ProgressData record;
    setFraction(record, 0.5);
    strip.setProgressData(&record);
    // The wait lets the event loop run, so that a timer started by attaching the record would have
    // time to move the bar.
    QTest::qWait(120);
    EXPECT_EQ(strip.timerId(), -1);
    EXPECT_EQ(strip.progressBar()->value(), 0);
    strip.hide();
    strip.show();
    // Timer ids can be reused by Qt, so this one is only compared with -1 and not with the id
    // after the next show.
    const int first = strip.timerId();
    EXPECT_NE(first, -1);
    EXPECT_EQ(strip.progressBar()->value(), 500);
    strip.hide();
    EXPECT_EQ(strip.timerId(), -1);
    strip.show();
    EXPECT_NE(strip.timerId(), -1);
    // One timer: a second show while shown starts none.
    const int second = strip.timerId();
    QShowEvent again;
    // sendEvent() delivers the event at once and does not take ownership, so an event on the stack
    // is fine. The strip is already visible, and a second show() would not send one.
    QApplication::sendEvent(&strip, &again);
    EXPECT_EQ(strip.timerId(), second);
    strip.hide();
}
