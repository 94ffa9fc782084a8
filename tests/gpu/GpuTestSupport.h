#pragma once
// Shared plumbing of the GL tests: the application object with the
// program's surface format, a shown top-level window holding a GPU widget,
// event pumping until frames ran, read-back and screenshots.

#include "datastorage/Rect.h"
#include "gpu/GPUWidget.h"

#include <QtGui/qopengl.h>

#include <QImage>
#include <QtGlobal>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace DataStorage {
class DataPyramid;
}
namespace GPU {
class FastViewport;
}
} // namespace Vorla

namespace GpuTest {

// Sets the default surface format, then makes the application object (once
// per process).
void ensureApp();

// Pumps events until done() holds or the time runs out.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A top-level window with a GPU widget of the given size filling it.
class GpuWindow {
public:
    explicit GpuWindow(QSize size = QSize(320, 240));
    ~GpuWindow();
    // Shows the window, waits until it is exposed and makes it active (no
    // window manager runs under Xvfb).
    bool show();
    void hide();
    QWidget* top() const { return top_.get(); }
    Vorla::GPU::GPUWidget* gpu() const { return gpu_; }

private:
    std::unique_ptr<QWidget> top_;
    Vorla::GPU::GPUWidget* gpu_;
};

// Requests frames and pumps events until the widget ran `count` more frames.
bool pumpFrames(Vorla::GPU::GPUWidget* gpu, int count, int timeoutMs = 5000);

// Requests frames until no shown view of the list (null entries are
// skipped) has a frame pending three rounds running, then runs two more
// frames. False when the time ran out.
bool settleViews(Vorla::GPU::GPUWidget* gpu, const std::vector<Vorla::GPU::FastViewport*>& views,
                 int timeoutMs = 20000);

// Empties the context's monotone cache (the shared ramp textures) while the
// widget can still make its context current: a test's window goes first.
void clearMonotoneCache(Vorla::GPU::GPUWidget* gpu);

// The widget's current picture.
QImage readBack(Vorla::GPU::GPUWidget* gpu);

// Level `level` of a GL texture as B, G, R, A bytes, rows packed; the
// context must be current.
std::vector<uint8_t> readTextureBGRA(GLuint name, int level, int* width = nullptr, int* height = nullptr);

// Writes f(x, y) into rect r of channel id of the pyramid's level 0 (8-bit
// samples); the caller announces the change.
void fillChannel(Vorla::DataStorage::DataPyramid& p, int id, const Vorla::Detail::RectT<int>& r,
                 const std::function<uint8_t(int, int)>& f);

// Writes a PNG into CALMORA_SCREENSHOT_DIR (default: the build tree's
// "screenshots" folder) and returns its path, empty on failure. The name may
// start with a sub-folder ("app/window"), made when missing.
QString writeScreenshot(const QImage& image, const QString& name);

} // namespace GpuTest
