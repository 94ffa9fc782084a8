// The filter window's side of the options dialog: run it, then apply what
// the user changed.

// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

#include "app/PluginUI.h"

#include "app/CalmoraUI.h"
#include "app/OptionsUI.h"
#include "dataview/ImageWindow.h"
#include "gui/RollupBar.h"
#include "kernel/SettingsGroup.h"

#include <QCoreApplication>

using namespace Vorla;

namespace {

// The values the window acts on, as stored.
struct WindowOptions {
    int previewSize = 600;
    bool locked = true;
    QString style;
    double scale = 0.0;
    bool oldAlgorithm = false;

    static WindowOptions read(const SettingsGroupRW& store)
    {
        WindowOptions o;
        o.previewSize = store.value(QStringLiteral("Denoise/Option/PreviewSize"), 600).toInt();
        o.locked = store.value(QStringLiteral("Topbar/LockPanel"), true).toBool();
        // A fresh install has no style stored: its first OK applies the
        // palettes again.
        o.style = store.value(QStringLiteral("Style"), QStringLiteral("Unknown")).toString();
        o.scale = store.value(QStringLiteral("UIScale"), 0.0).toDouble();
        o.oldAlgorithm = store.value(QStringLiteral("OldAlgorithm"), false).toBool();
        return o;
    }
};

} // namespace

void PluginUI::showOption()
{
    // 1.
    const WindowOptions before = WindowOptions::read(settings());

    // 2. The dialog base switches its parent's background filling off.
    const bool autoFill = autoFillBackground();
    int answer = QDialog::Rejected;
    {
        OptionsUI dialog(this);
        answer = dialog.exec();
    }
    setAutoFillBackground(autoFill);
    if (answer != QDialog::Accepted)
        return;

    // 3.
    QCoreApplication::processEvents();
    const WindowOptions after = WindowOptions::read(settings());
    const bool algorithmChanged = after.oldAlgorithm != before.oldAlgorithm;
    const bool sizeChanged = after.previewSize != before.previewSize;
    if (after.locked != before.locked)
        topRollup->setRollupEnabled(!after.locked);
    if (after.style != before.style || after.scale != before.scale)
        applyPalettes();
    placeHints();
    if (algorithmChanged) {
        savePresets();
        oldAlgorithm_ = after.oldAlgorithm ? 1 : 0;
        denoisePanel->setAIMode(!after.oldAlgorithm);
        loadPresets();
    }
    if (sizeChanged) {
        const IRect box = hasImage() ? recalcPreviewSize(previewRectTool_.GetImageRect(), false)
                                     : IRect(0, 0, after.previewSize, after.previewSize);
        previewRectTool_.SetImageRect(box, false);
    }

    // 4.
    if (!hasImage() || !(algorithmChanged || sizeChanged))
        return;
    if (algorithmChanged)
        resetResultToSource();
    if (!tabMode())
        return;
    if (checkedTool() == ToolPreviewBox) {
        QMetaObject::invokeMethod(this, "recalcPreview", Qt::QueuedConnection);
    } else if (algorithmChanged) {
        mainView->SetTabSwitchOnPress(false);
        // The preview box works on "Before".
        if (!beforeShown())
            setBefore();
        setToolMode(ToolPreviewBox, true);
    }
}

// The result and the retouching start again from the source image; nothing
// computed for the other algorithm is reused.
void PluginUI::resetResultToSource()
{
    // Nothing may still use what is replaced here: a preview, a brush job
    // on the edit plane or the history brush's sources.
    waitForPreview();
    waitForBrushes();
    denoiseContext_.result = DataStorage::PixelPlane(denoiseContext_.sourcePyramid);
    denoiseContext_.post = denoiseContext_.result;
    denoiseContext_.displayPyramid = denoiseContext_.sourcePyramid;
    denoiseContext_.fullCache.reset();
    denoiseContext_.previewCache.reset();
    undoRedo_.clear();
    fullResultValid_ = 0;
}
