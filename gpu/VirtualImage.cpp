/*
 * Shows a pyramid in a viewport as a grid of textured tiles, blended in one of ten modes. prepare
 * does the geometry: it picks a pyramid level for the current zoom, turns the visible part into a
 * window of tiles, has the grid update them and records the viewport pixels covered. intersects
 * tests those recorded pixels and draw passes the grid's nodes to the widget, so both depend on a
 * preceding prepare. drawTiles is static and takes the grid, mode and opacity as arguments, so it
 * needs no VirtualImage.
 */
#include "gpu/VirtualImage.h"

#include "datastorage/ChannelId.h"
#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/RectList.h"
#include "gpu/DvLog.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vorla {
namespace GPU {

namespace {

uint32_t levelZeroChannels(DataStorage::DataPyramid* source)
{
    if (!source || source->levelCount() == 0)
        return 0;
    return source->levels()[0].channelMask(DataStorage::ChannelMask_Image);
}

// Whole pixels for a coordinate that may lie far outside the int range.
int clampedInt(double v)
{
    // The limit of 2^30 leaves headroom in a 32-bit int, so adding 1 to a clamped bound in prepare
    // cannot overflow.
    constexpr double kLimit = double(1 << 30);
    // Only NaN differs from itself; it has to be caught here because converting it to int is
    // undefined.
    if (!(v == v))
        return 0;
    return int(std::max(-kLimit, std::min(kLimit, v)));
}

// Integer division cuts toward zero, which already rounds up for negative v: ceilDiv(5, 4) is 2
// and ceilDiv(-5, 4) is -1.
int ceilDiv(int v, int d)
{
    return v >= 0 ? (v + d - 1) / d : -((-v) / d);
}

// The tile passes by blend mode: Begin is chosen in draw, the tile and End
// calls here.
using TileCall = void (GPUWidget::*)(const FPoint*, const FPoint&, const ISize&, GLTexture*);
using EndCall = void (GPUWidget::*)();

struct ModePass {
    TileCall tile;
    EndCall end;
};

// Indexed directly by blend mode, so the order must stay in step with the switch in drawTiles.
// Modes 5, 6 and 8 share one entry because their difference is set when the pass begins.
const ModePass kModePasses[10] = {
    {&GPUWidget::DrawCheckerUnderlayTile, &GPUWidget::EndCheckerUnderlay},
    {&GPUWidget::DrawPatternByAlphaTile, &GPUWidget::EndPatternByAlpha},
    {&GPUWidget::DrawTileOpacityTile, &GPUWidget::EndTileOpacity},
    {&GPUWidget::DrawAlphaAsGrayTile, &GPUWidget::EndAlphaAsGray},
    {&GPUWidget::DrawAlphaThreeLevelTile, &GPUWidget::EndAlphaThreeLevel},
    {&GPUWidget::DrawMaskTintTile, &GPUWidget::EndMaskTint},
    {&GPUWidget::DrawMaskTintTile, &GPUWidget::EndMaskTint},
    {&GPUWidget::DrawTileOpacityTile, &GPUWidget::EndTileOpacity},
    {&GPUWidget::DrawMaskTintTile, &GPUWidget::EndMaskTint},
    {&GPUWidget::DrawContrastMaskTile, &GPUWidget::EndContrastMask},
};

} // namespace

VirtualImage::VirtualImage(FastViewport&, DataStorage::DataPyramid* source, DPoint offset, int32_t blendMode,
                           float opacity)
    : m_source(source), m_channels(levelZeroChannels(source)), m_offset(offset), m_blendMode(blendMode),
      m_opacity(opacity)
{
    enforceBaseOffset();
}

VirtualImage::~VirtualImage() = default;

void VirtualImage::enforceBaseOffset()
{
    // Offsets within kTolerance of zero are kept as they are; a larger one is logged and dropped.
    if (m_blendMode == 0 && (std::fabs(m_offset.x) > kTolerance || std::fabs(m_offset.y) > kTolerance)) {
        qCCritical(dvLogCategory(), "At base image, offset not allowed\n");
        m_offset = DPoint(0.0, 0.0);
    }
}

void VirtualImage::setOffset(DPoint offset)
{
    m_offset = offset;
    enforceBaseOffset();
}

void VirtualImage::setBlendMode(int32_t mode)
{
    // Changing to mode 0 discards a stored offset for good; changing back does not restore it.
    m_blendMode = mode;
    enforceBaseOffset();
}

void VirtualImage::filterModes(double levelZoom, int32_t smoothing, const DataStorage::DataPalette* palette,
                               int32_t& minFilterMode, int32_t& magFilterMode)
{
    minFilterMode = 0;
    if (levelZoom < 1.0 && smoothing != 0)
        minFilterMode = palette ? int32_t(palette->flag) : 1;
    // Both bounds are exclusive: 1.5 gives linear magnification, while exactly 2.0 does so only if
    // bit 1 of smoothing is set.
    magFilterMode = (levelZoom > 1.0 && levelZoom < 2.0) || (smoothing & 2) ? 1 : 0;
}

bool VirtualImage::prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool, int*)
{
    // Cleared first so that an early return does not leave the bounds of an earlier prepare for
    // intersects.
    m_screenBounds = IRect();
    if (!m_visible || !m_source || m_source->levelCount() == 0)
        return false;
    const DRect visible = viewport.GetVisibleImageRect(m_source, true);
    if (visible.isEmpty())
        return false;
    if (!m_grid.bindSource(m_source, m_channels, viewport.MonitorProfile()))
        return false;

    double z = viewport.GetImageZoom();
    const int level = m_source->levelForScale(z);
    // Each level halves the resolution, so level 2 has factor 4 and image x 1000 becomes 250 in
    // level pixels.
    const double factor = std::ldexp(1.0, level);

    // The visible part in pixels of the level shown.
    const DRect v(visible.x0 / factor, visible.y0 / factor, visible.x1 / factor, visible.y1 / factor);
    const ISize levelSize = m_source->levels()[size_t(level)].size;
    // Rounded outward so that partly visible pixels count, then cut to the level because rounding
    // can step past its edge.
    const IRect levelRect =
        IRect(clampedInt(std::floor(v.x0)), clampedInt(std::floor(v.y0)), clampedInt(std::ceil(v.x1)),
              clampedInt(std::ceil(v.y1)))
            .intersected(levelSize.rect());
    if (levelRect.isEmpty())
        return false;

    const DPoint scale = viewport.GetImageScale();
    const DPoint origin = viewport.MapImageToViewport(DPoint(0.0, 0.0), m_source);
    // Maps level pixels to viewport pixels: at level 1 and zoom 0.4, one level pixel covers 0.8
    // viewport pixels. The origin is mapped with the source, which brings in the item's offset.
    const DAffineTransform t(factor * scale.x, 0.0, 0.0, 0.0, factor * scale.y, 0.0, origin.x, origin.y, 1.0);

    const int tile = cTextureGrid::kTileSize;
    // Tile indices with an exclusive end: the start is rounded down and the end up, so tiles cut
    // by the edge are included.
    IRect window(levelRect.x0 / tile, levelRect.y0 / tile, ceilDiv(levelRect.x1, tile), ceilDiv(levelRect.y1, tile));
    window.x1 = std::max(window.x1, window.x0 + 1);
    window.y1 = std::max(window.y1, window.y0 + 1);

    int32_t minMode = 0;
    int32_t magMode = 0;
    filterModes(z, m_source->smoothing(), m_source->palette().get(), minMode, magMode);

    const int32_t waiting = m_grid.update(window, level, DPoint(factor * scale.x, factor * scale.y), t, minMode,
                                          magMode, m_blendMode != 0);
    if (waiting != 0)
        viewport.Repaint(1);

    // The viewport pixels the visible part covers, before any rounding.
    const DRect mapped = t.mapRect(v);
    IRect bounds(clampedInt(std::floor(mapped.x0)), clampedInt(std::floor(mapped.y0)), clampedInt(std::ceil(mapped.x1)),
                 clampedInt(std::ceil(mapped.y1)));
    // Equal edges remain when both land on the same whole number, for example when both are
    // clamped to the limit; one pixel keeps the bounds from being empty.
    if (bounds.x1 == bounds.x0)
        bounds.x1 = bounds.x0 + 1;
    if (bounds.y1 == bounds.y0)
        bounds.y1 = bounds.y0 + 1;
    if (!bounds.isEmpty())
        bounds = bounds.intersected(clip);
    m_screenBounds = bounds;

    m_grid.addUpdateRegion(updateRegion, clip);
    // True even if the clip left no bounds; intersects then decides about drawing.
    return true;
}

