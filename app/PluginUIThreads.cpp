// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

#include "app/PluginUIThreads.h"

#include "filter/CalcThread.h"
#include "filter/DenoiseContext.h"
#include "filter/FilterCore.h"
#include "filter/HostTransfer.h"
#include "filter/MixAndSharp.h"
#include "filter/NoiseEstimate.h"
#include "filter/SettingsCompare.h"
#include "hostbridge/HostPlanes.h"

#include <exception>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Runs one job of a thread; nothing may leave the thread. A failure is
// logged and reads as false.
// Publishes the run when the block ends, however it ends.
struct PublishAtEnd {
    PublishedRuns& runs;
    ~PublishAtEnd() { runs.publish(); }
};

template <typename Job> bool guarded(Job job)
{
    try {
        return job();
    } catch (const std::exception& e) {
        qCritical("Exception caught: %s", e.what());
    } catch (...) {
        qCritical("Unknown exception caught\n");
    }
    return false;
}

} // namespace

// ---- the loader -----------------------------------------------------------------

HostLoadThread::HostLoadThread(QObject* parent) : QThread(parent) {}

HostLoadThread::~HostLoadThread()
{
    qWarning("~HostLoadThread() exec");
}

bool HostLoadThread::fetchFromHost(PixelPlane& plane, const IRect& rect, bool alpha)
{
    // The pyramid lives and dies on the calling thread; the plane keeps its
    // channels.
    DataPyramid loaded;
    const bool fetched = ::fetchFromHost(loaded, rect, alpha);
    // plane is replaced even when the fetch failed, so a caller must check the returned value
    // before using it.
    plane = PixelPlane(loaded);
    return fetched;
}

void HostLoadThread::run()
{
    // Declared first so that it is destroyed last: the count is released after done has its final
    // value and the progress stage has closed, on an early end too.
    PublishAtEnd published{runs};
    ProgressScope stage(&progress);
    done = 0;
    qWarning("load processing...");
    const bool loaded = guarded([this] {
        progress.setStageWeight(0.9);
        progress.setTotal(1);
        const bool fetched = fetchFromHost(plane, hostImageRect(), false);
        progress.increment();
        // The fetch is not handed progress, so a cancel made while it runs is first noticed here.
        if (!fetched || progress.isCancelled())
            return false;
        progress.setStageWeight(0.1);
        const IRect window = CalmoraFilter::centredAnalysisRect(plane.planeSize(), 512);
        return CalmoraFilter::estimateNoiseLevels(window, plane, histograms, levels, &progress);
    });
    // A cancel can also arrive during the estimate, after the check above, so it is tested once
    // more.
    if (loaded && !progress.isCancelled())
        done = 1;
}

// ---- the preview ------------------------------------------------------------------

FilterPreviewThread::FilterPreviewThread(QObject* parent) : QThread(parent)
{
    forgetPrevious();
}

FilterPreviewThread::~FilterPreviewThread()
{
    qWarning("~FilterPreviewThread() exec");
}

// result and the caches behind data_ stay; with prevRect back at its default, a request for a
// non-empty box cannot take the cached path in filter().
void FilterPreviewThread::forgetPrevious()
{
    prevSettings = FltOption();
    prevRect = IRect();
    areaMode = 0;
}

void FilterPreviewThread::run()
{
    PublishAtEnd published{runs};
    qDebug("FilterPreviewThread::run(), currMode=%d, curAImode=%d, to=[%d,%d, %d,%d], prvFltRect=[%d,%d, %d,%d]\n",
           int(settings.currMode), int(settings.curAImode), rect.x0, rect.y0, rect.x1, rect.y1, prevRect.x0,
           prevRect.y0, prevRect.x1, prevRect.y1);
    ok = 0;
    if (!guarded([this] { return filter(); }))
        return;
    // Recorded only after success, so that a failed or cancelled run cannot pass as the cached one
    // in filter().
    prevRect = rect;
    prevSettings = settings;
    ok = 1;
    qWarning("FilterPreviewThread::run() exit, ok = %s", "true");
}

bool FilterPreviewThread::filter()
{
    // Written back so that the comparison below, the index into aiCaches and the copy kept in
    // prevSettings all use the same value.
    settings.curAImode = aiCacheIndex(settings.curAImode);
    if (!equalFilterSettings(prevSettings, settings)) {
        // Emptying prevRect makes the rectangle test below fail for a non-empty box, so that
        // single test covers the settings too.
        prevRect = IRect();
        // previewCache survives a switch of currMode while curAImode stays the same, for instance
        // from 1 to 0; a change within one mode, or of curAImode, drops it.
        if (prevSettings.currMode == settings.currMode || prevSettings.curAImode != settings.curAImode)
            data_->previewCache.reset();
    }
    if (rect == prevRect) {
        // The last finished preview is still good; a failed run since then
        // may have left part of its output in work, so result is kept.
        qWarning("FilterPreviewThread - cached result");
        return true;
    }
    // Starting from the whole source image gives result unfiltered pixels around the box.
    work = PixelPlane(data_->sourcePyramid);

    if (settings.currMode == 1) {
        qWarning("FilterPreviewThread - modeOld");
        const PixelPlane source(data_->sourcePyramid);
        if (!CalmoraFilter::FilterCore(data_->previewCache, settings, rect, source, work, &progress)) {
            qCritical("FilterCore() failed");
            return false;
        }
    } else if (settings.currMode == 0) {
        qWarning("FilterPreviewThread - modeAI");
        ProgressScope stage(&progress);
        const bool post = settings.postAI == 1;
        // 0.8 here and 0.2 for the sharpening add up to the whole stage; without sharpening this
        // step takes it all.
        progress.setStageWeight(post ? 0.8 : 1.0);
        const DataStorage::PixelPlane& floatSource = data_->floatSource();
        const ISize input = floatSource.planeSize();
        qWarning("data_->inputImage %dx%d", input.width, input.height);
        DataUtils::sCache* cache = data_->aiCaches[settings.curAImode].get();
        if (!cache || !cache->StartTileProcess(floatSource, rect, &progress, nullptr)) {
            qCritical("cache.StartTileProcess() FAILED!");
            return false;
        }
        // Source and target positions agree: a box whose corner is (100, 50) lands at (100, 50) in
        // work.
        work.convertFrom(cache->result, rect, IPoint(rect.x0, rect.y0));
        if (post) {
            qWarning("FilterPreviewThread - post AI");
            progress.setStageWeight(0.2);
            if (!CalmoraFilter::OnlySharp(postAiSharpening(settings), rect, work, work, &progress)) {
                qCritical("OnlySharp() failed");
                return false;
            }
        }
    } else {
        qCritical("Unexpected FltOption.currMode = %d", int(settings.currMode));
        return false;
    }
    // Tested before result is assigned, so a cancelled run leaves the previous finished preview in
    // place.
    if (progress.isCancelled())
        return false;
    result = work;
    return true;
}
