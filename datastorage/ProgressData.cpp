/*
 * Turns step counts into one overall fraction that another thread can read without locking. Each
 * increment adds to done and publishes where the current scope began plus its scale times the work
 * covered inside it. Opening a scope saves the stage fields on a stack and makes the current stage
 * the whole range of the nested one; closing it restores them and counts that stage as finished.
 * For each stage setStageWeight comes before setTotal, because setTotal clears done without
 * folding it in. Parallel jobs keep private records and pass only their growth on to the shared
 * one.
 */
#include "datastorage/ProgressData.h"

#include "kernel/SanitizerHandOff.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataStorage {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

ProgressLocker::ProgressLocker(BaseProgressData* p) : m_record(p)
{
    if (!m_record)
        return;
    m_record->mutex.lock();
    handOffAcquire(&m_record->mutex);
}

ProgressLocker::~ProgressLocker()
{
    if (!m_record)
        return;
    // The release is announced while the mutex is still held, just as the acquire follows the
    // lock, so the announced pair stays inside the real critical section.
    handOffRelease(&m_record->mutex);
    m_record->mutex.unlock();
}

BaseProgressData::BaseProgressData()
    : total(0), done(0), mutex(QMutex::Recursive), cancel(0), stop(0)
{
}

BaseProgressData::~BaseProgressData() = default;

void BaseProgressData::increment() { done.fetch_add(1, relaxed); }

void BaseProgressData::increment(int n) { done.fetch_add(n, relaxed); }

void BaseProgressData::setTotal(int n)
{
    ProgressLocker lock(this);
    total.store(n, relaxed);
    done.store(0, relaxed);
}

ProgressData::ProgressData()
    : fraction(0.0), stageBase(0.0), stageDone(0.0), stageWeight(1.0), scale(1.0),
      displayStart(0), displayRange(100), passive(0), indeterminate(0)
{
}

ProgressData::~ProgressData() = default;

void ProgressData::increment()
{
    done.fetch_add(1, relaxed);
    publish();
}

void ProgressData::increment(int n)
{
    done.fetch_add(n, relaxed);
    publish();
}

// One compare-and-swap against the value read first; when another thread
// published in between, this update is dropped and the next one catches up.
void ProgressData::publish()
{
    double expected = fraction.load(relaxed);
    const int t = total.load(relaxed);
    const double r = t > 0 ? double(done.load(relaxed)) / double(t) : 0.0;
    double value;
    if (passive.load(relaxed)) {
        value = r;
    } else {
        double v = stageDone.load(relaxed) + stageWeight.load(relaxed) * r;
        if (v > 1.0)
            v = 1.0;
        // With stageBase 0.2, scale 0.5, nothing folded and weight 1.0, step 1 of 4 publishes 0.2
        // + 0.5 x 0.25 = 0.325.
        value = stageBase.load(relaxed) + scale.load(relaxed) * v;
    }
    fraction.compare_exchange_strong(expected, value, relaxed, relaxed);
}

// Counts the finished part of the current stage, at most its full weight.
void ProgressData::fold()
{
    const int d = done.load(relaxed);
    const int t = total.load(relaxed);
    if (d > 0 && t > 0) {
        const double part = std::min(1.0, double(d) / double(t));
        // A stage of weight 0.4 left after 3 of 4 steps adds 0.3. Clearing done afterwards keeps a
        // second fold from counting the same steps again.
        stageDone.store(stageDone.load(relaxed) + part * stageWeight.load(relaxed), relaxed);
        done.store(0, relaxed);
    }
}

void ProgressData::setStageWeight(double w)
{
    ProgressLocker lock(this);
    fold();
    const double sd = stageDone.load(relaxed);
    // The share is cut to what the scope has left: with 0.7 folded in, a request for 0.5 becomes
    // 0.3.
    stageWeight.store(sd + w > 1.0 ? 1.0 - sd : w, relaxed);
}

void ProgressData::reset()
{
    ProgressLocker lock(this);
    total.store(0, relaxed);
    done.store(0, relaxed);
    cancel.exchange(0);
    stop.exchange(0);
    fraction.exchange(0.0);
    stageBase.store(0.0, relaxed);
    stageDone.store(0.0, relaxed);
    stageWeight.store(1.0, relaxed);
    scale.store(1.0, relaxed);
    stages.clear();
}

int ProgressData::displayValue() const
{
    return int(std::lround(double(displayRange.load(relaxed)) * fraction.load(relaxed))) +
           displayStart.load(relaxed);
}

