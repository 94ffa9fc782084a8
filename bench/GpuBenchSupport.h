#pragma once
// The GPU benches' GL context: one shown GPU widget whose context stays
// current for the whole run (run under Xvfb).

#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"

#include <QApplication>
#include <QWindow>

namespace GpuBench {

// The widget, made and made current on first use; null without a context.
inline Vorla::GPU::GPUWidget* sharedWidget()
{
    static Vorla::GPU::GPUWidget* widget = nullptr;
    if (widget)
        return widget;
    Vorla::GPU::SetDefaultSurfaceFormat();
    static int argc = 1;
    static char name[] = "gpu_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    auto* top = new QWidget();
    top->resize(256, 256);
    widget = new Vorla::GPU::GPUWidget(top);
    widget->setGeometry(0, 0, 256, 256);
    top->show();
    while (!top->windowHandle() || !top->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!widget->MakeCurrent())
        return nullptr;
    return widget;
}

} // namespace GpuBench
