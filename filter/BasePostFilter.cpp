/*
 * Checks the enabled flag at the public entry points and sends their work to processRect, which
 * clips, converts and announces. A list passes through it one rectangle at a time, so each one
 * that is not empty after clipping is announced separately. The plane and pyramid are plain
 * pointers and must outlive the time between attach and detach.
 */
#include "filter/BasePostFilter.h"

namespace Vorla {
namespace GUI {
namespace PostFilter {

BasePostFilter::~BasePostFilter() = default;

void BasePostFilter::attach(DataStorage::PixelPlane* p, DataStorage::DataPyramid* py)
{
    enabled = 1;
    plane = p;
    pyramid = py;
}

void BasePostFilter::detach()
{
    enabled = 0;
    plane = nullptr;
    pyramid = nullptr;
}

void BasePostFilter::processAll()
{
    if (!enabled)
        return;
    // A pyramid without levels gives an empty rectangle, which processRect answers with true and
    // no copy.
    processRect(pyramid && pyramid->levelCount() > 0 ? pyramid->size().rect() : IRect());
}

void BasePostFilter::processRectIfEnabled(const IRect& rect)
{
    if (enabled)
        processRect(rect);
}

void BasePostFilter::processRectListIfEnabled(const Detail::RectList& region)
{
    if (enabled)
        processRectList(region.rects());
}

void BasePostFilter::processPlane()
{
    if (enabled && plane)
        processRect(plane->planeSize().rect());
}

bool BasePostFilter::processRect(const IRect& rect)
{
    // Without a plane or pyramid there is nothing to copy: an enabled filter
    // always has both, a detached one is never asked.
    if (!plane || !pyramid)
        return true;
    const IRect r = rect.isEmpty() ? rect : rect.intersected(pyramid->size().rect());
    if (r.isEmpty())
        return true;
    // The target point is the clipped corner: a rect starting at x = -10 is read from 0 and
    // written at 0, so pixels keep their place.
    pyramid->convertFrom(*plane, r, IPoint(r.x0, r.y0));
    pyramid->emitUpdated();
    return true;
}

bool BasePostFilter::processRectList(const std::vector<IRect>& rects)
{
    bool ok = true;
    for (const IRect& r : rects) {
        ok = processRect(r);
        if (!ok)
            break;
    }
    return ok;
}

} // namespace PostFilter
} // namespace GUI
} // namespace Vorla
