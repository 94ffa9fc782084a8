#pragma once
// The before/after comparison of the image window: two image views in one
// GPU widget, the master (view 0, the result) and the slave (view 1, the
// source), plus a thin view that draws the dividing line between them.
//
// The multi-viewport is the one writer of pivot and zoom. It forwards every
// request to the view in charge and keeps the other view in line, so that in
// tabs and side-by-side modes both views show the same image point at their
// centres at equal on-screen size, whatever the sizes of the two images. In
// divided mode master and slave are two windows onto one continuous picture
// whose centre is the shared pivot (in master image pixels); the 3-pixel
// line hides three columns (rows) of that picture.
//
// It turns the views' signals into one set, dropping the echoes of a view
// that is being brought in line. The image window's layout creates the
// slave and places the views; the layout operations below are its tools.
// GUI thread only.

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/Geometry.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>

namespace Vorla {
namespace DataView {

enum SplitType : int32_t {
    SplitSingle = 0,
    SplitTabs = 1,
    SplitDivided = 2,
    SplitSideBySide = 3,
};

// The line between the views: vertical (views left and right) or horizontal
// (views top and bottom).
enum SplitDirection : int32_t {
    SplitVertical = 0,
    SplitHorizontal = 1,
};

class MultiViewport : public QObject {
    Q_OBJECT
public:
    using DPoint = GPU::DPoint;
    using DRect = GPU::DRect;
    using FastViewport = GPU::FastViewport;

    // Index of "no view" (and of "both views" where a target is asked for).
    static constexpr int kNoView = 2;
    // Width of the line between the views in divided and side-by-side modes.
    static constexpr int kSplitterWidth = 3;

    explicit MultiViewport(QObject* parent = nullptr);
    ~MultiViewport() override;
    MultiViewport(const MultiViewport&) = delete;
    MultiViewport& operator=(const MultiViewport&) = delete;

    // --- set-up ---------------------------------------------------------------
    // Moves every view onto the widget (null detaches them).
    void SetGPUWidget(GPU::GPUWidget* widget);
    GPU::GPUWidget* GetGPUWidget() const { return m_widget.data(); }
    // Installs view 0 or 1 and takes it over; the view it replaces is
    // detached and deleted later.
    void SetViewport(int index, FastViewport* view);
    // View 0 or 1; null for any other index.
    FastViewport* GetViewport(int index) const;
    // 0 master, 1 slave, 2 any other (null included).
    int IndexOfViewport(const FastViewport* view) const;
    // The thin view of the line and the line's decoration (line id 1).
    FastViewport* GetSplitterViewport() const { return m_splitterView; }
    GPU::Decoration* GetSplitterDecoration() { return &m_splitterDecoration; }
    // Places the splitter view on the line's rectangle and the line through
    // its middle pixel, across the current direction.
    void SetSplitterRect(const IRect& line);

    // --- mode (plain values: the layout does the rest) -------------------------
    SplitType GetSplitType() const { return m_splitType; }
    // Values outside the four types are ignored.
    void SetSplitType(SplitType type);
    SplitDirection GetSplitDirection() const { return m_splitDirection; }
    void SetSplitDirection(SplitDirection direction);
    bool IsSplitSwapped() const { return m_swapped; }
    void SetSplitSwapped(bool swapped) { m_swapped = swapped; }
    int GetTabbedIndex() const { return m_tabIndex; }
    // 0 or 1; other values are ignored.
    void SetTabbedIndex(int index);
    // The view of the tab index.
    FastViewport* GetTabbedViewport() const;
    // The tab index in tabs mode, else 0.
    int GetCurrentIndex() const;
    // The master's share of the extent beside the line, for the current
    // direction.
    double GetDividerPosition() const;
    void SetDividerPosition(double position);

    // --- queries (neutral values without a view or widget) ---------------------
    // A view that shows an image, preferring the tab index's; 2 for none.
    int GetImageViewportIndex() const;
    bool HasImage() const { return GetImageViewportIndex() != kNoView; }
    // In divided mode the shared pivot.
    DPoint GetImagePivot() const;
    DPoint GetImageScale() const;
    double GetImageZoom() const;
    ISize GetBaseImageSize() const;
    IRect GetImageRect() const;
    DPoint GetZoomedImageSize() const;
    // In divided mode the combined size of both views.
    ISize GetViewportSize() const;
    // In divided mode view coordinates are those of the combined view,
    // unless own coordinates are asked for while the tab index is 0.
    DPoint MapImageToViewport(DPoint p, bool ownCoordinates) const;
    DPoint MapViewportToImage(DPoint v, bool ownCoordinates) const;
    DRect MapImageRectToViewport(const DRect& r, bool ownCoordinates) const;
    DRect MapViewportRectToImage(const DRect& r, bool ownCoordinates) const;
    DRect GetVisibleImageRect(bool clip) const;
    // The view under a global position (the splitter view only when asked
    // for); null outside the GPU widget.
    FastViewport* ViewportAt(const QPoint& global, bool withSplitter) const;
    void SetMouseTracking(bool enable);

