#pragma once
// Geometry of one view of an image: where the view lies in its GPU widget,
// which image point sits at its centre (the pivot) and at what zoom, how
// requested pivots are clamped or centred, how a new or resized base image
// takes over the stored target view, the fits, and the mappings between
// image and viewport coordinates.
//
// The fast viewport embeds a ViewGeometry and answers ViewGeometryHost for it;
// the core itself knows nothing of GL, widgets or draw items.
//
// Image coordinates are pixels of level 0 of the base image; viewport
// coordinates are pixels relative to the top-left corner of the viewport
// rectangle. The zoom is viewport pixels per image pixel.

#include "gpu/Geometry.h"

#include <QPoint>
#include <QRect>

#include <vector>

namespace Vorla {
namespace DataStorage {
class DataPyramid;
}

namespace GPU {

// The zoom that a request turns into: with the range test clamped to the
// zoom range (0.01 to 64) and kept to three decimals (half away from zero),
// without it cut toward zero to six decimals.
double quantizedZoom(double z, bool testZoomRange);

// A visible selection item as the geometry sees it.
struct SelectionExtent {
    DRect bounds;  // outline bounds in image pixels, without the offset
    DPoint offset; // the item's layer offset
};

// What the geometry needs of the viewport that embeds it.
class ViewGeometryHost {
public:
    virtual ~ViewGeometryHost() = default;

    // Level-0 size of the base image (the first visible item of blend mode
    // 0); (0, 0) when there is none, its source is no pyramid or has no level.
    virtual ISize baseImageSize() const = 0;
    // Level-0 size of source; (0, 0) when it has no level.
    virtual ISize sourceSize(const DataStorage::DataPyramid* source) const = 0;
    // The offset of source's item when it has one whose blend mode is not 0;
    // (0, 0) otherwise.
    virtual DPoint itemOffset(const DataStorage::DataPyramid* source) const = 0;
    // The viewport has a widget, the widget is visible and the viewport's own
    // visible flag is set.
    virtual bool isShown() const = 0;
    // Appends every visible selection item (blend mode 8), in list order.
    virtual void selectionExtents(std::vector<SelectionExtent>& out) const = 0;
    // The widget's mapping of a global position; false without a widget.
    virtual bool mapFromGlobal(const QPoint& global, QPoint& local) const = 0;

    virtual void setFullRepaint() = 0;
    virtual void repaint(int deferMS) = 0;
    // Re-places the caption after the viewport rectangle changed.
    virtual void placeCaption() = 0;

    // The viewport's signals SetBaseImage, ImageZoomed, ViewportMoved and
    // ViewportSized.
    virtual void notifySetBaseImage() = 0;
    virtual void notifyImageZoomed(double imageZoom) = 0;
    virtual void notifyViewportMoved(DPoint imagePivot) = 0;
    virtual void notifyViewportSized(ISize viewportSize) = 0;
};

class ViewGeometry {
public:
    // Reference size meaning "no base size recorded for the target pivot".
    static constexpr int kNoReference = -666;

    explicit ViewGeometry(ViewGeometryHost& host) : m_host(host) {}
    ViewGeometry(const ViewGeometry&) = delete;
    ViewGeometry& operator=(const ViewGeometry&) = delete;

    // --- placement -------------------------------------------------------
    void SetViewportRect(const IRect& rect);
    IRect GetViewportRect() const { return m_viewportRect; }
    ISize GetViewportSize() const;
    // (0, 0)-(W - 1, H - 1) in Qt's inclusive form.
    QRect GetViewportMaxPos() const;
    // +1 leaves x unclamped, -1 leaves y unclamped, 0 clamps both.
    void SetSplitOrientation(int orientation) { m_splitOrientation = orientation; }
    int GetSplitOrientation() const { return m_splitOrientation; }

    // --- pivot and zoom --------------------------------------------------
    void ApplyImagePivot(DPoint pivot, bool testPivotChange);
    void ApplyImagePivotZoom(DPoint pivot, DPoint zoom, bool testZoomRange);
    void SetTargetPivot(DPoint pivot);
    void SetTargetZoom(DPoint zoom) { m_targetZoom = zoom; }
    void SetTargetPivotZoom(DPoint pivot, DPoint zoom);
    bool IsTargetPending() const;
    void ApplyTargetPivotZoom();
    void UpdateBaseImage();
    void FitImage2Viewport(bool testZoomRange);
    void FitRect2Viewport(const IRect& imageRect, bool testZoomRange);
    void ResetImagePivotZoom();

    DPoint GetImagePivot() const { return m_currentPivot; }
    DPoint GetReportedPivot() const { return m_reportedPivot; }
    DPoint GetTargetPivot() const { return m_targetPivot; }
    DPoint GetTargetZoom() const { return m_targetZoom; }
    ISize GetReferenceSize() const { return m_referenceSize; }
    DPoint GetImageScale() const { return m_currentZoom; }
    double GetImageZoom() const { return m_currentZoom.x; }
    // Top-left corner of the viewport in zoomed image pixels (whole numbers).
    DPoint GetViewOffset() const { return m_viewOffset; }
    ISize GetBaseImageSize() const { return m_host.baseImageSize(); }
    DPoint GetZoomedImageSize() const;

    // -1 an update waits until the viewport is shown, 0 updating or never
    // set up, 1 ready (geometry changes signal and repaint).
    int BaseImageState() const { return m_baseImageState; }
    void SetBaseImageState(int state) { m_baseImageState = state; }

    // --- mappings (source may be null: no item offset) -------------------
    DPoint MapImageToViewport(DPoint p, const DataStorage::DataPyramid* source) const;
    DPoint MapViewportToImage(DPoint v, const DataStorage::DataPyramid* source) const;
    QPoint MapViewportToImagePixel(const QPoint& v, const DataStorage::DataPyramid* source) const;
    DRect MapImageRectToViewportRaw(const DRect& r, const DataStorage::DataPyramid* source) const;
    DRect MapImageRectToViewport(const DRect& r, const DataStorage::DataPyramid* source) const;
    IRect MapImageIRectToViewport(const IRect& r, const DataStorage::DataPyramid* source) const;
    DRect MapViewportRectToImage(const DRect& r, const DataStorage::DataPyramid* source) const;
    DRect GetVisibleImageRect(const DataStorage::DataPyramid* source, bool clip) const;
    DRect GetSelectionBounds() const;
    QPoint MapFromGlobal(const QPoint& global) const;

private:
    static void keepNonEmpty(DRect& r);
    DPoint offsetOf(const DataStorage::DataPyramid* source) const;

    ViewGeometryHost& m_host;

    IRect m_viewportRect;
    int m_baseImageState = 0;
    int m_splitOrientation = 0;
    DPoint m_currentPivot{0.0, 0.0};
    DPoint m_reportedPivot{-1.0, -1.0};
    DPoint m_targetPivot{0.0, 0.0};
    DPoint m_targetZoom{1.0, 1.0};
    ISize m_referenceSize{kNoReference, kNoReference};
    DPoint m_currentZoom{1.0, 1.0};
    DPoint m_viewOffset{0.0, 0.0};
};

} // namespace GPU
} // namespace Vorla
