#include "dataview/AbstractTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/GPUWidget.h"

namespace Vorla {
namespace DataView {

SnappingBase::~SnappingBase() = default;

bool SnappingBase::CanSnap()
{
    // The window's snapping service comes later; nothing snaps until then.
    return false;
}

void SnappingBase::ResetSnap()
{
    snappedX = 0;
    snappedY = 0;
    wheelOffsetX = 0.0;
    wheelOffsetY = 0.0;
}

AbstractTool::~AbstractTool()
{
    if (autoScrollTimer.isActive())
        autoScrollTimer.stop();
}

void AbstractTool::Attach(ImageWindow* imageWindow)
{
    window = imageWindow;
    toolWindow = imageWindow;
    if (!imageWindow)
        return;
    GPU::GPUWidget* widget = imageWindow->GetGPUWidget();
    if (widget && (ViewportMask() & 3))
        widget->PushCursor();
}

void AbstractTool::Detach()
{
    if (toolWindow) {
        GPU::GPUWidget* widget = toolWindow->GetGPUWidget();
        if (widget && (ViewportMask() & 3))
            widget->PopCursor();
    }
    window = nullptr;
    toolWindow = nullptr;
}

void AbstractTool::OnTabbedIndexChanged(int tabIndex)
{
    const int mask = ViewportMask();
    if (mask == 3)
        return;
    UpdateCursor(((mask >> tabIndex) & 1) ? ToolCursorShown : ToolCursorRestore);
}

} // namespace DataView
} // namespace Vorla
