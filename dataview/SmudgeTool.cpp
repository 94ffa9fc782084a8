#include "dataview/SmudgeTool.h"

#include "gui/VorlaParam.h"

#include <QCoreApplication>

namespace Vorla {

SmudgeTool::SmudgeTool(int viewportIndex, QObject* parent) : BrushTool(viewportIndex, parent)
{
    minSize = 1;
    maxSize = 300;
    strength = 0.5f;
}

SmudgeTool::~SmudgeTool()
{
    // The hooks use the smudge buffers: the job thread goes first.
    stop();
}

void SmudgeTool::Detach()
{
    BrushTool::Detach();
    smudge.release();
}

QWidget* SmudgeTool::GetContextUI()
{
    if (panel)
        return panel;
    QWidget* frame = MakeStrengthBrushFrame();
    if (!frame)
        return nullptr;
    FinishContextFrame(frame);
    return frame;
}

void SmudgeTool::Retranslate()
{
    BrushTool::Retranslate();
    if (strengthRow) {
        strengthRow->setText(QCoreApplication::translate("Brushes", "Strength, %", "SmudgeTool"));
        strengthRow->setStatusTip(QCoreApplication::translate("Brushes", "SmudgeTool_HINT_Strength"));
    }
}

void SmudgeTool::setDefaults()
{
    strength = 0.5f;
    BrushTool::setDefaults();
}

// The stroke's size and strength are those taken when it started: the
// carried square keeps its side for the whole stroke whatever the size
// slots do meanwhile.
void SmudgeTool::ApplyPoint(const BrushJob& job)
{
    if (job.kind != BrushJob::Start)
        return;
    smudge.pickUp(float(job.x), float(job.y), int(stroke.size), backup, working);
}

void SmudgeTool::ApplySegment(const BrushJob& from, const BrushJob& to)
{
    // A segment outside an open stroke (its start was dropped) has nothing
    // picked up to carry.
    if (!strokeOpen)
        return;
    smudge.smudgeSegment(float(from.x), float(from.y), float(to.x), float(to.y), stroke.strength, mask, working,
                         batchRegion, [this] { return isEnabled(); });
}

} // namespace Vorla
