#include "dataview/ImageWindow.h"

#include "gpu/ZoomSteps.h"
#include "kernel/TestHooks.h"
#include "gui/SpinBoxCalmora.h"
#include "gui/VorlaStyledPushBTab.h"

#include <QAction>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

constexpr int kIntervalShort = 30;
constexpr int kIntervalClick = 100;
constexpr int kIntervalResize = 500;
constexpr double kZoomBoxTolerance = 0.001;

int roundAway(double v) { return int(std::lround(v)); }

// Sets a scroll-bar value with its signals blocked, restoring the previous
// blocking state.
template <typename F> void quietly(QScrollBar* bar, F&& f)
{
    const bool was = bar->blockSignals(true);
    f();
    bar->blockSignals(was);
}

} // namespace

ImageWindow::ImageWindow(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ImageWindow"));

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

    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(m_gpu);
    m_gpu->setFocus(Qt::OtherFocusReason);
    m_gpu->setMouseTracking(true);

    m_tabGroup = new QButtonGroup(this);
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
        app->installEventFilter(this);
        // Only the program's application object announces language changes.
        if (app->metaObject()->indexOfSignal("languageChanged(QString)") >= 0)
            connect(app, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    }
}

ImageWindow::~ImageWindow()
{
    if (m_updateTimer) {
        killTimer(m_updateTimer);
        m_updateTimer = 0;
    }
    if (m_tool) {
        if (m_tool->GetNavigator())
            m_tool->DetachNavigator();
        m_tool->Detach();
        m_tool = nullptr;
    }
    if (m_layout)
        m_layout->SetMultiViewport(nullptr);
    delete m_multiViewport;
    m_multiViewport = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

GPU::FastViewport* ImageWindow::GetViewport(int index) const
{
    return m_multiViewport ? m_multiViewport->GetViewport(index) : nullptr;
}

GPU::FastViewport* ImageWindow::GetActiveViewport() const
{
    return m_multiViewport ? m_multiViewport->GetTabbedViewport() : nullptr;
}

void ImageWindow::SetTool(AbstractTool* tool)
{
    // A temporary tool ends first; its carry-over belongs to input routing.
    m_temporaryTool = nullptr;
    m_temporary = false;
    m_toolActivity = 1;
    if (tool == m_tool)
        return;
    if (m_tool) {
        if (m_tool->GetNavigator())
            m_tool->DetachNavigator();
        m_tool->Detach();
    }
    m_tool = tool;
    if (m_tool)
        m_tool->Attach(this);
}

bool ImageWindow::IsToolActive(const AbstractTool* tool) const
{
    if (!tool)
        return false;
    if (m_temporary)
        return tool == m_temporaryTool;
    return tool == m_tool;
}

bool ImageWindow::HasImage() const { return m_multiViewport && m_multiViewport->HasImage(); }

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
    return int(z.x) > v.width || int(z.y) > v.height;
}

bool ImageWindow::IsImageLargerThanViewport() const
{
    if (!m_multiViewport)
        return false;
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

void ImageWindow::SetSplitMode(int type, int direction)
{
    if (!m_multiViewport || type < SplitSingle || type > SplitSideBySide)
        return;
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
        m_layout->SelectTabButton(m_layout->GetTabbedIndex());
        return;
    }
    m_layout->SwitchTab(tabIndex);
    m_layout->SelectTabButton(tabIndex);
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
    killTimer(m_updateTimer);
    m_updateTimer = 0;
    GPU::FastViewport* v = m_multiViewport ? m_multiViewport->GetTabbedViewport() : nullptr;
    if (!v) {
        m_lastView = nullptr;
        return;
    }
    const DPoint scale = v->GetImageScale();
    const DRect visible = v->GetVisibleImageRect(nullptr, true);
    const double now[6] = {scale.x, scale.y, visible.x0, visible.y0, visible.x1, visible.y1};
    if (v == m_lastView && std::equal(now, now + 6, m_last))
        return;
    m_lastView = v;
    std::copy(now, now + 6, m_last);
    m_layout->ZoomBox()->setValue(scale.x * 100.0);
    const int index = m_multiViewport->IndexOfViewport(v);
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
        quietly(h, [h] { h->setRange(0, 0); });
        quietly(v, [v] { v->setRange(0, 0); });
        return;
    }
    const ISize view = m_multiViewport->GetViewportSize();
    const DPoint zoomed = m_multiViewport->GetZoomedImageSize();
    const DPoint scale = m_multiViewport->GetImageScale();
    const int W = roundAway(zoomed.x * 100.0);
    const int H = roundAway(zoomed.y * 100.0);
    const DPoint origin = m_multiViewport->MapImageToViewport(DPoint{0.0, 0.0}, false);
    quietly(h, [&] {
        h->setRange(0, W - view.width * 100);
        h->setValue(roundAway(-origin.x * 100.0));
        h->setPageStep(view.width * 100);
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
    m_multiViewport->SetImagePivot(DPoint{(value / 100.0 + view.width * 0.5) / scale.x, pivot.y}, true);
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
    if (std::fabs(GetImageZoom() - v / 100.0) >= kZoomBoxTolerance) {
        m_multiViewport->SetImageZoom(v / 100.0, true);
        startUpdateTimer(kIntervalShort);
    }
}

void ImageWindow::OnZoomBoxStep(int steps)
{
    QDoubleSpinBox* box = m_layout->ZoomBox();
    const double z = box->value() / 100.0;
    box->setValue(100.0 * sliderPositionToZoom(zoomToSliderPosition(z) + steps * 0.01));
    OnZoomBoxChanged();
}

void ImageWindow::TestSetTemporaryTool(AbstractTool* tool)
{
    if (!testHooksEnabled())
        return;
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
            p->setProperty("ReshowProgress", 1);
            p->hide();
        }
        break;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(e);
        if (menu->reason() == QContextMenuEvent::Keyboard || contextMenuPolicy() == Qt::CustomContextMenu)
            break;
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

bool ImageWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Input routing to the tools passes everything on for now.
    return QFrame::eventFilter(watched, e);
}

} // namespace DataView
} // namespace Vorla
