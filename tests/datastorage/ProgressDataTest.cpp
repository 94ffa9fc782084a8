/*
 * Checks how a progress record turns counted steps into one fraction for display. The count over
 * the total is weighted by the current stage and added to what earlier stages finished.
 * ProgressScope maps a nested level onto the enclosing stage and restores the outer level when it
 * closes, while ParallelProgress hands out one record per job and feeds their progress into a
 * shared one. A stage is opened by its weight, then its total, then the increments, because
 * setting a weight folds the finished stage and clears the count.
 */
#include "datastorage/ProgressData.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using Vorla::DataStorage::ProgressData;
using Vorla::DataStorage::ProgressScope;

TEST(ProgressData, FreshRecordAndSimpleTotal)
{
    ProgressData p;
    // Without a total there is nothing to divide by, and the fraction must still be 0.
    EXPECT_EQ(p.currentFraction(), 0.0);
    EXPECT_EQ(p.displayValue(), 0);
    EXPECT_FALSE(p.isCancelled());
    p.setTotal(4);
    p.increment();
    p.increment();
    EXPECT_DOUBLE_EQ(p.currentFraction(), 0.5);
    p.increment(2);
    EXPECT_DOUBLE_EQ(p.currentFraction(), 1.0);
}

TEST(ProgressData, StageWeightsFoldAndClamp)
{
    ProgressData p;
    p.setStageWeight(0.3);
    p.setTotal(10);
    for (int i = 0; i < 10; ++i)
        p.increment();
    EXPECT_DOUBLE_EQ(p.currentFraction(), 0.3);
    // Only 0.7 of the whole is left after the first stage, so the 0.9 is cut to 0.7 and the second
    // stage ends at 0.3 + 0.7 = 1.0.
    p.setStageWeight(0.9);
    EXPECT_DOUBLE_EQ(p.stageDone.load(), 0.3);
    EXPECT_DOUBLE_EQ(p.stageWeight.load(), 0.7);
    EXPECT_EQ(p.done.load(), 0);
    p.setTotal(10);
    for (int i = 0; i < 10; ++i)
        p.increment();
    EXPECT_DOUBLE_EQ(p.currentFraction(), 1.0);
}

TEST(ProgressData, OvershootLimitsOnlyTheStageTerm)
{
    ProgressData p;
    p.setStageWeight(0.5);
    p.setTotal(2);
    p.increment(4);
    EXPECT_DOUBLE_EQ(p.currentFraction(), 1.0) << "v = 0 + 0.5 x 2 is limited to 1";
    // Setting the next weight folds the overshot stage: 4 of 2 steps count as 1, so 0.5 x 1 is
    // added. Folding the raw ratio would use up the share of the later stages.
    p.setStageWeight(0.5);
    EXPECT_DOUBLE_EQ(p.stageDone.load(), 0.5) << "the fold counts at most the full weight";
}

TEST(ProgressData, ScopeMapsOntoTheEnclosingStage)
{
    ProgressData p;
    p.setTotal(4);
    p.increment();
    ASSERT_DOUBLE_EQ(p.currentFraction(), 0.25);
    p.setStageWeight(0.5);
    const double savedDone = p.stageDone.load();
    {
        // The outer level stands at 0.25 with a stage of 0.5, so the inner level runs from 0.25 to
        // 0.75: one of its two steps gives 0.25 + 0.5 x 0.5 = 0.5.
        ProgressScope scope(&p);
        EXPECT_DOUBLE_EQ(p.scale.load(), 0.5);
        EXPECT_DOUBLE_EQ(p.stageBase.load(), 0.25);
        p.setTotal(2);
        p.increment();
        EXPECT_DOUBLE_EQ(p.currentFraction(), 0.5);
        p.increment();
        EXPECT_DOUBLE_EQ(p.currentFraction(), 0.75);
    }
    EXPECT_DOUBLE_EQ(p.currentFraction(), 0.75) << "closing publishes nothing";
    // Closing books the whole outer stage as done (0.25 + 0.5) and brings back the outer total of
    // 4 in place of the inner 2.
    EXPECT_DOUBLE_EQ(p.stageDone.load(), savedDone + 0.5);
    EXPECT_DOUBLE_EQ(p.stageWeight.load(), 0.5);
    EXPECT_EQ(p.total.load(), 4);
    EXPECT_EQ(p.done.load(), 0);
    EXPECT_TRUE(p.stages.empty());
}

TEST(ProgressData, ScopeOverUnweightedLevelLeavesStageDoneZero)
{
    ProgressData p;
    {
        ProgressScope scope(&p);
        p.setTotal(3);
        p.increment(3);
    }
    EXPECT_EQ(p.stageDone.load(), 0.0);
    // A null record is accepted, so code that runs without progress can open a scope
    // unconditionally.
    ProgressScope nullScope(nullptr);
}

TEST(ProgressData, ResetKeepsDisplayFields)
{
    ProgressData p;
    p.displayStart = 10;
    p.displayRange = 4;
    p.indeterminate = 1;
    p.setStageWeight(0.5);
    p.setTotal(8);
    p.increment(2);
    p.setCancel();
    p.setStop();
    // The scope is on the heap so that it can outlive reset(), which empties the stack beneath it.
    ProgressScope* open = new ProgressScope(&p);
    p.reset();
    EXPECT_FALSE(p.isCancelled());
    EXPECT_FALSE(p.isStopped());
    EXPECT_EQ(p.currentFraction(), 0.0);
    EXPECT_EQ(p.total.load(), 0);
    EXPECT_EQ(p.stageWeight.load(), 1.0);
    EXPECT_EQ(p.scale.load(), 1.0);
    EXPECT_TRUE(p.stages.empty());
    EXPECT_EQ(p.displayStart.load(), 10);
    EXPECT_EQ(p.displayRange.load(), 4);
    EXPECT_EQ(p.indeterminate.load(), 1);
    delete open; // closing on an empty stack does nothing
    EXPECT_EQ(p.stageDone.load(), 0.0);
}

