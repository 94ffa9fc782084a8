#pragma once
// The base that gives a brush tool its background job thread.
//
// The tool posts jobs from the GUI thread; the thread takes all queued jobs
// in one batch and runs them with the tool's own code, and reports back
// through one signal that blocks the worker until the receiver has handled
// it. What a job is, and what the report tags mean, belongs to the subclass.
//
// Every GUI-side wait (waitIdle, setEnabled(false), stop) polls every 10 ms
// and pumps events meanwhile: the worker may be blocked in a report that
// only the GUI thread can deliver. A wait asked from inside such a report
// returns at once instead, since the worker cannot go on before the report
// returns.
//
// Shutdown: a subclass calls stop() first in its own destructor, before its
// members (the queues the worker reads) go. The base destructor stops a
// thread that still runs as well, but by then the subclass is gone.

#include "datastorage/ProgressData.h"

#include <QEventLoop>
#include <QThread>

namespace Vorla {
namespace Document {

class WorkThread;
class WorkReportRelay;

class WorkJobContext {
public:
    WorkJobContext();
    WorkJobContext(const WorkJobContext&) = delete;
    WorkJobContext& operator=(const WorkJobContext&) = delete;
    virtual ~WorkJobContext();

    // GUI thread. Turns the processing of jobs on or off; turning it off
    // returns once a running batch has ended. Jobs posted meanwhile stay
    // queued until it is turned on again.
    virtual void setEnabled(bool enabled);

    // GUI thread. Creates the thread on first use and connects its reports
    // to receiver's slot (a SLOT() or SIGNAL() signature taking up to
    // (int, const void*)); later calls only switch the enabled flag. Starts
    // the thread when it does not run (also after stop()).
    void start(QObject* receiver, const char* slot, bool enabled, QThread::Priority priority);
    // GUI thread. Queues a copy of job (enqueue) and wakes the thread.
    // Lost without a thread; ignored from inside enqueue.
    void post(const void* job);
    // False without a thread.
    bool isEnabled() const;
    // GUI thread. True while the thread runs and is not idle.
    bool isBusy() const;
    // GUI thread. Waits, pumping events with flags, until the thread is
    // idle. Returns at once on the worker itself.
    void waitIdle(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // GUI thread. Stops the thread and waits until it has ended; a batch in
    // progress is finished first. Harmless to repeat.
    void stop();
    // Worker. Emits the report; returns once the receiver has handled it.
    void emitSignalToGUI(int tag, const void* userData);

    // Reset before every batch unless it is passive; the jobs report into
    // it and test its cancel byte.
    DataStorage::ProgressData* progressData() { return &m_progress; }
    // Null until the first start().
    WorkThread* workThread() const { return m_thread; }

protected:
    // Under the thread's mutex, on the GUI thread: store a copy of job in
    // the pending queue.
    virtual void enqueue(const void* job) = 0;
    // Under the thread's mutex, on the worker: move the pending jobs into
    // the work list; true when there is work. Must not wait for the GUI
    // thread, which may be waiting for the mutex.
    virtual bool takePending() = 0;
    // On the worker, without the mutex: run the work list.
    virtual void processJobs() = 0;

private:
    friend class WorkThread;

    bool isIdle() const;
    // The thread's isRunning(); once it has ended, also takes over what the
    // worker wrote (for the thread sanitizer).
    bool threadRuns() const;
    // True on the receiver's thread while it handles a report.
    bool insideReport() const;
    // Writes the enabled flag under the mutex and wakes the worker.
    void switchEnabled(bool enabled);

    WorkThread* m_thread = nullptr;
    bool m_inPost = false;
    DataStorage::ProgressData m_progress;
    WorkReportRelay* m_relay = nullptr;
};

} // namespace Document
} // namespace Vorla
