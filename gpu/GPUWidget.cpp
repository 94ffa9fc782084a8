/*
 * Ties the life of an OpenGL context object to the visibility of a widget and runs its frames. A
 * show without a context checks the card and installs a new OGL object through SetContext; a hide,
 * or Qt dropping its own context, releases the GL objects and destroys it. Painting goes from
 * paintGL through RenderFrame to PaintFrame, where signal receivers decide whether anything is
 * drawn. A successful MakeCurrent must be paired with DoneCurrent, and the two keep
 * currentContext_ and currentCaps_ in step. Without a context, paintGL draws the card's report as
 * text.
 */
#include "gpu/GPUWidget.h"

#include "gpu/DvLog.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGL.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>
#include <QWindow>

namespace Vorla {
namespace GPU {

// ---------------------------------------------------------------------------
// The owned context

GPUWidgetPrivate::GPUWidgetPrivate(GPUWidget* q) : q_(q) {}

GPUWidgetPrivate::~GPUWidgetPrivate() = default;

void GPUWidgetPrivate::SetContext(OGL* fresh)
{
    // Takes ownership at once. A null pointer is accepted and leaves the widget without a context.
    std::unique_ptr<OGL> incoming(fresh);
    OGL* old = context.get();
    const bool oldWasCurrent = old && OGL::Current() == old;
    // GL objects can be freed only while their context is current, so the release comes before the
    // swap. ReleaseGPUObjects also reads the context member, which must still be the old object at
    // this point.
    if (old) {
        if (oldWasCurrent) {
            q_->ReleaseGPUObjects(false);
            OGL::PopTopCurrent();
        } else {
            old->Activate();
            q_->ReleaseGPUObjects(false);
            OGL::PopCurrent(old);
        }
        old->ClearDrawable();
    }
    std::unique_ptr<OGL> previous = std::move(context);
    context = std::move(incoming);
    // The old object is kept alive until Create has run on the new one. If Create fails, both are
    // dropped.
    if (context && context->Create()) {
        previous.reset();
        if (oldWasCurrent)
            OGL::PushCurrent(context.get());
    } else {
        context.reset();
        previous.reset();
    }
    q_->currentContext_ = OGL::Current();
}

void GPUWidgetPrivate::DestroyContext()
{
    context.reset();
    q_->currentContext_ = OGL::Current();
    if (!q_->currentContext_)
        q_->currentCaps_ = nullptr;
}

void GPUWidgetPrivate::DetachContext()
{
    if (context)
        context->detached = true;
}

// ---------------------------------------------------------------------------
// Construction and destruction

GPUWidget::GPUWidget(QWidget* parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), d_(std::make_unique<GPUWidgetPrivate>(this))
{
    // Negative values mean "not chosen yet"; a show that passes the card check replaces them with
    // the screen's format.
    requested_.width = -1;
    requested_.height = -1;
    requested_.colorBits = -1;
    requested_.redBits = requested_.greenBits = requested_.blueBits = requested_.alphaBits = 0;
    requested_.followWidgetSize = true;
    requested_.doubleBuffer = true;
    requested_.vsync = true;
    requested_.depthBits = 24;
    requested_.stencilBits = 0;

    // The partial redraw of the views relies on the framebuffer keeping the
    // previous frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Highlight);
    setForegroundRole(QPalette::HighlightedText);
    setFocusPolicy(Qt::WheelFocus);
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Highlight, Qt::blue);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(pal);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
}

GPUWidget::~GPUWidget()
{
    // Qt's own teardown destroys the GL context after this object is gone.
    if (QOpenGLContext* platform = QOpenGLWidget::context())
        QObject::disconnect(platform, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    // The order matters from here on: GL objects are released while the context is current, and
    // only then is it destroyed. CleanupGPU is therefore still emitted during destruction if the
    // context can be made current.
    d_->DetachContext();
    if (MakeCurrent()) {
        ReleaseGPUObjects(false);
        DoneCurrent();
    }
    d_->DestroyContext();
    cursorStack_.clear();
}

// ---------------------------------------------------------------------------
// Context use

OGL* GPUWidget::Context() const
{
    return d_->context.get();
}

bool GPUWidget::HasContext() const
{
    // The context object can exist without a platform context and then counts as missing.
    return d_->context && d_->context->platformContext;
}

bool GPUWidget::MakeCurrent()
{
    // A call from another thread is refused before the cached pointers are touched, so the values
    // used by the widget's own thread stay as they are.
    if (QThread::currentThread() != thread()) {
        qCCritical(dvLogCategory(), "Attempt call GPU function from other thread\n");
        return false;
    }
    if (!HasContext()) {
        currentContext_ = nullptr;
        currentCaps_ = nullptr;
        return false;
    }
    OGL::PushCurrent(d_->context.get());
    currentContext_ = d_->context.get();
    currentCaps_ = GPUCaps::ForWidget(this);
    return true;
}

void GPUWidget::DoneCurrent()
{
    if (d_->context)
        OGL::PopCurrent(d_->context.get());
    // A different context may be current after the pop, as with nested use, so the cached pointer
    // is read back instead of being cleared.
    currentContext_ = OGL::Current();
    if (!currentContext_)
        currentCaps_ = nullptr;
}

// Does not make the context current itself; the callers here do that first. With onlyVRAM_Objects
// true the context's own caches are kept and only the signal goes out.
void GPUWidget::ReleaseGPUObjects(bool onlyVRAM_Objects)
{
    if (!d_->context)
        return;
    if (!onlyVRAM_Objects)
        d_->context->ReleaseCaches(false);
    emit CleanupGPU(onlyVRAM_Objects);
}

void GPUWidget::RequestUpdate()
{
    QWindow* win = window()->windowHandle();
    // A request for a window that is not exposed is dropped, not remembered.
    if (win && win->isExposed())
        update();
}

int GPUWidget::ScreenNumber() const
{
    return WidgetScreenNumber(this);
}

// ---------------------------------------------------------------------------
// Cursors

void GPUWidget::SetCursor(const QCursor& c)
{
    setCursor(c);
}

void GPUWidget::HideCursor()
{
    setCursor(HasContext() ? Qt::BlankCursor : Qt::ArrowCursor);
}

void GPUWidget::PushCursor()
{
    // cursor() also returns a cursor inherited from the parent, so the attribute is saved to tell
    // the two cases apart. ReapplyCursor can then unset the cursor instead of pinning the
    // inherited one to this widget.
    cursorStack_.push_back({testAttribute(Qt::WA_SetCursor), cursor()});
}

void GPUWidget::PopCursor()
{
    if (cursorStack_.empty())
        return;
    ReapplyCursor();
    cursorStack_.pop_back();
}

void GPUWidget::ReapplyCursor()
{
    if (cursorStack_.empty())
        return;
    const SavedCursor& top = cursorStack_.back();
    if (top.hadOwnCursor)
        setCursor(top.cursor);
    else
        unsetCursor();
}

// ---------------------------------------------------------------------------
// Events

bool GPUWidget::event(QEvent* e)
{
    if (e->type() == QEvent::ScreenChangeInternal) {
        emit ScreenChanged();
        return QOpenGLWidget::event(e);
    }
    if (!HasContext()) {
        if (e->type() == QEvent::Show)
            return ShowWithoutContext(e);
        return QOpenGLWidget::event(e);
    }
    switch (e->type()) {
    case QEvent::Hide: {
        d_->context->ClearDrawable();
        // The context is gone by the time VisibleChanged(false) goes out, so receivers have to
        // free their GL objects on CleanupGPU, which is emitted while it is still current.
        if (MakeCurrent()) {
            ReleaseGPUObjects(false);
            DoneCurrent();
        }
        d_->DestroyContext();
        emit VisibleChanged(false);
        return QOpenGLWidget::event(e);
    }
    case QEvent::WindowActivate:
        d_->context->SetUpdatePending();
        return QOpenGLWidget::event(e);
    case QEvent::UpdateLater:
        update();
        return true;
    default:
        return QOpenGLWidget::event(e);
    }
}

// Qt makes the widget's GL context while handling its first show, so the
// surface format is chosen before the base class sees the event and the
// context object takes the context after it.
bool GPUWidget::ShowWithoutContext(QEvent* e)
{
    std::unique_ptr<OGL> context;
    // If the card fails the check, the local context stays null, but the event still reaches the
    // base class and VisibleChanged(true) is emitted. paintGL then shows the report.
    if (CheckRequiredCaps(this)) {
        if (requested_.width < 0 || requested_.height < 0 || requested_.colorBits < 0) {
            const GLPixelFormat screen = ScreenPixelFormat(ScreenNumber());
            requested_.width = screen.width;
            requested_.height = screen.height;
            requested_.colorBits = screen.colorBits;
            requested_.redBits = screen.redBits;
            requested_.greenBits = screen.greenBits;
            requested_.blueBits = screen.blueBits;
            requested_.alphaBits = screen.alphaBits;
        }
        if (requested_.followWidgetSize) {
            requested_.width = width();
            requested_.height = height();
        }
        context = std::make_unique<OGL>(requested_, this);
        context->ChooseFormat();
    }
    const bool result = QOpenGLWidget::event(e);
    if (context) {
        d_->SetContext(context.release());
        if (QOpenGLContext* platform = QOpenGLWidget::context())
            connect(platform, &QOpenGLContext::aboutToBeDestroyed, this,
                                   &GPUWidget::OnContextAboutToBeDestroyed, Qt::UniqueConnection);
    }
    emit VisibleChanged(true);
    return result;
}

// Qt drops the widget's GL context when the widget moves to another window;
// the holders of GL objects let go of them as on a hide.
void GPUWidget::OnContextAboutToBeDestroyed()
{
    if (!d_->context)
        return;
    if (MakeCurrent()) {
        ReleaseGPUObjects(false);
        DoneCurrent();
    }
    d_->DestroyContext();
}

void GPUWidget::resizeEvent(QResizeEvent* e)
{
    // The base class paints a frame at once, so the new size is known
    // before it runs.
    const int w = width();
    const int h = height();
    // Receivers get ResizeGPU once in either case. Only a real change of a followed size is
    // stored, resizes the context and forces a repaint.
    if (!requested_.followWidgetSize || (requested_.width == w && requested_.height == h)) {
        emit ResizeGPU(w, h);
    } else {
        requested_.width = w;
        requested_.height = h;
        forceRepaint_ = true;
        emit ResizeGPU(w, h);
        if (d_->context) {
            d_->context->Resize(w, h);
            RequestUpdate();
        }
    }
    QOpenGLWidget::resizeEvent(e);
}

void GPUWidget::paintGL()
{
    inPaintGL_ = true;
    if (HasContext())
        RenderFrame();
    else
        PaintText();
    inPaintGL_ = false;
}

// The report of a card the display cannot use, white on blue.
void GPUWidget::PaintText()
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.setFont(font());
    painter.drawText(QRect(QPoint(1, 1), QPoint(width(), height())), Qt::AlignLeft | Qt::TextWordWrap,
                     GPUCaps::ForWidget(this)->Report());
}

// ---------------------------------------------------------------------------
// Frames

void GPUWidget::RenderFrame()
{
    if (testAttribute(Qt::WA_UpdatesDisabled) || !HasContext())
        return;
    QWindow* win = window()->windowHandle();
    if (!win || !win->isExposed())
        return;
    OGL* context = d_->context.get();
    // Catches a size that did not come through resizeEvent, for example after
    // SetRequestedPixelFormat has replaced the stored one.
    if (requested_.followWidgetSize && (width() != requested_.width || height() != requested_.height)) {
        requested_.width = width();
        requested_.height = height();
        context->Resize(width(), height());
        forceRepaint_ = true;
    }
    if (!MakeCurrent())
        return;
    // A non-zero initState marks a context that still needs its default GL state. This is set
    // once, after MakeCurrent, and forces a repaint.
    if (context->initState != 0) {
        InitGLState();
        context->initState = 0;
        forceRepaint_ = true;
    }
    PaintFrame();
    DoneCurrent();
}

void GPUWidget::PaintFrame()
{
    OGL* context = d_->context.get();
    if (!context || !context->BeginPaint())
        return;
    ++frameCount_;
    int paints = 0;
    int present = 0;
    // Receivers answer through pointers to local variables, so they must be connected directly; a
    // queued call would write to them after the frame has ended. A value above zero counts as yes.
    emit TestPaintGPU(forceRepaint_, &paints, &present);
    // forceRepaint_ survives a frame that nobody paints, so the request is still there for the
    // next one.
    if (paints > 0) {
        emit PaintGPU();
        forceRepaint_ = false;
    }
    context->EndPaint(present > 0);
}

} // namespace GPU
} // namespace Vorla
