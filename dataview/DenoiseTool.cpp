/*
 * Blends a stroke towards a smoothed copy of the backup, filtering only the parts of the image the
 * stroke has reached. OnStrokeStarted empties the tile map and copies the backup into the smoothed
 * plane. Each CommitStroke then fills in what is still unsmoothed under the dirty bounds, blends
 * that rectangle into the working plane and clears the dirty region. The filter's input is the
 * backup and not the working plane, so painting twice over a spot does not smooth it twice.
 */
#include "dataview/DenoiseTool.h"

#include "dataview/BilateralSmooth.h"
#include "dataview/BrushBlend.h"
#include "gui/VorlaParam.h"

#include <QCoreApplication>

namespace Vorla {

namespace {

constexpr int TileSide = 64;

// Rounds up, so a partial tile at the edge counts: 64 pixels give 1 tile, 65 give 2.
int tilesAlong(int pixels) { return (pixels + TileSide - 1) / TileSide; }

} // namespace

DenoiseTool::DenoiseTool(int viewportIndex, QObject* parent) : CoverageBrush(viewportIndex, parent)
{
    minSize = 10;
    maxSize = 500;
    strength = 0.5f;
    savedStrength = strength;
}

DenoiseTool::~DenoiseTool()
{
    // The hooks use the members below.
    stop();
}

void DenoiseTool::Detach()
{
    CoverageBrush::Detach();
    smoothed = DataStorage::PixelPlane();
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(tileMap);
}

// ---------------------------------------------------------------------------
// Panel

QWidget* DenoiseTool::GetContextUI()
{
    if (panel)
        return panel;
    QWidget* frame = MakeStrengthBrushFrame();
    if (!frame)
        return nullptr;
    FinishContextFrame(frame);
    return frame;
}

void DenoiseTool::Retranslate()
{
    CoverageBrush::Retranslate();
    if (strengthRow) {
        strengthRow->setText(QCoreApplication::translate("Brushes", "Strength, %", "Common"));
        strengthRow->setStatusTip(QCoreApplication::translate("Brushes", "All_HINT_Strength", "Common"));
    }
}

void DenoiseTool::setDefaults()
{
    strength = 0.5f;
    CoverageBrush::setDefaults();
}

// ---------------------------------------------------------------------------
// Stroke

void DenoiseTool::OnStrokeStarted()
{
    CoverageBrush::OnStrokeStarted();
    const ISize image = backup.planeSize();
    wholeRange = false;
    tileColumns = tilesAlong(image.width);
    tileMap.assign(size_t(tileColumns) * size_t(tilesAlong(image.height)), 0);
    smoothed = backup;
}

void DenoiseTool::smooth(const IRect& r)
{
    denoiseRect(backup, smoothed, r);
    smoothings.fetch_add(1, std::memory_order_relaxed);
}

void DenoiseTool::CommitStroke(bool)
{
    if (coverage.dirtyRegion.isEmpty())
        return;
    const IRect r = coverage.dirtyBounds();
    const IRect image = backup.planeSize().rect();
    // The tiles of r (64-aligned and inside the image).
    const int tx0 = r.x0 / TileSide;
    const int ty0 = r.y0 / TileSide;
    // The ends are exclusive: x1 = 130 gives 3, so columns up to 2 are visited.
    const int tx1 = tilesAlong(r.x1);
    const int ty1 = tilesAlong(r.y1);
    if (!wholeRange) {
        smooth(r);
        for (int ty = ty0; ty < ty1; ++ty)
            for (int tx = tx0; tx < tx1; ++tx)
                tileMap[size_t(ty) * size_t(tileColumns) + size_t(tx)] = 1;
        wholeRange = true;
    } else {
        for (int ty = ty0; ty < ty1; ++ty) {
            for (int tx = tx0; tx < tx1; ++tx) {
                uint8_t& done = tileMap[size_t(ty) * size_t(tileColumns) + size_t(tx)];
                if (done)
                    continue;
                // A tile at the right or bottom edge may reach past the image: with a width of
                // 100, the tile 64..128 is cut to 64..100.
                smooth(IRect(tx * TileSide, ty * TileSide, (tx + 1) * TileSide, (ty + 1) * TileSide)
                           .intersected(image));
                done = 1;
            }
        }
    }
    // The blend covers all of r, tiles smoothed by earlier commits included, as their coverage may
    // have grown since.
    BrushBlend::blendColours(working, backup, BrushBlend::planeSource(smoothed), *coverage.coverage, r,
                             stroke.strength);
    coverage.dirtyRegion.clear();
}

} // namespace Vorla
