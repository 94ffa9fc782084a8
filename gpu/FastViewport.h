#pragma once
// One view of images and overlays inside a rectangle of a GPU widget. The
// viewport keeps an ordered list of draw items, each showing one pyramid,
// and an ordered list of decorations drawn over them; the effect scheme
// the items draw with (background colour, two checker patterns, the effect
// colour and the hatch pattern); the image geometry (pivot and zoom); and a
// repaint timer that coalesces requests into frames of its widget.
//
// Several viewports may share one widget; each draws only inside its own
// rectangle. GUI thread only. Owners disconnect their pyramids and
// decorations before they destroy them or the viewport: destroying one that
// is still connected ends the process.

#include "cmm/Profile.h"
#include "datastorage/RectList.h"
#include "gpu/ClipperItem.h"
#include "gpu/Decoration.h"
#include "gpu/GLTexture.h"
#include "gpu/Geometry.h"
#include "gpu/ViewGeometry.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {
class DataPyramid;
}

namespace GPU {

class DrawItemGPU;
class DrawItemWO;
class GPUWidget;

// The effect-scheme items as EffectSchemeChanged numbers them.
enum EffectScheme : int {
    EffectBackgroundColor = 0,
    EffectCheckerPatternA = 1,
    EffectCheckerPatternB = 2,
    EffectColor = 3,
    EffectHatchPattern = 4,
};

// Two colours and a cell or stripe size (non-negative), shown as a 256 x
// 256 repeating texture.
struct FillPattern {
    QColor color1;
    QColor color2;
    int32_t size = 0;

    bool operator==(const FillPattern& o) const
    {
        return color1 == o.color1 && color2 == o.color2 && size == o.size;
    }
    bool operator!=(const FillPattern& o) const { return !(*this == o); }
};

// How a viewport shows its caption: a one-line text with a soft dark halo.
struct CaptionStyle {
    // Qt::Alignment bits: 0x1 left, 0x2 right, else centred; 0x20 top, 0x40
    // bottom, else centred.
    int align = 0x24;
    // Distances from the left or right and the top or bottom edge.
    int dx = 10;
    int dy = 2;
    // The text colour; its alpha is the opacity of the whole caption.
    QColor color{255, 255, 255, 160};
    QFont font = defaultFont();

    // "Verdana", bold, 30 pixels, antialiased in quality.
    static QFont defaultFont();

    bool operator==(const CaptionStyle& o) const
    {
        return align == o.align && dx == o.dx && dy == o.dy && color == o.color && font == o.font;
    }
    bool operator!=(const CaptionStyle& o) const { return !(*this == o); }
};

class FastViewport : public QObject, private ViewGeometryHost {
    Q_OBJECT
public:
    // One item or decoration to draw in a frame, with the clip region it is
    // drawn through.
    struct DrawEntry {
        DrawItemGPU* item = nullptr;
        ClipperItem* clipper = nullptr;
        IRect clip;
    };

    // The depth-buffer mask of a partial redraw: drawing is limited to a
    // copy of the frame's update region.
    class sPartialDrawMask : public ClipperItem {
    public:
        sPartialDrawMask();
        ~sPartialDrawMask() override;
        // Copies the region; rectangle and bounds become its bounds.
        void SetRegion(const Detail::RectList& region);
        const Detail::RectList& Region() const { return m_region; }
        // The mask's area is the region's; nothing is added.
        void AddToUpdateRect(IRect& accumulator, const IRect& fallback) override;
        // Marks the copied rectangles in the depth buffer; the rectangles
        // given are not used.
        void Apply(FastViewport* viewport, const Detail::RectList& clip) override;

    private:
        Detail::RectList m_region;
    };

    FastViewport();
    ~FastViewport() override;
    FastViewport(const FastViewport&) = delete;
    FastViewport& operator=(const FastViewport&) = delete;

    // --- widget and visibility ---------------------------------------------
    // Binds the viewport to a widget; null detaches it.
    void SetGPUWidget(GPUWidget* widget);
    GPUWidget* GetGPUWidget() const { return m_widget.data(); }
    // Shown: a widget, the widget visible and the viewport's visible flag.
    bool IsVisible() const { return isShown(); }
    // The viewport's own flag alone, negated.
    bool IsHidden() const { return !m_visible; }
    void SetCursor(const QCursor& cursor);
    void HideCursor();

