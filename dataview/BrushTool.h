#pragma once
// The common base of the retouching brushes. It turns the pointer and key
// events of one view of the image window into stroke commands (BrushJob),
// runs them in batches on its own low-priority job thread through three
// painting hooks that each brush implements, and keeps three planes in
// step:
//   - target: the image the filter window shows and stores (not owned);
//   - backup: the target as it was when the current stroke started;
//   - working: where the hooks paint during a stroke.
// After every batch the painted part of the working plane is copied into
// the target and handed to the post filter, which refreshes the display. A
// finished stroke becomes one step of the brush history.
//
// Over the image the brush shows its outline and a centre mark instead of
// the system cursor; a right click or the context-menu key opens its
// settings panel at the pointer.
//
// Threads: the event handlers, the slots, the outline, the panel and the
// four stroke handlers run on the GUI thread. The stroke handlers are
// reached only through the job thread's blocking report, so the job thread
// waits while one runs; only they write the target, the backup, the stroke
// region and the stroke-open flag, and only the start handler rebuilds the
// mask and takes the stroke's parameters. The hooks run on the job thread
// and read the stroke's parameters from `stroke`, never the live ones.
//
// A brush whose hooks use members of its own calls stop() first in its
// destructor, before those members go; the base destructor stops the
// thread as well.

#include "dataview/AbstractTool.h"
#include "dataview/BrushJob.h"
#include "dataview/BrushMask.h"
#include "dataview/CoverageStroke.h"
#include "dataview/WorkJobContext.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/RectList.h"
#include "gpu/Decoration.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class PowerParam;
class VorlaParam;
class QPushButton;
class QWidget;

namespace Vorla {

class BrushUndoRedo;

namespace GPU {
class FastViewport;
}
namespace GUI {
class ContextUiEvent;
namespace PostFilter {
class BasePostFilter;
}
} // namespace GUI

class BrushTool : public QObject, public DataView::AbstractTool, public Document::WorkJobContext {
    Q_OBJECT
public:
    // The report codes of the job thread.
    enum WorkThreadSignal : int {
        StrokeStarted = -1,
        StrokeFinished = -2,
        StrokeAborted = -3,
        StrokeProgress = -4,
    };

    // viewportIndex 1 works in the image window's slave view, any other
    // value in its master view.
    explicit BrushTool(int viewportIndex, QObject* parent = nullptr);
    ~BrushTool() override;

    // Links set by the owner. The target must be set before the brush
    // becomes a window's tool; the other two may stay null.
    DataStorage::PixelPlane* target = nullptr;
    GUI::PostFilter::BasePostFilter* postFilter = nullptr;
    BrushUndoRedo* undoRedo = nullptr;

    int brushSize() const { return size; }
    int minBrushSize() const { return minSize; }
    int maxBrushSize() const { return maxSize; }
    int innerBrushSize() const { return innerSize; }
    float brushStrength() const { return strength; }
    bool isEllipse() const { return ellipse; }
    float aspectY() const { return aspect; }
    int rotation() const { return rotate; }
    int viewportIndex() const { return viewportIdx; }
    // A stroke is being painted (undo and redo wait for it). GUI thread.
    bool isStrokeOpen() const { return strokeOpen; }
    // How often the mask has been rebuilt (tests).
    int maskBuildCount() const { return maskBuilds; }
    // The settings panel while it exists.
    QWidget* contextPanel() const { return panel.data(); }

    // --- tool interface ----------------------------------------------------
    void Attach(DataView::ImageWindow* imageWindow) override;
    void Detach() override;
    void OnImageZoomed(double imageZoom) override;
    void OnEnter(QPoint& pos) override;
    void OnLeave(QPoint& pos) override;
    void OnMousePress(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      Qt::MouseButton button, bool* accepted, int64_t timeMs,
                      const DataView::TabletSample* tablet) override;
    void OnMouseRelease(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        Qt::MouseButton button, bool* accepted, int64_t timeMs,
                        const DataView::TabletSample* tablet) override;
    void OnMouseMove(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool* accepted,
                     int64_t timeMs, const DataView::TabletSample* tablet) override;
    void OnWheel(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
                 Qt::Orientation orientation, bool* accepted, int64_t timeMs) override;
    void OnKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                    int64_t timeMs) override;
    void OnKeyRelease(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                      int64_t timeMs) override;
    void UpdateCursor(DataView::ToolCursorState state) override;
    int ViewportMask() override { return viewportIdx + 1; }

    // The view the brush works in; null while detached.
    GPU::FastViewport* Viewport() const;

    // The outline and the centre mark (tests read them).
    GPU::Decoration& OutlineDecoration() { return outline; }
    GPU::Decoration& CentreMarkDecoration() { return centreMark; }

public slots:
    void setIsEllipse(bool set);
    // Clamped to the brush's size range.
    void setBrushSize(int n);
    // Clamped to 0..100.
    void setInnerSize(int n);
    void SetAspectY(float aspect_y);
    void SetRotate(int rotate);
    // The strength of the brushes that have one: n clamped to 1..100, as a
    // share (0.01..1).
    void setStrength(int n);

protected:
    // --- job context -------------------------------------------------------
    void enqueue(const void* job) override;
    bool takePending() override;
    void processJobs() override;

