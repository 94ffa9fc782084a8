#pragma once
// A small viewer for trying the display by hand and for screenshots: one
// image in a GPU widget with one fast viewport filling a top-level window.
// Keys: arrows pan, + and - double and halve the zoom, F fits, 1 and 0
// return to 100 %. A caption can be shown over the image.

#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace GpuDemo {

// An 8- or 16-bit RGB(A) image file as a pyramid, with its embedded colour
// profile; null with the reason in error when it cannot be read.
std::unique_ptr<Vorla::DataStorage::DataPyramid> loadImage(const QString& path, QString* error = nullptr);
// A picture as an 8-bit pyramid: 16-bit formats keep 16 bits.
std::unique_ptr<Vorla::DataStorage::DataPyramid> fromImage(const QImage& image);
// Gradients, a diagonal line, transparent areas and a one-pixel grid on the
// 128-pixel tile borders.
QImage testPattern(QSize size);

class DemoViewer : public QWidget {
public:
    explicit DemoViewer(QSize size = QSize(1400, 900));
    ~DemoViewer() override;

    // Shows the image instead of the one shown before.
    void setImage(std::unique_ptr<Vorla::DataStorage::DataPyramid> image);
    Vorla::DataStorage::DataPyramid* image() const { return image_.get(); }
    Vorla::GPU::GPUWidget* gpu() const { return gpu_; }
    Vorla::GPU::FastViewport* viewport() const { return viewport_.get(); }

    // The viewport's caption with the alignment (Qt::Alignment bits); a null
    // text hides it.
    void setCaption(const QString& text, int align = 0x42);

    // No tile waits for conversion and no frame is pending.
    bool idle() const;
    // Runs frames until idle, then grabs the picture; null on time-out.
    QImage shot(int timeoutMs = 20000);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Vorla::GPU::GPUWidget* gpu_;
    std::unique_ptr<Vorla::GPU::FastViewport> viewport_;
    std::unique_ptr<Vorla::DataStorage::DataPyramid> image_;
};

} // namespace GpuDemo