TEST(ProgressData, DisplayValueRoundsHalfAwayFromZero)
{
    // The halves show the rounding: 10 + 4 x 0.125 = 10.5 gives 11, and -4 x 0.125 = -0.5 gives
    // -1, where adding 0.5 and rounding down would give 0.
    struct Case {
        int start, range;
        double fraction;
        int expected;
    } cases[] = {
        {10, 4, 0.125, 11}, {0, 100, 0.005, 1}, {0, 10000, 1.0, 10000}, {5, 100, 0.0, 5}, {0, -4, 0.125, -1},
    };
    for (const Case& c : cases) {
        ProgressData p;
        p.displayStart = c.start;
        p.displayRange = c.range;
        p.fraction = c.fraction;
        EXPECT_EQ(p.displayValue(), c.expected) << c.start << " " << c.range << " " << c.fraction;
    }
}

TEST(ProgressData, PassiveModePublishesDoneOverTotal)
{
    ProgressData p;
    p.passive = 1;
    // The passive mode ignores this weight: one step of four gives 0.25 and not 0.0625.
    p.setStageWeight(0.25);
    p.setTotal(4);
    p.increment();
    EXPECT_DOUBLE_EQ(p.currentFraction(), 0.25);
    p.increment(2);
    EXPECT_DOUBLE_EQ(p.currentFraction(), 0.75);
    p.setTotal(0);
    p.increment();
    EXPECT_EQ(p.currentFraction(), 0.0);
    p.reset();
    EXPECT_EQ(p.passive.load(), 1) << "reset keeps the flat mode";
}

TEST(ProgressData, ConcurrentIncrementsAndScopes)
{
    ProgressData p;
    p.setTotal(8 * 10000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&p] {
            for (int i = 0; i < 10000; ++i)
                p.increment();
        });
    // Reads while the others count, to show that polling does not disturb the exact final count.
    std::thread poll([&p] {
        for (int i = 0; i < 1000; ++i)
            (void)p.displayValue();
    });
    for (auto& t : threads)
        t.join();
    poll.join();
    EXPECT_EQ(p.done.load(), 80000);

    // Workers of one loop opening scopes on one record: values are only
    // approximate, but nothing may crash and every scope closes.
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&p] {
            for (int i = 0; i < 500; ++i) {
                ProgressScope scope(&p);
                p.setTotal(4);
                p.increment();
                p.setStageWeight(0.5);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(p.stages.empty());
}

// Jobs on several threads, each with scopes of its own, fill the shared
// record's current stage: it only rises, reaches the stage's end, and a
// cancel of the shared record reaches every job.
TEST(ProgressData, ParallelJobsFillTheSharedStage)
{
    ProgressData shared;
    shared.setStageWeight(0.25);
    std::vector<double> seen;
    {
        Vorla::DataStorage::ParallelProgress shares(&shared, 3);
        std::vector<std::thread> jobs;
        std::mutex mutex;
        for (int j = 0; j < 3; ++j)
            jobs.emplace_back([&, j] {
                ProgressData* p = shares.job(j);
                ProgressScope scope(p);
                for (int part = 0; part < 2; ++part) {
                    p->setStageWeight(0.5);
                    p->setTotal(200);
                    for (int i = 0; i < 200; ++i) {
                        p->increment();
                        // The lock covers both the read and the append, so the list keeps the
                        // order of the reads; otherwise an older value could land behind a newer
                        // one and look like a drop.
                        std::lock_guard<std::mutex> lock(mutex);
                        seen.push_back(shared.currentFraction());
                    }
                }
            });
        for (std::thread& t : jobs)
            t.join();
    }
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_GE(seen[i], seen[i - 1]) << i;
    EXPECT_NEAR(shared.currentFraction(), 0.25, 1e-9);

    // A job that reports less than its work still ends its share.
    ProgressData partly;
    {
        Vorla::DataStorage::ParallelProgress shares(&partly, 2);
        // One of four steps in one of two equal shares gives 0.25 x 0.5 = 0.125. finish() then
        // fills both shares, even that of job 1, which reported nothing.
        shares.job(0)->setTotal(4);
        shares.job(0)->increment();
        EXPECT_NEAR(partly.currentFraction(), 0.125, 1e-9);
        shares.finish();
    }
    EXPECT_NEAR(partly.currentFraction(), 1.0, 1e-9);

    ProgressData cancelled;
    Vorla::DataStorage::ParallelProgress shares(&cancelled, 2);
    EXPECT_FALSE(shares.job(1)->isCancelled());
    cancelled.setCancel();
    // The job's own record is checked after its next increment, by which time the shared cancel
    // must have arrived.
    shares.job(1)->increment();
    EXPECT_TRUE(shares.job(1)->isCancelled());
    EXPECT_EQ(Vorla::DataStorage::ParallelProgress(nullptr, 2).job(0), nullptr);
}