void ProgressData::pushStage()
{
    ProgressLocker lock(this);
    fold();
    stages.push_back(Stage{total.load(relaxed), stageBase.load(relaxed), stageDone.load(relaxed), stageWeight.load(relaxed),
                           scale.load(relaxed), indeterminate.load(relaxed)});
    // Needs the outer stageWeight, so it must run before that is set to 1.0 below. A stage of
    // weight 0.5 inside a scope of scale 0.5 gives the nested scope 0.25 of the whole.
    scale.store(stageWeight.load(relaxed) * scale.load(relaxed), relaxed);
    done.store(0, relaxed);
    stageBase.store(fraction.load(relaxed), relaxed);
    stageDone.store(0.0, relaxed);
    stageWeight.store(1.0, relaxed);
}

// Workers of one parallel loop may open and close scopes on one record at
// the same time; the stack then interleaves and the values are only
// approximate, and a close that finds the stack empty does nothing.
void ProgressData::popStage()
{
    ProgressLocker lock(this);
    if (stages.empty())
        return;
    const Stage s = stages.back();
    stages.pop_back();
    done.store(0, relaxed);
    total.store(s.total, relaxed);
    stageBase.store(s.stageBase, relaxed);
    stageWeight.store(s.stageWeight, relaxed);
    scale.store(s.scale, relaxed);
    indeterminate.store(s.indeterminate, relaxed);
    // The enclosing stage counts in full, however little the nested scope reported: 0.2 done plus
    // weight 0.3 gives 0.5.
    double sd = s.stageDone + s.stageWeight;
    // A level that never set a weight counts as not yet begun.
    if (s.stageWeight == 1.0 && sd == 1.0)
        sd = 0.0;
    // Keeping 1.0 for such a level would make a later setStageWeight cut its share to 1.0 - 1.0 =
    // 0.
    stageDone.store(sd, relaxed);
}

ProgressScope::ProgressScope(ProgressData* p) : m_progress(p)
{
    if (m_progress)
        m_progress->pushStage();
}

ProgressScope::~ProgressScope()
{
    if (m_progress)
        m_progress->popStage();
}

// ---------------------------------------------------------------------------
// ParallelProgress

namespace {
// Steps of the shared record per job.
constexpr int kJobUnits = 10000;
} // namespace

class ParallelProgress::Job : public ProgressData {
public:
    explicit Job(ProgressData* shared) : m_shared(shared) {}

    void increment() override
    {
        // Publishes the job's own fraction first, because forward() reads it.
        ProgressData::increment();
        forward();
    }
    void increment(int n) override
    {
        ProgressData::increment(n);
        forward();
    }

    // Hands the shared record the steps not yet reported, up to `units`.
    void report(int units)
    {
        int before = m_reported.load(relaxed);
        // A failed exchange reloads before, so the loop ends once another thread has reported as
        // much. The winner keeps the old value in before: going from 2500 to 4000 hands on 1500
        // steps exactly once.
        while (units > before && !m_reported.compare_exchange_weak(before, units, relaxed, relaxed)) {
        }
        if (units > before)
            m_shared->increment(units - before);
    }

private:
    void forward()
    {
        if (m_shared->isCancelled())
            setCancel();
        const double f = std::min(1.0, std::max(0.0, currentFraction()));
        report(int(f * kJobUnits));
    }

    ProgressData* m_shared;
    std::atomic<int> m_reported{0};
};

ParallelProgress::ParallelProgress(ProgressData* shared, int jobs) : m_shared(shared)
{
    if (!m_shared || jobs <= 0)
        return;
    // With 4 jobs the total is 40000, so one job at half adds 5000, an eighth of the stage. The
    // product must fit an int.
    m_shared->setTotal(jobs * kJobUnits);
    for (int i = 0; i < jobs; ++i) {
        m_jobs.push_back(std::make_unique<Job>(m_shared));
        if (m_shared->isCancelled())
            m_jobs.back()->setCancel();
    }
}

ParallelProgress::~ParallelProgress() = default;

ProgressData* ParallelProgress::job(int i)
{
    return i >= 0 && size_t(i) < m_jobs.size() ? m_jobs[size_t(i)].get() : nullptr;
}

void ParallelProgress::finish()
{
    // Jobs that already reported all their units add nothing here; the others are topped up,
    // including what truncation in forward() held back.
    for (const std::unique_ptr<Job>& j : m_jobs)
        j->report(kJobUnits);
}

} // namespace DataStorage
} // namespace Vorla
