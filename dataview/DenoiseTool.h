#pragma once
// The denoise brush: where the user paints, the image is blended towards
// an edge-preserving smoothing of the image as it was when the stroke
// started. The stroke's coverage accumulates through the shared coverage
// stroke; at each commit the brush smooths the 64 x 64 tiles of the backup
// that the stroke newly reached (each tile once per stroke, cached in the
// smoothed plane) and blends backup and smoothed plane into the working
// plane with w = strength x coverage / 65535. Only colour channels are
// smoothed and blended; alpha stays as it is.
//
// The smoothing is the brush's own bilateral filter (BilateralSmooth.h),
// separate from the main noise filter.
//
// Threads: the commit, the smoothing and the blend run on the job thread
// and touch only the smoothed plane, the tile map, the working plane and
// the coverage stroke; the GUI thread touches these only when a stroke
// starts and on detach, while the job thread waits or is idle.

#include "dataview/CoverageBrush.h"
#include "datastorage/PixelPlane.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vorla {

class DenoiseTool : public CoverageBrush {
    Q_OBJECT
public:
    explicit DenoiseTool(int viewportIndex, QObject* parent = nullptr);
    ~DenoiseTool() override;

    void Detach() override;

    // How many smoothing runs (a whole first range, or one tile) the
    // strokes since construction took; for tests and measurements.
    int smoothingCount() const { return smoothings.load(std::memory_order_relaxed); }

protected slots:
    void Retranslate() override;
    void setDefaults() override;

protected:
    QWidget* GetContextUI() override;
    void OnStrokeStarted() override;
    void CommitStroke(bool final) override;

    // Set once the first commit of a stroke has smoothed its whole range.
    bool wholeRange = false;
    // One byte per 64 x 64 tile of the image, row-major: 1 once smoothed
    // in this stroke.
    std::vector<uint8_t> tileMap;
    int32_t tileColumns = 0;
    // The backup with the smoothed tiles written into it.
    DataStorage::PixelPlane smoothed;

private:
    void smooth(const IRect& r);

    std::atomic<int> smoothings{0};
};

} // namespace Vorla
