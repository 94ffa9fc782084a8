#pragma once
// The OpenGL surface of the image window and of the navigator. It makes a
// context when shown and drops it when hidden, turns Qt's show, hide,
// resize, screen-change and paint events into six signals, and is the render
// context of the fixed-function passes while a frame runs. Without a usable
// card it paints an explanatory text instead.

#include "gpu/GLPixelFormat.h"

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

    // The context and capabilities cached while the context is current.
    OGL* CurrentContext() const { return currentContext_; }
    GPUCaps* CurrentCaps() const { return currentCaps_; }
    OGL* Context() const;
    const GLPixelFormat& RequestedPixelFormat() const { return requested_; }
    // Takes effect at the next show.
    void SetRequestedPixelFormat(const GLPixelFormat& format) { requested_ = format; }
    bool ForceRepaint() const { return forceRepaint_; }
    float ShapeDepth() const { return shapeDepth_; }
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
