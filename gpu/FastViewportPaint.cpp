// How a fast viewport gets onto the screen: the repaint timer that coalesces
// requests, the frame decision of what to redraw, the drawing with partial
// redraw through depth masks, and the release of its GPU objects.

#include "gpu/ClipperItem.h"
#include "gpu/Decoration.h"
#include "gpu/DrawItemWO.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QtGui/qopengl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>

namespace Vorla {
namespace GPU {

namespace {

// One step of the animation and the delay of a follow-up frame.
constexpr int kFrameMs = 32;
// How long a timer tick sleeps while the application is in the background.
constexpr unsigned long kIdleSleepMs = 16;

// Null stands for the built-in monotonic clock, which now() falls back to.
std::atomic<FastViewport::ClockFunction> g_clock{nullptr};

// Counts from its own first call, so only differences between two readings mean anything.
int64_t monotonicMilliseconds()
{
    static QElapsedTimer timer;
    // The initialiser of this second static starts the timer exactly once, before the first
    // reading.
    static const bool started = (timer.start(), true);
    (void)started;
    return timer.elapsed();
}

int64_t now()
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // stores a new one in between.
    const FastViewport::ClockFunction clock = g_clock.load();
    return clock ? clock() : monotonicMilliseconds();
}

} // namespace

// Passing null restores the built-in clock. m_clockStart is left alone, so a start time taken from
// the previous clock is compared with the new one until the repaint clock restarts.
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
        // Zero means that no timer runs, and timerEvent and the restart logic rely on that.
        m_timerId = 0;
    }
}

// Overwrites m_timerId, so a running timer must be stopped first or its id is lost. The repaint
// clock is left to the caller.
void FastViewport::startRepaintTimer(int delay, int interval)
{
    m_repaintDelay = delay;
    m_timerInterval = interval;
    m_timerId = startTimer(interval, Qt::CoarseTimer);
}

// Merges requests into one timer that ticks at half the delay, while timerEvent drops ticks until
// the full delay has passed. A hidden viewport neither counts the request nor starts a timer.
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
    // With a running delay of 32, a request for 16 is served by it (2 * 16 >= 32), while one for
    // 10 replaces it with delay 10 and interval 5. The clock is not restarted then, so time
    // already waited still counts.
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
    // Ticks that are not from the current repaint timer are passed on to the base class.
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QObject::timerEvent(event);
        return;
    }
    const int64_t elapsed = RepaintClockElapsed();
    if (elapsed < m_repaintDelay)
        return;
    // Only whole steps are taken off the clock, so the remainder carries over: 70 ms give 2 steps,
    // move the start by 64 and leave 6. With a delay of 10 and 12 ms elapsed, steps is 0 and the
    // clock stays, yet a step is still flagged as due.
    const int64_t steps = elapsed / kFrameMs;
    m_clockStart += steps * kFrameMs;
    m_animationTicks += uint64_t(steps);
    m_animationStepDue = true;

    // The timer keeps running on this path, so a later tick tries again; the sleep slows the ticks
    // down but blocks this thread meanwhile.
    if (!m_widget || !m_widget->HasContext()) {
        QThread::msleep(kIdleSleepMs);
        return;
    }
    if (!QApplication::activeWindow()) {
        const IRect r = GetViewportRect();
        // Cursor position relative to the viewport's top left corner. With no active window, a
        // frame is requested only while the cursor is over the viewport.
        const QPoint p = m_widget->mapFromGlobal(QCursor::pos()) - QPoint(r.x0, r.y0);
        if (!GetViewportMaxPos().contains(p)) {
            QThread::msleep(kIdleSleepMs);
            return;
        }
    }
    m_widget->RequestUpdate();
}

