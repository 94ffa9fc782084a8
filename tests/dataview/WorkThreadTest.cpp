// The brush job thread: batches, enabling, idle waits and shutdown, with
// the receiver on the GUI thread. Every case must also finish under the
// thread sanitizer.

#include "dataview/WorkJobContext.h"
#include "dataview/WorkThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

using Vorla::Document::WorkJobContext;
using Vorla::Document::WorkThread;

namespace {

// A one-shot gate the worker can be held at (std::mutex, which the
// sanitizer sees).
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

// Jobs are ints. The worker records each batch; a job of kind Report
// reports its value to the GUI thread, a job of kind Hold waits at the gate.
class TestContext : public QObject, public WorkJobContext {
    Q_OBJECT
public:
    enum : int { Plain = 0, Report = 1000, Hold = 2000 };

    ~TestContext() override { stop(); }

    // Worker side.
    std::vector<std::vector<int>> batches;
    std::atomic<int> takeCalls{0};
    std::atomic<int> finishedBatches{0};
    std::atomic<bool> inBatch{false};
    std::atomic<bool> reporting{false};
    std::function<void(int)> onJob; // on the worker, per job
    Gate gate;

    // GUI side.
    std::vector<int> reports;
    std::function<void(int)> onReport; // on the GUI thread, per report
    std::function<void()> onEnqueue;   // inside enqueue

public slots:
    void SignalFromWorkThread(int tag, const void* userData)
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_EQ(userData, static_cast<const void*>(this));
        reports.push_back(tag);
        if (onReport)
            onReport(tag);
    }

protected:
    void enqueue(const void* job) override
    {
        m_pending.push_back(*static_cast<const int*>(job));
        if (onEnqueue)
            onEnqueue();
    }
    bool takePending() override
    {
        ++takeCalls;
        m_work.insert(m_work.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        return !m_work.empty();
    }
    void processJobs() override
    {
        inBatch = true;
        batches.push_back(m_work);
        std::vector<int> work;
        work.swap(m_work);
        for (int job : work) {
            if (onJob)
                onJob(job);
            if (job >= Hold)
                gate.pass();
            else if (job >= Report) {
                reporting = true;
                emitSignalToGUI(job, this);
                reporting = false;
            }
        }
        inBatch = false;
        ++finishedBatches;
    }

private:
    std::vector<int> m_pending;
    std::vector<int> m_work;
};

class WorkThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_app = new QCoreApplication(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

    // Polls cond on the GUI thread without pumping events, at most 10 s.
    static bool spinUntil(const std::function<bool()>& cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 10000)
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    void startOn(TestContext& ctx, bool enabled = true)
    {
        ctx.start(&ctx, SLOT(SignalFromWorkThread(int, const void*)), enabled, QThread::LowPriority);
    }
    static void post(TestContext& ctx, int job) { ctx.post(&job); }
    static std::vector<int> flat(const TestContext& ctx)
    {
        std::vector<int> all;
        for (const auto& b : ctx.batches)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }

private:
    int m_argc = 1;
    char m_arg0[8] = "test";
    char* m_argv[2] = {m_arg0, nullptr};
    QCoreApplication* m_app = nullptr;
};

TEST_F(WorkThreadTest, PostsBeforeStartAndFromInsideEnqueueAreLost)
{
    TestContext ctx;
    post(ctx, 1);
    EXPECT_FALSE(ctx.isEnabled());
    EXPECT_FALSE(ctx.isBusy());
    ctx.waitIdle();
    ctx.setEnabled(true);
    ctx.stop();

    startOn(ctx);
    ctx.onEnqueue = [&] { post(ctx, 99); };
    post(ctx, 2);
    ctx.waitIdle();
    EXPECT_EQ(flat(ctx), std::vector<int>({2}));
}

// Jobs queued while disabled form one batch; jobs posted after a batch's
// takePending (here by the GUI while the worker waits in a report) wait for
// the next.
TEST_F(WorkThreadTest, BatchTakesExactlyTheJobsQueuedBeforeIt)
{
    TestContext ctx;
    startOn(ctx, false);
    post(ctx, 1);
    post(ctx, 2);
    post(ctx, 3);
    ctx.waitIdle();
    EXPECT_TRUE(ctx.batches.empty());
    ctx.onReport = [&](int tag) {
        if (tag == TestContext::Report + 4) {
            post(ctx, 5);
            post(ctx, 6);
        }
    };
    ctx.setEnabled(true);
    ctx.waitIdle();
    post(ctx, TestContext::Report + 4);
    ctx.waitIdle();
    ASSERT_EQ(ctx.batches.size(), 3u);
    EXPECT_EQ(ctx.batches[0], std::vector<int>({1, 2, 3}));
    EXPECT_EQ(ctx.batches[1], std::vector<int>({TestContext::Report + 4}));
    EXPECT_EQ(ctx.batches[2], std::vector<int>({5, 6}));
    EXPECT_EQ(ctx.reports, std::vector<int>({TestContext::Report + 4}));
}

// Disabling waits for the running batch (pumping events, so a timer can
// open its gate), and the jobs posted meanwhile run only once re-enabled.
TEST_F(WorkThreadTest, DisablingWaitsForTheBatchAndKeepsLaterJobsQueued)
{
    TestContext ctx;
    startOn(ctx);
    post(ctx, TestContext::Hold);
    ASSERT_TRUE(spinUntil([&] { return ctx.inBatch.load(); }));
    EXPECT_TRUE(ctx.isBusy());
    QTimer::singleShot(30, [&] {
        post(ctx, 7);
        post(ctx, 8);
        ctx.gate.open();
    });
    ctx.setEnabled(false);
    EXPECT_EQ(ctx.finishedBatches.load(), 1);
    EXPECT_FALSE(ctx.isEnabled());
    EXPECT_FALSE(ctx.isBusy());
    QThread::msleep(50);
    EXPECT_EQ(ctx.batches.size(), 1u);

    ctx.setEnabled(true);
    ctx.waitIdle();
    ASSERT_EQ(ctx.batches.size(), 2u);
    EXPECT_EQ(ctx.batches[1], std::vector<int>({7, 8}));
}

TEST_F(WorkThreadTest, WaitIdleOnTheWorkerReturnsAtOnce)
{
    TestContext ctx;
    std::atomic<bool> returned{false};
    ctx.onJob = [&](int) {
        ctx.waitIdle();
        returned = true;
    };
    startOn(ctx);
    post(ctx, 1);
    ctx.waitIdle();
    EXPECT_TRUE(returned.load());
}

// The worker is blocked in its report and no event has been pumped yet:
// stopping, waiting and destroying must all pump the report through.
TEST_F(WorkThreadTest, GuiWaitsCompleteWhileTheWorkerIsBlockedInItsReport)
{
    enum Wait { Stop, WaitIdle, Disable, Destroy };
    for (Wait wait : {Stop, WaitIdle, Disable, Destroy}) {
        SCOPED_TRACE(int(wait));
        auto* ctx = new TestContext;
        startOn(*ctx);
        post(*ctx, TestContext::Report + 1);
        ASSERT_TRUE(spinUntil([&] { return ctx->reporting.load(); }));
        QThread::msleep(20);
        switch (wait) {
        case Stop:
            ctx->stop();
            EXPECT_FALSE(ctx->workThread()->isRunning());
            ctx->stop(); // harmless to repeat
            break;
        case WaitIdle:
            ctx->waitIdle();
            EXPECT_TRUE(ctx->workThread()->isRunning());
            break;
        case Disable:
            ctx->setEnabled(false);
            break;
        case Destroy: {
            std::vector<int>* reports = new std::vector<int>;
            ctx->onReport = [reports](int tag) { reports->push_back(tag); };
            delete ctx;
            ctx = nullptr;
            EXPECT_EQ(*reports, std::vector<int>({TestContext::Report + 1}));
            delete reports;
            break;
        }
        }
        if (ctx) {
            EXPECT_EQ(ctx->reports, std::vector<int>({TestContext::Report + 1}));
            EXPECT_EQ(ctx->finishedBatches.load(), 1);
            delete ctx;
        }
    }
}

// From inside the report the worker cannot go on until the slot returns:
// every wait returns at once instead of waiting forever, and a stop asked
// there ends the thread once the report is done.
TEST_F(WorkThreadTest, WaitsFromInsideTheReportReturnAtOnce)
{
    TestContext ctx;
    std::vector<bool> busyInside;
    ctx.onReport = [&](int) {
        busyInside.push_back(ctx.isBusy());
        ctx.waitIdle();
        ctx.setEnabled(false);
        ctx.stop();
    };
    startOn(ctx);
    post(ctx, TestContext::Report + 2);
    ctx.waitIdle();
    EXPECT_EQ(busyInside, std::vector<bool>({true}));
    ctx.stop();
    EXPECT_FALSE(ctx.workThread()->isRunning());
    EXPECT_EQ(ctx.finishedBatches.load(), 1);
}

TEST_F(WorkThreadTest, StartSwitchesTheFlagOnlyAndRestartsAStoppedThread)
{
    TestContext ctx;
    startOn(ctx);
    WorkThread* thread = ctx.workThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->isRunning());
    EXPECT_TRUE(ctx.isEnabled());

