/*
 * Turns QImage pictures into image pyramids and shows one of them through a fast viewport that
 * draws into a GPU widget. A picture is read from a file or drawn as a pattern, fromImage makes
 * the pyramid, and setImage connects it to the viewport. The viewer owns the pyramid while the
 * viewport gets a raw pointer, so the connection is cut before the pyramid is replaced or
 * destroyed. Keys change the viewport's pivot and zoom, and shot runs the event loop until idle
 * reports no pending work before it grabs the frame.
 */
#include "DemoViewer.h"

#include "cmm/Profile.h"
#include "datastorage/ChannelId.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "gpu/VirtualImage.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

#include <cmath>

using namespace Vorla;
using Vorla::DataStorage::DataPyramid;

namespace GpuDemo {

std::unique_ptr<DataPyramid> fromImage(const QImage& source)
{
    if (source.isNull())
        return nullptr;
    CMM::cProfile::ptr_t profile;
    // Without a valid colour space there are no ICC bytes; in that case, or when loading them
    // fails, the pyramid is built with a null profile.
    const QByteArray icc = source.colorSpace().iccProfile();
    if (!icc.isEmpty()) {
        CMM::cProfile::ptr_t p(new CMM::cProfile());
        if (p->loadFromMemory(icc.constData(), int32_t(icc.size())))
            profile = p;
    }
    const ISize size(source.width(), source.height());
    const IRect rect = size.rect();
    if (source.depth() == 64) {
        const QImage image = source.convertToFormat(QImage::Format_RGBA64);
        const DataStorage::ChannelId ids[] = {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green,
                                              DataStorage::ChannelId_Blue, DataStorage::ChannelId_Alpha};
        const DataStorage::PixelFormat format(ids, 4, DataStorage::ChannelType_UInt16);
        DataStorage::PixelPlane plane(format, size, profile);
        // The stride comes from bytesPerLine, not from the width, because QImage may pad its rows.
        DataStorage::tSetData(plane, rect, image.constBits(), unsigned(image.bytesPerLine()), format);
        return std::make_unique<DataPyramid>(plane);
    }
    // 0xAARRGGBB words: B, G, R, A bytes in memory.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const DataStorage::PixelFormat format = DataStorage::PixelFormat::bgra8();
    DataStorage::PixelPlane plane(format, size, profile);
    DataStorage::tSetData(plane, rect, image.constBits(), unsigned(image.bytesPerLine()), format);
    return std::make_unique<DataPyramid>(plane);
}

std::unique_ptr<DataPyramid> loadImage(const QString& path, QString* error)
{
    const QImage image(path);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return nullptr;
    }
    return fromImage(image);
}

QImage testPattern(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and neither gradient below covers the lower right
    // quarter.
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient across(0, 0, size.width(), 0);
    across.setColorAt(0.0, QColor(255, 0, 0));
    across.setColorAt(0.5, QColor(0, 255, 0));
    across.setColorAt(1.0, QColor(0, 0, 255));
    p.fillRect(QRect(0, 0, size.width(), size.height() / 2), across);
    QLinearGradient down(0, size.height() / 2, 0, size.height());
    down.setColorAt(0.0, QColor(255, 255, 255));
    down.setColorAt(1.0, QColor(0, 0, 0, 0));
    // Taking the rest of the height keeps the last row of an odd size: 301 splits into 150 above
    // and 151 below.
    p.fillRect(QRect(0, size.height() / 2, size.width() / 2, size.height() - size.height() / 2), down);
    // The lower right quarter stays transparent but for the grid.
    p.setPen(QPen(QColor(255, 255, 0), 3));
    p.drawLine(0, 0, size.width() - 1, size.height() - 1);
    p.end();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (x % 128 == 127 || y % 128 == 127)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
    return image;
}

