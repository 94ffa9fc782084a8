/*
 * Couples a GPU-drawn image view with its scroll bars, zoom box, split tabs and progress strip,
 * and routes input to the tool in force. An event filter on the application hands each event to
 * the strip, the navigator, the view or the popup handling, in that order. View changes come back
 * as MultiViewport signals, which refresh the scroll bars, inform the tools and restart a one-shot
 * timer for the deferred update. While space is held a hand tool stands in for the regular tool;
 * masks of extra and ignored buttons and modifiers then reconcile what the regular tool last saw
 * with what is really pressed.
 */
#include "dataview/ImageWindow.h"

#include "dataview/Navigator.h"
#include "dataview/RulersGuides.h"
#include "gpu/ZoomSteps.h"
#include "kernel/TestHooks.h"
#include "kernel/VorlaApplication.h"
#include "gui/SpinBoxCalmora.h"
#include "gui/VorlaStyledPushBTab.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <sys/time.h>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// Milliseconds until the deferred update: short after a direct command, longer after view changes
// and scrolling, longest while the GPU widget is being resized.
constexpr int kIntervalShort = 30;
constexpr int kIntervalClick = 100;
constexpr int kIntervalResize = 500;
// In units of zoom, not percent: 0.001 is a tenth of a percent in the box.
constexpr double kZoomBoxTolerance = 0.001;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v) { return int(std::lround(v)); }

// A sample matches a mouse event this soon after it; a double click takes a
// matched press this soon after it.
constexpr int64_t kTabletMatchMs = 150;
constexpr int64_t kTabletDoubleClickMs = 60;
// The default wheel moves the picture this many screen pixels a notch.
constexpr int kWheelStep = 20;
// Window types counted as popups: Qt::Popup and Qt::Tool (flags & 0xd == 9).
constexpr unsigned kPopupTypeMask = 0xd;
// Qt::Popup is 0x9 and Qt::Tool is 0xb. The mask drops the bit 0x2, so both give 9, while a dialog
// (0x3) gives 1 and a tooltip (0xd) stays 0xd.
constexpr unsigned kPopupType = 9;
// The divider menu's choices, in percent.
constexpr int kDividerChoices[] = {25, 33, 50, 66, 75};

// Shared by all image windows: the progress strip's repositioning must not
// recurse, and a popup's cursor is refreshed once per widget.
int s_progressReentry = 0;
// A QPointer becomes null when its widget is deleted, so a new widget at the same address is not
// taken for the old one.
QPointer<QWidget> s_lastRefreshed;
// Replacements for the real pointer position and modifiers, set through TestSetInputQueries; while
// they are empty the system is asked.
std::function<QPoint()> s_pointerQuery;
std::function<Qt::KeyboardModifiers()> s_modifierQuery;

// Wall-clock milliseconds; 0 when the clock cannot be read.
int64_t wallClockMs()
{
    timeval tv{};
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    // The seconds are widened before the multiplication, so the product does not overflow where
    // time_t has 32 bits.
    return int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

Qt::KeyboardModifiers queryModifiers()
{
    // queryKeyboardModifiers asks for the state at this moment. The state kept from the last event
    // could be out of date when the hand tool starts or ends.
    return s_modifierQuery ? s_modifierQuery() : QGuiApplication::queryKeyboardModifiers();
}

bool isPopupWindow(const QObject* o)
{
    if (!o || !o->isWidgetType())
        return false;
    return (unsigned(static_cast<const QWidget*>(o)->windowFlags()) & kPopupTypeMask) == kPopupType;
}

// The modifier a key stands for; none for Caps Lock and other keys.
Qt::KeyboardModifiers keyModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_NumLock:
        return Qt::KeypadModifier;
    default:
        return Qt::NoModifier;
    }
}

// A widget, or one of its ancestors, that keeps the focus from the view.
bool protectsFocus(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->property("_ProtectFocus_").toInt() != 0)
            return true;
    return false;
}

QPoint globalPoint(const QPointF& p) { return p.toPoint(); }

TabletSample sampleOf(const QTabletEvent* e)
{
    TabletSample s;
    s.z = e->z();
    s.pressure = float(e->pressure());
    s.tangentialPressure = float(e->tangentialPressure());
    s.xTilt = e->xTilt();
    s.yTilt = e->yTilt();
    s.rotation = float(e->rotation());
    s.device = int32_t(e->deviceType());
    s.pointerType = int32_t(e->pointerType());
    return s;
}

// Sets a scroll-bar value with its signals blocked, restoring the previous
// blocking state.
template <typename F> void quietly(QScrollBar* bar, F&& f)
{
    const bool was = bar->blockSignals(true);
    f();
    bar->blockSignals(was);
}

} // namespace

// The parts are built in the order they need each other: the GPU widget, the view container that
// draws into it, the master view as index 0, then the layout around the container. The signals are
// connected after the first UpdateScrolls, and the application filter is installed last, when
// every part it uses exists.
ImageWindow::ImageWindow(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ImageWindow"));

    // The fallback sample for a pen that is near but has sent nothing matching the mouse event:
    // full pressure with a fixed tilt and rotation. Its device and pointer type are filled in by
    // the proximity events.
    m_defaultSample.pressure = 1.0f;
    m_defaultSample.xTilt = 60;
    m_defaultSample.rotation = 360.0f;

    m_gpu = new GPU::GPUWidget(this);
    m_gpu->setObjectName(QStringLiteral("ImageWindowGPU"));

    m_multiViewport = new MultiViewport;
    m_multiViewport->setObjectName(QStringLiteral("ImageWindowMuliViewport"));
    m_multiViewport->SetGPUWidget(m_gpu);

    auto* master = new GPU::FastViewport;
    master->setObjectName(QStringLiteral("ImageWindowMasterViewport"));
    master->setVisible(true);
    m_multiViewport->SetViewport(0, master);

    m_layout = new ImageWindowLayout(this, m_multiViewport);
    m_rulersGuides = new RulersGuides(this);

    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
    // Focus given to the frame goes on to the GPU widget, whose key events are the ones
    // filterViewEvent handles.
    setFocusProxy(m_gpu);
    m_gpu->setFocus(Qt::OtherFocusReason);
    m_gpu->setMouseTracking(true);

    m_tabGroup = new QButtonGroup(this);
    // The button ids equal the view indices, so onTabClicked can use an id as a tab index.
    m_tabGroup->addButton(m_layout->TabButton(1), 1);
    m_tabGroup->addButton(m_layout->TabButton(0), 0);
    m_layout->RetranslateTabs();
    connect(m_tabGroup, &QButtonGroup::idClicked, this,
            [this](int id) { onTabClicked(id); });

    UpdateScrolls();

    connect(m_gpu, &GPU::GPUWidget::ResizeGPU, this, &ImageWindow::OnResizeGPU);
    connect(m_layout->HorzScroll(), &QScrollBar::valueChanged, this, &ImageWindow::UpdateViewportX);
    connect(m_layout->VertScroll(), &QScrollBar::valueChanged, this, &ImageWindow::UpdateViewportY);
    for (QScrollBar* bar : {m_layout->HorzScroll(), m_layout->VertScroll()}) {
        connect(bar, &QScrollBar::sliderPressed, this, &ImageWindow::BeginDragScrolls);
        connect(bar, &QScrollBar::sliderReleased, this, &ImageWindow::EndDragScrolls);
    }
    connect(m_multiViewport, &MultiViewport::SetBaseImage, this, &ImageWindow::OnSetBaseImage);
    connect(m_multiViewport, &MultiViewport::ImageZoomed, this, &ImageWindow::OnImageZoomed);
    connect(m_multiViewport, &MultiViewport::ViewportSized, this, &ImageWindow::OnViewportSized);
    connect(m_multiViewport, &MultiViewport::ViewportMoved, this, &ImageWindow::OnViewportMoved);
    connect(m_multiViewport, &MultiViewport::EffectSchemeChanged, this, &ImageWindow::EffectSchemeChanged);

    QDoubleSpinBox* zoomBox = m_layout->ZoomBox();
    connect(zoomBox, &QAbstractSpinBox::editingFinished, this, &ImageWindow::OnZoomBoxChanged);
    zoomBox->setProperty("GlobalSliderModeDisable", true);
    m_spinDrag = new SpinBoxCalmora(this);
    m_spinDrag->install(zoomBox, [this](int steps) { OnZoomBoxStep(steps); });

    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Filtering the whole application lets the window see events of widgets that are not its
        // children: popups, the menu bar, the progress strip and the top-level windows above it.
        app->installEventFilter(this);
        // Only the program's application object announces language changes.
        if (app->metaObject()->indexOfSignal("languageChanged(QString)") >= 0)
            connect(app, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    }
}

