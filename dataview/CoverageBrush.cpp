/*
 * Ties the shared coverage to the brush's events: each stroke start sizes and clears it, and the
 * painting hooks then stamp dabs into it with the mask and the stroke's own parameters.
 */
#include "dataview/CoverageBrush.h"

#include <QWidget>

namespace Vorla {

CoverageBrush::CoverageBrush(int viewportIndex, QObject* parent) : BrushTool(viewportIndex, parent) {}

CoverageBrush::~CoverageBrush()
{
    // The hooks use the coverage.
    stop();
}

void CoverageBrush::setAspect(int n) { SetAspectY(float(qBound(1, n, 100)) / 100.0f); }

void CoverageBrush::Detach()
{
    BrushTool::Detach();
    coverage.release();
}

void CoverageBrush::OnStrokeStarted()
{
    BrushTool::OnStrokeStarted();
    // The base goes first because its start handler renews the backup measured here.
    coverage.reset(backup.planeSize());
}

void CoverageBrush::ApplyPoint(const BrushJob& job) { coverage.ApplyPoint(job, mask, batchRegion); }

void CoverageBrush::ApplySegment(const BrushJob& from, const BrushJob& to)
{
    coverage.ApplySegment(from, to, mask, stroke, batchRegion, [this] { return isEnabled(); });
}

} // namespace Vorla
