/*
 * Turns a picture into a decoration shape, either as pixels in a pyramid with a texture grid or,
 * in the hatch style, as a mask outline alone. setImage stores the content and gives the grid a
 * new transaction number, prepare binds the grid and picks level, tiles and filters for the
 * current transform, and draw paints the result. m_notReady carries the outcome of prepare to
 * draw, so a prepare that stopped early leaves nothing to paint.
 */
#include "gpu/ShapeImage.h"

#include "datastorage/ChannelId.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProfileManager.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/SelectionDI.h"
#include "gpu/VirtualImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace Vorla {
namespace GPU {

using DataStorage::ChannelMask_Image;
using DataStorage::DataPyramid;
using DataStorage::PixelPlane;

namespace {

std::atomic<uint32_t> g_transactions{0};

// A rotation or shear below this counts as none.
constexpr double kAxisTolerance = 1e-6;

// Reduces every empty result to a zero rectangle, so that disjoint inputs never yield negative
// sizes.
DRect intersect(const DRect& a, const DRect& b)
{
    const DRect r(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
    return r.isEmpty() ? DRect() : r;
}

} // namespace

int32_t cShapeImage::nextTransaction()
{
    // Zero is skipped because bindSource takes a zero transaction as a reason to set the source
    // again every time. With the counter at 0xFFFFFFFF the first step gives 0, and the loop goes
    // on to return 1.
    for (;;) {
        const uint32_t t = g_transactions.fetch_add(1) + 1u;
        if (t != 0)
            return int32_t(t);
    }
}

void cShapeImage::setTransactionCounterForTesting(int32_t value)
{
    g_transactions.store(uint32_t(value));
}

cShapeImage::cShapeImage(Decoration* owner, int id, bool visible, const ShapeDefaults& d)
    : cDecoShape(owner, id, visible, d)
{
}

cShapeImage::~cShapeImage() = default;

bool cShapeImage::hasContent() const
{
    // An empty picture in another style still counts as content, which is why prepare tests the
    // level count itself.
    return !(m_pyramid.levelCount() == 0 && style() == DecorationStyleHatch && m_outline.polylines().empty());
}

DRect cShapeImage::bounds()
{
    if (!isVisible() || !hasContent())
        return DRect();
    // A 40 x 20 picture with its hot spot at (10, 5) gives (-10, -5, 30, 15).
    return DRect(-m_hotSpot.x, -m_hotSpot.y, m_imageRect.x1 - m_hotSpot.x, m_imageRect.y1 - m_hotSpot.y);
}

void cShapeImage::hitTest(DPoint p, bool, std::vector<int>& ids)
{
    if (hasContent() && hitCandidate(p))
        ids.push_back(id());
}

// Null when the colour model is unknown, no manager exists or the model has no default profile
// name; the picture then stays without a profile.
CMM::cProfile::ptr_t cShapeImage::workingProfile(const PixelPlane& plane)
{
    const int32_t model = DataStorage::colorModelOf(plane.pixelFormat(DataStorage::ChannelMask_Color));
    if (model == ColorSpace_Unknown)
        return CMM::cProfile::ptr_t();
    DataStorage::cManagerCMM_Profile* manager = DataStorage::cManagerCMM_Profile::instance();
    if (!manager)
        return CMM::cProfile::ptr_t();
    const QString name = manager->defaultProfileName(model);
    return name.isEmpty() ? CMM::cProfile::ptr_t() : manager->profile(name);
}

void cShapeImage::setImage(const PixelPlane& plane, const IRect& part, DPoint hotSpot, bool replacing)
{
    const ISize size = plane.planeSize();
    const IRect whole = size.rect();
    m_imageRect = DRect(whole);
    m_hotSpot = hotSpot;
    // The part may reach beyond the plane; only the overlap is used, and no overlap is treated
    // like an empty plane.
    const IRect clipped = size.isEmpty() ? IRect() : part.intersected(whole);

    if (clipped.isEmpty()) {
        // Nothing to show: no pixels, no outline.
        m_imageRect = DRect();
        if (replacing) {
            DataPyramid empty;
            m_pyramid.swap(empty);
            m_grid.reload(nextTransaction());
            m_outline.MarkDirty();
        }
        return;
    }
    const bool wholePlane = clipped == whole;
    const uint32_t channels = plane.channelMask(ChannelMask_Image);

    if (style() == DecorationStyleHatch) {
        // The outline of an earlier picture must not survive, so it is marked before the new one
        // is built.
        m_outline.MarkDirty();
        if (wholePlane) {
            m_outline.BuildFromPlane(plane);
        } else {
            // A temporary pyramid holds just the part while the outline is traced, and is dropped
            // afterwards.
            DataPyramid part(plane.pixelFormat(ChannelMask_Image), ISize(clipped.width(), clipped.height()),
                             plane.profile());
            part.copyChannels(plane, channels, clipped, IPoint(0, 0));
            m_outline.BuildFromPyramid(part);
            // The copy starts at (0, 0), so the hot spot counts from the part's corner: the part
            // (30, 10)-(70, 30) becomes (0, 0)-(40, 20).
            m_imageRect = DRect(0.0, 0.0, clipped.width(), clipped.height());
        }
        return;
    }

    CMM::cProfile::ptr_t profile = plane.profile();
    if (!profile)
        profile = workingProfile(plane);
    if (wholePlane) {
        m_pyramid = plane;
        if (!m_pyramid.profile() && profile)
            m_pyramid.setProfile(profile);
    } else {
        const ISize partSize(clipped.width(), clipped.height());
        // A plane with a palette needs a pyramid built on that palette, so that its indices keep
        // their colours.
        std::unique_ptr<DataPyramid> copy =
            plane.palette() ? std::make_unique<DataPyramid>(plane.palette(), partSize, profile)
                            : std::make_unique<DataPyramid>(plane.pixelFormat(ChannelMask_Image), partSize, profile);
        copy->copyChannels(plane, channels, clipped, IPoint(0, 0));
        copy->emitUpdated();
        m_pyramid.swap(*copy);
        m_imageRect = DRect(0.0, 0.0, partSize.width, partSize.height);
    }
    // Comes after the pixels are in place: the new number makes the next bindSource refresh the
    // shared entry, and every tile is converted again.
    m_grid.reload(nextTransaction());
}

bool cShapeImage::prepare(FastViewport* viewport, const IRect& clip)
{
    if (!isVisible() || !hasContent())
        return false;
    // Set before the early returns below, so that draw skips a shape whose placement could not be
    // worked out.
    m_notReady = 1;

    // Picture pixels to viewport pixels.
    const DAffineTransform m = DAffineTransform::scaling(1.0, 1.0, -m_hotSpot.x, -m_hotSpot.y).then(ownerTransform());
    DAffineTransform inverse;
    // A transform that flattens the picture, such as a zero scale, has no inverse and shows
    // nothing.
    if (!m.inverted(inverse))
        return false;
    const DRect visible = intersect(inverse.mapRect(DRect(clip)), m_imageRect);
    if (visible.isEmpty())
        return false;

    if (style() == DecorationStyleHatch) {
        m_outline.UpdateView(outerPixels(visible), clip, m);
        m_notReady = 0;
        // An outline has no tiles, so nothing can be waiting.
        return false;
    }

    if (!viewport || m_pyramid.levelCount() == 0)
        return false;
    const uint32_t channels = m_pyramid.levels()[0].channelMask(ChannelMask_Image);
    if (!m_grid.bindSource(&m_pyramid, channels, viewport->MonitorProfile()))
        return false;

    // The lengths of the mapped axes give the scale whatever the rotation: twice the size turned
    // by 30 degrees has m11 1.73 and m12 1, and so 2.
    const double sx = std::hypot(m.m11, m.m12);
    const double sy = std::hypot(m.m21, m.m22);
    const double displayScale = std::max(sx, sy);
    double levelScale = displayScale;
    const int level = m_pyramid.levelForScale(levelScale);
    // Each level halves the size: at level 2 the factor is 4 and picture pixel 100 lies at level
    // pixel 25.
    const double factor = std::ldexp(1.0, level);
    const ISize levelSize = m_pyramid.levels()[size_t(level)].size;
    const IRect levelRect =
        outerPixels(DRect(visible.x0 / factor, visible.y0 / factor, visible.x1 / factor, visible.y1 / factor))
            .intersected(levelSize.rect());
    if (levelRect.isEmpty())
        return false;
    // The grid works in level pixels, so these are enlarged to picture pixels first and then
    // placed.
    const DAffineTransform t = level >= 1 ? DAffineTransform::scaling(factor, factor).then(m) : m;

    const int tile = cTextureGrid::kTileSize;
    // Starts round down and ends round up, so partly visible tiles are included.
    IRect window(levelRect.x0 / tile, levelRect.y0 / tile, (levelRect.x1 + tile - 1) / tile,
                 (levelRect.y1 + tile - 1) / tile);
    window.x1 = std::max(window.x1, window.x0 + 1);
    window.y1 = std::max(window.y1, window.y0 + 1);

    const int32_t smoothing = m_pyramid.smoothing();
    const bool axisAligned = std::fabs(m.m12) <= kAxisTolerance && std::fabs(m.m21) <= kAxisTolerance;
    int32_t minMode = 0;
    // Mode 0 stays when smoothing is off, or when an unrotated picture is not reduced from its
    // level.
    if (!(levelScale >= 1.0 && axisAligned) && smoothing != 0) {
        const DataStorage::DataPalette::ptr_t palette = m_pyramid.palette();
        minMode = palette ? int32_t(palette->flag) : 1;
    }
    // Enlargement strictly between 1 and 2 takes mode 1 even without the smoothing bit; at exactly
    // 2 the bit decides.
    const int32_t magMode = (displayScale > 1.0 && displayScale < 2.0) || (smoothing & 2) ? 1 : 0;

    const int32_t waiting =
        m_grid.update(window, level, DPoint(sx * factor, sy * factor), t, minMode, magMode, true);
    // Ready even while tiles wait, so those already converted can be drawn in this paint.
    m_notReady = 0;
    return waiting != 0;
}

void cShapeImage::draw(FastViewport& viewport, const Detail::RectList& region)
{
    if (!isVisible() || !hasContent() || m_notReady)
        return;
    switch (style()) {
    case DecorationStyleHatch:
        SelectionDI::drawOutline(viewport, m_outline, region);
        return;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
        // The picture may have been emptied since the grid was last bound.
        if (m_grid.isValid() && !m_imageRect.isEmpty())
            VirtualImage::drawTiles(viewport, m_grid, style(), opacity(), region);
        return;
    default:
        return;
    }
}

bool cShapeImage::updateTextures()
{
    // The outline has no colours to convert, and a grid without profile conversion would only
    // repeat the same texels.
    if (style() == DecorationStyleHatch || m_grid.isProfileIndependent())
        return false;
    m_grid.reload(nextTransaction());
    return true;
}

} // namespace GPU
} // namespace Vorla