// The filter goes first, so no event is routed into a half dismantled window. The hand tool ends
// before the regular tool is detached, and both let go while the views still exist.
ImageWindow::~ImageWindow()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    SwitchTemporaryHandTool(0);
    if (m_updateTimer) {
        killTimer(m_updateTimer);
        m_updateTimer = 0;
    }
    SetNavigator(nullptr);
    if (m_tool) {
        if (m_tool->GetNavigator())
            m_tool->DetachNavigator();
        m_tool->Detach();
        m_tool = nullptr;
    }
    // The snap mark leaves the master view before the views go.
    delete m_rulersGuides;
    m_rulersGuides = nullptr;
    // The layout drops its pointer to the container before the container is deleted.
    if (m_layout)
        m_layout->SetMultiViewport(nullptr);
    delete m_multiViewport;
    m_multiViewport = nullptr;
}

GPU::FastViewport* ImageWindow::GetViewport(int index) const
{
    return m_multiViewport ? m_multiViewport->GetViewport(index) : nullptr;
}

GPU::FastViewport* ImageWindow::GetActiveViewport() const
{
    return m_multiViewport ? m_multiViewport->GetTabbedViewport() : nullptr;
}

// Ends the hand tool even when the same tool is set again, so a tool is swapped only in the normal
// state. The old tool releases the navigator before it is detached. The new one gets the navigator
// only if that is visible; otherwise navigatorShownOrHidden attaches it when it appears.
void ImageWindow::SetTool(AbstractTool* tool)
{
    SwitchTemporaryHandTool(0);
    if (tool == m_tool)
        return;
    if (m_tool) {
        if (m_tool->GetNavigator())
            m_tool->DetachNavigator();
        m_tool->Detach();
    }
    m_tool = tool;
    if (!m_tool)
        return;
    m_tool->Attach(this);
    if (m_navigator && m_navigator->isVisible())
        m_tool->AttachNavigator(m_navigator);
}

void ImageWindow::SetNavigator(Navigator* navigator)
{
    if (navigator == m_navigator)
        return;
    // The old navigator is released completely first: from the tool, from both signal connections
    // and from the shared views.
    if (Navigator* old = m_navigator) {
        if (m_tool && m_tool->GetNavigator())
            m_tool->DetachNavigator();
        disconnect(old, nullptr, this, nullptr);
        // The size signal comes from the navigator's viewport and not from the navigator, so it
        // needs a disconnect of its own.
        disconnect(old->GetViewport(), nullptr, this, nullptr);
        m_navigator = nullptr;
        old->SetMultiViewport(nullptr);
    }
    m_navigator = navigator;
    if (!navigator)
        return;
    connect(navigator, &QObject::destroyed, this, &ImageWindow::NavigatorDestoryed);
    connect(navigator->GetViewport(), &GPU::FastViewport::ViewportSized, this, &ImageWindow::OnNavigatorSized);
    navigator->SetMultiViewport(m_multiViewport);
    if (navigator->isVisible() && m_tool && !m_tool->GetNavigator())
        m_tool->AttachNavigator(navigator);
}

// Reacts only to the navigator in use; the tool lets go of it before the pointer is cleared.
void ImageWindow::NavigatorDestoryed(QObject* pObject)
{
    if (!pObject || pObject != static_cast<QObject*>(m_navigator))
        return;
    if (m_tool && m_tool->GetNavigator())
        m_tool->DetachNavigator();
    m_navigator = nullptr;
}

// The tool holds the navigator only while that is shown. Testing GetNavigator first keeps
// attaching and detaching paired when a show or hide event repeats.
void ImageWindow::navigatorShownOrHidden(QObject* watched, QEvent* e)
{
    if (!m_navigator || watched != static_cast<QObject*>(m_navigator) || !m_tool)
        return;
    if (e->type() == QEvent::Hide && m_tool->GetNavigator())
        m_tool->DetachNavigator();
    else if (e->type() == QEvent::Show && !m_tool->GetNavigator())
        m_tool->AttachNavigator(m_navigator);
}

bool ImageWindow::IsToolActive(const AbstractTool* tool) const
{
    if (!tool)
        return false;
    // While a temporary tool is in force the regular tool counts as inactive, although it stays
    // attached.
    if (m_temporary)
        return tool == m_temporaryTool;
    return tool == m_tool;
}

bool ImageWindow::HasImage() const { return m_multiViewport && m_multiViewport->HasImage(); }

// Without a view container this and the getters below answer with neutral values, such as a zoom
// of 1.0 or an empty rectangle, so callers need no test of their own.
double ImageWindow::GetImageZoom() const { return m_multiViewport ? m_multiViewport->GetImageZoom() : 1.0; }

GPU::DPoint ImageWindow::GetImageScale() const
{
    return m_multiViewport ? m_multiViewport->GetImageScale() : DPoint{1.0, 1.0};
}

GPU::DPoint ImageWindow::GetImagePivot() const { return m_multiViewport ? m_multiViewport->GetImagePivot() : DPoint{}; }

IRect ImageWindow::GetImageRect() const { return m_multiViewport ? m_multiViewport->GetImageRect() : IRect(); }

GPU::DRect ImageWindow::GetVisibleImageRect(bool clip) const
{
    return m_multiViewport ? m_multiViewport->GetVisibleImageRect(clip) : DRect{};
}

GPU::DPoint ImageWindow::MapViewportToImage(DPoint p) const
{
    return m_multiViewport ? m_multiViewport->MapViewportToImage(p, true) : DPoint{};
}

GPU::DPoint ImageWindow::MapImageToViewport(DPoint p) const
{
    return m_multiViewport ? m_multiViewport->MapImageToViewport(p, true) : DPoint{};
}

IRect ImageWindow::MapImageRectToViewport(const IRect& r) const
{
    if (!m_multiViewport)
        return IRect();
    const DRect d = m_multiViewport->MapImageRectToViewport(DRect(r), true);
    // Each edge is rounded by itself rather than the width, so two rectangles that share an edge
    // still share it afterwards.
    return IRect(roundAway(d.x0), roundAway(d.y0), roundAway(d.x1), roundAway(d.y1));
}

IRect ImageWindow::MapViewportRectToImage(const IRect& r) const
{
    if (!m_multiViewport)
        return IRect();
    const DRect d = m_multiViewport->MapViewportRectToImage(DRect(r), true);
    return IRect(roundAway(d.x0), roundAway(d.y0), roundAway(d.x1), roundAway(d.y1));
}

bool ImageWindow::IsZoomedImageLargerThanViewport() const
{
    if (!m_multiViewport)
        return false;
    const DPoint z = m_multiViewport->GetZoomedImageSize();
    const ISize v = m_multiViewport->GetViewportSize();
    // The zoomed size is truncated, so a fraction of a pixel does not count as larger: 800.9 in a
    // view of 800 still fits.
    return int(z.x) > v.width || int(z.y) > v.height;
}