    // --- data sources --------------------------------------------------------
    // Adds an item for source: blend mode 8 shows the mask's outline, every
    // other mode the image (blend modes 0-9). where = 1 puts the item behind
    // the others of its class, any other value in front; relativeTo (an
    // item's source) places it next to that item.
    void ConnectDataSource(DataStorage::DataPyramid* source, DPoint offset, int mode, int where = 1,
                           DataStorage::DataPyramid* relativeTo = nullptr, float opacity = 1.0f);
    bool IsConnected(DataStorage::DataPyramid* source);
    void DisconnectDataSource(DataStorage::DataPyramid* source);
    void SetDataSourceVisible(DataStorage::DataPyramid* source, bool visible, bool repaint);
    // Removes every item and every decoration.
    void DisconnectAll();
    // The items in drawing order.
    const std::vector<DrawItemWO*>& Items() const { return m_items; }
    DrawItemWO* FindItem(const DataStorage::DataPyramid* source) const;

    // --- decorations ---------------------------------------------------------
    // Decorations are kept by ascending layer, in connection order within a
    // layer.
    void ConnectDecoration(Decoration* decoration, int where = 1, Decoration* relativeTo = nullptr);
    bool IsConnected(Decoration* decoration);
    void DisconnectDecoration(Decoration* decoration);
    const std::vector<Decoration*>& Decorations() const { return m_decorations; }

    // --- caption ---------------------------------------------------------------
    // The caption is hidden until a text is set; its decoration (layer 1)
    // stays connected once shown, also through DisconnectAll.
    CaptionStyle GetCaptionStyle() const { return m_captionStyle; }
    // Renders again when anything but the alignment changed, and places it.
    void SetCaptionStyle(const CaptionStyle& style);
    // A null text hides the caption; an empty one equals it.
    void SetCaptionText(const QString& text);
    QString GetCaptionText() const { return m_captionText; }
    // Draws the text over its blurred shadow into the caption's picture,
    // connects the caption and shows it; hides it without a text.
    void RenderCaption();
    // Places the shown caption by its alignment in the viewport rectangle.
    void UpdateCaptionPosition();
    Decoration& CaptionDecoration() { return m_caption; }
    // Where a caption picture of bw x bh pixels goes in a viewport of the
    // size: the distances at the aligned edges, else centred (with the
    // viewport's half size in whole pixels).
    static DPoint CaptionPosition(const CaptionStyle& style, ISize view, double bw, double bh);

    // --- effect scheme -------------------------------------------------------
    void SetBackgroundColor(const QColor& colour);
    QColor GetBackgroundColor() const { return m_backgroundColor; }
    void SetCheckerPatternA(const FillPattern& pattern);
    FillPattern GetCheckerPatternA() const { return m_checkerA.pattern; }
    void SetCheckerPatternB(const FillPattern& pattern);
    FillPattern GetCheckerPatternB() const { return m_checkerB.pattern; }
    void SetEffectColor(const QColor& colour);
    QColor GetEffectColor() const { return m_effectColor; }
    void SetHatchPattern(const FillPattern& pattern);
    FillPattern GetHatchPattern() const { return m_hatch.pattern; }

    // Builds each pattern texture whose content changed or that was
    // released; the widget's context must be current.
    void UpdatePatternTextures();
    GLTexture* CheckerTextureA() { return &m_checkerA.texture; }
    GLTexture* CheckerTextureB() { return &m_checkerB.texture; }
    GLTexture* HatchTexture() { return &m_hatch.texture; }
    bool PatternTexturesValid() const { return m_checkerA.valid && m_checkerB.valid && m_hatch.valid; }

    // The profile of the widget's screen; empty without a widget.
    const CMM::cProfile::ptr_t& MonitorProfile() const { return m_monitorProfile; }

