/*
 * Shows a small picture of the image beside zoom controls and steers the image window from it
 * through a MultiViewport that it doesn't own. User input goes one way: mouse events, the slider,
 * the buttons and the zoom field call the multi-viewport's setters. Its signals come back to the
 * sync slots, which refresh the percent text, the slider, the frame around the visible part and
 * the shade over the rest. Signal blocks on the way back keep a displayed value from being sent
 * out again as a request. The multi-viewport, the GPU widget and the image may each be absent, so
 * the input slots begin by testing for an image.
 */
#include "dataview/Navigator.h"

#include "dataview/MultiViewport.h"
#include "gpu/ZoomSteps.h"
#include "gui/VorlaSlider.h"
#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// Replaces the cell size of the checker patterns taken from the master view; see withCell.
constexpr int kCheckerCell = 4;
// The width the zoom slider gets when the style names none.
constexpr int kFallbackSliderWidth = 133;

// Blocks a widget's signals for a scope, restoring the previous state.
class SignalBlock {
public:
    // blockSignals returns the earlier state, so nested blocks unwind correctly. The object must
    // not be null and must outlive the scope.
    explicit SignalBlock(QObject* o) : m_object(o), m_was(o->blockSignals(true)) {}
    ~SignalBlock() { m_object->blockSignals(m_was); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    QObject* m_object;
    bool m_was;
};

// Works on a copy: the cell size is replaced, while the rest of the caller's pattern is kept.
GPU::FillPattern withCell(GPU::FillPattern p)
{
    p.size = kCheckerCell;
    return p;
}

// A zoom entry as a number: in the widget's locale without group
// separators, then in the C locale, so that "33.3" reads as 33.3 also where
// "." groups thousands.
bool readZoomEntry(const QString& text, const QLocale& locale, double* value)
{
    QLocale strict = locale;
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    *value = strict.toDouble(text, &ok);
    // A German "33,3" passes the first reading. "33.3" is refused there because of the group
    // separator, and the C locale then reads it as 33.3.
    if (!ok)
        *value = QLocale::c().toDouble(text, &ok);
    // Text such as "inf" or "nan" can parse as a number, so a successful parse alone is not enough
    // for a zoom.
    return ok && std::isfinite(*value);
}

} // namespace