bool ImageWindow::IsImageLargerThanViewport() const
{
    if (!m_multiViewport)
        return false;
    // Compares the image at its own size, whatever the zoom.
    const ISize b = m_multiViewport->GetBaseImageSize();
    const ISize v = m_multiViewport->GetViewportSize();
    return b.width > v.width || b.height > v.height;
}

int ImageWindow::GetSplitType() const { return m_multiViewport ? int(m_multiViewport->GetSplitType()) : 0; }

int ImageWindow::GetSplitDirection() const
{
    return m_multiViewport ? int(m_multiViewport->GetSplitDirection()) : 0;
}

bool ImageWindow::IsSplitSwapped() const { return m_multiViewport && m_multiViewport->IsSplitSwapped(); }

// Ignores a type outside the known range, and does nothing while the hand tool is in force. A new
// type takes the direction along and announces only the mode; with the type unchanged, only the
// direction is set and announced.
void ImageWindow::SetSplitMode(int type, int direction)
{
    if (!m_multiViewport || type < SplitSingle || type > SplitSideBySide)
        return;
    // Any value other than SplitHorizontal counts as vertical.
    const SplitDirection dir = direction == SplitHorizontal ? SplitHorizontal : SplitVertical;
    if (m_temporary)
        return;
    if (type != GetSplitType()) {
        m_layout->SetSplitType(SplitType(type), dir);
        if (m_tool)
            m_tool->OnSplitModeChanged(type);
        emit SplitModeChanged(type);
        return;
    }
    m_layout->SetSplitDirection(dir);
    emit SplitDirectionChanged(int(dir));
}

void ImageWindow::SetSplitSwapped(bool swapped)
{
    if (m_layout)
        m_layout->SetSplitSwapped(swapped);
}

void ImageWindow::SetTabbedIndex(int tabIndex, bool emitSignal)
{
    if (!m_layout || (tabIndex != 0 && tabIndex != 1) || tabIndex == m_layout->GetTabbedIndex())
        return;
    // The button is selected in every split type, but only the tab split goes on to switch the
    // view. The button must not be taken as proof of a switch: onTabClicked compares with the
    // layout's own index.
    m_layout->SelectTabButton(tabIndex);
    if (GetSplitType() != SplitTabs)
        return;
    onTabClicked(tabIndex, emitSignal);
}

void ImageWindow::onTabClicked(int tabIndex, bool emitSignal)
{
    if (!m_layout || (tabIndex != 0 && tabIndex != 1) || tabIndex == m_layout->GetTabbedIndex())
        return;
    if (m_temporary) {
        // The click has already checked the other button, so the selection is put back to the tab
        // that is still shown.
        m_layout->SelectTabButton(m_layout->GetTabbedIndex());
        return;
    }
    m_layout->SwitchTab(tabIndex);
    m_layout->SelectTabButton(tabIndex);
    // Without emitSignal the view still switches, but neither the tool nor the listeners are told.
    if (emitSignal) {
        if (m_tool)
            m_tool->OnTabbedIndexChanged(tabIndex);
        emit SplitTabbedIndexChanged(tabIndex);
    }
}

void ImageWindow::SetBackgroundColor(const QColor& colour)
{
    for (int i = 0; i < 2; ++i)
        if (GPU::FastViewport* v = GetViewport(i))
            v->SetBackgroundColor(colour);
}

void ImageWindow::SetProgressWidget(QWidget* widget, int delayMs)
{
    if (!m_layout || widget == m_layout->GetProgressWidget())
        return;
    m_layout->SetProgressWidget(widget);
    // The strip appears only after the delay. The timer shows whatever strip the layout holds by
    // then, and it is dropped if the window is destroyed first.
    if (m_layout->GetProgressWidget())
        QTimer::singleShot(delayMs, this, &ImageWindow::ShowProgressWidget);
}

void ImageWindow::ShowProgressWidget()
{
    if (m_layout)
        m_layout->ShowProgress();
}

void ImageWindow::RestartUpdateTimer(bool clickOperation)
{
    startUpdateTimer(clickOperation ? kIntervalClick : kIntervalShort);
}

// The latest request wins, whatever was left of the earlier one: a short request 10 ms after one
// of 500 ms brings the update 30 ms later. A burst of changes therefore ends in a single update.
void ImageWindow::startUpdateTimer(int ms)
{
    if (m_updateTimer)
        killTimer(m_updateTimer);
    m_updateTimer = startTimer(ms, Qt::CoarseTimer);
    m_updateInterval = ms;
}

void ImageWindow::timerEvent(QTimerEvent* e)
{
    if (!m_updateTimer || e->timerId() != m_updateTimer) {
        QFrame::timerEvent(e);
        return;
    }
    // Qt timers repeat, so this one is stopped at its first tick. It is cleared before the tools
    // run, which lets them start a new one from OnDeferredUpdate.
    killTimer(m_updateTimer);
    m_updateTimer = 0;
    GPU::FastViewport* v = m_multiViewport ? m_multiViewport->GetTabbedViewport() : nullptr;
    if (!v) {
        // Forgetting the last view makes the next update count as a change.
        m_lastView = nullptr;
        return;
    }
    const DPoint scale = v->GetImageScale();
    const DRect visible = v->GetVisibleImageRect(nullptr, true);
    // Scale and visible rectangle together describe the view. When they and the view itself are
    // the same as at the last update, the tools and listeners are left alone.
    const double now[6] = {scale.x, scale.y, visible.x0, visible.y0, visible.x1, visible.y1};
    if (v == m_lastView && std::equal(now, now + 6, m_last))
        return;
    m_lastView = v;
    std::copy(now, now + 6, m_last);
    // Setting the value from code does not emit editingFinished, so this does not come back
    // through OnZoomBoxChanged. A scale of 0.5 shows as 50.
    m_layout->ZoomBox()->setValue(scale.x * 100.0);
    const int index = m_multiViewport->IndexOfViewport(v);
    // Bit n of the mask stands for view n, so a mask of 2 covers only index 1. The regular tool is
    // updated as well while the hand tool is in force, because the picture moves under it.
    if (m_temporary && m_temporaryTool && ((m_temporaryTool->ViewportMask() >> index) & 1))
        m_temporaryTool->OnDeferredUpdate();
    if (m_tool && ((m_tool->ViewportMask() >> index) & 1))
        m_tool->OnDeferredUpdate();
    emit DefferedUpdate();
}

// --- public view slots ----------------------------------------------------------

