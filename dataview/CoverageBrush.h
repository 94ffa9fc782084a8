#pragma once
// The common part of the brushes that paint through the stroke's coverage
// (the denoise and history brushes): their dabs and segments accumulate
// into the shared coverage stroke, which each stroke start clears and a
// detach frees; each commit of the brush then blends by that coverage.

#include "dataview/BrushTool.h"
#include "dataview/CoverageStroke.h"

namespace Vorla {

class CoverageBrush : public BrushTool {
    Q_OBJECT
public:
    explicit CoverageBrush(int viewportIndex, QObject* parent = nullptr);
    ~CoverageBrush() override;

    // The base's detach, then the coverage's buffers are freed.
    void Detach() override;

public slots:
    // Aspect of the brush: n clamped to 1..100, in hundredths.
    void setAspect(int n);

protected:
    // The base's start, then the coverage cleared for the image's size.
    void OnStrokeStarted() override;
    void ApplyPoint(const BrushJob& job) override;
    void ApplySegment(const BrushJob& from, const BrushJob& to) override;

    CoverageStroke coverage;
};

} // namespace Vorla
