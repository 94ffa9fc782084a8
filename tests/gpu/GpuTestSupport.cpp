/*
 * Gives the GL tests one application object, a window with a GPU widget, and ways to drive that
 * widget without running an event loop of their own. Everything that waits rests on pumpUntil,
 * which alternates a check with a short round of event processing; pumpFrames builds on it by
 * counting frames, and settleViews by watching for quiet rounds before it calls pumpFrames. A test
 * makes a GpuWindow, shows it, pumps frames and then reads the picture or a texture back. Code
 * that touches textures needs the widget's context current.
 */
#include "GpuTestSupport.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QWindow>

namespace GpuTest {

void ensureApp()
{
    if (QApplication::instance())
        return;
    Vorla::GPU::SetDefaultSurfaceFormat();
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so all three
    // have to be static and not locals of this call.
    static int argc = 1;
    static char name[] = "gpu_test";
    static char* argv[] = {name, nullptr};
    // The pointer isn't kept: the object lives until the process ends, and later calls find it
    // through instance().
    new QApplication(argc, argv);
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The clock is read only between rounds, so a slow handler can carry the wait
    // past timeoutMs.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

GpuWindow::GpuWindow(QSize size)
{
    ensureApp();
    top_ = std::make_unique<QWidget>();
    top_->resize(size);
    // The widget is a child of top_ and is deleted with it; gpu_ is only a plain pointer to it.
    gpu_ = new Vorla::GPU::GPUWidget(top_.get());
    gpu_->setGeometry(0, 0, size.width(), size.height());
}

// Receivers are the test's locals, which may already be gone.
GpuWindow::~GpuWindow()
{
    // The body runs before the member top_ is destroyed, so signals sent while the widget is torn
    // down reach no receiver.
    QObject::disconnect(gpu_, nullptr, nullptr, nullptr);
}

bool GpuWindow::show()
{
    top_->show();
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    const bool exposed = pumpUntil([this] {
        return top_->windowHandle() && top_->windowHandle()->isExposed();
    });
    QApplication::setActiveWindow(top_.get());
    QCoreApplication::processEvents();
    return exposed;
}

void GpuWindow::hide()
{
    top_->hide();
    QCoreApplication::processEvents();
}

bool pumpFrames(Vorla::GPU::GPUWidget* gpu, int count, int timeoutMs)
{
    // The target is relative to the frames already run: at frame 7 with count 2 the wait ends at
    // 9. The update is asked for again in each round because Qt may merge several requests into
    // one frame.
    const int64_t target = gpu->FrameCount() + count;
    return pumpUntil(
        [&] {
            if (gpu->FrameCount() >= target)
                return true;
            gpu->update();
            return false;
        },
        timeoutMs);
}

bool settleViews(Vorla::GPU::GPUWidget* gpu, const std::vector<Vorla::GPU::FastViewport*>& views, int timeoutMs)
{
    int quiet = 0;
    const bool settled = pumpUntil(
        [&] {
            gpu->update();
            bool idle = true;
            for (Vorla::GPU::FastViewport* v : views)
                if (v && v->IsVisible())
                    idle = idle && v->RepaintTimerId() == 0;
            // One busy round starts the count again: idle, idle, busy, idle, idle, idle gives 1,
            // 2, 0, 1, 2, 3 and ends there.
            quiet = idle ? quiet + 1 : 0;
            return quiet >= 3;
        },
        timeoutMs);
    // pumpFrames stands first so that the two extra frames run even when the views did not settle
    // in time.
    return pumpFrames(gpu, 2) && settled;
}

void clearMonotoneCache(Vorla::GPU::GPUWidget* gpu)
{
    if (gpu && gpu->MakeCurrent()) {
        // Clearing deletes GL textures, which needs the context current; DoneCurrent gives back
        // the level that MakeCurrent took.
        gpu->Context()->monotoneCache.Clear();
        gpu->DoneCurrent();
    }
}

QImage readBack(Vorla::GPU::GPUWidget* gpu)
{
    return gpu->grabFramebuffer();
}

std::vector<uint8_t> readTextureBGRA(GLuint name, int level, int* width, int* height)
{
    // The texture stays bound and the pack alignment stays at 1 after the call, so a caller can't
    // rely on its earlier binding.
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A level that was not defined reports size 0, which leaves the vector empty and skips the
    // read.
    if (!out.empty())
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    if (width)
        *width = w;
    if (height)
        *height = h;
    return out;
}

void fillChannel(Vorla::DataStorage::DataPyramid& p, int id, const Vorla::Detail::RectT<int>& r,
                 const std::function<uint8_t(int, int)>& f)
{
    std::vector<uint8_t> v(size_t(r.width()) * size_t(r.height()));
    // f gets coordinates of the pyramid while the buffer is indexed from the rectangle's corner.
    // For r from (2, 2) to (6, 4) the width is 4, and byte 5 (x = 1, y = 1) holds f(3, 3).
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            v[size_t(y * r.width() + x)] = f(r.x0 + x, r.y0 + y);
    setData(*p.channelForWrite(r, id), r, v.data(), unsigned(r.width()));
}

QString writeScreenshot(const QImage& image, const QString& name)
{
    QString dir = qEnvironmentVariable("CALMORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    // A name may hold a sub-folder ("app/window"): made with the folder.
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString();
    return image.save(path, "PNG") ? path : QString();
}

} // namespace GpuTest