void ImageWindow::Reset()
{
    if (!m_multiViewport)
        return;
    m_multiViewport->Reset();
    // View signals raised by the call above start the timer with the longer click interval;
    // restarting it here afterwards shortens the wait. The same order holds in the commands below.
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::FitRect2Viewport(IRect imageRect, bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->FitRect2Viewport(imageRect, testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::Fit2Viewport(bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->Fit2Viewport(testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::FitWidth2Viewport(bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->FitWidth2Viewport(testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::FitHeight2Viewport(bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->FitHeight2Viewport(testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::FitFilled2Viewport(bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->FitFilled2Viewport(testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::SetImagePivot(DPoint imagePivot, bool testPivotChange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->SetImagePivot(imagePivot, testPivotChange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::SetImageZoom(double imageZoom, bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->SetImageZoom(imageZoom, testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::SetImagePivotZoom(DPoint imagePivot, double imageZoom, bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->SetImagePivotZoom(imagePivot, imageZoom, testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::SetImageScale(DPoint imageScale, bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->SetImageScale(imageScale, testZoomRange);
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::SetImagePivotScale(DPoint imagePivot, DPoint imageScale, bool testZoomRange)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->SetImagePivotScale(imagePivot, imageScale, testZoomRange);
    startUpdateTimer(kIntervalShort);
}

// --- view changes -------------------------------------------------------------------

void ImageWindow::OnSetBaseImage()
{
    UpdateScrolls();
    emit SetBaseImage();
}

void ImageWindow::OnImageZoomed(double imageZoom)
{
    // The scroll bars are updated before the tools and listeners are told, so those find them
    // matching the new view. The timer comes last and replaces one that a tool may have started on
    // the way.
    UpdateScrolls();
    notifyViewTools([&](AbstractTool* t) { t->OnImageZoomed(imageZoom); });
    emit ImageZoomed(imageZoom);
    startUpdateTimer(kIntervalClick);
}

void ImageWindow::OnViewportMoved(const DPoint& imagePivot)
{
    UpdateScrolls();
    notifyViewTools([&](AbstractTool* t) { t->OnViewportMoved(imagePivot); });
    emit ViewportMoved(imagePivot);
    startUpdateTimer(kIntervalClick);
}

void ImageWindow::OnViewportSized(const ISize& viewportSize)
{
    UpdateScrolls();
    notifyViewTools([&](AbstractTool* t) { t->OnViewportSized(viewportSize); });
    emit ViewportSized(viewportSize);
    startUpdateTimer(kIntervalClick);
}

void ImageWindow::OnNavigatorSized(const ISize& viewportSize)
{
    // The mask of the tool in force decides for both tools: if it covers the current view, the
    // temporary and the regular tool each learn the new size.
    AbstractTool* inForce = toolInForce();
    const int index = m_multiViewport ? m_multiViewport->GetTabbedIndex() : 0;
    if (inForce && ((inForce->ViewportMask() >> index) & 1)) {
        if (m_temporary && m_temporaryTool)
            m_temporaryTool->OnNavigatorSized(viewportSize);
        if (m_tool)
            m_tool->OnNavigatorSized(viewportSize);
    }
    emit NavigatorSized(viewportSize);
}

void ImageWindow::OnResizeGPU()
{
    if (HasImage())
        startUpdateTimer(kIntervalResize);
}

// --- scroll bars and zoom box ----------------------------------------------------------

void ImageWindow::UpdateScrolls()
{
    if (!m_layout)
        return;
    QScrollBar* h = m_layout->HorzScroll();
    QScrollBar* v = m_layout->VertScroll();
    if (!HasImage()) {
        // An empty range, set with the signals blocked, leaves nothing to scroll without calling
        // UpdateViewportX.
        quietly(h, [h] { h->setRange(0, 0); });
        quietly(v, [v] { v->setRange(0, 0); });
        return;
    }
    const ISize view = m_multiViewport->GetViewportSize();
    const DPoint zoomed = m_multiViewport->GetZoomedImageSize();
    const DPoint scale = m_multiViewport->GetImageScale();
    // The bars count hundredths of a screen pixel to keep fractions in an integer. An image
    // 1000.25 pixels wide on screen gives 100025, and in a view of 800 the range is 0..20025.
    const int W = roundAway(zoomed.x * 100.0);
    const int H = roundAway(zoomed.y * 100.0);
    const DPoint origin = m_multiViewport->MapImageToViewport(DPoint{0.0, 0.0}, false);
    // With signals on, setValue would call UpdateViewportX and move the view back to the rounded
    // position. If the image is smaller than the view the maximum comes out negative, and Qt
    // raises it to 0.
    quietly(h, [&] {
        h->setRange(0, W - view.width * 100);
        // The image's corner lies left of the view when scrolled, hence the minus sign: a corner
        // at -50 pixels gives 5000.
        h->setValue(roundAway(-origin.x * 100.0));
        h->setPageStep(view.width * 100);
        // One step moves by one image pixel. The lower limit of 1 matters at tiny scales, where
        // 0.004 would round to 0 and the arrows would do nothing.
        h->setSingleStep(std::max(1, roundAway(scale.x * 100.0)));
    });
    quietly(v, [&] {
        v->setRange(0, H - view.height * 100);
        v->setValue(roundAway(-origin.y * 100.0));
        v->setPageStep(view.height * 100);
        v->setSingleStep(std::max(1, roundAway(scale.y * 100.0)));
    });
}

void ImageWindow::UpdateViewportX()
{
    if (!HasImage())
        return;
    const ISize view = m_multiViewport->GetViewportSize();
    const DPoint scale = m_multiViewport->GetImageScale();
    const DPoint pivot = m_multiViewport->GetImagePivot();
    const double value = m_layout->HorzScroll()->value();
    // The reverse of UpdateScrolls, with the pivot being the image point at the view's centre. A
    // value of 5000 in a view 800 wide at scale 2 gives (50 + 400) / 2 = 225. The other coordinate
    // is passed on unchanged.
    m_multiViewport->SetImagePivot(DPoint{(value / 100.0 + view.width * 0.5) / scale.x, pivot.y}, true);
    // During a slider drag the timer is left to EndDragScrolls, which starts it with the short
    // interval on release.
    if (!m_scrollDrag)
        startUpdateTimer(kIntervalClick);
}

void ImageWindow::UpdateViewportY()
{
    if (!HasImage())
        return;
    const ISize view = m_multiViewport->GetViewportSize();
    const DPoint scale = m_multiViewport->GetImageScale();
    const DPoint pivot = m_multiViewport->GetImagePivot();
    const double value = m_layout->VertScroll()->value();
    // The vertical counterpart of UpdateViewportX; only the y coordinate of the pivot changes.
    m_multiViewport->SetImagePivot(DPoint{pivot.x, (value / 100.0 + view.height * 0.5) / scale.y}, true);
    if (!m_scrollDrag)
        startUpdateTimer(kIntervalClick);
}

void ImageWindow::BeginDragScrolls() { m_scrollDrag = true; }

void ImageWindow::EndDragScrolls()
{
    m_scrollDrag = false;
    startUpdateTimer(kIntervalShort);
}

void ImageWindow::OnZoomBoxChanged()
{
    if (!m_multiViewport)
        return;
    const double v = m_layout->ZoomBox()->value();
    // The box holds a rounded value, and leaving it unchanged must not alter the zoom. At a zoom
    // of 0.3333 with 33.3 in the box the difference is 0.0003, so the view stays as it is.
    if (std::fabs(GetImageZoom() - v / 100.0) >= kZoomBoxTolerance) {
        m_multiViewport->SetImageZoom(v / 100.0, true);
        startUpdateTimer(kIntervalShort);
    }
}

void ImageWindow::OnZoomBoxStep(int steps)
{
    QDoubleSpinBox* box = m_layout->ZoomBox();
    const double z = box->value() / 100.0;
    // The steps are taken on the slider's position scale and not in percent: 5 steps move the
    // position by 0.05, whatever zoom that stands for.
    box->setValue(100.0 * sliderPositionToZoom(zoomToSliderPosition(z) + steps * 0.01));
    OnZoomBoxChanged();
}

void ImageWindow::TestSetTemporaryTool(AbstractTool* tool)
{
    if (!testHooksEnabled())
        return;
    // Sets the tool without attaching it. The activity count is set to what the real switch
    // leaves: 0 while a temporary tool is in force, 1 otherwise.
    m_temporaryTool = tool;
    m_temporary = tool != nullptr;
    m_toolActivity = tool ? 0 : 1;
}

void ImageWindow::TestZoomBoxStep(int steps)
{
    if (testHooksEnabled())
        OnZoomBoxStep(steps);
}

void ImageWindow::OnMenuSplitDivider(QAction* action)
{
    if (!action || !m_layout || GetSplitType() != SplitDivided)
        return;
    // The actions carry percent, so 33 becomes a divider position of 0.33.
    m_layout->SetDividerPosition(action->data().toInt() / 100.0);
}

void ImageWindow::Retranslate()
{
    if (m_layout)
        m_layout->RetranslateTabs();
}

// --- events -----------------------------------------------------------------------------

bool ImageWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Paint:
        if (m_layout)
            m_layout->PaintBackground(static_cast<QPaintEvent*>(e));
        // The background is the whole painting; QFrame's own drawing is skipped.
        return true;
    case QEvent::Show: {
        QWidget* p = GetProgressWidget();
        if (p && p->isHidden() && p->property("ReshowProgress").isValid())
            m_layout->ShowProgress();
        break;
    }
    case QEvent::Hide: {
        QWidget* p = GetProgressWidget();
        if (p && p->isVisible()) {
            // The strip is a separate window and does not vanish with this one, so it is hidden
            // here. The property records that it was visible, and the Show case brings back only a
            // strip so marked.
            p->setProperty("ReshowProgress", 1);
            p->hide();
        }
        break;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(e);
        if (menu->reason() == QContextMenuEvent::Keyboard || contextMenuPolicy() == Qt::CustomContextMenu)
            break;
        // A menu request by mouse is left unaccepted for the parent, and returning true keeps it
        // from QFrame. Requests by keyboard, or under the custom policy, take the normal path.
        e->ignore();
        return true;
    }
    case QEvent::MouseTrackingChange:
        if (m_multiViewport)
            m_multiViewport->SetMouseTracking(hasMouseTracking());
        return true;
    default:
        break;
    }
    return QFrame::event(e);
}

// --- input routing ---------------------------------------------------------------------

void ImageWindow::TestSetInputQueries(std::function<QPoint()> pointer,
                                      std::function<Qt::KeyboardModifiers()> modifiers)
{
    if (!testHooksEnabled()) {
        // With the hooks off both queries are cleared, so earlier replacements do not stay in
        // force.
        s_pointerQuery = nullptr;
        s_modifierQuery = nullptr;
        return;
    }
    s_pointerQuery = std::move(pointer);
    s_modifierQuery = std::move(modifiers);
}

// The order matters. Pen proximity is noted before anything else, even for a hidden window,
// because Qt sends it to the application object and not to the view. Navigator changes are also
// followed while the window is hidden; input is handled only while it is visible.
bool ImageWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (!m_multiViewport)
        return false;
    // Read once per event, so that recording and matching pen samples use one time.
    const int64_t now = wallClockMs();
    if (e->type() == QEvent::TabletEnterProximity) {
        const auto* t = static_cast<QTabletEvent*>(e);
        m_defaultSample.device = int32_t(t->deviceType());
        m_defaultSample.pointerType = int32_t(t->pointerType());
    } else if (e->type() == QEvent::TabletLeaveProximity) {
        // A device of 0 means no pen is near, and matchTablet then stops offering the default
        // sample.
        m_defaultSample.device = 0;
        m_defaultSample.pointerType = 0;
    }
    if (s_progressReentry == 0 && filterProgressEvent(watched, e))
        return false;
    navigatorShownOrHidden(watched, e);
    if (!isVisible())
        return false;
    if (m_gpu && watched == m_gpu.data())
        return filterViewEvent(e, now);
    return filterOtherEvent(watched, e, now);
}

// True when the event belongs to the progress strip and goes no further.
bool ImageWindow::filterProgressEvent(QObject* watched, QEvent* e)
{
    QWidget* progress = GetProgressWidget();
    if (!progress || !watched->isWidgetType())
        return false;
    auto reposition = [&] {
        if (!progress->isVisible() || !progress->layout())
            return;
        // Repositioning raises further move and resize events that come back through the filter.
        // While the count is above 0, eventFilter skips this function and the recursion stops.
        ++s_progressReentry;
        m_layout->RepositionProgress();
        --s_progressReentry;
    };
    if (watched == progress) {
        const QEvent::Type t = e->type();
        // Resize and show lead to a new position only if the strip carries the property; a layout
        // request does so regardless.
        if (((t == QEvent::Resize || t == QEvent::Show) && progress->property("RefreshGeomety").isValid())
            || t == QEvent::LayoutRequest)
            reposition();
        return true;
    }
    if (e->type() == QEvent::Move) {
        auto* w = static_cast<QWidget*>(watched);
        // Only moves of top-level windows count, because they shift the picture on the screen
        // without an event for the strip.
        if (!w->parentWidget()) {
            // Any ancestor, across window boundaries: the strip is a window
            // of its own.
            for (QWidget* p = progress->parentWidget(); p; p = p->parentWidget())
                if (p == w) {
                    reposition();
                    break;
                }
        }
    }
    return false;
}

bool ImageWindow::filterViewEvent(QEvent* e, int64_t now)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(e), now);
    case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<QMouseEvent*>(e), now);
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(static_cast<QMouseEvent*>(e), now);
    case QEvent::MouseMove:
        return mouseMove(static_cast<QMouseEvent*>(e), now);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyEvent(static_cast<QKeyEvent*>(e), now);
    case QEvent::Enter: {
        const auto* enter = dynamic_cast<QEnterEvent*>(e);
        // An enter event can arrive as a plain QEvent without a position; the cursor's current one
        // is used then.
        const QPoint g = enter ? globalPoint(enter->screenPos()) : QCursor::pos();
        GPU::FastViewport* v = viewAt(g);
        trackPointer(v ? v : GetActiveViewport(), g);
        return false;
    }
    case QEvent::Leave:
        leaveHover();
        return false;
    case QEvent::Wheel:
        return wheelEvent(static_cast<QWheelEvent*>(e), now);
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: {
        auto* t = static_cast<QTabletEvent*>(e);
        // Samples are kept only where the regular tool would get them. The pen event itself goes
        // on, and the mouse event that follows picks up the sample in matchTablet.
        if (!m_temporary && !overSplitter(globalPoint(t->globalPosF())) && covers(m_tool))
            recordTablet(t, now);
        return false;
    }
    default:
        return false;
    }
}

bool ImageWindow::covers(AbstractTool* tool) const
{
    if (!tool || !GetActiveViewport())
        return false;
    // Bit n of the mask stands for view n: a mask of 3 covers both views.
    return (tool->ViewportMask() >> m_multiViewport->GetTabbedIndex()) & 1;
}

QPoint ImageWindow::toActive(const QPoint& global) const
{
    GPU::FastViewport* v = GetActiveViewport();
    // Positions are relative to the active view even when the pointer is outside it, so a drag
    // that leaves the view keeps one coordinate system.
    return v ? v->MapFromGlobal(global) : mapFromGlobal(global);
}

GPU::FastViewport* ImageWindow::viewAt(const QPoint& global) const
{
    return m_multiViewport->ViewportAt(global, true);
}

bool ImageWindow::overSplitter(const QPoint& global) const
{
    GPU::FastViewport* splitter = m_multiViewport->GetSplitterViewport();
    return splitter && viewAt(global) == splitter;
}

// Moves the hover state to the given view and returns whether there is one. A new view first makes
// the old one leave, so enter and leave calls alternate; the same view again changes nothing.
bool ImageWindow::trackPointer(GPU::FastViewport* view, const QPoint& global)
{
    if (!view) {
        leaveHover();
        return false;
    }
    if (view == m_hoverView)
        return true;
    leaveHover();
    GPU::FastViewport* splitter = m_multiViewport->GetSplitterViewport();
    // Entering the other image view makes it the current one. This comes before OnEnter, because
    // covers and toActive depend on the current view.
    if (view != GetActiveViewport() && view != splitter) {
        const int index = m_multiViewport->IndexOfViewport(view);
        if (index == 0 || index == 1)
            m_multiViewport->SetTabbedIndex(index);
    }
    m_hoverView = view;
    if (view == splitter) {
        // The flag records that a cursor was pushed, so leaveHover pops exactly that one. A
        // vertical divider moves sideways and therefore gets the horizontal resize cursor.
        if (GetSplitType() == SplitDivided && m_gpu && !m_splitterCursor) {
            m_gpu->PushCursor();
            m_gpu->SetCursor(GetSplitDirection() == SplitVertical ? Qt::SplitHCursor : Qt::SplitVCursor);
            m_splitterCursor = true;
        }
        return true;
    }
    // Counts entries minus exits that the regular tool does not hear of. If the balance is
    // negative when the hand tool ends, the pointer has left a view the regular tool still
    // believes it is in.
    if (m_temporary)
        ++m_enterBalance;
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        QPoint p = view->MapFromGlobal(global);
        tool->OnEnter(p);
    }
    return true;
}

void ImageWindow::leaveHover()
{
    GPU::FastViewport* view = m_hoverView.data();
    if (!view)
        return;
    // Cleared before the tool is called, so a nested call finds no hovered view and does not leave
    // it twice.
    m_hoverView = nullptr;
    if (view == m_multiViewport->GetSplitterViewport()) {
        if (m_splitterCursor) {
            m_splitterCursor = false;
            if (m_gpu)
                m_gpu->PopCursor();
        }
        return;
    }
    if (m_temporary)
        --m_enterBalance;
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        QPoint p(0, 0);
        tool->OnLeave(p);
    }
}

// Takes the keyboard focus when the pointer moves over the picture, unless the focused widget or
// one of its ancestors carries the protecting property.
void ImageWindow::takeFocusFrom(const QPoint& pos)
{
    QWidget* focus = QApplication::focusWidget();
    if (!m_gpu || !focus || focus == m_gpu.data() || protectsFocus(focus))
        return;
    const int w = m_gpu->width();
    const int h = m_gpu->height();
    // A border of a tenth on each side does not count, so grazing the edge leaves the focus alone:
    // at a width of 1000 only x from 100 to 899 takes it.
    if (pos.x() >= w / 10 && pos.x() < w - w / 10 && pos.y() >= h / 10 && pos.y() < h - h / 10)
        m_gpu->setFocus(Qt::MouseFocusReason);
}

// Shows the other tab while the left button is held. The left button must be the only one down, so
// a second button does not flip the tabs again; mouseRelease flips them back.
bool ImageWindow::startCompare(Qt::MouseButtons buttons)
{
    if (GetSplitType() != SplitTabs || !m_tabSwitchOnPress || buttons != Qt::LeftButton || !isEnabled())
        return false;
    // The compare state is 1 while the button is held, 2 while mouseRelease flips back, and 0
    // otherwise.
    m_compareState = 1;
    SetTabbedIndex(GetTabbedIndex() == 0 ? 1 : 0, true);
    return true;
}

void ImageWindow::openDividerMenu(const QPoint& global)
{
    // The menu runs its own event loop: should the window go meanwhile, the
    // menu goes with it.
    QPointer<QMenu> menu = new QMenu(this);
    for (int percent : kDividerChoices)
        menu->addAction(QStringLiteral("%1%").arg(percent))->setData(percent);
    connect(menu.data(), &QMenu::triggered, this, &ImageWindow::OnMenuSplitDivider);
    menu->exec(global);
    // If the window went while the menu was open, the pointer is null and the delete does nothing.
    // The caller must not touch a member after this call; mousePress returns straight away.
    delete menu.data();
}

// The divider comes first, then the tool, and the tab compare only if the tool did not accept the
// press or does not cover the view.
bool ImageWindow::mousePress(QMouseEvent* e, int64_t now)
{
    const Qt::MouseButton b = e->button();
    const Qt::MouseButtons B = e->buttons();
    const Qt::KeyboardModifiers M = e->modifiers();
    const QPoint g = globalPoint(e->screenPos());
    // A left press first makes the view under the pointer current, so the tool gets the press in
    // that view's coordinates.
    if (b == Qt::LeftButton)
        trackPointer(viewAt(g), g);
    if (GetSplitType() == SplitDivided && overSplitter(g)) {
        if (b == Qt::LeftButton)
            m_layout->BeginSplitterDrag(e->pos());
        else if (b == Qt::RightButton && B == Qt::RightButton)
            openDividerMenu(g);
        return true;
    }
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        const TabletSample* sample = matchTablet(TabletKind::Press, now, B, b);
        QPoint p = toActive(g);
        bool accepted = false;
        if (m_temporary) {
            tool->OnMousePress(p, B, M, b, &accepted, now, sample);
        } else {
            // The regular tool saw this button go down before the hand tool took over but never
            // saw it released. A second press would make two in a row, so this one only clears the
            // mark. Example: left held, space pressed, left released, space released, then left
            // pressed again.
            if (m_extraButtons & b) {
                m_extraButtons &= ~b;
                return false;
            }
            tool->OnMousePress(p, maskButtons(B), maskModifiers(M), b, &accepted, now, sample);
        }
        if (accepted)
            return true;
    }
    return startCompare(B);
}

bool ImageWindow::mouseRelease(QMouseEvent* e, int64_t now)
{
    const Qt::MouseButton b = e->button();
    const Qt::MouseButtons B = e->buttons();
    const Qt::KeyboardModifiers M = e->modifiers();
    const QPoint g = globalPoint(e->screenPos());
    if (m_compareState != 0 && b == Qt::LeftButton) {
        // The tab flips back before the tool gets the release, with the state still not 0 while
        // listeners run.
        m_compareState = 2;
        SetTabbedIndex(GetTabbedIndex() == 0 ? 1 : 0, true);
        m_compareState = 0;
    }
    // The release of any button ends a divider drag.
    if (m_layout->IsDraggingSplitter())
        m_layout->EndSplitterDrag(e->pos());
    bool accepted = false;
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        const TabletSample* sample = matchTablet(TabletKind::Release, now, B, b);
        QPoint p = toActive(g);
        if (m_temporary) {
            tool->OnMouseRelease(p, B, M, b, &accepted, now, sample);
        } else {
            // This button went down while the hand tool was in force, so the regular tool never
            // saw the press and does not get the release.
            if (m_ignoredButtons & b) {
                m_ignoredButtons &= ~b;
                return false;
            }
            tool->OnMouseRelease(p, maskButtons(B), maskModifiers(M), b, &accepted, now, sample);
        }
    }
    // Hovering is not followed while the left button is down; it catches up here, after the tool
    // has had its release.
    if (b == Qt::LeftButton)
        trackPointer(viewAt(g), g);
    return accepted;
}

bool ImageWindow::mouseDoubleClick(QMouseEvent* e, int64_t now)
{
    const QPoint g = globalPoint(e->screenPos());
    if (GetSplitType() == SplitDivided && overSplitter(g)) {
        // A double click on the divider puts it back in the middle.
        m_layout->SetDividerPosition(0.5);
        return true;
    }
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        const TabletSample* sample = matchTablet(TabletKind::DoubleClick, now, e->buttons(), e->button());
        QPoint p = toActive(g);
        bool accepted = false;
        tool->OnMouseDblClick(p, e->buttons(), e->modifiers(), e->button(), &accepted, now, sample);
        if (accepted)
            return true;
    }
    // Qt sends a double click in place of the second press, so without this the second of two
    // quick clicks would not start a compare.
    return m_compareState == 0 && startCompare(e->buttons());
}

bool ImageWindow::mouseMove(QMouseEvent* e, int64_t now)
{
    const Qt::MouseButtons B = e->buttons();
    const Qt::KeyboardModifiers M = e->modifiers();
    const QPoint g = globalPoint(e->screenPos());
    takeFocusFrom(e->pos());
    // A divider drag takes the move before hover and tool, so neither reacts while the pointer
    // crosses the views.
    if (m_layout->IsDraggingSplitter()) {
        m_layout->DragSplitter(e->pos());
        return true;
    }
    // With the left button down the hovered and current view stay as they were, so a stroke
    // remains in the view where it began.
    if (!(B & Qt::LeftButton))
        trackPointer(viewAt(g), g);
    return moveTool(g, B, M, now);
}

// Takes plain values instead of an event, because filterOtherEvent also uses it for moves that
// reach a popup. The hand tool gets the real buttons and modifiers, the regular tool the masked
// ones.
bool ImageWindow::moveTool(const QPoint& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                           int64_t now)
{
    AbstractTool* tool = toolInForce();
    if (!covers(tool))
        return false;
    const TabletSample* sample = matchTablet(TabletKind::Move, now, buttons, Qt::NoButton);
    QPoint p = toActive(global);
    bool accepted = false;
    if (m_temporary)
        tool->OnMouseMove(p, buttons, modifiers, &accepted, now, sample);
    else
        tool->OnMouseMove(p, maskButtons(buttons), maskModifiers(modifiers), &accepted, now, sample);
    return accepted;
}

bool ImageWindow::keyEvent(QKeyEvent* e, int64_t now)
{
    const bool press = e->type() == QEvent::KeyPress;
    const int k = e->key();
    const Qt::KeyboardModifiers M = e->modifiers();
    const bool repeat = e->isAutoRepeat();
    if (k == Qt::Key_Space) {
        if (press) {
            if (m_temporary)
                return true;
            // A tool may forbid panning in the middle of a drag; the key then passes on unhandled.
            if (m_tool && !m_tool->AllowsPanWhileDragging() && (VorlaApplication::mouseButtons() & Qt::LeftButton))
                return false;
            if (m_multiViewport->GetTabbedIndex() == MultiViewport::kNoView)
                return false;
            // A repeated press is swallowed without starting the hand tool, so only a real press
            // starts it.
            if (repeat)
                return true;
            SwitchTemporaryHandTool(1);
            // The hand tool did not exist when the button went down. It gets a press at the
            // position saved by the switch, so a drag under way turns into panning at once.
            if (m_temporary && (m_extraButtons & Qt::LeftButton)) {
                QPoint p = m_savedPointer;
                bool accepted = false;
                m_temporaryTool->OnMousePress(p, m_extraButtons, m_extraModifiers, Qt::LeftButton, &accepted, now,
                                              nullptr);
            }
            return true;
        }
        if (!m_temporary)
            return false;
        // Auto-repeat sends releases as well; only the real one ends the hand tool.
        if (!repeat)
            SwitchTemporaryHandTool(-1);
        return true;
    }
    bool accepted = false;
    if (m_temporary) {
        if (covers(m_temporaryTool)) {
            if (press)
                m_temporaryTool->OnKeyPress(k, M, repeat, &accepted, now);
            else
                m_temporaryTool->OnKeyRelease(k, M, repeat, &accepted, now);
        }
        return accepted;
    }
    const Qt::KeyboardModifiers mod = keyModifier(k);
    // The counterpart of the extra buttons: the regular tool still believes this modifier is down,
    // so the new press only clears the mark. Other keys map to NoModifier and never match.
    if (press && (m_extraModifiers & mod)) {
        m_extraModifiers &= ~mod;
        return false;
    }
    // The modifier was pressed while the hand tool was in force, so its release means nothing to
    // the regular tool.
    if (!press && (m_ignoredModifiers & mod)) {
        m_ignoredModifiers &= ~mod;
        return false;
    }
    if (covers(m_tool)) {
        if (press)
            m_tool->OnKeyPress(k, maskModifiers(M), repeat, &accepted, now);
        else
            m_tool->OnKeyRelease(k, maskModifiers(M), repeat, &accepted, now);
    }
    return accepted;
}

bool ImageWindow::wheelEvent(QWheelEvent* e, int64_t now)
{
    const QPoint g = globalPoint(e->globalPosition());
    const QPoint angle = e->angleDelta();
    // The larger axis decides, and a tie counts as vertical.
    const bool horizontal = std::abs(angle.x()) > std::abs(angle.y());
    const int d = horizontal ? angle.x() : angle.y();
    // During a compare or over the divider the wheel is swallowed, so the view does not change
    // there.
    if (m_compareState != 0 || overSplitter(g))
        return true;
    GPU::FastViewport* active = GetActiveViewport();
    if (!active)
        return false;
    Qt::KeyboardModifiers M = e->modifiers();
    QPoint p = toActive(g);
    AbstractTool* tool = toolInForce();
    if (covers(tool)) {
        Qt::MouseButtons B = e->buttons();
        if (!m_temporary) {
            B = maskButtons(B);
            M = maskModifiers(M);
        }
        bool accepted = false;
        tool->OnWheel(p, B, M, d, horizontal ? Qt::Horizontal : Qt::Vertical, &accepted, now);
        if (accepted)
            return true;
    }
    const ISize base = active->GetBaseImageSize();
    if (base.width <= 0 || base.height <= 0)
        return true;
    // A touchpad's pixel-only scroll has no wheel turn to act on.
    if (d == 0)
        return false;
    if (M & Qt::AltModifier) {
        const double z = GetImageZoom();
        const double z2 = d < 0 ? zoomStepDown(z) : zoomStepUp(z);
        if (z2 == z)
            return false;
        const DPoint I = MapViewportToImage(DPoint(p.x(), p.y()));
        const DPoint P = GetImagePivot();
        // Keeps the image point under the pointer in place. With the point at 100, the pivot at
        // 300 and the zoom going from 1 to 2, the new pivot is 100 + 200 / 2 = 200; the point
        // stays 200 screen pixels from the centre.
        SetImagePivotZoom(DPoint(I.x + (P.x - I.x) * z / z2, I.y + (P.y - I.y) * z / z2), z2, true);
        return false;
    }
    // Turning the wheel up moves the pivot towards the top, or to the left with Control. The step
    // is divided by the scale to stay constant on screen: 20 pixels at scale 2 are 10 image
    // pixels.
    const int step = d >= 0 ? -kWheelStep : kWheelStep;
    const DPoint scale = GetImageScale();
    DPoint pivot = GetImagePivot();
    if (M & Qt::ControlModifier)
        pivot.x += step / scale.x;
    else
        pivot.y += step / scale.y;
    SetImagePivot(pivot, true);
    return false;
}

void ImageWindow::recordTablet(QTabletEvent* e, int64_t now)
{
    // Slot 0 holds moves, 1 presses and 2 releases, and matchTablet indexes the slots by
    // TabletKind in the same order. A newer sample of a kind replaces the older one.
    const int index = e->type() == QEvent::TabletPress ? 1 : e->type() == QEvent::TabletRelease ? 2 : 0;
    TabletSlot& slot = m_tablet.slot[index];
    slot.time = now;
    // State 1 is a fresh sample, 2 one that a mouse event has already taken.
    slot.state = 1;
    slot.sample = sampleOf(e);
}

// Finds the pen sample that belongs to a mouse event, or returns null for a plain mouse. The
// pointer leads into the window's own slots, which the next pen event may overwrite, so a tool
// that needs the values later must copy them.
const TabletSample* ImageWindow::matchTablet(TabletKind kind, int64_t now, Qt::MouseButtons buttons,
                                             Qt::MouseButton button)
{
    const TabletSample* result = nullptr;
    if (kind == TabletKind::DoubleClick) {
        const TabletSlot& press = m_tablet.slot[1];
        // A double click has no slot of its own. It reuses the press sample that a mouse press has
        // just taken.
        if (press.state == 2 && now < press.time + kTabletDoubleClickMs)
            result = &press.sample;
    } else {
        TabletSlot& slot = m_tablet.slot[int(kind)];
        // A press recorded at 1000 matches until 1149. Taking it changes the state, so a later
        // event of the same kind does not match it again.
        if (slot.state == 1 && now < slot.time + kTabletMatchMs) {
            slot.state = 2;
            if (kind == TabletKind::Release)
                m_tablet.buttons &= ~button;
            else if (kind == TabletKind::Press)
                m_tablet.buttons = buttons;
            result = &slot.sample;
        } else if (kind == TabletKind::Release && (m_tablet.buttons & button)) {
            // The release came without a fresh sample, but the pen had put this button down. The
            // newer of the last press and move samples stands in, so the stroke ends with pen
            // data.
            m_tablet.buttons &= ~button;
            result = m_tablet.slot[1].time > m_tablet.slot[0].time ? &m_tablet.slot[1].sample
                                                                    : &m_tablet.slot[0].sample;
        }
        // The default sample follows the last press or release, and returns to the pen type when
        // that had no sample.
        if (kind == TabletKind::Press || kind == TabletKind::Release)
            m_defaultSample.pointerType = result ? result->pointerType : int32_t(QTabletEvent::Pen);
    }
    // The default sample is offered only while a pen is near.
    if (!result && m_defaultSample.device != 0)
        result = &m_defaultSample;
    return result;
}

QPoint ImageWindow::savedPointerNow() const { return toActive(s_pointerQuery ? s_pointerQuery() : QCursor::pos()); }

// Mode 1 starts the hand tool, a negative mode ends it and reconciles the input state with the
// regular tool, and 0 ends it and drops all carried-over state, as when the tool changes or the
// window goes. Starting twice, or ending when it is not in force, does nothing.
void ImageWindow::SwitchTemporaryHandTool(int mode)
{
    if (mode == 1) {
        if (m_temporary)
            return;
        // The count reaches 0 when the regular tool stops being active, and the cursor is changed
        // only at that point; the matching increment is made at the end of the hand tool.
        if (--m_toolActivity == 0 && covers(m_tool))
            m_tool->UpdateCursor(ToolCursorRestore);
        else if (m_gpu)
            m_gpu->ReapplyCursor();
        m_temporary = true;
        m_temporaryTool = &m_handTool;
        m_enterBalance = 0;
        // The pointer, modifiers and buttons at the switch are the last state the regular tool
        // knows. They are compared with the real state when the hand tool ends.
        m_savedPointer = savedPointerNow();
        m_extraModifiers = queryModifiers();
        m_extraButtons = VorlaApplication::mouseButtons();
        // Attached after the state is set, so calls the hand tool makes back into the window
        // already find it in force.
        m_handTool.Attach(this);
        return;
    }
    if (!m_temporary)
        return;
    if (mode == 0) {
        m_enterBalance = 0;
        m_hoverView = nullptr;
        m_extraButtons = Qt::NoButton;
        m_extraModifiers = Qt::NoModifier;
        m_ignoredButtons = Qt::NoButton;
        m_ignoredModifiers = Qt::NoModifier;
    }
    if (m_temporaryTool)
        m_temporaryTool->Detach();
    m_temporary = false;
    m_temporaryTool = nullptr;
    if (!covers(m_tool)) {
        // The count is raised even when the tool does not cover the view, to pair with the
        // decrement at the start.
        if (m_toolActivity++ == 0 && m_gpu)
            m_gpu->ReapplyCursor();
        return;
    }
    const Qt::KeyboardModifiers M1 = queryModifiers();
    const Qt::MouseButtons B1 = VorlaApplication::mouseButtons();
    // Extra means held at the start and released since; ignored means pressed since. With left
    // held at the start and released meanwhile, left becomes extra; with Shift pressed meanwhile,
    // Shift becomes ignored.
    if (mode < 0) {
        const Qt::MouseButtons B0 = m_extraButtons;
        const Qt::KeyboardModifiers M0 = m_extraModifiers;
        m_extraButtons = B0 & ~B1;
        m_extraModifiers = M0 & ~M1;
        m_ignoredButtons = B1 & ~B0;
        m_ignoredModifiers = M1 & ~M0;
    }
    QPoint p = savedPointerNow();
    GPU::FastViewport* active = GetActiveViewport();
    // The pointer may have come into the view meanwhile, so the tool gets an enter call if it is
    // inside now.
    if (active && active->GetViewportMaxPos().contains(p)) {
        m_hoverView = active;
        m_tool->OnEnter(p);
    }
    if (m_toolActivity++ == 0)
        m_tool->UpdateCursor(ToolCursorShown);
    // The tool saw none of the moves made with the hand tool. One move to the present position,
    // with the masks computed above, lets it catch up.
    if (p != m_savedPointer) {
        bool accepted = false;
        m_tool->OnMouseMove(p, maskButtons(B1), maskModifiers(M1), &accepted, wallClockMs(), nullptr);
    }
    // The exits outnumbered the entries, so the tool gets the leave call it missed.
    if (m_enterBalance < 0) {
        m_enterBalance = 0;
        m_tool->OnLeave(p);
    }
}

// Watches the events of all other widgets for what affects the view. It never consumes one: every
// path ends in false.
bool ImageWindow::filterOtherEvent(QObject* watched, QEvent* e, int64_t now)
{
    switch (e->type()) {
    case QEvent::Show:
        if (isPopupWindow(watched)) {
            ++m_popupCount;
            s_lastRefreshed = nullptr;
        }
        break;
    case QEvent::Hide:
        if (isPopupWindow(watched)) {
            // Kept from going below 0, because a popup may hide whose showing was not counted
            // while this window was hidden.
            m_popupCount = m_popupCount <= 1 ? 0 : m_popupCount - 1;
            s_lastRefreshed = nullptr;
        }
        break;
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // An open popup receives the mouse moves that would otherwise reach the view. They are
        // passed on to hover and tool here, except while the left button is held.
        if (!isPopupWindow(watched) || m_popupCount <= 0 || (me->buttons() & Qt::LeftButton))
            break;
        const QPoint g = globalPoint(me->screenPos());
        if (GPU::FastViewport* v = viewAt(g)) {
            s_lastRefreshed = m_gpu.data();
            trackPointer(v, g);
            moveTool(g, me->buttons(), me->modifiers(), now);
        } else if (m_hoverView) {
            // The pointer has left the view for the popup; clearing the record lets the next move
            // refresh the cursor there.
            leaveHover();
            s_lastRefreshed = nullptr;
        } else {
            // The pointer can be over no widget of the program; the active popup is used then.
            QWidget* w = QApplication::widgetAt(g);
            if (!w)
                w = QApplication::activePopupWidget();
            if (w && w != s_lastRefreshed) {
                // Makes the windowing system show the widget's own cursor
                // again after the view changed it underneath the popup.
                s_lastRefreshed = w;
                // Remembers whether the widget had a cursor of its own; if not, it is unset at the
                // end so the widget inherits its parent's again.
                const bool own = w->testAttribute(Qt::WA_SetCursor);
                const QCursor cursor = w->cursor();
                // A different shape goes first, because setting the same one again might change
                // nothing; a widget whose cursor is already blank gets the text cursor for that
                // moment.
                w->setCursor(cursor.shape() == Qt::BlankCursor ? Qt::IBeamCursor : Qt::BlankCursor);
                w->setCursor(cursor);
                if (!own)
                    w->unsetCursor();
            }
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        // When Alt has moved the focus to the menu bar, the release goes there and not to the
        // view. The tool still needs it, or it would go on believing Alt is down; if it accepts,
        // the view takes the focus back.
        if (ke->key() != Qt::Key_Alt || watched != QApplication::focusWidget() || !qobject_cast<QMenuBar*>(watched))
            break;
        AbstractTool* tool = toolInForce();
        if (!covers(tool))
            break;
        bool accepted = false;
        tool->OnKeyRelease(Qt::Key_Alt, ke->modifiers(), ke->isAutoRepeat(), &accepted, now);
        if (accepted && m_gpu)
            m_gpu->setFocus(Qt::MouseFocusReason);
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace DataView
} // namespace Vorla
