#pragma once
// The background thread of a brush's job context, and the relay that hands
// its reports to the receiver on the GUI thread.
//
// The thread sleeps on its wait condition while there is nothing to do and
// takes every queued job at once when woken. Its five flags are single
// bytes written by atomic exchange and read without the mutex; the mutex
// guards the context's pending queue and the hand-over of jobs.

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

namespace Vorla {
namespace Document {

class WorkJobContext;

class WorkThread : public QThread {
    Q_OBJECT
public:
    // Not running yet; every flag clear but enabled.
    WorkThread(WorkJobContext* owner, bool enabled);
    ~WorkThread() override;

signals:
    // Connected blocking-queued: the worker waits until the receiver has
    // handled the report on its own thread.
    void SignalToGUI(int tag, const void* userData);

protected:
    void run() override;

private:
    friend class WorkJobContext;
    friend class WorkReportRelay;

    static void set(std::atomic<uint8_t>& flag, bool on) { flag.exchange(on ? 1 : 0); }
    static bool test(const std::atomic<uint8_t>& flag) { return flag.load() != 0; }

    // The mutex and the wait, with the hand-offs announced to the thread
    // sanitizer (Qt's mutex is opaque to it).
    void lock();
    void unlock();
    void sleepOnCondition();

    WorkJobContext* m_owner;
    std::atomic<uint8_t> m_stop;
    std::atomic<uint8_t> m_waiting;
    std::atomic<uint8_t> m_wake;
    std::atomic<uint8_t> m_enabled;
    std::atomic<uint8_t> m_busy;
    QMutex m_mutex;
    QWaitCondition m_condition;
    // Addresses that stand for the report hand-over and for the end of
    // run() in the sanitizer's annotations; never read.
    char m_reportToken = 0;
    char m_finishToken = 0;
};

// Lives on the receiver's thread and calls the receiver's slot for each
// report. Counting the deliveries in progress lets the context see that a
// wait was asked from inside a report, where the worker is blocked until
// the report returns and so can never become idle.
class WorkReportRelay : public QObject {
    Q_OBJECT
public:
    WorkReportRelay(QObject* receiver, int methodIndex, WorkThread* thread);

    // Reports being handled on this object's thread just now.
    int depth() const { return m_depth; }

public slots:
    void deliver(int tag, const void* userData);

private:
    QPointer<QObject> m_receiver;
    int m_method;
    WorkThread* m_thread;
    int m_depth = 0;
};

} // namespace Document
} // namespace Vorla