// Runs once a frame is finished or found unnecessary. OnTestPaintGPU zeroes the pending count
// before preparing items, so a count above zero here means that another frame was asked for since.
void FastViewport::RestartRepaintTimer()
{
    m_animationStepDue = false;
    if (m_pendingRequests == 0) {
        stopRepaintTimer();
        return;
    }
    // A running timer with a delay of 32 to 64 is kept. A shorter or longer one, say 10 or 100, is
    // replaced by the 32 ms follow-up without resetting the clock, which restarts only if no timer
    // was running.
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
    // In this mode nothing is released.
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

// ---------------------------------------------------------------------------
// The partial-redraw mask

namespace {
// Own bounds, and no depth clear between two such masks.
constexpr uint32_t kPartialMaskFlags = ClipperItem::UseOwnBounds | 0x400;
// Must match the bit in kPartialMaskFlags. Both masks of a paint carry it and hold the same
// region, so going from one to the other needs no depth clear.
constexpr uint32_t kNoDepthClearBetweenMasks = 0x400;
} // namespace

FastViewport::sPartialDrawMask::sPartialDrawMask()
{
    setFlags(kPartialMaskFlags);
}

FastViewport::sPartialDrawMask::~sPartialDrawMask() = default;

void FastViewport::sPartialDrawMask::SetRegion(const Detail::RectList& region)
{
    m_region = region;
    // This is only the bounding box; Apply draws the exact rectangles.
    setRectAndBounds(DRect(m_region.bounds()));
}

// Left empty because prepareEntry asks only an item's own clipper, while these masks are put into
// the entries later, in OnPaintGPU.
void FastViewport::sPartialDrawMask::AddToUpdateRect(IRect&, const IRect&) {}

// Ignores the region passed by drawList and draws the one stored by SetRegion.
void FastViewport::sPartialDrawMask::Apply(FastViewport* viewport, const Detail::RectList&)
{
    if (viewport && viewport->GetGPUWidget())
        viewport->GetGPUWidget()->DrawMaskRects(m_region.rects());
}

// ---------------------------------------------------------------------------
// The frame decision

void FastViewport::prepareEntry(DrawItemGPU* item, std::vector<DrawEntry>& list, const IRect& clip)
{
    // Receives what this item alone needs redrawn; it is merged into m_updateRegion only if the
    // entry is not dropped below.
    Detail::RectList dirty;
    if (!item->prepare(*this, dirty, clip, m_animationStepDue, &m_pendingRequests))
        return;
    DrawEntry entry;
    entry.item = item;
    ClipperItem* clipper = item->clipper();
    if (clipper && !clipper->rect().isEmpty()) {
        IRect r;
        clipper->AddToUpdateRect(r, clip);
        if (clipper->flags() & ClipperItem::UseOwnBounds) {
            // A clipper with its own bounds drops the entry, along with its dirty region, when its
            // area misses the bounding box of what changed.
            if (r.isEmpty() || dirty.bounds().intersected(r).isEmpty())
                return;
            entry.clipper = clipper;
            entry.clip = r;
        } else if (!r.isEmpty()) {
            // Other clippers are narrowed to the changed area; if nothing is left, the entry stays
            // in the list without a clipper.
            entry.clip = r.intersected(dirty.bounds());
            if (!entry.clip.isEmpty())
                entry.clipper = clipper;
        }
    }
    if (m_updateRegion.isEmpty())
        m_updateRegion = dirty;
    else
        for (const IRect& r : dirty)
            m_updateRegion.add(r);
    // Listed even if its own dirty region is empty, since drawList must redraw it when another
    // item's region touches it.
    list.push_back(entry);
}

// Decides the frame and fills the lists, flags and region that OnPaintGPU consumes, so it has to
// run first.
void FastViewport::OnTestPaintGPU(bool forceRepaint, int* paints, int* present)
{
    // Set before the visibility test, so a repaint forced while hidden stays pending until a frame
    // is decided for a visible viewport.
    if (forceRepaint)
        m_fullRepaint = true;
    // Reset before the early return, so that OnPaintGPU finds an empty region and draws nothing
    // for a hidden viewport.
    m_updateRegion.clear();
    m_clearBackground = m_fullRedraw = m_hasBaseImage = m_imageSmaller = false;
    m_itemDrawList.clear();
    m_decorationDrawList.clear();
    if (!isShown() || GetViewportRect().isEmpty())
        return;
    // Must precede prepareEntry, which hands this counter's address to the items.
    m_pendingRequests = 0;
    UpdatePatternTextures();

    const ISize view = GetViewportSize();
    m_localRect = IRect(0, 0, view.width, view.height);

    // The part of the viewport the base image covers.
    const ISize base = baseImageSize();
    const bool validBase = base.width > 0 && base.height > 0;
    m_imageArea = m_localRect;
    if (validBase) {
        const DPoint z = GetImageScale();
        const DPoint o = m_geometry.GetViewOffset();
        // A base 1000 wide at scale 0.5 and offset 100 spans -100 to 400, which a view 600 wide
        // cuts to 0 to 400.
        DRect r(-o.x, -o.y, double(base.width) * z.x - o.x, double(base.height) * z.y - o.y);
        if (r.x1 == r.x0)
            r.x1 = nextUp(r.x1);
        if (r.y1 == r.y0)
            r.y1 = nextUp(r.y1);
        const IRect a = r.rounded();
        m_imageArea = a.isEmpty() ? a : a.intersected(m_localRect);
    }

    const IRect& a = m_imageArea;
    const bool smaller = a.width() < view.width || a.height() < view.height;
    // True above one ninth of the view's area: in a 900 x 600 view, 300 x 200 is exactly a ninth
    // and not large. The 64-bit products avoid overflow.
    const bool large = 9 * int64_t(a.width()) * int64_t(a.height()) > int64_t(view.width) * int64_t(view.height);
    const bool navigator = objectName() == QLatin1String("NavigatorViewport");
    if (a.isEmpty() || !validBase) {
        m_clearBackground = m_fullRedraw = true;
        m_hasBaseImage = false;
    } else if (navigator) {
        m_clearBackground = true;
        m_fullRedraw = !smaller;
        m_hasBaseImage = true;
    } else if (!smaller) {
        // An image that fills the view hides the background, so it is cleared only on a full
        // repaint.
        m_clearBackground = m_fullRedraw = m_fullRepaint;
        m_hasBaseImage = true;
    } else {
        m_clearBackground = true;
        // If this is false, OnPaintGPU clears just the border around the image.
        m_fullRedraw = large && m_fullRepaint;
        m_hasBaseImage = true;
    }
    m_imageSmaller = m_hasBaseImage && smaller;

    if (m_fullRepaint || (m_clearBackground && m_fullRedraw))
        m_updateRegion.add(m_localRect);
    if (m_hasBaseImage)
        for (DrawItemWO* item : m_items)
            prepareEntry(item, m_itemDrawList, m_imageArea);
    for (Decoration* decoration : m_decorations)
        prepareEntry(decoration, m_decorationDrawList, m_localRect);
    // Cleared only now because the decisions above read it.
    m_fullRepaint = false;

    if (m_updateRegion.isEmpty()) {
        // OnPaintGPU returns early on an empty region and would not reach its own call, so the
        // timer is settled here.
        RestartRepaintTimer();
    } else if (paints) {
        *paints += 1;
    }
    if (present)
        *present += 1;
}

// ---------------------------------------------------------------------------
// Drawing

void FastViewport::drawList(const std::vector<DrawEntry>& list, ClipperItem*& current)
{
    // The caller's current clipper is updated by reference, so the mask left by the items carries
    // over to the decorations.
    GPUWidget* widget = m_widget.data();
    for (const DrawEntry& entry : list) {
        // Tested before the mask is touched, so a skipped item causes no mask change.
        if (!entry.item->intersects(m_updateRegion))
            continue;
        if (entry.clipper != current) {
            if (entry.clipper) {
                // The depth survives only if both the old and the new clipper allow it.
                const bool keepDepth = current && (current->flags() & kNoDepthClearBetweenMasks) &&
                                       (entry.clipper->flags() & kNoDepthClearBetweenMasks);
                widget->BeginDepthMask(!keepDepth, (entry.clipper->flags() & ClipperItem::UseOwnBounds) ? 1.0f : 0.0f);
                entry.clipper->Apply(this, Detail::RectList(entry.clip));
                widget->UseDepthMask();
            } else {
                widget->EndDepthMask();
            }
            current = entry.clipper;
        }
        entry.item->draw(*this, m_updateRegion);
    }
}

void FastViewport::OnPaintGPU()
{
    if (m_updateRegion.isEmpty() || !m_widget)
        return;
    GPUWidget* widget = m_widget.data();
    const IRect vr = GetViewportRect();
    const ISize view = GetViewportSize();

    // Device pixels, with GL's y axis upwards.
    const int ratio = std::max(1, widget->window()->devicePixelRatio());
    const int deviceHeight = ratio * widget->height();
    auto device = [&](const IRect& r) {
        return IRect((r.x0 + vr.x0) * ratio, (r.y0 + vr.y0) * ratio, (r.x1 + vr.x0) * ratio, (r.y1 + vr.y0) * ratio);
    };
    // GL counts y from the bottom: with a device height of 1200, rows 40 to 240 become y 960 and
    // height 200.
    auto scissor = [&](const IRect& d) { glScissor(d.x0, deviceHeight - d.y1, d.width(), d.height()); };
    const IRect deviceL = device(m_localRect);
    const IRect deviceA = device(m_imageArea);

    glViewport(deviceL.x0, deviceHeight - deviceL.y1, deviceL.width(), deviceL.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the viewport's top left with y downwards, in logical pixels.
    glOrtho(0.0, double(float(view.width)), double(float(view.height)), 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (m_clearBackground) {
        glClearColor(float(m_backgroundColor.red()) / 255.0f, float(m_backgroundColor.green()) / 255.0f,
                     float(m_backgroundColor.blue()) / 255.0f, float(m_backgroundColor.alpha()) / 255.0f);
        if (m_fullRedraw) {
            if (vr == IRect(0, 0, widget->width(), widget->height())) {
                glClear(GL_COLOR_BUFFER_BIT);
            } else {
                // glClear ignores glViewport, so without the scissor it would wipe the rest of the
                // widget.
                glEnable(GL_SCISSOR_TEST);
                scissor(deviceL);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            }
        } else {
            // Only the border around the image.
            glEnable(GL_SCISSOR_TEST);
            IRect pieces[4];
            const int n = IRect::subtract(deviceL, deviceA, pieces);
            for (int i = 0; i < n; ++i) {
                scissor(pieces[i]);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
        }
    }

    widget->SetAnimationStamp(m_animationTicks * uint64_t(kFrameMs));

    sPartialDrawMask itemMask;
    sPartialDrawMask decorationMask;
    // Without a full clear, old pixels stay on screen, so entries lacking a clipper are masked to
    // the update region.
    if (!(m_clearBackground && m_fullRedraw)) {
        itemMask.SetRegion(m_updateRegion);
        decorationMask.SetRegion(m_updateRegion);
        for (DrawEntry& entry : m_itemDrawList)
            if (!entry.clipper)
                entry.clipper = &itemMask;
        for (DrawEntry& entry : m_decorationDrawList)
            if (!entry.clipper)
                entry.clipper = &decorationMask;
    }

    ClipperItem* current = nullptr;
    if (m_hasBaseImage) {
        if (m_imageSmaller) {
            const IRect& a = m_imageArea;
            const FPoint frame[5] = {{float(a.x0 - 1), float(a.y0 - 1)},
                                     {float(a.x1), float(a.y0 - 1)},
                                     {float(a.x1), float(a.y1)},
                                     {float(a.x0 - 1), float(a.y1)},
                                     {float(a.x0 - 1), float(a.y0 - 1)}};
            // The frame lies one pixel outside the image area, so it is drawn before the scissor
            // that confines the items to that area.
            widget->DrawLinesColored(frame, 5, true, QColor(Qt::black), 0x1FFFF, 1.0f);
            glEnable(GL_SCISSOR_TEST);
            scissor(deviceA);
        }
        drawList(m_itemDrawList, current);
        if (m_imageSmaller)
            glDisable(GL_SCISSOR_TEST);
    }
    drawList(m_decorationDrawList, current);
    if (current)
        widget->EndDepthMask();

    RestartRepaintTimer();
    // A further paint without a new decision then returns at once.
    m_updateRegion.clear();
    // The masks go with this paint.
    for (std::vector<DrawEntry>* list : {&m_itemDrawList, &m_decorationDrawList})
        for (DrawEntry& entry : *list)
            if (entry.clipper == &itemMask || entry.clipper == &decorationMask)
                entry.clipper = nullptr;
}

} // namespace GPU
} // namespace Vorla