    // --- geometry --------------------------------------------------------------
    void SetViewportRect(const IRect& rect) { m_geometry.SetViewportRect(rect); }
    IRect GetViewportRect() const { return m_geometry.GetViewportRect(); }
    ISize GetViewportSize() const { return m_geometry.GetViewportSize(); }
    QRect GetViewportMaxPos() const { return m_geometry.GetViewportMaxPos(); }
    void SetSplitOrientation(int orientation) { m_geometry.SetSplitOrientation(orientation); }
    void ApplyImagePivot(DPoint pivot, bool testPivotChange) { m_geometry.ApplyImagePivot(pivot, testPivotChange); }
    void ApplyImagePivotZoom(DPoint pivot, DPoint zoom, bool testZoomRange)
    {
        m_geometry.ApplyImagePivotZoom(pivot, zoom, testZoomRange);
    }
    void SetTargetPivot(DPoint pivot) { m_geometry.SetTargetPivot(pivot); }
    void SetTargetZoom(DPoint zoom) { m_geometry.SetTargetZoom(zoom); }
    void SetTargetPivotZoom(DPoint pivot, DPoint zoom) { m_geometry.SetTargetPivotZoom(pivot, zoom); }
    bool IsTargetPending() const { return m_geometry.IsTargetPending(); }
    void ApplyTargetPivotZoom() { m_geometry.ApplyTargetPivotZoom(); }
    void UpdateBaseImage() { m_geometry.UpdateBaseImage(); }
    void FitImage2Viewport(bool testZoomRange) { m_geometry.FitImage2Viewport(testZoomRange); }
    void FitRect2Viewport(const IRect& imageRect, bool testZoomRange)
    {
        m_geometry.FitRect2Viewport(imageRect, testZoomRange);
    }
    void ResetImagePivotZoom() { m_geometry.ResetImagePivotZoom(); }
    DPoint GetImagePivot() const { return m_geometry.GetImagePivot(); }
    DPoint GetImageScale() const { return m_geometry.GetImageScale(); }
    double GetImageZoom() const { return m_geometry.GetImageZoom(); }
    ISize GetBaseImageSize() const { return m_geometry.GetBaseImageSize(); }
    DPoint GetZoomedImageSize() const { return m_geometry.GetZoomedImageSize(); }
    DPoint MapImageToViewport(DPoint p, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapImageToViewport(p, source);
    }
    DPoint MapViewportToImage(DPoint v, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapViewportToImage(v, source);
    }
    QPoint MapViewportToImagePixel(const QPoint& v, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapViewportToImagePixel(v, source);
    }
    DRect MapImageRectToViewportRaw(const DRect& r, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapImageRectToViewportRaw(r, source);
    }
    DRect MapImageRectToViewport(const DRect& r, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapImageRectToViewport(r, source);
    }
    IRect MapImageIRectToViewport(const IRect& r, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapImageIRectToViewport(r, source);
    }
    DRect MapViewportRectToImage(const DRect& r, const DataStorage::DataPyramid* source) const
    {
        return m_geometry.MapViewportRectToImage(r, source);
    }
    DRect GetVisibleImageRect(const DataStorage::DataPyramid* source, bool clip) const
    {
        return m_geometry.GetVisibleImageRect(source, clip);
    }
    DRect GetSelectionBounds() const { return m_geometry.GetSelectionBounds(); }
    QPoint MapFromGlobal(const QPoint& global) const { return m_geometry.MapFromGlobal(global); }
    // The whole geometry state (targets, view offset, base-image state).
    const ViewGeometry& Geometry() const { return m_geometry; }

    // --- repaint bookkeeping (read by the frame and by tests) -----------------
    bool FullRepaintPending() const { return m_fullRepaint; }
    int32_t PendingRequests() const { return m_pendingRequests; }
    int32_t RepaintDelay() const { return m_repaintDelay; }
    // The running repaint timer's id and interval; 0 and -1 without one.
    int RepaintTimerId() const { return m_timerId; }
    int RepaintTimerInterval() const { return m_timerId ? m_timerInterval : -1; }
    uint64_t AnimationTicks() const { return m_animationTicks; }
    bool AnimationStepDue() const { return m_animationStepDue; }
    // Milliseconds on the repaint clock.
    int64_t RepaintClockElapsed() const;
    // --- the frame (state of the last frame decision, read by tests) --------
    const Detail::RectList& UpdateRegion() const { return m_updateRegion; }
    // The viewport in its own coordinates and the part the base image covers.
    const IRect& LocalRect() const { return m_localRect; }
    const IRect& ImageArea() const { return m_imageArea; }
    bool ClearsBackground() const { return m_clearBackground; }
    bool RedrawsFully() const { return m_fullRedraw; }
    bool HasBaseImage() const { return m_hasBaseImage; }
    bool ImageSmaller() const { return m_imageSmaller; }
    const std::vector<DrawEntry>& ItemDrawList() const { return m_itemDrawList; }
    const std::vector<DrawEntry>& DecorationDrawList() const { return m_decorationDrawList; }

    // After a frame decision without drawing and after every paint: stops
    // the timer, or keeps or restarts it for a follow-up frame.
    void RestartRepaintTimer();

