#pragma once
// The retouching brush that smudges: it picks up the colours under the
// brush where a stroke starts and drags them along the stroke, mixing the
// image back into what it carries at every pixel step (SmudgeStroke). It
// paints straight into the working plane in its two hooks; each batch
// reaches the image through the base's flush, and it has no commit stage.

#include "dataview/BrushTool.h"
#include "dataview/SmudgeStroke.h"

namespace Vorla {

class SmudgeTool : public BrushTool {
    Q_OBJECT
public:
    explicit SmudgeTool(int viewportIndex, QObject* parent = nullptr);
    ~SmudgeTool() override;

    void Detach() override;

    // The running or last stroke's painting state (tests).
    const SmudgeStroke& smudgeStroke() const { return smudge; }

protected:
    QWidget* GetContextUI() override;
    void ApplyPoint(const BrushJob& job) override;
    void ApplySegment(const BrushJob& from, const BrushJob& to) override;

protected slots:
    void Retranslate() override;
    // Size 100, inner size 50, strength 0.5.
    void setDefaults() override;

private:
    SmudgeStroke smudge;
};

} // namespace Vorla
