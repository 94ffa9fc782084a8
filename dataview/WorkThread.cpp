#include "dataview/WorkThread.h"

#include "dataview/WorkJobContext.h"
#include "kernel/SanitizerHandOff.h"

#include <QMetaObject>

#if defined(VORLA_TSAN)
// Qt ends a thread by waking its internal "done" condition under a QMutex
// the sanitizer cannot see, so deleting a finished QThread looks like a race
// with that last wake-up. Weak, so that a program-wide list can replace it.
extern "C" __attribute__((weak, visibility("default"))) const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}
#endif

namespace Vorla {
namespace Document {

WorkThread::WorkThread(WorkJobContext* owner, bool enabled)
    : QThread(nullptr), m_owner(owner), m_stop(0), m_waiting(0), m_wake(0), m_enabled(enabled ? 1 : 0),
      m_busy(0)
{
}

WorkThread::~WorkThread() = default;

void WorkThread::lock()
{
    m_mutex.lock();
    handOffAcquire(&m_mutex);
}

void WorkThread::unlock()
{
    handOffRelease(&m_mutex);
    m_mutex.unlock();
}

void WorkThread::sleepOnCondition()
{
    handOffRelease(&m_mutex);
    m_condition.wait(&m_mutex);
    handOffAcquire(&m_mutex);
}

// The worker loop. takePending runs under the mutex, processJobs without
// it, so the GUI thread can queue more jobs while a batch runs; a batch
// never sees a job posted after its takePending returned.
void WorkThread::run()
{
    while (!test(m_stop)) {
        set(m_busy, false);
        lock();
        if (test(m_enabled) && m_owner->takePending()) {
            set(m_busy, true);
            set(m_wake, false);
            unlock();
            if (test(m_enabled)) {
                DataStorage::ProgressData* progress = m_owner->progressData();
                if (!progress->passive.load())
                    progress->reset();
            }
            m_owner->processJobs();
            continue;
        }
        if (test(m_stop)) {
            unlock();
            break;
        }
        set(m_waiting, true);
        set(m_wake, false);
        sleepOnCondition();
        set(m_waiting, false);
        unlock();
    }
    set(m_busy, false);
    handOffRelease(&m_finishToken);
}

WorkReportRelay::WorkReportRelay(QObject* receiver, int methodIndex, WorkThread* thread)
    : QObject(nullptr), m_receiver(receiver), m_method(methodIndex), m_thread(thread)
{
}

void WorkReportRelay::deliver(int tag, const void* userData)
{
    handOffAcquire(&m_thread->m_reportToken);
    ++m_depth;
    struct Leave {
        WorkReportRelay* relay;
        ~Leave()
        {
            --relay->m_depth;
            handOffRelease(&relay->m_thread->m_reportToken);
        }
    } leave{this};
    // A receiver destroyed meanwhile gets nothing, as a direct connection
    // would have been dropped with it.
    if (QObject* receiver = m_receiver.data()) {
        void* argv[] = {nullptr, &tag, &userData};
        QMetaObject::metacall(receiver, QMetaObject::InvokeMetaMethod, m_method, argv);
    }
}

} // namespace Document
} // namespace Vorla
