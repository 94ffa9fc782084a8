#pragma once
// The OpenGL surface of the image window and of the navigator. It makes a
// context when shown and drops it when hidden, turns Qt's show, hide,
// resize, screen-change and paint events into six signals, and is the render
// context of the fixed-function passes while a frame runs. Without a usable
// card it paints an explanatory text instead.

#include "datastorage/Rect.h"
#include "gpu/GLPixelFormat.h"
#include "gpu/Geometry.h"

#include <QColor>
#include <QCursor>
#include <QOpenGLWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace GPU {

class GLTexture;
class GPUCaps;
class GPUWidget;
class OGL;

// The widget's owned context object.
class GPUWidgetPrivate {
public:
    explicit GPUWidgetPrivate(GPUWidget* q);
    ~GPUWidgetPrivate();
    // Installs a new context object and creates it; on failure the widget
    // is left without a context.
    void SetContext(OGL* context);
    void DestroyContext();
    void DetachContext();

    std::unique_ptr<OGL> context;

private:
    GPUWidget* q_;
};

class GPUWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit GPUWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GPUWidget() override;

    bool MakeCurrent();
    void DoneCurrent();
    void ReleaseGPUObjects(bool onlyVRAM_Objects);
    bool HasContext() const;
    void RequestUpdate();
    int ScreenNumber() const;
    void SetAnimationStamp(uint64_t stamp) { animationStamp_ = stamp; }
    uint64_t AnimationStamp() const { return animationStamp_; }

    void SetCursor(const QCursor& cursor);
    void HideCursor();
    void PushCursor();
    void PopCursor();
    void ReapplyCursor();

    // The frame of a widget with a context.
    virtual void RenderFrame();

    // Defaults of a new context (texture units, matrices, blending, depth).
    void InitGLState();

    // ---- Fixed-function passes ----
    // Called while the widget's context is current. Each sets texture units
    // 0 and 1, their combine stages, blending, the alpha test and depth
    // state, draws in immediate mode and puts back what it changed.
    //
    // Tile passes draw the nodes of a texture grid: Begin once (false: draw
    // nothing and call nothing else), the tile operation for every node to
    // paint, End once. A tile is its quad (corners top left, top right,
    // bottom right, bottom left, in viewport pixels), the origin of the
    // grid's first node (which anchors the patterns to the image), the
    // texels of the texture that carry image data, and the texture. Between
    // Begin and End nothing else may change the texture environment.

    // The image over a repeating pattern where it is transparent.
    bool BeginCheckerUnderlay(GLTexture* pattern);
    void DrawCheckerUnderlayTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndCheckerUnderlay();
    // The pattern where the image has alpha, times the opacity.
    bool BeginPatternByAlpha(GLTexture* pattern, float opacity);
    void DrawPatternByAlphaTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndPatternByAlpha();
    // The image with its alpha times the opacity.
    bool BeginTileOpacity(int textureFormat, float opacity);
    void DrawTileOpacityTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndTileOpacity();
    // The alpha channel as opaque grey.
    bool BeginAlphaAsGray();
    void DrawAlphaAsGrayTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndAlphaAsGray();
    // Alpha 0 black, alpha 1 white, anything between dark grey.
    bool BeginAlphaThreeLevel();
    void DrawAlphaThreeLevelTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndAlphaThreeLevel();
    // A mask tinted with a colour where it is high (direct) or low; a fully
    // transparent colour shows the pattern through the mask instead.
    bool BeginMaskTint(GLTexture* pattern, const QColor& colour, bool direct);
    void DrawMaskTintTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndMaskTint();
    // A mask drawn dark over bright pixels and bright over dark ones.
    bool BeginContrastMask();
    void DrawContrastMaskTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);
    void EndContrastMask();

    // Partial redraw through the depth buffer (only on a context with depth
    // bits): mark the areas, then draw only inside them.
    void BeginDepthMask(bool clear, float depth);
    void DrawMaskRects(const std::vector<Detail::RectT<int>>& rects);
    void UseDepthMask();
    void EndDepthMask();

    // Lines: strip false draws pairs of points, true one connected strip.
    // The stipple holds the 16-bit pattern in its low bits and the repeat
    // factor in bits 16-23: pattern 0 draws nothing, 0xFFFF solid lines.
    void DrawLinesColored(const FPoint* points, int count, bool strip, const QColor& colour, int32_t stipple,
                          float width);
    // Lines textured with a repeating pattern that moves with the animation
    // stamp.
    void DrawLinesPattern(const FPoint* points, int count, bool strip, GLTexture* pattern, const QColor& colour);
    // Lines that invert what lies below.
    void DrawLinesContrast(const FPoint* points, int count, bool strip, int32_t stipple, float width);
    void FillQuadColored(const FPoint* quad, const QColor& colour);
    void FillFanColored(const FPoint& centre, const FPoint* points, int count, const QColor& colour);

    // The context and capabilities cached while the context is current.
    OGL* CurrentContext() const { return currentContext_; }
    GPUCaps* CurrentCaps() const { return currentCaps_; }
    OGL* Context() const;
    const GLPixelFormat& RequestedPixelFormat() const { return requested_; }
    // Takes effect at the next show.
    void SetRequestedPixelFormat(const GLPixelFormat& format) { requested_ = format; }
    bool ForceRepaint() const { return forceRepaint_; }
    float ShapeDepth() const { return shapeDepth_; }
    GLTexture* PassPattern() const { return passPattern_; }
    QColor PassColor() const { return passColor_; }
    // Frames run through PaintFrame; read by tests.
    int64_t FrameCount() const { return frameCount_; }
    // True while Qt runs paintGL.
    bool IsInPaintGL() const { return inPaintGL_; }

signals:
    void ResizeGPU(int w, int h);
    void VisibleChanged(bool show);
    void ScreenChanged();
    void CleanupGPU(bool onlyVRAM_Objects);
    void TestPaintGPU(bool forceRepaint, int* paints, int* present);
    void PaintGPU();

protected:
    bool event(QEvent* e) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PaintFrame();
    void PaintText();
    bool ShowWithoutContext(QEvent* e);
    void OnContextAboutToBeDestroyed();
    uint32_t CurrentExtensions() const;
    bool PassColorIsTransparent() const;
    bool CurrentContextHasDepth() const;
    void DrawPatternTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture);

    friend class GPUWidgetPrivate;
    std::unique_ptr<GPUWidgetPrivate> d_;
    GLPixelFormat requested_;
    bool forceRepaint_ = true;
    OGL* currentContext_ = nullptr;
    GPUCaps* currentCaps_ = nullptr;
    uint64_t animationStamp_ = 0;
    // Pass state of the fixed-function passes.
    GLTexture* passPattern_ = nullptr;
    QColor passColor_;
    float shapeDepth_ = 0.0f;
    struct SavedCursor {
        bool hadOwnCursor;
        QCursor cursor;
    };
    std::vector<SavedCursor> cursorStack_;
    bool inPaintGL_ = false;
    int64_t frameCount_ = 0;
};

} // namespace GPU
} // namespace Vorla