    startOn(ctx, true);
    EXPECT_EQ(ctx.workThread(), thread);
    EXPECT_TRUE(ctx.isEnabled());
    startOn(ctx, false);
    EXPECT_EQ(ctx.workThread(), thread);
    EXPECT_FALSE(ctx.isEnabled());
    EXPECT_TRUE(thread->isRunning());
    post(ctx, 1);
    ctx.waitIdle();
    EXPECT_TRUE(ctx.batches.empty());
    startOn(ctx, true);
    ctx.waitIdle();
    EXPECT_EQ(flat(ctx), std::vector<int>({1}));

    ctx.stop();
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(ctx.isEnabled());
    post(ctx, 2);
    startOn(ctx);
    EXPECT_EQ(ctx.workThread(), thread);
    EXPECT_TRUE(thread->isRunning());
    post(ctx, TestContext::Report + 3);
    ctx.waitIdle();
    EXPECT_EQ(flat(ctx), std::vector<int>({1, 2, TestContext::Report + 3}));
    EXPECT_EQ(ctx.reports, std::vector<int>({TestContext::Report + 3}));
}

// Asleep, the worker is idle, not busy, and takes nothing until a post
// wakes it: no polling.
TEST_F(WorkThreadTest, AnIdleWorkerSleepsUntilSomethingIsPosted)
{
    TestContext ctx;
    startOn(ctx);
    post(ctx, 1);
    ctx.waitIdle();
    EXPECT_FALSE(ctx.isBusy());
    const int calls = ctx.takeCalls.load();
    QThread::msleep(100);
    EXPECT_EQ(ctx.takeCalls.load(), calls);
    EXPECT_FALSE(ctx.isBusy());
    post(ctx, 2);
    ctx.waitIdle();
    EXPECT_GT(ctx.takeCalls.load(), calls);
    EXPECT_EQ(flat(ctx), std::vector<int>({1, 2}));
}

