/*
 * Outlines a mask in a viewport and keeps that outline in step with scrolling and zooming. prepare
 * brings the outline up to date, places it in viewport pixels and adds its area to the update
 * region; draw then paints the buckets that meet the region. m_pending links the two: it is set
 * when prepare begins work on a visible source and cleared once the outline is in the region, and
 * intersects refuses until then.
 */
#include "gpu/SelectionDI.h"

#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/RectList.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

namespace Vorla {
namespace GPU {

SelectionDI::SelectionDI(FastViewport&, DataStorage::DataPyramid* source, DPoint offset)
    : m_source(source), m_offset(offset)
{
    // The mask is read once, here; without a source or levels it stays 0 until setChannels.
    if (source && source->levelCount() > 0)
        m_channels = source->levels()[0].channelMask(DataStorage::ChannelMask_Image);
}

SelectionDI::~SelectionDI() = default;

bool SelectionDI::prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool,
                          int* pendingRequests)
{
    if (m_visible && m_source && m_source->levelCount() > 0) {
        m_pending = 1;
        const DRect visible = viewport.GetVisibleImageRect(m_source, true);
        if (!visible.isEmpty() && m_outline.BuildFromPyramid(*m_source)) {
            IRect view = visible.rounded();
            if (!view.isEmpty())
                view = view.intersected(m_source->levels()[0].size.rect());
            if (!view.isEmpty()) {
                const DPoint scale = viewport.GetImageScale();
                const DPoint origin = viewport.MapImageToViewport(DPoint(0.0, 0.0), m_source);
                // The outline is only scaled and shifted: the image origin's viewport position
                // supplies the shift.
                m_outline.UpdateView(view, clip, DAffineTransform::scaling(scale.x, scale.y, origin.x, origin.y));
                if (m_outline.AddToRegion(updateRegion, clip)) {
                    // The pattern moves with every frame: ask for the next.
                    m_pending = 0;
                    if (pendingRequests)
                        *pendingRequests += 1;
                }
                return true;
            }
        }
    }
    // Reached when the item is hidden, has no levels or has nothing in view.
    return m_outline.TakePendingArea(updateRegion, clip);
}

bool SelectionDI::intersects(const Detail::RectList&)
{
    // The region is ignored here because drawOutline tests every bucket against it.
    return m_visible && !m_pending && m_source && m_source->levelCount() > 0;
}

void SelectionDI::draw(FastViewport& viewport, const Detail::RectList& region)
{
    drawOutline(viewport, m_outline, region);
}

void SelectionDI::drawOutline(FastViewport& viewport, cMaskOutline& outline, const Detail::RectList& region)
{
    GPUWidget* widget = viewport.GetGPUWidget();
    if (!widget)
        return;
    const QColor colour(Qt::white);
    for (OutlineBucket& bucket : outline) {
        if (bucket.flags == 0 || !region.intersects(bucket.bounds))
            continue;
        if (!bucket.segments.empty())
            widget->DrawLinesPattern(bucket.segments.data(), int(bucket.segments.size()), false,
                                     viewport.HatchTexture(), colour);
        if (!bucket.strip.empty())
            widget->DrawLinesPattern(bucket.strip.data(), int(bucket.strip.size()), true, viewport.HatchTexture(),
                                     colour);
        // Set even if both line lists were empty.
        bucket.flags |= OutlineBucket::Drawn;
    }
}

} // namespace GPU
} // namespace Vorla
