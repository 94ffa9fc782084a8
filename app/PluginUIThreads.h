#pragma once
// The filter window's two helper threads: the loader, which fetches the
// host image once and measures its noise, and the preview thread, which
// filters the preview box. The window writes a thread's fields only while
// the thread does not run, and reads its results only in the slot that its
// queued finished() reaches.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/FltOption.h"

#include <QThread>

#include <atomic>
#include <cstdint>

namespace Vorla {
namespace NN {
class DenoiseContext;
}
} // namespace Vorla

// Every run ends with a release of its thread's count; the window acquires
// it (finished()) before it reads what the run left. Qt's own locks are
// invisible to the thread sanitizer, this pair is not.
class PublishedRuns {
public:
    void publish() { count.fetch_add(1, std::memory_order_release); }
    int acquire() const { return count.load(std::memory_order_acquire); }

private:
    std::atomic<int> count{0};
};

class HostLoadThread : public QThread {
public:
    explicit HostLoadThread(QObject* parent = nullptr);
    ~HostLoadThread() override;

    // The host image over rect (clipped to the document unless empty) into
    // plane, in the host's format and colour profile; false for an
    // unsupported host mode or a plane that could not be loaded.
    static bool fetchFromHost(Vorla::DataStorage::PixelPlane& plane, const Vorla::IRect& rect, bool alpha);

    // Receives the host image.
    Vorla::DataStorage::PixelPlane plane;
    // Its cancel byte stops the load.
    Vorla::DataStorage::ProgressData progress;
    // 1 only after a complete, uncancelled load with its noise measured.
    uint8_t done = 0;
    // The estimator's histograms: luminance, then chrominance.
    int32_t histograms[2][256] = {};
    // The estimator's noise levels; the window does not read them.
    s_denoiseFilter levels;
    PublishedRuns runs;

protected:
    void run() override;
};

class FilterPreviewThread : public QThread {
public:
    explicit FilterPreviewThread(QObject* parent = nullptr);
    ~FilterPreviewThread() override;

    // Forgets the last finished run: settings, rectangle and kind.
    void forgetPrevious();

    // The plane the filter writes into.
    Vorla::DataStorage::PixelPlane work;
    Vorla::NN::DenoiseContext* data_ = nullptr;
    Vorla::DataStorage::ProgressData progress;
    // The last finished preview: the whole image with its box filtered.
    Vorla::DataStorage::PixelPlane result;
    // 1 when the request was an area request.
    uint8_t areaMode = 0;
    // 1 after a run that finished with a result.
    uint8_t ok = 0;
    // The request: settings and rectangle (exclusive ends).
    FltOption settings;
    Vorla::IRect rect;
    // The settings and rectangle of the last finished run.
    FltOption prevSettings;
    Vorla::IRect prevRect;
    // Set by the window from a request until it has handled its finish.
    uint8_t inProgress = 0;
    PublishedRuns runs;

protected:
    void run() override;

private:
    // One preview into work; false when it failed or was cancelled.
    bool filter();
};