bool VirtualImage::intersects(const Detail::RectList& region)
{
    return m_visible && region.intersects(m_screenBounds);
}

void VirtualImage::draw(FastViewport& viewport, const Detail::RectList& region)
{
    drawTiles(viewport, m_grid, m_blendMode, m_opacity, region);
}

void VirtualImage::drawTiles(FastViewport& viewport, cTextureGrid& grid, int32_t mode, float opacity,
                             const Detail::RectList& region)
{
    // Also guards the index into kModePasses below.
    if (mode < 0 || mode > 9)
        return;
    GPUWidget* widget = viewport.GetGPUWidget();
    auto& nodes = grid.nodes();
    // The pattern origin is read from the first node, so an empty grid must leave here.
    if (!widget || nodes.isEmpty())
        return;

    bool begun = false;
    switch (mode) {
    case 0:
        begun = widget->BeginCheckerUnderlay(viewport.CheckerTextureA());
        break;
    case 1:
        begun = widget->BeginPatternByAlpha(viewport.CheckerTextureB(), opacity);
        break;
    case 2:
    case 7:
        begun = widget->BeginTileOpacity(grid.kind(), opacity);
        break;
    case 3:
        begun = widget->BeginAlphaAsGray();
        break;
    case 4:
        begun = widget->BeginAlphaThreeLevel();
        break;
    case 5:
        begun = widget->BeginMaskTint(viewport.CheckerTextureA(), viewport.GetEffectColor(), false);
        break;
    case 6:
    case 8:
        begun = widget->BeginMaskTint(viewport.CheckerTextureA(), viewport.GetEffectColor(), true);
        break;
    case 9:
        begun = widget->BeginContrastMask();
        break;
    default:
        break;
    }
    // A pass that did not begin gets neither tiles nor its End call.
    if (!begun)
        return;

    const ModePass& pass = kModePasses[mode];
    // The first node anchors the patterns to the image.
    const FPoint origin = nodes[0].corners[0];
    for (cTextureGrid::sNodeInfo& node : nodes) {
        // Skips nodes outside the region and those whose texture is not yet converted or created;
        // End still runs if every node is skipped.
        if (!region.intersects(node.screenRect) || !(node.flags & cTextureGrid::NodeConverted) || !node.texture ||
            !node.texture->IsCreated())
            continue;
        node.flags |= cTextureGrid::NodeDrawn;
        (widget->*pass.tile)(node.corners, origin, node.size, node.texture.get());
    }
    (widget->*pass.end)();
}

} // namespace GPU
} // namespace Vorla
