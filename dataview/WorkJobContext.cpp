#include "dataview/WorkJobContext.h"

#include "dataview/WorkThread.h"
#include "gpu/DvLog.h"
#include "kernel/SanitizerHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Vorla {
namespace Document {

namespace {

// A queued connection copies its arguments through Qt's type system, which
// must know "const void*" or the report fails at run time ("Cannot queue
// arguments").
void registerReportTypes()
{
    static const int id = qRegisterMetaType<const void*>("const void*");
    (void)id;
}

// The receiver's method named by a SLOT() or SIGNAL() signature, when it
// can take the report's (int, const void*); -1 otherwise.
int reportMethod(QObject* receiver, const char* slot)
{
    if (!receiver || !slot || slot[0] < '0' || slot[0] > '2' || !slot[1])
        return -1;
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    const int index = receiver->metaObject()->indexOfMethod(signature.constData());
    if (index < 0 || !QMetaObject::checkConnectArgs("SignalToGUI(int,const void*)", signature.constData()))
        return -1;
    return index;
}

} // namespace

WorkJobContext::WorkJobContext() = default;

WorkJobContext::~WorkJobContext()
{
    if (m_thread) {
        if (m_thread->isRunning())
            qCWarning(GPU::dvLogCategory, "job thread still running when its context was destroyed\n");
        stop();
        if (threadRuns())
            qFatal("job context destroyed inside its own thread's report");
        delete m_thread;
        m_thread = nullptr;
    }
    delete m_relay;
    m_relay = nullptr;
}

void WorkJobContext::start(QObject* receiver, const char* slot, bool enabled, QThread::Priority priority)
{
    if (!m_thread) {
        registerReportTypes();
        m_thread = new WorkThread(this, enabled);
        m_thread->moveToThread(m_thread);
        const int method = reportMethod(receiver, slot);
        if (method >= 0) {
            m_relay = new WorkReportRelay(receiver, method, m_thread);
            m_relay->moveToThread(receiver->thread());
            QObject::connect(m_thread, &WorkThread::SignalToGUI, m_relay, &WorkReportRelay::deliver,
                             Qt::BlockingQueuedConnection);
        } else {
            qCWarning(GPU::dvLogCategory, "job thread reports go nowhere: no slot %s on %s\n", slot ? slot : "(null)",
                      receiver ? receiver->metaObject()->className() : "(null)");
        }
    } else if (WorkThread::test(m_thread->m_enabled) != enabled) {
        switchEnabled(enabled);
    }
    if (!threadRuns()) {
        WorkThread::set(m_thread->m_stop, false);
        m_thread->start(priority);
    }
}

void WorkJobContext::switchEnabled(bool enabled)
{
    // Under the mutex, so that a worker between its enabled test and its
    // sleep cannot miss the wake-up.
    m_thread->lock();
    WorkThread::set(m_thread->m_enabled, enabled);
    if (enabled)
        WorkThread::set(m_thread->m_wake, true);
    m_thread->m_condition.wakeAll();
    m_thread->unlock();
}

void WorkJobContext::post(const void* job)
{
    if (!m_thread || m_inPost)
        return;
    m_thread->lock();
    m_inPost = true;
    enqueue(job);
    m_inPost = false;
    WorkThread::set(m_thread->m_wake, true);
    m_thread->m_condition.wakeAll();
    m_thread->unlock();
}

void WorkJobContext::setEnabled(bool enabled)
{
    if (!m_thread || WorkThread::test(m_thread->m_enabled) == enabled)
        return;
    switchEnabled(enabled);
    if (!enabled)
        waitIdle(QEventLoop::ExcludeUserInputEvents);
}

bool WorkJobContext::isEnabled() const { return m_thread && WorkThread::test(m_thread->m_enabled); }

// No wake-up pending and the worker asleep on its condition (the in-post
// terms matter only to a test made from inside enqueue).
bool WorkJobContext::isIdle() const
{
    const WorkThread* t = m_thread;
    return (m_inPost || !WorkThread::test(t->m_wake)) &&
           (WorkThread::test(t->m_waiting) || (m_inPost && !WorkThread::test(t->m_busy)));
}

bool WorkJobContext::isBusy() const { return m_thread && threadRuns() && !isIdle(); }

bool WorkJobContext::threadRuns() const
{
    if (m_thread->isRunning())
        return true;
    // Whatever the worker did before run() returned is now ours to see.
    handOffAcquire(&m_thread->m_finishToken);
    return false;
}

bool WorkJobContext::insideReport() const
{
    return m_relay && QThread::currentThread() == m_relay->thread() && m_relay->depth() > 0;
}

void WorkJobContext::waitIdle(QEventLoop::ProcessEventsFlags flags)
{
    if (!m_thread || QThread::currentThread() == m_thread || !threadRuns() || isIdle())
        return;
    if (insideReport()) {
        qCWarning(GPU::dvLogCategory, "not waiting for the job thread from inside its own report\n");
        return;
    }
    while (m_thread && threadRuns() && !isIdle()) {
        QThread::msleep(10);
        QCoreApplication::processEvents(flags);
    }
}

void WorkJobContext::stop()
{
    if (!m_thread)
        return;
    m_thread->lock();
    WorkThread::set(m_thread->m_stop, true);
    WorkThread::set(m_thread->m_enabled, false);
    m_thread->m_condition.wakeAll();
    m_thread->unlock();
    if (!threadRuns())
        return;
    if (insideReport()) {
        // The worker goes on only once this report returns; it then sees
        // the stop flag and ends by itself.
        qCWarning(GPU::dvLogCategory, "job thread stop asked from inside its own report: not waiting\n");
        return;
    }
    while (m_thread && threadRuns()) {
        QThread::msleep(10);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // run() has returned; only Qt's own clean-up may still be on its way.
    if (m_thread)
        m_thread->wait();
}

void WorkJobContext::emitSignalToGUI(int tag, const void* userData)
{
    if (!m_thread)
        return;
    handOffRelease(&m_thread->m_reportToken);
    emit m_thread->SignalToGUI(tag, userData);
    handOffAcquire(&m_thread->m_reportToken);
}

} // namespace Document
} // namespace Vorla
