/*
 * Wraps the OpenGL context of a Qt widget and keeps a counted stack of the contexts made current
 * through it. Pixel formats travel as a zero-terminated attribute list that is turned into a Qt
 * surface format. ChooseFormat has to run before the widget is first shown and Create after it,
 * since Qt makes the context in between. While platformContext is null, the native calls and
 * painting do nothing. TempContext stands apart from the stack: it makes an offscreen context
 * current and brings the earlier one back when it is destroyed.
 */
#include "gpu/OGL.h"

#include "gpu/DvLog.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

#include <QGuiApplication>
#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScreen>

namespace Vorla {
namespace GPU {

namespace {

struct StackEntry {
    OGL* context;
    int count;
};

std::vector<StackEntry>& contextStack()
{
    // Created on first use and never deleted, so contexts destroyed while the program exits still
    // find the stack.
    static std::vector<StackEntry>* stack = nullptr;
    static QMutex creation;
    if (!stack) {
        QMutexLocker lock(&creation);
        if (!stack)
            stack = new std::vector<StackEntry>();
    }
    return *stack;
}

// Attribute codes of the pixel-format list.
enum : int32_t {
    kAttrBackingStore = 76,
    kAttrNoRecovery = 72,
    kAttrColorSize = 8,
    kAttrDoubleBuffer = 5,
    kAttrStencilSize = 13,
    kAttrDepthSize = 12,
};

int screenIndex(QScreen* screen)
{
    return screen ? QGuiApplication::screens().indexOf(screen) : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Pixel formats

void NormalizeDepthStencil(GLPixelFormat& format)
{
    // -1 asks for a default and is resolved first, so that the limits below see real numbers. A
    // depth above 16 bits needs at least 24 color bits: 16-bit color with 24-bit depth falls back
    // to 16.
    if (format.depthBits == -1)
        format.depthBits = format.colorBits < 24 ? 16 : 24;
    if (format.stencilBits == -1)
        format.stencilBits = 0;
    if (format.depthBits > 16 && format.colorBits <= 23) {
        qCWarning(dvLogCategory(), "Change Z-Buffer from %d to %d depth\n", format.depthBits, 16);
        format.depthBits = 16;
    }
    if (format.stencilBits >= 9) {
        qCWarning(dvLogCategory(), "Change S-Buffer from %d to %d depth\n", format.stencilBits, 8);
        format.stencilBits = 8;
    }
}

std::vector<int32_t> PixelFormatAttributes(const GLPixelFormat& format)
{
    // Color, stencil and depth codes are followed by a value, the others stand alone. 24-bit
    // double-buffered color with 24-bit depth and no stencil gives 76, 72, 8, 24, 5, 12, 24, 0.
    // Sizes of -1 must be normalized before, as they would be written out as they are.
    std::vector<int32_t> list{kAttrBackingStore, kAttrNoRecovery, kAttrColorSize, format.colorBits};
    if (format.doubleBuffer)
        list.push_back(kAttrDoubleBuffer);
    if (format.stencilBits != 0) {
        list.push_back(kAttrStencilSize);
        list.push_back(format.stencilBits);
    }
    if (format.depthBits != 0) {
        list.push_back(kAttrDepthSize);
        list.push_back(format.depthBits);
    }
    list.push_back(0);
    return list;
}

QSurfaceFormat SurfaceFormatFromAttributes(const std::vector<int32_t>& attributes, int swapInterval)
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(2, 1);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    // An absent code means single buffer, no depth and no stencil, so these defaults come before
    // the loop.
    f.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    f.setDepthBufferSize(0);
    f.setStencilBufferSize(0);
    for (size_t i = 0; i < attributes.size() && attributes[i] != 0; ++i) {
        const int32_t code = attributes[i];
        const bool hasValue = code == kAttrColorSize || code == kAttrStencilSize || code == kAttrDepthSize;
        const int32_t value = hasValue && i + 1 < attributes.size() ? attributes[i + 1] : 0;
        switch (code) {
        case kAttrColorSize: {
            // Qt asks per channel: 16 bits are 5-6-5, more are 8 each with
            // alpha from 32 bits on.
            const bool deep = value > 16;
            f.setRedBufferSize(deep ? 8 : 5);
            f.setGreenBufferSize(deep ? 8 : 6);
            f.setBlueBufferSize(deep ? 8 : 5);
            f.setAlphaBufferSize(value >= 32 ? 8 : 0);
            break;
        }
        case kAttrDoubleBuffer:
            f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
            break;
        case kAttrStencilSize:
            f.setStencilBufferSize(value);
            break;
        case kAttrDepthSize:
            f.setDepthBufferSize(value);
            break;
        default:
            break;
        }
        // The value has to be skipped, or it would be read as a code: in the pair 13, 8 the
        // stencil size 8 equals kAttrColorSize.
        if (hasValue)
            ++i;
    }
    f.setSwapInterval(swapInterval);
    return f;
}

void SetDefaultSurfaceFormat()
{
    // What a GPU widget asks for on a 24-bit screen.
    GLPixelFormat format;
    format.colorBits = 24;
    format.doubleBuffer = true;
    format.depthBits = 24;
    format.stencilBits = 0;
    NormalizeDepthStencil(format);
    QSurfaceFormat::setDefaultFormat(SurfaceFormatFromAttributes(PixelFormatAttributes(format), 0));
}

GLPixelFormat ScreenPixelFormat(int screenNumber)
{
    GLPixelFormat format;
    // A screen depth other than 16, 24 or 32 is logged and leaves the channel bits at 0, while
    // colorBits keeps the reported depth.
    format.redBits = format.greenBits = format.blueBits = format.alphaBits = 0;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = nullptr;
    if (screenNumber == -1) {
        screen = QGuiApplication::primaryScreen();
    } else if (screenNumber < 0 || screenNumber >= screens.size()) {
        qCCritical(dvLogCategory(), "Invalid screenNum: %d, switch to parimary screenNum\n", screenNumber);
        screen = QGuiApplication::primaryScreen();
    } else {
        screen = screens.at(screenNumber);
    }
    if (!screen)
        return format;
    format.width = screen->geometry().width();
    format.height = screen->geometry().height();
    format.colorBits = screen->depth();
    switch (format.colorBits) {
    case 32:
        format.redBits = format.greenBits = format.blueBits = format.alphaBits = 8;
        break;
    case 24:
        format.redBits = format.greenBits = format.blueBits = 8;
        break;
    case 16:
        format.redBits = 5;
        format.greenBits = 6;
        format.blueBits = 5;
        break;
    default:
        qCCritical(dvLogCategory(), "Invalid ColorBpp:%d for screenNum: %d\n", format.colorBits,
                   screenNumber == -1 ? screenIndex(screen) : screenNumber);
        break;
    }
    return format;
}

GLProc GetProcAddress(const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name)
        return nullptr;
    return reinterpret_cast<GLProc>(context->getProcAddress(name));
}

// ---------------------------------------------------------------------------
// The context object

OGL::OGL(const GLPixelFormat& f, QWidget* o) : format(f), owner(o) {}

OGL::~OGL()
{
    detached = true;
    if (platformContext) {
        if (!monotoneCache.IsEmpty()) {
            qCritical("MonotoneCache has texture object\n");
            // The widget's GL context outlives this object, so its textures
            // would stay behind: delete them while it can be made current.
            MakeCurrentNative();
            monotoneCache.Clear();
            // The stack itself has not changed, so the context on its top is made current again;
            // if that is this one, it already is.
            if (OGL* top = Current()) {
                if (top != this)
                    top->MakeCurrentNative();
            } else {
                ClearCurrentNative();
            }
        }
        // PopCurrent lowers the count by one and needs platformContext still set to release the
        // context. One pushed three times is left on top with count 2, which is why its entry is
        // erased below and the next context made current.
        PopCurrent(this);
    }
    // A context deeper in the stack than its top must not stay there once
    // it is gone.
    auto& stack = contextStack();
    const bool wasTop = !stack.empty() && stack.back().context == this;
    stack.erase(std::remove_if(stack.begin(), stack.end(), [this](const StackEntry& e) { return e.context == this; }),
                stack.end());
    if (wasTop && !stack.empty())
        stack.back().context->MakeCurrentNative();
    platformContext = nullptr;
    monotoneCache.Forget();
}

QOpenGLWidget* OGL::glOwner() const
{
    return qobject_cast<QOpenGLWidget*>(owner);
}

void OGL::ChooseFormat()
{
    if (formatChosen_)
        return;
    formatChosen_ = true;
    if (format.colorBits <= 15)
        format.colorBits = 16;
    NormalizeDepthStencil(format);
    // A format that follows the widget size gets interval 0, whatever vsync says.
    const int swapInterval = format.followWidgetSize ? 0 : (format.vsync ? 1 : 0);
    QOpenGLWidget* widget = glOwner();
    // The format counts only until Qt makes the widget's context at its
    // first show.
    if (widget && !widget->context())
        widget->setFormat(SurfaceFormatFromAttributes(PixelFormatAttributes(format), swapInterval));
}

bool OGL::Create()
{
    ChooseFormat();
    GPUCaps* caps = owner ? GPUCaps::ForWidget(owner) : GPUCaps::ForScreen(-1);
    QOpenGLWidget* widget = glOwner();
    QOpenGLContext* context = widget ? widget->context() : nullptr;
    if (!context || !context->isValid()) {
        caps->ReportError(QStringLiteral("Can't OGL::CreateContext->CreateContext"), false);
        return false;
    }
    const QSurfaceFormat granted = context->format();
    // Qt may grant less than was asked. A core profile or too little depth is refused, while color
    // and stencil are taken over below as granted.
    if (granted.profile() == QSurfaceFormat::CoreProfile || granted.depthBufferSize() < format.depthBits) {
        caps->ReportError(QStringLiteral("OGL::Create, Unsupported PixelFormat( [%1] %2:%3_%4 )")
                              .arg(0)
                              .arg(format.colorBits)
                              .arg(format.depthBits)
                              .arg(format.stencilBits),
                          false);
        return false;
    }
    format.doubleBuffer = granted.swapBehavior() != QSurfaceFormat::SingleBuffer;
    // Qt reports -1 for sizes that are not set, which qMax turns into 0. With 8 bits in all four
    // channels colorBits becomes 32 and each color gets (32 - 8) / 3 = 8.
    format.alphaBits = qMax(0, granted.alphaBufferSize());
    format.colorBits = qMax(0, granted.redBufferSize()) + qMax(0, granted.greenBufferSize()) +
                       qMax(0, granted.blueBufferSize()) + format.alphaBits;
    format.depthBits = qMax(0, granted.depthBufferSize());
    format.stencilBits = qMax(0, granted.stencilBufferSize());
    format.redBits = format.greenBits = format.blueBits = (format.colorBits - format.alphaBits) / 3;
    // Set after the checks have passed, since the paint and current calls take a non-null pointer
    // as a created context.
    platformContext = context;
    return true;
}

void OGL::MakeCurrentNative()
{
    // Changes what is current in Qt but not the stack, so callers must keep both in step.
    if (!platformContext)
        return;
    if (QOpenGLWidget* widget = glOwner())
        widget->makeCurrent();
}

void OGL::ClearCurrentNative()
{
    // Another context may be current by now and must stay so.
    if (!platformContext || QOpenGLContext::currentContext() != platformContext)
        return;
    // Inside paintGL Qt still needs its context for composing the frame.
    if (auto* gpu = qobject_cast<GPUWidget*>(owner))
        if (gpu->IsInPaintGL())
            return;
    if (QOpenGLWidget* widget = glOwner())
        widget->doneCurrent();
}

bool OGL::BeginPaint()
{
    if (!platformContext)
        return false;
    painting = true;
    return true;
}

void OGL::EndPaint(bool present)
{
    if (!platformContext || !painting)
        return;
    // Must be cleared before Flush, which returns while painting is set.
    painting = false;
    if (present)
        Flush();
}

void OGL::Flush()
{
    if (detached || !platformContext || !owner || !owner->testAttribute(Qt::WA_WState_Visible) || painting)
        return;
    // Qt composes the widget's framebuffer into its window after paintGL.
    ++presentedFrames;
}

void OGL::ClearDrawable()
{
    // Qt keeps the widget's framebuffer; there is no drawable to clear.
}

void OGL::Resize(int width, int height)
{
    if (width == format.width && height == format.height)
        return;
    format.width = width;
    format.height = height;
    updatePending = true;
}

void OGL::ReleaseCaches(bool onlyVRAM_Objects)
{
    // With onlyVRAM_Objects set nothing is released. Otherwise the context should be current, as
    // the destructor arranges before it clears the same cache.
    if (!onlyVRAM_Objects)
        monotoneCache.Clear();
}

bool OGL::Activate()
{
    // Adds a level that a PopCurrent has to take back.
    PushCurrent(this);
    return true;
}

// ---------------------------------------------------------------------------
// The context stack

void OGL::PushCurrent(OGL* context)
{
    // Pushing the top again raises its count. Another context first takes one level from the old
    // top: a top with count 1 is removed, while one with count 2 stays below with count 1 and
    // becomes current again when the new one is popped. A null context just takes that level off.
    auto& stack = contextStack();
    if (!stack.empty() && stack.back().context == context) {
        context->MakeCurrentNative();
        ++stack.back().count;
        return;
    }
    if (!stack.empty())
        PopTopCurrent();
    if (context) {
        context->MakeCurrentNative();
        stack.push_back({context, 1});
    }
}

void OGL::PopCurrent(OGL* context)
{
    auto& stack = contextStack();
    // A context that is not on top is ignored, so pops must mirror the pushes.
    if (stack.empty() || stack.back().context != context)
        return;
    if (stack.back().count < 2) {
        context->ClearCurrentNative();
        stack.pop_back();
    } else {
        --stack.back().count;
    }
    if (!stack.empty())
        stack.back().context->MakeCurrentNative();
}

void OGL::PopTopCurrent()
{
    auto& stack = contextStack();
    if (!stack.empty())
        PopCurrent(stack.back().context);
}

OGL* OGL::Current()
{
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back().context;
}

int OGL::CurrentDepth()
{
    auto& stack = contextStack();
    return stack.empty() ? 0 : stack.back().count;
}

// ---------------------------------------------------------------------------
// The temporary context

OGL::TempContext::TempContext(int screenNumber)
{
    // Both are borrowed and must outlive this object, as the destructor makes them current again.
    previous_ = QOpenGLContext::currentContext();
    previousSurface_ = previous_ ? previous_->surface() : nullptr;
    GPUCaps* caps = GPUCaps::ForScreen(screenNumber);
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(QSurfaceFormat::defaultFormat());
    surface->create();
    if (!surface->isValid()) {
        caps->ReportError(QStringLiteral("Can't OGL::TempContext->aglChoosePixelFormat"), false);
        return;
    }
    auto context = std::make_unique<QOpenGLContext>();
    // Taking the format of the created surface keeps the context compatible with it, which
    // makeCurrent needs.
    context->setFormat(surface->format());
    if (!context->create() || !context->makeCurrent(surface.get())) {
        caps->ReportError(QStringLiteral("Can't OGL::TempContext->aglCreateContext"), false);
        return;
    }
    // The members are filled after success, so an empty context_ marks a failed start.
    surface_ = std::move(surface);
    context_ = std::move(context);
}

OGL::TempContext::~TempContext()
{
    // The context is released and deleted before the surface it was current on. The earlier
    // context comes back last, or doneCurrent would undo it.
    if (context_)
        context_->doneCurrent();
    context_.reset();
    surface_.reset();
    if (previous_ && previousSurface_)
        previous_->makeCurrent(previousSurface_);
}

} // namespace GPU
} // namespace Vorla
