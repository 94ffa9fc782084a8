#pragma once
// Progress records shared between a working thread (or the workers of a
// parallel loop) and the GUI thread that polls them every 50 ms and cancels
// them. A null record pointer is valid everywhere and means "no progress,
// no cancellation".
//
// The fields read without the mutex (counts, the published fraction, the
// stage fields, the cancel and stop bytes) are relaxed atomics: a racing
// increment may publish a value computed from mixed old and new stage
// fields, which only makes the shown progress approximate for a moment.

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace DataStorage {

class BaseProgressData {
public:
    BaseProgressData();
    BaseProgressData(const BaseProgressData&) = delete;
    BaseProgressData& operator=(const BaseProgressData&) = delete;
    virtual ~BaseProgressData();

    // One (or n) more steps done.
    virtual void increment();
    virtual void increment(int n);

    // Under the mutex: total = n, done = 0. Called when a stage begins with
    // the number of units it will report.
    void setTotal(int n);

    // Cancel request; the record stays cancelled until it is reset.
    void setCancel() { cancel.exchange(1); }
    bool isCancelled() const { return (cancel.load(std::memory_order_relaxed) & 1) != 0; }
    // Stop request of the stop command; no operation tests it.
    void setStop() { stop.exchange(1); }
    bool isStopped() const { return (stop.load(std::memory_order_relaxed) & 1) != 0; }

    // Steps the current stage expects; 0 or less: no total.
    std::atomic<int32_t> total;
    // Steps finished in the current stage.
    std::atomic<int32_t> done;
    // Recursive; guards total/done when they are set and every stage field.
    QMutex mutex;
    std::atomic<uint8_t> cancel;
    std::atomic<uint8_t> stop;
};

// Holds a record's mutex for a block. Qt's mutex is opaque to
// ThreadSanitizer, so under it the lock is also announced as an
// acquire/release pair; code that locks a record from outside should use
// this guard rather than a bare QMutexLocker.
class ProgressLocker {
public:
    explicit ProgressLocker(BaseProgressData* p);
    ~ProgressLocker();
    ProgressLocker(const ProgressLocker&) = delete;
    ProgressLocker& operator=(const ProgressLocker&) = delete;

private:
    BaseProgressData* m_record;
};

class ProgressScope;

class ProgressData : public BaseProgressData {
public:
    ProgressData();
    ~ProgressData() override;

    void increment() override;
    void increment(int n) override;

    // Closes the current stage (folding what it did into stageDone) and
    // gives the next one the share w of the current scope. Publishes nothing.
    void setStageWeight(double w);

    // Prepares the record for a new run. The display fields, the busy hint
    // and the passive flag are kept.
    void reset();

    double currentFraction() const { return fraction.load(std::memory_order_relaxed); }
    // round(displayRange x fraction) + displayStart, halves away from zero.
    int displayValue() const;

    struct Stage {
        int32_t total;
        double stageBase;
        double stageDone;
        double stageWeight;
        double scale;
        uint8_t indeterminate;
    };

    // The published overall progress, 0 to 1.
    std::atomic<double> fraction;
    // Overall fraction at which the current scope began.
    std::atomic<double> stageBase;
    // Part of the current scope covered by stages already folded in.
    std::atomic<double> stageDone;
    // Part of the current scope the current stage covers.
    std::atomic<double> stageWeight;
    // Part of the whole the current scope covers.
    std::atomic<double> scale;
    // One saved record per open scope.
    std::vector<Stage> stages;
    // Shown for fraction 0, and the span shown between fractions 0 and 1.
    std::atomic<int32_t> displayStart;
    std::atomic<int32_t> displayRange;
    // Flat mode: while set, increments publish done / total (0 without a
    // total) and the stages are ignored; callers that reset a record before
    // a job leave a passive record alone.
    std::atomic<uint8_t> passive;
    // Busy hint: a progress bar shows an indeterminate indicator while set.
    std::atomic<uint8_t> indeterminate;

private:
    friend class ProgressScope;
    void publish();
    void fold();
    void pushStage();
    void popStage();
};

// Maps a nested stage onto the share of the enclosing stage that was
// current when the scope opened, for the length of a block.
class ProgressScope {
public:
    explicit ProgressScope(ProgressData* p);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    ProgressData* m_progress;
};

// Jobs that run at the same time and each open scopes of their own cannot
// share one record: its stage stack would interleave. Each job reports into
// a record of its own instead, and the current stage of the shared record
// advances by the jobs' mean fraction, never backwards. A cancelled shared
// record cancels the jobs at their next step.
class ParallelProgress {
public:
    // Takes over the current stage of shared (null: no progress at all)
    // for `jobs` jobs.
    ParallelProgress(ProgressData* shared, int jobs);
    ~ParallelProgress();
    ParallelProgress(const ParallelProgress&) = delete;
    ParallelProgress& operator=(const ParallelProgress&) = delete;

    // Job i's record; null when there is no shared record.
    ProgressData* job(int i);
    // Counts every job as finished: the stage ends at its full share, also
    // when a job reported less than all of its work.
    void finish();

private:
    class Job;
    ProgressData* m_shared;
    std::vector<std::unique_ptr<Job>> m_jobs;
};

} // namespace DataStorage
} // namespace Vorla
