/*
 * Runs one filter pass over the context's image on its own thread and leaves the outcome in the
 * context's result plane. The owner calls setSettings and then starts the thread; run wraps
 * filter, which reuses the stored result, runs the classic pipeline or runs an AI cache, depending
 * on the settings. Settings and result are stored as a pair only after a completed pass. Stages
 * report progress and see cancellation through the shared progress object.
 */
#include "filter/CalcThread.h"

#include "filter/DenoiseContext.h"
#include "filter/FilterCore.h"
#include "filter/MixAndSharp.h"
#include "filter/SettingsCompare.h"

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <exception>

namespace Vorla {

using DataStorage::PixelPlane;

namespace {

// Every field from chkUseOldAlg to the end of the record to zero.
void clearClassicFields(FltOption& o)
{
    // Fields declared before chkUseOldAlg keep their values, so the order of fields in FltOption
    // matters here.
    const size_t from = offsetof(FltOption, chkUseOldAlg);
    std::memset(reinterpret_cast<unsigned char*>(&o) + from, 0, sizeof(FltOption) - from);
}

} // namespace

int aiCacheIndex(int curAImode)
{
    return curAImode < 0 || curAImode > 2 ? 0 : curAImode;
}

s_denoiseSharp postAiSharpening(const FltOption& settings)
{
    s_denoiseSharp sharp;
    sharp.sharpenEnabled = 1;
    sharp.unsharpAmount = settings.ap_post_sharpen;
    sharp.unsharpRadius = 20;
    sharp.refineEdges = settings.ap_post_refineEdges;
    return sharp;
}

CalcThread::CalcThread(NN::DenoiseContext* context, QObject* parent) : QThread(parent), m_context(context)
{
    clearClassicFields(m_previous);
    // A completed AI run stores a mode of 0 to 2, so -1 marks a record that came from no such run.
    m_previous.curAImode = -1;
    m_progress.displayStart.store(0);
    m_progress.displayRange.store(100);
}

CalcThread::~CalcThread() = default;

// No lock guards m_current, which filter() reads and also changes, so call this only while the
// thread is not running.
void CalcThread::setSettings(const FltOption& settings) { std::memcpy(&m_current, &settings, sizeof(FltOption)); }

void CalcThread::resetPreviousResult()
{
    m_stored = PixelPlane();
    // The pending settings are cleared as well, so setSettings has to be called again before the
    // next start.
    clearClassicFields(m_current);
    clearClassicFields(m_previous);
    m_previous.curAImode = -1;
}

// Only a request: the run goes on until a stage or the last check in filter() sees the flag, and
// an answer from the stored result does not look at it.
void CalcThread::setCancel() { m_progress.setCancel(); }

void CalcThread::run()
{
    m_failed.store(false);
    // Nothing may escape the thread: a failure is logged and recorded for
    // the owner, which must not take an unfinished result for the filtered
    // image.
    try {
        // filter() also returns false on a cancel, which must not count as a failure, hence the
        // second test.
        if (!filter() && !m_progress.isCancelled())
            m_failed.store(true);
    } catch (const std::exception& e) {
        qCritical("thread::run(): exception: %s\n", e.what());
        m_failed.store(true);
    } catch (...) {
        qCritical("thread::run(): exception: unknown\n");
        m_failed.store(true);
    }
}

bool CalcThread::filter()
{
    qWarning("thread::run(): enter\n");
    NN::DenoiseContext& ctx = *m_context;
    if (equalFilterSettings(m_previous, m_current)) {
        qWarning("thread::run(0): use PrevData\n");
        ctx.result = m_stored;
        qWarning("thread::run(): exit\n");
        return true;
    }
    qWarning("thread::run(0): filter\n");

    if (m_current.currMode == 1) {
        const PixelPlane source(ctx.sourcePyramid);
        if (!CalmoraFilter::FilterCore(ctx.fullCache, m_current, source.planeSize().rect(), source, ctx.result,
                                       &m_progress)) {
            if (!m_progress.isCancelled())
                qCritical("thread::run(): the classic pipeline failed\n");
            return false;
        }
    } else if (m_current.currMode == 0) {
        DataStorage::ProgressScope scope(&m_progress);
        // With postAI at 1 the AI pass takes 0.8 of the progress and the sharpening the remaining
        // 0.2; with postAI at 0 the AI pass takes it all.
        const double w = m_current.postAI ? 0.8 : 1.0;
        // Written back into the record, so the array index below stays within 0 to 2 and
        // m_previous later holds the model really used.
        m_current.curAImode = aiCacheIndex(m_current.curAImode);
        m_progress.setStageWeight(w);
        const IRect rect = ctx.result.planeSize().rect();
        DataUtils::sCache& cache = *ctx.aiCaches[m_current.curAImode];
        if (!cache.StartTileProcess(ctx.floatSource(), rect, &m_progress, nullptr)) {
            if (!m_progress.isCancelled())
                qCritical("thread::run(): the AI pass failed\n");
            return false;
        }
        ctx.result.convertFrom(cache.result, rect, IPoint(rect.x0, rect.y0));
        if (m_current.postAI == 1) {
            m_progress.setStageWeight(1.0 - w);
            // Sharpens in place: ctx.result is both input and output, so the conversion above has
            // to come first.
            if (!CalmoraFilter::OnlySharp(postAiSharpening(m_current), rect, ctx.result, ctx.result, &m_progress)) {
                if (!m_progress.isCancelled())
                    qCritical("thread::run(): sharpening the AI result failed\n");
                return false;
            }
        }
    }
    // Any other mode computes nothing and keeps the result plane as it is.

    if (m_progress.isCancelled())
        return false;
    // Reached only by a pass that neither failed nor was cancelled; the earlier returns leave the
    // previous pair of settings and result as it was.
    m_previous = m_current;
    m_stored = ctx.result;
    qWarning("thread::run(): exit\n");
    return true;
}

} // namespace Vorla
