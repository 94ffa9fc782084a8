/*
 * Paints one of two stored images, the unfiltered source or the filter result, back into the
 * working plane under the brush. The choice is an atomic flag that the panel's check box writes
 * and each commit reads afresh. OnStrokeStarted looks at the chosen image's alpha once, and its
 * answer decides how the stroke's commits blend: by layers when the alpha is partly transparent,
 * by colours alone otherwise. The panel methods keep the flag, its saved copy and the check box in
 * step.
 */
#include "dataview/HistoryTool.h"

#include "dataview/BrushBlend.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "gui/VorlaParam.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>

namespace Vorla {

using DataStorage::ChannelId;
using DataStorage::ChannelId_Alpha;
using DataStorage::DataPyramid;

namespace {

// A pyramid without levels counts as no source at all, the same as a null pointer.
bool hasLevels(const DataPyramid* pyramid) { return pyramid && pyramid->levelCount() > 0; }

} // namespace

HistoryTool::HistoryTool(int viewportIndex, QObject* parent) : CoverageBrush(viewportIndex, parent)
{
    minSize = 1;
    maxSize = 1000;
    strength = 1.0f;
    savedStrength = strength;
}

HistoryTool::~HistoryTool()
{
    // The hooks use the members below.
    stop();
}

void HistoryTool::setSourceOne(bool set) { sourceOne.store(set); }

// ---------------------------------------------------------------------------
// Panel

QWidget* HistoryTool::GetContextUI()
{
    if (panel)
        return panel;
    QWidget* frame = MakeStrengthBrushFrame();
    if (!frame)
        return nullptr;
    auto* box = new QCheckBox(frame);
    // The state is set before the signal is connected, so building the panel does not write the
    // flag.
    box->setChecked(sourceOne.load());
    connect(box, &QCheckBox::toggled, this, &HistoryTool::setSourceOne);
    frame->layout()->addWidget(box);
    restoreBox = box;
    FinishContextFrame(frame);
    return frame;
}

void HistoryTool::Retranslate()
{
    CoverageBrush::Retranslate();
    if (hardnessRow) {
        hardnessRow->setText(QCoreApplication::translate("Brushes", "Hardness, %", "HistoryBrush"));
        hardnessRow->setStatusTip(QCoreApplication::translate("Brushes", "All_HINT_Hardness", "HistoryBrush"));
    }
    if (strengthRow) {
        strengthRow->setText(QCoreApplication::translate("Brushes", "Strength, %", "Common"));
        strengthRow->setStatusTip(QCoreApplication::translate("Brushes", "HistoryBrush_HINT_Strength"));
    }
    if (restoreBox) {
        restoreBox->setText(QCoreApplication::translate("Brushes", "Restore Original"));
        restoreBox->setStatusTip(QCoreApplication::translate("Brushes", "RESTORE_PARAM_HINT"));
    }
}

void HistoryTool::SaveContextValues()
{
    CoverageBrush::SaveContextValues();
    // Kept beside the values the base class saves, so that RestoreContextValues brings them back
    // together.
    savedSourceOne = sourceOne.load();
}

void HistoryTool::RestoreContextValues()
{
    CoverageBrush::RestoreContextValues();
    sourceOne.store(savedSourceOne);
}

void HistoryTool::ShowValuesInPanel()
{
    CoverageBrush::ShowValuesInPanel();
    // If this changes the box, its toggled signal stores the value the flag already has.
    if (restoreBox)
        restoreBox->setChecked(sourceOne.load());
}

void HistoryTool::setDefaults()
{
    strength = 1.0f;
    sourceOne.store(true);
    CoverageBrush::setDefaults();
}

// ---------------------------------------------------------------------------
// Stroke

void HistoryTool::OnStrokeStarted()
{
    CoverageBrush::OnStrokeStarted();
    // Whether the chosen source's alpha is partly transparent; a pyramid
    // brings its whole alpha channel up to date for this.
    partialAlpha = false;
    // Stays null when the chosen source is not set or has no levels.
    const DataStorage::DataChannel* alpha = nullptr;
    if (sourceOne.load()) {
        if (hasLevels(sourceImage))
            alpha = sourceImage->channel(ChannelId_Alpha);
    } else if (result) {
        alpha = result->channel(ChannelId_Alpha);
    }
    partialAlpha = BrushBlend::isPartialAlpha(alpha);
}

void HistoryTool::CommitStroke(bool)
{
    if (coverage.dirtyRegion.isEmpty())
        return;
    const IRect r = coverage.dirtyBounds();
    // The source as chosen now. The pyramid's channels are brought up to
    // date over r, or as a whole for the layered blend (which reads the
    // alpha of the whole level as well).
    BrushBlend::ChannelSource source;
    if (sourceOne.load()) {
        if (hasLevels(sourceImage)) {
            // The lambdas capture this local pointer and r by value, so they do not depend on the
            // tool's members when the blend calls them.
            DataPyramid* pyramid = sourceImage;
            if (partialAlpha)
                source = [pyramid](ChannelId id) { return BrushBlend::ChannelRef(pyramid->channel(id)); };
            else
                source = [pyramid, r](ChannelId id) { return BrushBlend::ChannelRef(pyramid->channel(r, id)); };
        }
    } else if (result) {
        source = BrushBlend::planeSource(*result);
    }
    // Without a source nothing is blended, yet the dirty region is still cleared below, so the
    // next commit starts from new coverage only.
    if (source) {
        if (partialAlpha)
            BrushBlend::blendLayers(working, backup, source, *coverage.coverage, r, stroke.strength);
        else
            BrushBlend::blendColours(working, backup, source, *coverage.coverage, r, stroke.strength);
    }
    coverage.dirtyRegion.clear();
}

} // namespace Vorla