TEST_F(WorkThreadTest, EachBatchStartsFromAFreshProgressRecordUnlessPassive)
{
    for (bool passive : {false, true}) {
        SCOPED_TRACE(passive);
        TestContext ctx;
        ctx.progressData()->passive = passive ? 1 : 0;
        std::vector<bool> cancelledAtStart;
        std::mutex seen;
        ctx.onJob = [&](int job) {
            std::lock_guard<std::mutex> lock(seen);
            cancelledAtStart.push_back(ctx.progressData()->isCancelled());
            ctx.progressData()->setCancel();
            ctx.progressData()->increment();
        };
        startOn(ctx);
        post(ctx, 1);
        ctx.waitIdle();
        post(ctx, 2);
        ctx.waitIdle();
        std::lock_guard<std::mutex> lock(seen);
        EXPECT_EQ(cancelledAtStart, std::vector<bool>({false, passive}));
        EXPECT_EQ(ctx.progressData()->done.load(), passive ? 2 : 1);
        EXPECT_EQ(ctx.progressData()->displayRange.load(), 100);
    }
}

TEST_F(WorkThreadTest, AReceiverWithoutTheSlotGetsNothingAndTheJobsStillRun)
{
    TestContext ctx;
    ctx.start(&ctx, SLOT(noSuchSlot(int)), true, QThread::LowPriority);
    post(ctx, TestContext::Report + 5);
    ctx.waitIdle();
    EXPECT_EQ(flat(ctx), std::vector<int>({TestContext::Report + 5}));
    EXPECT_TRUE(ctx.reports.empty());
}

} // namespace

#include "WorkThreadTest.moc"
