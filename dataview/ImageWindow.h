#pragma once
// The image view of the filter window: one GPU widget with the master and
// slave views of the multi-viewport, scroll bars, a zoom box, Before/After
// tab buttons, split views and an optional progress strip over the picture.
// It owns the tool slot and reports every settled view change once through
// DefferedUpdate() after one coarse timer. GUI thread only.

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QAction;
class QButtonGroup;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QWheelEvent;
class SpinBoxCalmora;

namespace Vorla {
namespace DataView {

class RulersGuides;

class ImageWindow : public QFrame {
    Q_OBJECT
public:
    using DPoint = GPU::DPoint;
    using DRect = GPU::DRect;

    explicit ImageWindow(QWidget* parent = nullptr);
    ~ImageWindow() override;

    GPU::FastViewport* GetMasterViewport() const { return GetViewport(0); }
    GPU::FastViewport* GetSlaveViewport() const { return GetViewport(1); }
    GPU::FastViewport* GetViewport(int index) const;
    GPU::FastViewport* GetActiveViewport() const;
    GPU::GPUWidget* GetGPUWidget() const { return m_gpu.data(); }
    MultiViewport* GetMultiViewport() const { return m_multiViewport; }
    ImageWindowLayout* GetLayout() const { return m_layout; }
    // The snapping service of the tools.
    RulersGuides* GetRulersGuides() const { return m_rulersGuides; }
    AbstractTool* GetTool() const { return m_tool; }
    void SetTool(AbstractTool* tool);
    // The overview panel, not owned: it gets the multi-viewport, and the
    // tool works in it while it is shown. Null detaches it.
    void SetNavigator(Navigator* navigator);
    Navigator* GetNavigator() const { return m_navigator; }
    bool IsToolActive(const AbstractTool* tool) const;
    bool HasImage() const;
    double GetImageZoom() const;
    DPoint GetImageScale() const;
    DPoint GetImagePivot() const;
    IRect GetImageRect() const;
    DRect GetVisibleImageRect(bool clip) const;
    DPoint MapViewportToImage(DPoint p) const;
    DPoint MapImageToViewport(DPoint p) const;
    IRect MapImageRectToViewport(const IRect& r) const;
    IRect MapViewportRectToImage(const IRect& r) const;
    bool IsZoomedImageLargerThanViewport() const;
    bool IsImageLargerThanViewport() const;
    int GetSplitType() const;
    int GetSplitDirection() const;
    bool IsSplitSwapped() const;
    void SetSplitMode(int type, int direction);
    void SetSplitSwapped(bool swapped);
    int GetTabbedIndex() const { return m_layout ? m_layout->GetTabbedIndex() : 0; }
    void SetTabbedIndex(int tabIndex, bool emitSignal);
    void SetTabSwitchOnPress(bool on) { m_tabSwitchOnPress = on; }
    bool GetTabSwitchOnPress() const { return m_tabSwitchOnPress; }
    void SetBackgroundColor(const QColor& colour);
    void SetProgressWidget(QWidget* widget, int delayMs);
    QWidget* GetProgressWidget() const { return m_layout ? m_layout->GetProgressWidget() : nullptr; }
    // 100 ms for a click operation, else 30 ms; replaces a running timer.
    Q_INVOKABLE void RestartUpdateTimer(bool clickOperation);
    // Whether a temporary tool is in force.
    bool IsTemporaryToolInForce() const { return m_temporary; }
    // 1 puts the Space key's hand tool in force; -1 ends it and hides from
    // the current tool the button and modifier changes it did not see; 0
    // ends any temporary tool without that carry-over.
    void SwitchTemporaryHandTool(int mode);
    MoveTool* GetHandTool() { return &m_handTool; }
    // The view under the pointer (the splitter line's view included).
    GPU::FastViewport* GetHoverViewport() const { return m_hoverView.data(); }
    // Open popup and tool windows of the application.
    int PopupCount() const { return m_popupCount; }
    // The tablet sample handed to tools while a tablet is near.
    const TabletSample& GetDefaultTabletSample() const { return m_defaultSample; }

    // For tests: the running deferred-update interval in ms (0 when none
    // runs) and the tab buttons' group.
    int UpdateTimerInterval() const { return m_updateTimer ? m_updateInterval : 0; }
    QButtonGroup* TabGroup() const { return m_tabGroup; }
    // Test hooks (nothing unless the test runner vouched for the process):
    // put a temporary tool in force (null ends it), and one drag step
    // count on the zoom box.
    void TestSetTemporaryTool(AbstractTool* tool);
    void TestZoomBoxStep(int steps);
    // Test hook: the pointer's global position and the keyboard modifiers
    // the window reads when a temporary tool starts and ends (the display
    // server's state otherwise, which synthetic events do not change); empty
    // functions restore them.
    static void TestSetInputQueries(std::function<QPoint()> pointer,
                                    std::function<Qt::KeyboardModifiers()> modifiers);

public slots:
    void Reset();
    void FitRect2Viewport(Vorla::IRect imageRect, bool testZoomRange = true);
    void Fit2Viewport(bool testZoomRange = false);
    void FitWidth2Viewport(bool testZoomRange = false);
    void FitHeight2Viewport(bool testZoomRange = false);
    void FitFilled2Viewport(bool testZoomRange = false);
    void SetImagePivot(Vorla::GPU::DPoint imagePivot, bool testPivotChange = true);
    void SetImageZoom(double imageZoom, bool testZoomRange = true);
    void SetImagePivotZoom(Vorla::GPU::DPoint imagePivot, double imageZoom, bool testZoomRange = true);
    void SetImageScale(Vorla::GPU::DPoint imageScale, bool testZoomRange = true);
    void SetImagePivotScale(Vorla::GPU::DPoint imagePivot, Vorla::GPU::DPoint imageScale, bool testZoomRange = true);

signals:
    void DefferedUpdate();
    void SplitModeChanged(int mode);
    void SplitDirectionChanged(int dir);
    void SplitTabbedIndexChanged(int tabIndex);
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vorla::GPU::DPoint imagePivot);
    void ViewportSized(Vorla::ISize viewportSize);
    void NavigatorSized(Vorla::ISize viewportSize);
    void EffectSchemeChanged(int effect);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private slots:
    void Retranslate();
    void UpdateViewportX();
    void UpdateViewportY();
    void UpdateScrolls();
    void BeginDragScrolls();
    void EndDragScrolls();
    void NavigatorDestoryed(QObject* pObject);
    void ShowProgressWidget();
    void onTabClicked(int tabIndex, bool emitSignal = true);
    void OnResizeGPU();
    void OnSetBaseImage();
    void OnImageZoomed(double imageZoom);
    void OnViewportMoved(const Vorla::GPU::DPoint& imagePivot);
    void OnViewportSized(const Vorla::ISize& viewportSize);
    void OnNavigatorSized(const Vorla::ISize& viewportSize);
    void OnMenuSplitDivider(QAction* action);
    void OnZoomBoxChanged();

private:
    // Input routing.
    enum class TabletKind { Move = 0, Press = 1, Release = 2, DoubleClick = 3 };
    struct TabletSlot {
        int64_t time = 0;
        // 0 empty, 1 recorded, 2 matched to a mouse event.
        int32_t state = 0;
        TabletSample sample;
    };
    struct TabletTracker {
        TabletSlot slot[3];
        Qt::MouseButtons buttons;
    };