    // --- settings panel ----------------------------------------------------
    // The brush's panel, built on MakeContextFrame when it does not exist
    // yet; the base returns the existing panel or null.
    virtual QWidget* GetContextUI();

    // --- stroke handlers (GUI thread, the job thread waiting) -------------
    virtual void OnStrokeStarted();
    virtual void OnStrokeFinished();
    virtual void OnStrokeAborted();
    virtual void OnStrokeProgress();

    // --- painting hooks (job thread); empty here ---------------------------
    // They paint into `working`, add every changed rectangle to
    // `batchRegion` and read `backup`, `mask` and `stroke`.
    virtual void ApplyPoint(const BrushJob& job);
    virtual void ApplySegment(const BrushJob& from, const BrushJob& to);
    virtual void CommitStroke(bool final);

    // --- outline -----------------------------------------------------------
    // Rebuilds the outline's shapes and the centre mark's visibility from
    // the parameters and the view's zoom.
    void UpdateOutline();
    // Places the outline and the centre mark at a view point.
    void UpdateOutlineTransform(const QPoint& p);

    // --- panel frame for GetContextUI -------------------------------------
    // A new empty panel (parent the image window, frameless pop-up, column
    // layout); null while detached.
    QWidget* MakeContextFrame();
    // The common rows: size (power slider, knee 100) and hardness (0..100),
    // each committing to its slot after 200 ms of rest.
    PowerParam* AddSizeRow(QWidget* frame);
    VorlaParam* AddHardnessRow(QWidget* frame);
    // The strength row of the brushes that have one: 1..100 percent of the
    // strength, committing to setStrength.
    VorlaParam* AddStrengthRow(QWidget* frame);
    // A new panel with the size, hardness and strength rows, not yet
    // finished (a brush may add rows of its own); null while detached.
    QWidget* MakeStrengthBrushFrame();
    // Adds the "Default" button, installs the panel's answer filter,
    // translates the texts and makes the frame the brush's panel.
    void FinishContextFrame(QWidget* frame);
    // The values a cancelled panel brings back; the base keeps size, inner
    // size and strength, a brush adds its own.
    virtual void SaveContextValues();
    virtual void RestoreContextValues();
    // Shows the brush's current values in its panel rows.
    virtual void ShowValuesInPanel();

protected slots:
    virtual void ExecContextUI();
    // The brushes set their panel texts; the base words the size and
    // hardness rows and the button.
    virtual void Retranslate();
    virtual void SignalFromWorkThread(int tag, const void* nodeInfo);
    // The panel's answer: keep (true) or drop (false) its edits; either way
    // the panel goes.
    virtual void AcceptContextUI(bool ok);
    // Size 100, inner size 50; a brush adds its own defaults.
    virtual void setDefaults();

protected:
    // Brush parameters (GUI thread).
    int32_t size = 100;
    int32_t minSize = 1;
    int32_t maxSize = 500;
    int32_t innerSize = 50;
    bool ellipse = true;
    float aspect = 1.0f;
    int32_t rotate = 0;
    // The brush's strength (0.01..1), set by the brushes that have one.
    float strength = 1.0f;
    const uint8_t viewportIdx;

    // Stroke state (GUI thread).
    bool buttonDown = false;
    bool strokeCompleted = false;
    GPU::DPoint lastPoint;
    GPU::DPoint anchor;
    int32_t axisLock = 0;

    // Planes and regions (see the threads note above).
    DataStorage::PixelPlane backup;
    DataStorage::PixelPlane working;
    Detail::RectList batchRegion;
    Detail::RectList strokeRegion;
    bool strokeOpen = false;
    BrushMask mask;
    // The parameters of the running stroke, taken when it started.
    StrokeParameters stroke;

    // Jobs: pending under the thread's mutex; work and last on the job
    // thread.
    std::vector<BrushJob> pendingJobs;
    std::vector<BrushJob> workJobs;
    BrushJob lastJob;

    // Outline and panel.
    GPU::Decoration outline;
    GPU::Decoration centreMark;
    QPointer<QWidget> panel;
    QPointer<GUI::ContextUiEvent> panelFilter;
    QPointer<PowerParam> sizeRow;
    QPointer<VorlaParam> hardnessRow;
    QPointer<VorlaParam> strengthRow;
    QPointer<QPushButton> defaultButton;
    int32_t savedSize = 100;
    int32_t savedInnerSize = 50;
    float savedStrength = 1.0f;

private:
    // The image point of a view point; false without a view or image.
    bool imagePoint(const QPoint& pos, GPU::DPoint& out) const;
    void postJob(int kind, GPU::DPoint p, Qt::KeyboardModifiers modifiers);
    void applyAxisLock(GPU::DPoint& p) const;
    void queueContextUI();
    bool pointerInView() const;
    void disconnectDecorations();
    void hideDecorations();

    // The view the decorations are connected to.
    QPointer<GPU::FastViewport> decoratedView;
    int32_t maskBuilds = 0;
};

} // namespace Vorla