    void EmitSetBaseImage();
    void EmitViewportMoved();
    // While the counter is raised the views' signals pass nothing on.
    void BeginUpdate() { ++m_updateCounter; }
    void EndUpdate() { --m_updateCounter; }
    int UpdateCounter() const { return m_updateCounter; }
    // The view being changed by an operation right now; 2 between them.
    int ActiveIndex() const { return m_activeIndex; }
    DPoint GetSharedPivot() const { return m_sharedPivot; }

    // --- layout operations -------------------------------------------------------
    // Brings view t (2: both) in line with view k through stored targets.
    void SyncViewportTargets(int k, int t) { SyncViewports(k, t, true); }
    // Takes the shared pivot (and the master's zoom) from view k.
    void EnterDivided(int k);
    // Hands the shared pivot back to the views as their targets.
    void LeaveDivided();
    // Before view i gets the new size S with the combined rectangle R.
    void SetDividedTarget(int i, const ISize& size, const IRect& combinedRect);
    void ApplyPendingTargets();
    // The combined picture's rectangle in the own coordinates of view i,
    // given its size and the combined size.
    IRect GetCombinedRect(int i, const ISize& size, const ISize& combinedSize) const;

public slots:
    void Reset();
    void FitRect2Viewport(Vorla::IRect imageRect, bool testZoomRange = true);
    void Fit2Viewport(bool testZoomRange = false);
    void FitWidth2Viewport(bool testZoomRange = false);
    void FitHeight2Viewport(bool testZoomRange = false);
    void FitFilled2Viewport(bool testZoomRange = false);
    void SetImagePivot(Vorla::GPU::DPoint imagePivot, bool testPivotChange = true);
    void SetImageZoom(double imageZoom, bool testZoomRange = true);
    void SetImagePivotZoom(Vorla::GPU::DPoint imagePivot, double imageZoom, bool testZoomRange = true);
    void SetImageScale(Vorla::GPU::DPoint imageScale, bool testZoomRange = true);
    void SetImagePivotScale(Vorla::GPU::DPoint imagePivot, Vorla::GPU::DPoint imageScale, bool testZoomRange = true);
    // Restarts the deferred-update timer of the image window that holds the
    // GPU widget (100 ms for a click, else 30 ms); nothing under any other
    // parent.
    void EmitDefferedUpdate(bool clickOperation);
    void Repaint(int deferMS = 0);
    void OnResizeGPU(int, int);
    void OnDestroyedGPU();
    void OnSetBaseImage();
    void OnImageZoomed(double imageZoom);
    void OnViewportMoved(const Vorla::GPU::DPoint& imagePivot);
    void OnViewportSized(const Vorla::ISize& viewportSize);
    void OnEffectSchemeChanged(int effect);

signals:
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(const Vorla::GPU::DPoint& imagePivot);
    void ViewportSized(const Vorla::ISize& viewportSize);
    void EffectSchemeChanged(int effect);

private:
    enum SignalKind : int32_t {
        KindBaseImage = 1,
        KindZoomed = 2,
        KindMoved = 4,
        KindSized = 8,
    };

    // View i while a widget is there; the views stay owned after the widget
    // died, but nothing reads or changes them then.
    FastViewport* live(int i) const;
    FastViewport* current() const;
    bool divided() const { return m_splitType == SplitDivided; }
    bool hasImage(int i) const;
    ISize imageSize(int i) const;
    // View i's signed share on the split axis: negative for the view that
    // continues the picture from the other one across the line.
    double component(int i) const;
    ISize combinedSize() const;
    IRect combinedRect(int i) const;
    // The master's offset against the combined view.
    DPoint masterOffset() const;
    // The own pivot of a view of size S whose combined rectangle is R, for
    // the shared pivot P clamped to the master's image at scale Z.
    DPoint ClampSharedPivot(DPoint pivot, const ISize& size, const IRect& combinedRect, DPoint scale) const;
    // SetImagePivotScale, and with zoom clear SetImagePivot.
    void applyPivotScale(DPoint pivot, DPoint scale, bool zoom, bool test);
    void fitZoom(DPoint pivot, double zoom, bool testZoomRange);
    // Whether a view's signal of the kind, from view s, is passed on.
    bool FilterViewportSignal(int kind, int s);
    int senderIndex() const;
    void FlushPendingSync();
    void SyncViewports(int k, int t, bool useTargets);
    void detachViews();

    SplitType m_splitType = SplitSingle;
    SplitDirection m_splitDirection = SplitVertical;
    bool m_swapped = false;
    int32_t m_tabIndex = 0;
    int32_t m_activeIndex = kNoView;
    int32_t m_updateCounter = 0;
    double m_dividerPosition[2] = {0.5, 0.5};
    DPoint m_sharedPivot;
    int32_t m_pendingFlags = 0;
    int32_t m_pendingIndex = kNoView;
    QPointer<GPU::GPUWidget> m_widget;
    QPointer<FastViewport> m_views[2];
    FastViewport* m_splitterView = nullptr;
    GPU::Decoration m_splitterDecoration;
};

} // namespace DataView
} // namespace Vorla