    // The repaint clock: monotonic milliseconds.
    using ClockFunction = int64_t (*)();
    // Test hook: replaces the repaint clock; null restores the monotonic one.
    static void setClockForTesting(ClockFunction clock);

public slots:
    // Schedules a frame deferMS milliseconds from now at the latest; any
    // number of requests before it gives one frame.
    void Repaint(int deferMS = 0);
    void setVisible(bool set);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

signals:
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vorla::GPU::DPoint imagePivot);
    void ViewportSized(Vorla::ISize viewportSize);
    void EffectSchemeChanged(int effect);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void OnScreenChanged();
    void OnVisibleChanged(bool show);
    void OnCleanupGPU(bool onlyVRAM_Objects);
    void OnTestPaintGPU(bool forceRepaint, int* paints, int* present);
    void OnPaintGPU();
    void DecorationDestroyed(QObject* pObject);
    void SourceDestroyed(QObject* pObject);
    void SourceRecreated(int transaction);
    void SourceUpdated(int transaction);
    void SourceFullRepaint(int transaction);
    void MonitorProfileChanged(Vorla::CMM::cProfile::ptr_t rNewProfile, Vorla::CMM::cProfile::ptr_t rOldProfile);
    void DecorationUpdated(bool fullRepaint);

private:
    struct PatternTexture {
        FillPattern pattern;
        bool valid = false;
        GLTexture texture;
    };

    // ViewGeometryHost
    ISize baseImageSize() const override;
    ISize sourceSize(const DataStorage::DataPyramid* source) const override;
    DPoint itemOffset(const DataStorage::DataPyramid* source) const override;
    bool isShown() const override;
    void selectionExtents(std::vector<SelectionExtent>& out) const override;
    bool mapFromGlobal(const QPoint& global, QPoint& local) const override;
    void setFullRepaint() override { m_fullRepaint = true; }
    void repaint(int deferMS) override { Repaint(deferMS); }
    void placeCaption() override { UpdateCaptionPosition(); }
    void notifySetBaseImage() override { emit SetBaseImage(); }
    void notifyImageZoomed(double imageZoom) override { emit ImageZoomed(imageZoom); }
    void notifyViewportMoved(DPoint imagePivot) override { emit ViewportMoved(imagePivot); }
    void notifyViewportSized(ISize viewportSize) override { emit ViewportSized(viewportSize); }

    int indexOf(const QObject* source) const;
    // Connects the decoration's signals to this viewport and marks it
    // attached.
    void attachDecoration(Decoration* decoration);
    void prepareEntry(DrawItemGPU* item, std::vector<DrawEntry>& list, const IRect& clip);
    void drawList(const std::vector<DrawEntry>& list, ClipperItem*& current);
    DrawItemWO* senderItem(const char* noPyramidWarning, bool dataStorageCategory);
    void setPattern(PatternTexture& slot, const FillPattern& pattern, int effect);
    void effectChanged(int effect);
    void destroyPatternTextures(bool deleteGL);
    void stopRepaintTimer();
    void startRepaintTimer(int delay, int interval);
    void restartRepaintClock();
    // Makes the widget's context current; false without a widget or context.
    bool makeCurrent();

    QPointer<GPUWidget> m_widget;
    bool m_visible = false;
    bool m_fullRepaint = true;

    // Repaint bookkeeping.
    int32_t m_pendingRequests = 0;
    int32_t m_repaintDelay = 32;
    int m_timerId = 0;
    int m_timerInterval = 0;
    int64_t m_clockStart = 0;
    uint64_t m_animationTicks = 0;
    bool m_animationStepDue = false;

    QColor m_backgroundColor{136, 136, 136, 255};
    PatternTexture m_hatch;
    PatternTexture m_checkerB;
    PatternTexture m_checkerA;
    QColor m_effectColor{255, 0, 0, 128};
    CMM::cProfile::ptr_t m_monitorProfile;

    ViewGeometry m_geometry;
    std::vector<DrawItemWO*> m_items;
    std::vector<Decoration*> m_decorations;

    CaptionStyle m_captionStyle;
    QString m_captionText;
    Decoration m_caption;

    // The frame.
    IRect m_localRect;
    IRect m_imageArea;
    Detail::RectList m_updateRegion;
    bool m_clearBackground = false;
    bool m_fullRedraw = false;
    bool m_hasBaseImage = false;
    bool m_imageSmaller = false;
    std::vector<DrawEntry> m_itemDrawList;
    std::vector<DrawEntry> m_decorationDrawList;
};

} // namespace GPU
} // namespace Vorla