// Widgets are built and filled first, then the decorations, and the slots are connected last, so
// that filling the controls does not call the zoom slots on a half-built object.
Navigator::Navigator(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Navigator"));
    const bool modern = Style::isModernStyle();
    m_fitText = QCoreApplication::translate("Vorla::DataView::Navigator", "Fit image");

    m_gpu = new GPU::GPUWidget(this);
    m_gpu->setObjectName(QStringLiteral("NavigatorGPU"));
    if (modern)
        m_gpu->setMinimumHeight(130);
    // The view is created without a parent; the destructor deletes it by hand, before the GPU
    // widget goes with the other children.
    m_view = new GPU::FastViewport;
    m_view->setObjectName(QStringLiteral("NavigatorViewport"));
    m_view->SetGPUWidget(m_gpu);
    m_view->setVisible(true);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_gpu->installEventFilter(this);

    if (modern)
        setMinimumWidth(155);
    else
        setMinimumSize(155, 155);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("Caption"));
    m_caption->setFont(captionFont());
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShadow(QFrame::Plain);
    m_caption->setLineWidth(0);
    m_caption->setMinimumSize(0, 18);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_zoomEdit = new QComboBox(this);
    m_zoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    m_zoomEdit->setEditable(true);
    auto* edit = new QLineEdit(m_zoomEdit);
    edit->setAlignment(Qt::AlignRight);
    m_zoomEdit->setLineEdit(edit);
    m_zoomEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_zoomEdit->setFocusPolicy(Qt::ClickFocus);
    m_zoomEdit->addItem(m_fitText);
    m_zoomEdit->addItems(zoomPresets());
    // Puts the separator between the fit entry at index 0 and the percentages, which thereby start
    // at index 2.
    m_zoomEdit->insertSeparator(1);
    m_zoomEdit->view()->setTextElideMode(Qt::ElideNone);
    if (modern) {
        QFont popupFont = m_zoomEdit->view()->font();
        popupFont.setWeight(75);
        m_zoomEdit->view()->setFont(popupFont);
    }
    // An editable combo box comes with a completer of its own, which would offer "25%" to someone
    // who typed just "2".
    m_zoomEdit->setCompleter(nullptr);
    m_zoomEdit->setProperty("navigatorZoomEdit", true);
    Style::setIgnoreScale(m_zoomEdit->view()->parentWidget(), true, true);
    // Typed zoom values are applied but do not join the list of presets.
    m_zoomEdit->setInsertPolicy(QComboBox::NoInsert);
    m_zoomEdit->setFixedWidth(80);
    // The field may be polished already (making its line edit does it):
    // the width is scaled here as the style scales it, or at 200 % the value
    // is cut to its last characters.
    Style::scaleWidget(m_zoomEdit, false);
    // Must come after all insertions, since the count includes the fit entry and the separator: 1
    // + 1 + 7 = 9 rows in the classic style and 1 + 1 + 14 = 16 in the modern one. The list then
    // opens without scrolling.
    m_zoomEdit->setMaxVisibleItems(m_zoomEdit->count());

    auto makeButton = [&](const char* name, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        // An explicit hide lasts when the navigator itself is shown; the modern style thus keeps
        // the buttons in the layout without displaying them.
        if (modern)
            b->hide();
        Style::setButtonIcon(b, QString::fromLatin1(icon), QStringLiteral("None"));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    m_zoomOut = makeButton("ZoomButtonOut", "skin/palette-button-minus");
    m_zoomIn = makeButton("ZoomButtonIn", "skin/palette-button-plus");

    m_zoomSlider = new VorlaSlider(this);
    m_zoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
    m_zoomSlider->setOrientation(Qt::Horizontal);
    m_zoomSlider->setMouseTracking(true);
    m_zoomSlider->setFocusPolicy(Qt::NoFocus);
    // The range is set before the value, because a Qt slider clamps its value to the current
    // range.
    m_zoomSlider->setRange(kSliderMinimum, kSliderMaximum);
    m_zoomSlider->setSingleStep(100);
    m_zoomSlider->setPageStep(8000);
    // The qualified name selects the base class setter even where VorlaSlider has one of its own;
    // OnSyncImageZoomed sets the position the same way.
    m_zoomSlider->GUI::SkinnedSlider::setValue(80000);
    m_zoomSlider->setMaximumWidth(sliderMaximumWidth(m_zoomSlider->style()));
    QSizePolicy sliderPolicy(modern ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The box layout reads this stretch from the size policy. With the modern expanding policy the
    // slider takes free width up to its maximum, ahead of the spacer, which has no stretch.
    sliderPolicy.setHorizontalStretch(140);
    m_zoomSlider->setSizePolicy(sliderPolicy);
    m_zoomSlider->setTickPosition(QSlider::TicksAbove);
    m_zoomSlider->setTickInterval(8000);

    auto* infoBar = new QHBoxLayout;
    infoBar->setObjectName(QStringLiteral("InfoBarLayout"));
    if (modern)
        infoBar->setContentsMargins(0, 4, 0, 4);
    else
        infoBar->setContentsMargins(0, 4, 0, 1);
    infoBar->setSpacing(6);
    infoBar->addWidget(m_zoomEdit);
    infoBar->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    infoBar->addWidget(m_zoomOut);
    infoBar->addWidget(m_zoomSlider);
    infoBar->addWidget(m_zoomIn);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    if (!modern)
        mainLayout->setContentsMargins(6, 0, 6, 0);
    auto* frame = new QFrame(this);
    // The "|" binds tighter than "?:", so the modern style gets no frame at all and the classic
    // one a sunken panel.
    frame->setFrameStyle(modern ? 0 : QFrame::Panel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    if (modern)
        frameLayout->setContentsMargins(0, 1, 0, 4);
    else
        frameLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the widget to the frame's layout makes the frame its parent in place of the
    // navigator.
    frameLayout->addWidget(m_gpu);
    mainLayout->addWidget(m_caption);
    if (modern) {
        auto* row = new QHBoxLayout;
        row->addItem(new QSpacerItem(4, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
        row->addWidget(frame);
        row->addItem(new QSpacerItem(2, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
        mainLayout->addLayout(row);
        auto* line = new QFrame(this);
        line->setFrameStyle(QFrame::HLine | QFrame::Plain);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mainLayout->addWidget(line);
    } else {
        mainLayout->addWidget(frame);
    }
    mainLayout->addLayout(infoBar);
    if (modern)
        infoBar->setContentsMargins(6, 3, 6, 4);

    // Needs the controls and the fit entry to exist already: it sets their texts and measures the
    // popup.
    Retranslate();
    setLayout(mainLayout);
    // The proxy is set before the focus policy because Qt hands a policy on to the proxy that is
    // present at that moment.
    setFocusProxy(m_gpu);
    setFocusPolicy(Qt::WheelFocus);
    // Raises a MouseTrackingChange event, through which event() switches tracking on for the GPU
    // widget too.
    setMouseTracking(true);

    m_view->SetCheckerPatternA(withCell(m_view->GetCheckerPatternA()));
    m_view->SetCheckerPatternB(withCell(m_view->GetCheckerPatternB()));

    m_frame.Reset(2, false, 4, 1.0f);
    m_frame.AddArea(false, true, -1, 0, 0, 0, 0);
    m_frame.UpdateBounds();
    m_shade.Reset(2, false, 4, modern ? 2.0f : 1.0f);
    // One area for each piece that can remain when the frame rectangle is cut out of the picture,
    // at most four. UpdateVisibleRectFrame addresses them by the same ids 1 to 4.
    for (int id = 1; id <= 4; ++id)
        m_shade.AddArea(true, false, id, 0, 0, 0, 0);
    m_shade.UpdateBounds();
    m_view->ConnectDecoration(&m_shade);
    m_view->ConnectDecoration(&m_frame);

    // There is no multi-viewport yet, so this shows 100 %, disables the controls and hides the
    // decorations.
    OnSyncImageZoomed(1.0);

    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Only the program's application object announces language changes.
        if (app->metaObject()->indexOfSignal("languageChanged(QString)") >= 0)
            connect(app, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    }
    connect(m_gpu, SIGNAL(ResizeGPU(int, int)), this, SLOT(OnResizeGPU(int, int)));
    connect(m_gpu, SIGNAL(destroyed(QObject*)), this, SLOT(OnDestroyedGPU()));
    connect(m_view, SIGNAL(SetBaseImage()), this, SLOT(OnFitImage()));
    // A new picture and a new view size both call for a fresh fit, so they share one slot.
    connect(m_view, SIGNAL(ViewportSized(Vorla::ISize)), this, SLOT(OnFitImage()));
    connect(m_zoomEdit->lineEdit(), SIGNAL(editingFinished()), this, SLOT(OnZoomEdit()));
    // Queued because OnZoomEdit ignores calls while the popup is visible; the delayed call arrives
    // after the event that picked the entry has been handled.
    connect(m_zoomEdit, SIGNAL(activated(int)), this, SLOT(OnZoomEdit()), Qt::QueuedConnection);
    connect(m_zoomSlider, SIGNAL(valueChanged(int)), this, SLOT(OnZoomSlider(int)));
    connect(m_zoomSlider, SIGNAL(calculateNowSignal()), this, SLOT(OnDefferedEndDrag()));
    connect(m_zoomSlider, SIGNAL(sliderReleased()), this, SLOT(OnDefferedEndDrag()));
    connect(m_zoomOut, SIGNAL(clicked()), this, SLOT(OnZoomButtonOut()));
    connect(m_zoomIn, SIGNAL(clicked()), this, SLOT(OnZoomButtonIn()));
}

// Cuts the ties in order: first the event filter and the signals, then the decorations, which are
// members and outlive the view, and the view last.
Navigator::~Navigator()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // The GPU widget goes with the children after this body: nothing of it
    // may reach the navigator any more.
    if (m_gpu)
        m_gpu->disconnect(this);
    if (m_view->IsConnected(&m_frame))
        m_view->DisconnectDecoration(&m_frame);
    if (m_view->IsConnected(&m_shade))
        m_view->DisconnectDecoration(&m_shade);
    if (m_multiViewport)
        disconnect(m_multiViewport, nullptr, this, nullptr);
    delete m_view;
    m_view = nullptr;
}

// OnZoomEdit reads these strings back as numbers up to the percent sign, so each entry must stay
// in that form.
QStringList Navigator::zoomPresets()
{
    QStringList items = {QStringLiteral("25%"),  QStringLiteral("50%"),  QStringLiteral("100%"),
                         QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("300%"),
                         QStringLiteral("400%")};
    if (Style::isModernStyle())
        items << QStringLiteral("500%") << QStringLiteral("800%") << QStringLiteral("1000%")
              << QStringLiteral("1200%") << QStringLiteral("1600%") << QStringLiteral("3200%")
              << QStringLiteral("6400%");
    return items;
}

// Asks the style for its custom metric and takes a positive answer as it is. Otherwise the
// fallback is scaled here and cut to whole pixels: at a factor of 1.5, 133 becomes 199.5 and then
// 199.
int Navigator::sliderMaximumWidth(const QStyle* style)
{
    const int width = style ? style->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 16)) : 0;
    if (width > 0)
        return width;
    // Qt's own styles know no such metric.
    return int(kFallbackSliderWidth * Style::scaleFactor());
}

QColor Navigator::NormalFrameColor() const
{
    if (Style::isModernStyle())
        return Style::extendedColor(Style::ExtendedColorRole::NavigatorImageFrameColor, QColor());
    return m_frameColor;
}

QFont Navigator::captionFont() const
{
    QFont f = font();
    f.setWeight(87);
    return f;
}

void Navigator::SetCaptionVisible(bool visible) { m_caption->setVisible(visible); }

// The gate for all input. A navigator without a multi-viewport counts as having no image, so
// callers may use the pointer once this returns true.
bool Navigator::hasImage() const { return m_multiViewport && m_multiViewport->HasImage(); }

void Navigator::hideDecorations()
{
    m_frame.Show(false);
    m_shade.Show(false);
}

void Navigator::setControlsEnabled(bool enabled)
{
    m_zoomEdit->setEnabled(enabled);
    m_zoomSlider->setEnabled(enabled);
    m_zoomOut->setEnabled(enabled);
    m_zoomIn->setEnabled(enabled);
}

// Measured with the popup's own font, so it has to run again after each change of the fit text or
// of the style.
void Navigator::updatePopupWidth()
{
    QAbstractItemView* popup = m_zoomEdit->view();
    popup->setMinimumWidth(QFontMetrics(popup->font()).horizontalAdvance(m_fitText) + 6);
    popup->updateGeometry();
}

// ---------------------------------------------------------------------------
// Texts

void Navigator::Retranslate()
{
    setStatusTip(QCoreApplication::translate("Vorla::DataView::Navigator", "NAVIGATOR_HINT"));
    const QString caption = QCoreApplication::translate("Vorla::DataView::Navigator", "Navigator");
    m_caption->setText(caption);
    m_caption->setToolTip(caption);
    const QString scaling = QCoreApplication::translate("Vorla::DataView::Navigator", "Scaling");
    m_zoomEdit->setToolTip(scaling);
    m_zoomSlider->setToolTip(scaling);
    m_zoomOut->setToolTip(QCoreApplication::translate("Vorla::DataView::Navigator", "Reduce Scale"));
    m_zoomIn->setToolTip(QCoreApplication::translate("Vorla::DataView::Navigator", "Increase Scale"));

    const QString current = m_zoomEdit->currentText();
    // The entry is searched by its old text, so m_fitText must not change before this line.
    const int fitIndex = m_zoomEdit->findText(m_fitText, Qt::MatchFixedString);
    if (fitIndex >= 0) {
        m_fitText = QCoreApplication::translate("Vorla::DataView::Navigator", "Fit image");
        m_zoomEdit->setItemText(fitIndex, m_fitText);
    }
    updatePopupWidth();
    // Renaming the entry can overwrite the edit field when that entry is the current one, so the
    // text saved above is put back, without signals from the combo box.
    SignalBlock block(m_zoomEdit);
    m_zoomEdit->setEditText(current);
}

// ---------------------------------------------------------------------------
// The multi-viewport

void Navigator::SetMultiViewport(MultiViewport* m)
{
    // Returning for the same object also prevents a second set of connections, which would run
    // every slot twice per signal.
    if (m == m_multiViewport.data())
        return;
    // A drag belongs to the old multi-viewport: its offset is in that image's pixels, so the drag
    // ends here.
    if (m_multiViewport) {
        disconnect(m_multiViewport, nullptr, this, nullptr);
        m_multiViewport = nullptr;
        m_dragging = false;
        hideDecorations();
    }
    m_multiViewport = m;
    if (!m || !m->HasImage())
        hideDecorations();
    if (!m) {
        OnSyncImageZoomed(1.0);
        return;
    }
    connect(m, SIGNAL(SetBaseImage()), this, SLOT(OnSetBaseImage()));
    connect(m, SIGNAL(ImageZoomed(double)), this, SLOT(OnSyncImageZoomed(double)));
    connect(m, SIGNAL(ViewportSized(Vorla::ISize)), this, SLOT(OnSyncVRect()));
    connect(m, SIGNAL(ViewportMoved(Vorla::GPU::DPoint)), this, SLOT(OnSyncVRect()));
    connect(m, SIGNAL(EffectSchemeChanged(int)), this, SLOT(OnSyncViewportEffectSchemeChanged(int)));
    // Takes over the master's present look once; later changes arrive one at a time through
    // OnSyncViewportEffectSchemeChanged.
    if (GPU::FastViewport* master = m->GetViewport(0)) {
        m_view->SetEffectColor(master->GetEffectColor());
        m_view->SetHatchPattern(master->GetHatchPattern());
        m_view->SetCheckerPatternB(withCell(master->GetCheckerPatternB()));
        m_view->SetCheckerPatternA(withCell(master->GetCheckerPatternA()));
    }
    OnSyncImageZoomed(m->GetImageZoom());
    // OnSyncImageZoomed moves the frame only while a signal is being handled, so after a plain
    // call the frame has to be placed here.
    if (m->HasImage())
        UpdateVisibleRectFrame();
}

// Copies just the property named by the effect from the master view; unknown effects change
// nothing. Checker patterns again get the navigator's own cell size.
void Navigator::OnSyncViewportEffectSchemeChanged(int effect)
{
    GPU::FastViewport* master = m_multiViewport ? m_multiViewport->GetViewport(0) : nullptr;
    if (!master)
        return;
    switch (effect) {
    case GPU::EffectBackgroundColor:
        m_view->SetBackgroundColor(master->GetBackgroundColor());
        break;
    case GPU::EffectCheckerPatternA:
        m_view->SetCheckerPatternA(withCell(master->GetCheckerPatternA()));
        break;
    case GPU::EffectCheckerPatternB:
        m_view->SetCheckerPatternB(withCell(master->GetCheckerPatternB()));
        break;
    case GPU::EffectColor:
        m_view->SetEffectColor(master->GetEffectColor());
        break;
    case GPU::EffectHatchPattern:
        m_view->SetHatchPattern(master->GetHatchPattern());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Zoom display and frame

void Navigator::OnSyncImageZoomed(double imageZoom)
{
    // Runs first so that the size ratio and the enabled state are current whatever the test below
    // decides.
    OnSyncVRect();
    // Exactly 1.0 is let through without an image, as it is the value used to reset the display to
    // 100 %.
    if (!(imageZoom == 1.0 || hasImage()))
        return;
    // Rounded to a tenth of a percent: a zoom of 0.33333 gives 333 tenths, shown as "33.3%". The
    // text has a decimal point in every locale, which readZoomEntry can read back.
    const double percent = GPU::roundHalfAway(imageZoom * 1000.0) / 10.0;
    {
        SignalBlock block(m_zoomEdit);
        m_zoomEdit->setEditText(QStringLiteral("%1%").arg(percent));
    }
    const double span = double(m_zoomSlider->maximum() - m_zoomSlider->minimum());
    const int position = m_zoomSlider->minimum() + int(span * zoomToSliderPosition(imageZoom));
    // The position is truncated to a whole step. Without the block, OnZoomSlider would turn it
    // back into a slightly different zoom and overwrite the exact one.
    SignalBlock block(m_zoomSlider);
    m_zoomSlider->GUI::SkinnedSlider::setValue(position);
}

void Navigator::OnSyncVRect()
{
    // Window image pixels per pixel of the navigator's own picture: 6000 x 4000 against 1500 x
    // 1000 gives 4 and 4. It stays 1 when the sizes agree or the navigator has no picture yet.
    m_ratio = DPoint{1.0, 1.0};
    if (hasImage()) {
        const ISize window = m_multiViewport->GetBaseImageSize();
        const ISize own = m_view->GetBaseImageSize();
        if (!own.isEmpty() && window != own)
            m_ratio = DPoint{double(window.width) / own.width, double(window.height) / own.height};
    }
    if (hasImage()) {
        if (!m_zoomEdit->isEnabled())
            setControlsEnabled(true);
        // Only a signal of the views moves the frame, once the picture has
        // been fitted into the navigator.
        if (sender() && m_fitted)
            UpdateVisibleRectFrame();
        return;
    }
    setControlsEnabled(false);
    // The image may vanish in the middle of a drag; later mouse moves must then not be taken for a
    // part of it.
    m_dragging = false;
    hideDecorations();
}

void Navigator::UpdateVisibleRectFrame()
{
    if (!m_multiViewport)
        return;
    // Starts in window image pixels, divides by the ratio to reach the navigator's picture, then
    // maps to view pixels. With a ratio of 4, a visible span of 1000 to 3000 becomes 250 to 750
    // before the mapping.
    const GPU::DRect r = m_multiViewport->GetVisibleImageRect(true);
    if (r.isEmpty() || m_multiViewport->GetViewportSize().isEmpty()) {
        hideDecorations();
        return;
    }
    const GPU::DRect scaled(r.x0 / m_ratio.x, r.y0 / m_ratio.y, r.x1 / m_ratio.x, r.y1 / m_ratio.y);
    GPU::DRect v = m_view->MapImageRectToViewport(scaled, nullptr);
    // Widens the rectangle by one pixel on each side, so that the line runs around the visible
    // part; the modern style does this only left and right.
    v.x0 -= 1.0;
    v.x1 += 1.0;
    if (!Style::isModernStyle()) {
        v.y0 -= 1.0;
        v.y1 += 1.0;
    }

    m_frame.BeginUpdate();
    m_frame.SetShapeColor(-1, m_dragging ? m_dragColor : NormalFrameColor());
    // The area starts at zero and the transform carries it into place. A span of 10 to 60 is
    // widened to 9 to 61, so the area runs from 0 to 51 and lands on pixels 9 to 60.
    m_frame.SetArea(-1, false, 0.0, 0.0, v.width() - 1.0, v.height() - 1.0);
    m_frame.SetTransform(GPU::DAffineTransform::scaling(1.0, 1.0, v.x0, v.y0));
    m_frame.Show(true);
    m_frame.EndUpdate();

    m_shade.BeginUpdate();
    IRect picture = m_view->MapImageIRectToViewport(m_view->GetBaseImageSize().rect(), nullptr);
    // Clips the picture to the view, so the shade pieces are computed only for what can be seen.
    if (!picture.isEmpty()) {
        const ISize view = m_view->GetViewportSize();
        picture = IRect(std::max(picture.x0, 0), std::max(picture.y0, 0), std::min(picture.x1, view.width),
                        std::min(picture.y1, view.height));
    }
    IRect pieces[4];
    const int n = IRect::subtract(picture, v.rounded(), pieces);
    // All four areas are visited, not just the n in use: with n = 2, areas 3 and 4 must be hidden
    // or they would keep showing an earlier position.
    for (int i = 0; i < 4; ++i) {
        const int id = i + 1;
        if (i < n) {
            const IRect& p = pieces[i];
            m_shade.SetShapeColor(id, m_shadeColor);
            // The rectangles end one past their last pixel, while the area is given its last
            // pixel, hence the -1.
            m_shade.SetArea(id, true, p.x0, p.y0, p.x1 - 1, p.y1 - 1);
            m_shade.SetShapeVisible(id, true);
        } else {
            m_shade.SetShapeVisible(id, false);
        }
    }
    m_shade.Show(true);
    m_shade.EndUpdate();
}

// ---------------------------------------------------------------------------
// The navigator's picture

void Navigator::OnFitImage()
{
    if (m_view->GetBaseImageSize().isEmpty())
        return;
    // Set before the sync below, because OnSyncVRect tests it. When the view's own signal led
    // here, sender() is still set in that nested call, so the frame is placed right after the
    // first fit.
    m_fitted = true;
    m_view->FitImage2Viewport(false);
    if (m_multiViewport)
        OnSyncImageZoomed(m_multiViewport->GetImageZoom());
}

void Navigator::OnSetBaseImage()
{
    OnSyncImageZoomed(m_multiViewport ? m_multiViewport->GetImageZoom() : 1.0);
    m_view->Repaint(1);
}

// The view covers the whole widget from (0, 0), so mouse positions in the widget serve as view
// coordinates unchanged. The view's ViewportSized signal then leads to a new fit.
void Navigator::OnResizeGPU(int w, int h) { m_view->SetViewportRect(IRect(0, 0, w, h)); }

void Navigator::OnDestroyedGPU()
{
    // The view outlives the widget and must let go of it; clearing m_gpu makes the destructor and
    // event() skip it.
    m_view->SetGPUWidget(nullptr);
    m_gpu = nullptr;
}

// ---------------------------------------------------------------------------
// Zoom controls

void Navigator::OnZoomEdit()
{
    // The field can report the end of editing when the opening popup takes the focus; nothing has
    // been chosen at that point.
    if (!hasImage() || m_zoomEdit->view()->isVisible())
        return;
    const QString text = m_zoomEdit->currentText();
    if (text == m_fitText) {
        m_multiViewport->Fit2Viewport(false);
        // Called directly so that the fit text gives way to a percentage even if the fit leaves
        // the zoom unchanged.
        OnSyncImageZoomed(m_multiViewport->GetImageZoom());
        m_multiViewport->EmitDefferedUpdate(true);
        return;
    }
    const int percentSign = text.indexOf(QLatin1Char('%'));
    double entry = 0.0;
    // An unreadable entry changes nothing. The percent sign is optional, and whatever follows it
    // is ignored, so "50" and "50%" mean the same.
    if (!readZoomEntry(percentSign >= 0 ? text.left(percentSign) : text, locale(), &entry))
        return;
    const double p = GPU::roundHalfAway(entry * 10.0) / 10.0;
    // Compares in tenths of a percent, the precision of the display. At a zoom of 0.33333 the
    // field shows 33.3; leaving it untouched gives 333 on both sides, so the exact zoom is not
    // replaced by 0.333.
    if (GPU::roundHalfAway(p * 10.0) == GPU::roundHalfAway(m_multiViewport->GetImageZoom() * 1000.0))
        return;
    m_multiViewport->SetImageZoom(p / 100.0, true);
    m_multiViewport->EmitDefferedUpdate(true);
}

void Navigator::OnZoomSlider(int value)
{
    if (!hasImage())
        return;
    const double span = double(m_zoomSlider->maximum() - m_zoomSlider->minimum());
    // The inverse of the mapping in OnSyncImageZoomed. The deferred update is not requested here
    // but in OnDefferedEndDrag, so that it does not restart at every slider step.
    const double zoom = sliderPositionToZoom((value - m_zoomSlider->minimum()) / span);
    m_multiViewport->SetImageZoom(zoom, true);
}

void Navigator::OnDefferedEndDrag()
{
    if (hasImage())
        m_multiViewport->EmitDefferedUpdate(false);
}

void Navigator::OnZoomButtonOut()
{
    if (!hasImage())
        return;
    // Steps from the actual zoom rather than from the slider, whose position is rounded to whole
    // steps.
    m_multiViewport->SetImageZoom(zoomStepDown(m_multiViewport->GetImageZoom()), true);
    m_multiViewport->EmitDefferedUpdate(true);
}

void Navigator::OnZoomButtonIn()
{
    if (!hasImage())
        return;
    m_multiViewport->SetImageZoom(zoomStepUp(m_multiViewport->GetImageZoom()), true);
    m_multiViewport->EmitDefferedUpdate(true);
}

// ---------------------------------------------------------------------------
// Events

GPU::DPoint Navigator::mapToWindowImage(const QPointF& pos) const
{
    // Rounded to whole pixels in the same way as the hit test in eventFilter. The multiplication
    // undoes the division in UpdateVisibleRectFrame: with a ratio of 4, picture pixel 250 is
    // window pixel 1000.
    const DPoint pixel(GPU::roundHalfAway(pos.x()), GPU::roundHalfAway(pos.y()));
    const DPoint image = m_view->MapViewportToImage(pixel, nullptr);
    return DPoint(image.x * m_ratio.x, image.y * m_ratio.y);
}

// Turns a left-button drag on the GPU widget into pivot changes. Press and release of the drag are
// consumed, while moves are passed on to the widget.
bool Navigator::eventFilter(QObject* watched, QEvent* e)
{
    // The filter is also installed on the application object and therefore sees events of other
    // objects; those must pass through untouched.
    if (watched != m_gpu.data() || !hasImage() || !isEnabled())
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        const DPoint p = mapToWindowImage(me->localPos());
        const DPoint at(GPU::roundHalfAway(me->localPos().x()), GPU::roundHalfAway(me->localPos().y()));
        // A press beside the frame centres the window on that point, and the drag goes on from
        // there with no offset.
        if (m_frame.HitTest(at, false).empty()) {
            m_dragOffset = DPoint();
            m_frame.Show(false);
            m_multiViewport->SetImagePivot(p, true);
        } else {
            const DPoint pivot = m_multiViewport->GetImagePivot();
            // Keeps the grabbed point under the cursor. With the pivot at (2000, 1500) and a press
            // at (1800, 1400) the offset is (200, 100); moving to (1900, 1400) then sets the pivot
            // to (2100, 1500), without a jump at the start.
            m_dragOffset = DPoint(pivot.x - p.x, pivot.y - p.y);
            // Redraws the frame in the drag colour, now that m_dragging is set.
            UpdateVisibleRectFrame();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const DPoint p = mapToWindowImage(static_cast<QMouseEvent*>(e)->localPos());
        m_multiViewport->SetImagePivot(DPoint(m_dragOffset.x + p.x, m_dragOffset.y + p.y), true);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        // Cleared before the redraw, which picks the frame colour by this flag.
        m_dragging = false;
        UpdateVisibleRectFrame();
        m_multiViewport->EmitDefferedUpdate(false);
        return true;
    }
    default:
        return false;
    }
}

bool Navigator::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseTrackingChange:
        if (m_gpu)
            m_gpu->setMouseTracking(hasMouseTracking());
        break;
    case QEvent::StyleChange:
        m_caption->setFont(captionFont());
        updatePopupWidth();
        break;
    case QEvent::ContextMenu:
        // A context menu request by mouse is left unaccepted, so Qt offers it to the parent
        // widget; one from the keyboard takes the usual way through QFrame.
        if (static_cast<QContextMenuEvent*>(e)->reason() != QContextMenuEvent::Keyboard) {
            e->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::event(e);
}

} // namespace DataView
} // namespace Vorla