    bool filterViewEvent(QEvent* e, int64_t now);
    bool filterOtherEvent(QObject* watched, QEvent* e, int64_t now);
    bool filterProgressEvent(QObject* watched, QEvent* e);
    bool mousePress(QMouseEvent* e, int64_t now);
    bool mouseRelease(QMouseEvent* e, int64_t now);
    bool mouseDoubleClick(QMouseEvent* e, int64_t now);
    bool mouseMove(QMouseEvent* e, int64_t now);
    // The tool in force gets the move; true when it accepted.
    bool moveTool(const QPoint& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int64_t now);
    bool keyEvent(QKeyEvent* e, int64_t now);
    bool wheelEvent(QWheelEvent* e, int64_t now);
    void recordTablet(QTabletEvent* e, int64_t now);
    const TabletSample* matchTablet(TabletKind kind, int64_t now, Qt::MouseButtons buttons, Qt::MouseButton button);
    // Whether the tool works in the active view.
    bool covers(AbstractTool* tool) const;
    QPoint toActive(const QPoint& global) const;
    GPU::FastViewport* viewAt(const QPoint& global) const;
    bool overSplitter(const QPoint& global) const;
    bool trackPointer(GPU::FastViewport* view, const QPoint& global);
    void leaveHover();
    void takeFocusFrom(const QPoint& pos);
    // Press-to-compare: shows the other tab while the left button is held.
    bool startCompare(Qt::MouseButtons buttons);
    Qt::MouseButtons maskButtons(Qt::MouseButtons buttons) const
    {
        return (buttons | m_extraButtons) & ~m_ignoredButtons;
    }
    Qt::KeyboardModifiers maskModifiers(Qt::KeyboardModifiers modifiers) const
    {
        return (modifiers | m_extraModifiers) & ~m_ignoredModifiers;
    }
    QPoint savedPointerNow() const;
    void openDividerMenu(const QPoint& global);

    void startUpdateTimer(int ms);
    void OnZoomBoxStep(int steps);
    // The navigator's Show attaches the tool to it, its Hide detaches it.
    void navigatorShownOrHidden(QObject* watched, QEvent* e);
    AbstractTool* toolInForce() const { return m_temporary ? m_temporaryTool : m_tool; }
    // Passes a view change to the temporary tool in force (first) and to the
    // tool, each when it covers a view.
    template <typename F>
    void notifyViewTools(F&& notify)
    {
        if (m_temporary && m_temporaryTool && m_temporaryTool->ViewportMask())
            notify(m_temporaryTool);
        if (m_tool && m_tool->ViewportMask())
            notify(m_tool);
    }

    MultiViewport* m_multiViewport = nullptr;
    ImageWindowLayout* m_layout = nullptr;
    Navigator* m_navigator = nullptr;
    RulersGuides* m_rulersGuides = nullptr;
    AbstractTool* m_tool = nullptr;
    int32_t m_popupCount = 0;
    int32_t m_toolActivity = 1;
    bool m_temporary = false;
    AbstractTool* m_temporaryTool = nullptr;
    int m_updateTimer = 0;
    int m_updateInterval = 0;
    bool m_scrollDrag = false;
    const GPU::FastViewport* m_lastView = nullptr;
    double m_last[6] = {0, 0, 0, 0, 0, 0};
    bool m_tabSwitchOnPress = false;
    int32_t m_compareState = 0;
    MoveTool m_handTool;
    QPointer<GPU::FastViewport> m_hoverView;
    bool m_splitterCursor = false;
    Qt::MouseButtons m_extraButtons;
    Qt::KeyboardModifiers m_extraModifiers;
    Qt::MouseButtons m_ignoredButtons;
    Qt::KeyboardModifiers m_ignoredModifiers;
    QPoint m_savedPointer;
    int32_t m_enterBalance = 0;
    TabletTracker m_tablet;
    TabletSample m_defaultSample;
    QPointer<GPU::GPUWidget> m_gpu;
    QButtonGroup* m_tabGroup = nullptr;
    SpinBoxCalmora* m_spinDrag = nullptr;
};

} // namespace DataView
} // namespace Vorla
