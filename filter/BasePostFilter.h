#pragma once
// The run context's post filter: copies finished rectangles of a plane into
// the display pyramid (with colour conversion) and tells the viewports to
// repaint them. The brushes hand their changed regions to it.

#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"

#include <cstdint>
#include <vector>

namespace Vorla {
namespace GUI {
namespace PostFilter {

class BasePostFilter {
public:
    BasePostFilter() = default;
    virtual ~BasePostFilter();
    BasePostFilter(const BasePostFilter&) = delete;
    BasePostFilter& operator=(const BasePostFilter&) = delete;

    // Enables the filter on plane and pyramid (neither owned).
    virtual void attach(DataStorage::PixelPlane* plane, DataStorage::DataPyramid* pyramid);
    // Disables it and forgets both.
    virtual void detach();
    virtual void reserved1() {}
    // When enabled: the whole of level 0.
    virtual void processAll();
    virtual void processRectIfEnabled(const IRect& rect);
    // When enabled: every rectangle of the region (the brushes' update).
    virtual void processRectListIfEnabled(const Detail::RectList& region);
    // When enabled: the plane's whole extent.
    virtual void processPlane();
    virtual int pendingCount() { return 0; }
    virtual void reserved2() {}
    // rect clipped to level 0 (an empty rect stays as it is); when not
    // empty, copied from the plane into the pyramid at the same place and
    // announced. True.
    virtual bool processRect(const IRect& rect);
    // processRect of each rectangle in order, stopping at the first false;
    // the last result, true for an empty list.
    virtual bool processRectList(const std::vector<IRect>& rects);

    // The brushes' name for processRectListIfEnabled.
    void updateRegion(const Detail::RectList& region) { processRectListIfEnabled(region); }

    uint8_t enabled = 0;
    DataStorage::PixelPlane* plane = nullptr;
    DataStorage::DataPyramid* pyramid = nullptr;
};

} // namespace PostFilter
} // namespace GUI
} // namespace Vorla