DemoViewer::DemoViewer(QSize size)
    : gpu_(new GPU::GPUWidget(this)), viewport_(std::make_unique<GPU::FastViewport>())
{
    setWindowTitle(QStringLiteral("GPU viewport demo"));
    resize(size);
    gpu_->setGeometry(rect());
    // The inner widget refuses the focus and the viewer takes it, so key presses arrive in
    // keyPressEvent.
    gpu_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    viewport_->SetGPUWidget(gpu_);
    // Qt holds back the resize event of a hidden widget until it is shown, so the rectangles are
    // set here too.
    viewport_->SetViewportRect(IRect(0, 0, size.width(), size.height()));
    viewport_->show();
}

DemoViewer::~DemoViewer()
{
    // Members die in reverse order of declaration, which would destroy image_ before viewport_;
    // cutting the connection and releasing the viewport here turns that round. The GPU widget is a
    // child and goes later, with the QWidget base.
    viewport_->DisconnectAll();
    viewport_.reset();
}

void DemoViewer::setImage(std::unique_ptr<DataPyramid> image)
{
    // Must come before the assignment, which destroys the old pyramid. A null image leaves the
    // viewport disconnected.
    viewport_->DisconnectAll();
    image_ = std::move(image);
    if (image_)
        viewport_->ConnectDataSource(image_.get(), GPU::DPoint(), 0);
}

void DemoViewer::setCaption(const QString& text, int align)
{
    GPU::CaptionStyle style = viewport_->GetCaptionStyle();
    style.align = align;
    viewport_->SetCaptionStyle(style);
    viewport_->SetCaptionText(text);
}

bool DemoViewer::idle() const
{
    if (viewport_->RepaintTimerId() != 0)
        return false;
    for (GPU::DrawItemWO* item : viewport_->Items())
        if (auto* image = dynamic_cast<GPU::VirtualImage*>(item))
            if (image->grid().invalidCount() != 0)
                return false;
    return true;
}

QImage DemoViewer::shot(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Idle twice in a row, with frames in between.
    int quiet = 0;
    // Three idle rounds in succession end the loop and a busy one resets the count: idle, busy,
    // idle, idle, idle takes five rounds. The time limit is checked between rounds, so a slow
    // round can overrun it.
    while (quiet < 3) {
        if (timer.elapsed() > timeoutMs)
            return QImage();
        gpu_->update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        quiet = idle() ? quiet + 1 : 0;
    }
    return gpu_->grabFramebuffer();
}

void DemoViewer::keyPressEvent(QKeyEvent* event)
{
    GPU::FastViewport& v = *viewport_;
    const double z = v.GetImageZoom();
    const GPU::DPoint pivot = v.GetImagePivot();
    // A pan covers 64 pixels on the screen at any zoom: the pivot is in image pixels, so at zoom 2
    // it moves by 32.
    const double step = 64.0 / z;
    switch (event->key()) {
    case Qt::Key_Left:
        v.ApplyImagePivot(GPU::DPoint(pivot.x - step, pivot.y), true);
        break;
    case Qt::Key_Right:
        v.ApplyImagePivot(GPU::DPoint(pivot.x + step, pivot.y), true);
        break;
    case Qt::Key_Up:
        v.ApplyImagePivot(GPU::DPoint(pivot.x, pivot.y - step), true);
        break;
    case Qt::Key_Down:
        v.ApplyImagePivot(GPU::DPoint(pivot.x, pivot.y + step), true);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        v.ApplyImagePivotZoom(pivot, GPU::DPoint(z * 2, z * 2), true);
        break;
    case Qt::Key_Minus:
        v.ApplyImagePivotZoom(pivot, GPU::DPoint(z / 2, z / 2), true);
        break;
    case Qt::Key_F:
        v.FitImage2Viewport(true);
        break;
    case Qt::Key_0:
    case Qt::Key_1:
        v.ApplyImagePivotZoom(pivot, GPU::DPoint(1, 1), false);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DemoViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the child, so it has to be resized by hand, together with the viewport's
    // rectangle.
    gpu_->setGeometry(rect());
    viewport_->SetViewportRect(IRect(0, 0, width(), height()));
}

} // namespace GpuDemo
