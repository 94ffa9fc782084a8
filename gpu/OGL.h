#pragma once
// The OpenGL context of a GPU widget, the process-wide stack of current
// contexts, the short-lived context that reads a screen's capabilities, and
// the pixel-format helpers.
//
// On this platform the GL context itself belongs to the widget's
// QOpenGLWidget base, which keeps one QOpenGLContext for as long as the
// widget stays in its window. An OGL is the widget's view of that context:
// made when the widget is shown and dropped when it is hidden, so that every
// holder of GL objects drops and re-creates them at those points.

#include "gpu/GLPixelFormat.h"
#include "gpu/GLTexture.h"

#include <QPointer>
#include <QSurfaceFormat>

#include <cstdint>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QSurface;
class QOpenGLWidget;
class QWidget;

namespace Vorla {
namespace GPU {

class OGL {
public:
    OGL(const GLPixelFormat& format, QWidget* owner);
    ~OGL();
    OGL(const OGL&) = delete;
    OGL& operator=(const OGL&) = delete;

    // Chooses the pixel format and takes the owner's GL context; false (with
    // a report through GPUCaps::ReportError) when the platform does not
    // grant what was asked for.
    bool Create();
    // The first step of Create alone: raises the colour bits, resolves depth
    // and stencil and hands the surface format to the owner while the owner
    // has not yet made its GL context. Runs once; Create calls it.
    void ChooseFormat();

    void MakeCurrentNative();
    void ClearCurrentNative();
    bool BeginPaint();
    void EndPaint(bool present);
    void Flush();
    void ClearDrawable();
    void Resize(int width, int height);
    void SetUpdatePending() { updatePending = true; }
    void ReleaseCaches(bool onlyVRAM_Objects);
    bool Activate();

    static void PushCurrent(OGL* context);
    static void PopCurrent(OGL* context);
    static void PopTopCurrent();
    static OGL* Current();
    // Nesting depth of the context on top of the stack, 0 when it is empty.
    static int CurrentDepth();

    // A throw-away current context for reading a screen's capabilities. It
    // does not use the context stack.
    class TempContext {
    public:
        explicit TempContext(int screenNumber);
        ~TempContext();
        TempContext(const TempContext&) = delete;
        TempContext& operator=(const TempContext&) = delete;
        bool IsValid() const { return context_ != nullptr; }

    private:
        std::unique_ptr<QOffscreenSurface> surface_;
        std::unique_ptr<QOpenGLContext> context_;
        // Whatever was current before, made current again afterwards.
        QPointer<QOpenGLContext> previous_;
        QSurface* previousSurface_ = nullptr;
    };

    int32_t initState = 2;
    GLPixelFormat format;
    QWidget* owner = nullptr;
    bool painting = false;
    QPointer<QOpenGLContext> platformContext;
    bool detached = false;
    bool updatePending = true;
    // Shared single-colour textures of this context.
    MonotoneCache monotoneCache;
    // Frames handed to the compositor (Flush); read by tests.
    int64_t presentedFrames = 0;

private:
    QOpenGLWidget* glOwner() const;
    bool formatChosen_ = false;
};

// GL entry point by name from the current context, or null without one.
using GLProc = void (*)();
GLProc GetProcAddress(const char* name);

// Size and colour layout of a screen (-1 is the primary screen).
GLPixelFormat ScreenPixelFormat(int screenNumber);

// Resolves -1 depth and stencil and clamps them to what the colour depth
// allows, with a warning for each clamp.
void NormalizeDepthStencil(GLPixelFormat& format);

// The attribute list that asks the platform for a pixel format: backing
// store (76), no recovery (72), colour size (8) and bits, double buffer (5),
// stencil size (13) and bits, depth size (12) and bits, terminating 0.
std::vector<int32_t> PixelFormatAttributes(const GLPixelFormat& format);

// The Qt surface format of an attribute list: an OpenGL 2.1 compatibility
// context with the listed colour, depth and stencil sizes.
QSurfaceFormat SurfaceFormatFromAttributes(const std::vector<int32_t>& attributes, int swapInterval);

// Makes the format every GL surface of the program asks for Qt's default.
// Call before the application object exists.
void SetDefaultSurfaceFormat();

} // namespace GPU
} // namespace Vorla
