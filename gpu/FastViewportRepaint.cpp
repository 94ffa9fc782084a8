// The repaint timer of the fast viewport, the release of its GPU objects and
// the frame slots its widget calls.

#include "gpu/Decoration.h"
#include "gpu/DrawItemWO.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimerEvent>

#include <atomic>

namespace Vorla {
namespace GPU {

namespace {

// One step of the animation and the delay of a follow-up frame.
constexpr int kFrameMs = 32;
// How long a timer tick sleeps while the application is in the background.
constexpr unsigned long kIdleSleepMs = 16;

std::atomic<FastViewport::ClockFunction> g_clock{nullptr};

int64_t monotonicMilliseconds()
{
    static QElapsedTimer timer;
    static const bool started = (timer.start(), true);
    (void)started;
    return timer.elapsed();
}

int64_t now()
{
    const FastViewport::ClockFunction clock = g_clock.load();
    return clock ? clock() : monotonicMilliseconds();
}

} // namespace

void FastViewport::setClockForTesting(ClockFunction clock)
{
    g_clock.store(clock);
}

void FastViewport::restartRepaintClock()
{
    m_clockStart = now();
}

int64_t FastViewport::RepaintClockElapsed() const
{
    return now() - m_clockStart;
}

void FastViewport::stopRepaintTimer()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void FastViewport::startRepaintTimer(int delay, int interval)
{
    m_repaintDelay = delay;
    m_timerInterval = interval;
    m_timerId = startTimer(interval, Qt::CoarseTimer);
}

void FastViewport::Repaint(int deferMS)
{
    if (!isShown())
        return;
    // In the background a frame is drawn at once rather than waited for.
    if (m_widget->HasContext() && !QApplication::activeWindow() && deferMS < kFrameMs) {
        m_widget->RequestUpdate();
        return;
    }
    ++m_pendingRequests;
    if (m_timerId) {
        // A timer at most twice as patient as this request serves it too.
        if (2 * deferMS >= m_repaintDelay)
            return;
        stopRepaintTimer();
    } else {
        restartRepaintClock();
    }
    startRepaintTimer(deferMS, deferMS / 2);
}

void FastViewport::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QObject::timerEvent(event);
        return;
    }
    const int64_t elapsed = RepaintClockElapsed();
    if (elapsed < m_repaintDelay)
        return;
    const int64_t steps = elapsed / kFrameMs;
    m_clockStart += steps * kFrameMs;
    m_animationTicks += uint64_t(steps);
    m_animationStepDue = true;

    if (!m_widget || !m_widget->HasContext()) {
        QThread::msleep(kIdleSleepMs);
        return;
    }
    if (!QApplication::activeWindow()) {
        const IRect r = GetViewportRect();
        const QPoint p = m_widget->mapFromGlobal(QCursor::pos()) - QPoint(r.x0, r.y0);
        if (!GetViewportMaxPos().contains(p)) {
            QThread::msleep(kIdleSleepMs);
            return;
        }
    }
    m_widget->RequestUpdate();
}

void FastViewport::RestartRepaintTimer()
{
    m_animationStepDue = false;
    if (m_pendingRequests == 0) {
        stopRepaintTimer();
        return;
    }
    if (m_repaintDelay >= kFrameMs) {
        if (m_timerId) {
            if (m_repaintDelay <= 2 * kFrameMs)
                return;
            stopRepaintTimer();
        } else {
            restartRepaintClock();
        }
    } else if (m_timerId) {
        stopRepaintTimer();
    } else {
        restartRepaintClock();
    }
    startRepaintTimer(kFrameMs, kFrameMs / 2);
}

void FastViewport::OnCleanupGPU(bool onlyVRAM_Objects)
{
    if (onlyVRAM_Objects)
        return;
    if (!m_widget || !m_widget->HasContext())
        return;
    // The caller has made the context current.
    for (DrawItemWO* item : m_items)
        item->releaseGPUObjects();
    for (Decoration* decoration : m_decorations)
        decoration->releaseGPUObjects();
    destroyPatternTextures(true);
}

// The frame decision. The viewport does not draw yet: a frame only answers
// the requests and the full repaint that asked for it, so that the timer
// stops.
void FastViewport::OnTestPaintGPU(bool forceRepaint, int*, int*)
{
    if (forceRepaint)
        m_fullRepaint = true;
    if (!isShown() || GetViewportRect().isEmpty())
        return;
    m_pendingRequests = 0;
    m_fullRepaint = false;
    RestartRepaintTimer();
}

void FastViewport::OnPaintGPU() {}

} // namespace GPU
} // namespace Vorla
