/*
 * Places the children of the image window by hand and carries out changes of the split view.
 * setGeometry() cuts the window's rectangle down step by step, from tab buttons to scroll bars to
 * info bar, and gives the rest to the GPU widget and its views. The split type, direction, order
 * and divider position live in the MultiViewport; the methods here store a change there first and
 * then run setGeometry() again through reapplyGeometry(). Larger changes are bracketed by
 * BeginUpdate() and EndUpdate(), and their signals go out after that. View and tab index 0 is the
 * master, captioned After, and index 1 the slave, captioned Before. The progress strip is no part
 * of this division: it is a separate tool window laid over the top of the GPU widget.
 */
#include "dataview/ImageWindowLayout.h"

#include "gpu/DvLog.h"
#include "gpu/ZoomSteps.h"
#include "gui/VorlaStyledPushBTab.h"
#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// Added to both width and height in measure(), so the hints keep this much room for the picture
// beyond tabs and bars.
constexpr int kHintMargin = 131;
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;
// setBold() counts a weight above this as bold, which puts 75 and 50 on opposite sides of it.
constexpr int kWeightSwitch = 57;
// Limits of the divider position, so neither divided view gets less than a tenth of the length
// they share.
constexpr double kDividerMin = 0.1;
constexpr double kDividerMax = 0.9;
// The divider's change threshold, 1e-6 as a float.
constexpr double kDividerEpsilon = double(1e-6f);

// Halves go away from zero: 50.5 becomes 51, so of 101 pixels split evenly the first view gets 51
// and the second 50.
int roundAway(double v) { return int(std::lround(v)); }

// Whether the widget sits in the layout or one nested in it.
bool layoutHolds(QLayout* layout, QWidget* widget)
{
    // The search goes depth first and stops at the first match. Items that are neither this widget
    // nor a layout, such as spacers, are passed over.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == widget)
            return true;
        if (QLayout* inner = item->layout())
            if (layoutHolds(inner, widget))
                return true;
    }
    return false;
}

} // namespace

// Covers the corner where the vertical scroll bar and the info bar meet, which neither of them
// paints.
ScrollBarsJoint::ScrollBarsJoint(QWidget* parent) : QWidget(parent) {}

void ScrollBarsJoint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (Style::isModernStyle()) {
        const QColor fill =
            Style::extendedColor(Style::ExtendedColorRole::ImageWindowCentralWidgetColor, palette().color(QPalette::Window));
        // QRect built from two points includes both, so this spans columns 1 to w - 1 and leaves
        // column 0 unpainted; the row at h falls outside the widget and is clipped.
        painter.fillRect(QRect(QPoint(1, 0), QPoint(w - 1, h)), fill);
        return;
    }
    painter.setPen(palette().color(QPalette::Midlight));
    painter.setBrush(palette().color(QPalette::Window));
    // A one-pixel outline extends one past the given width and height, so w - 2 and h - 2 end it
    // at the last but one column and row.
    painter.drawRect(0, 0, w - 2, h - 2);
    painter.drawLine(0, 0, w - 2, h - 2);
}

// The widgets become children of the window but, apart from the two in the info bar, are not added
// to any layout. Qt therefore never places the tabs, the vertical bar or the joint by itself;
// setGeometry() has to.
ImageWindowLayout::ImageWindowLayout(QWidget* window, MultiViewport* multiViewport)
    : QLayout(window), m_multiViewport(multiViewport)
{
    setContentsMargins(0, 0, 0, 0);
    // The source texts are kept untranslated, because RetranslateTabs() and SetCaptionsVisible()
    // use them as lookup keys each time. Storing a translated text here would break the next
    // language change.
    m_tabTexts[0] = QStringLiteral(QT_TRANSLATE_NOOP("ImageWindow", "After"));
    m_tabTexts[1] = QStringLiteral(QT_TRANSLATE_NOOP("ImageWindow", "Before"));
    for (int i = 0; i < 2; ++i) {
        m_tabs[i] = new VorlaStyledPushBTab(window);
        m_tabs[i]->setCheckable(true);
        m_tabs[i]->hide();
        m_tabs[i]->setText(m_tabTexts[i]);
    }
    m_tabs[0]->setChecked(true);
    setBold(0, true);
    setBold(1, false);

    m_vertScroll = new QScrollBar(Qt::Vertical, window);
    m_vertScroll->setObjectName(QStringLiteral("VertScroll"));
    m_vertScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_vertScroll->setProperty("noScrollRightBorder", true);
    Style::setButtonShape(m_vertScroll, QStringLiteral("ScrollBig"));

    m_horzScroll = new QScrollBar(Qt::Horizontal, window);
    m_horzScroll->setObjectName(QStringLiteral("HorzScroll"));
    m_horzScroll->setProperty("noDownBorder", true);
    // Ignoring the width hint lets the bar take whatever the fixed 60 pixels of the zoom box leave
    // in the info bar, and shrink with it.
    m_horzScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Style::setButtonShape(m_horzScroll, QStringLiteral("ScrollBig"));

    double zmin = 0.01;
    double zmax = 64.0;
    zoomMinimum(zmin);
    zoomMaximum(zmax);
    m_zoomBox = new QDoubleSpinBox(window);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    // The bounds are zoom factors while the box shows percent: 0.01 and 64.0 would give a range of
    // 1.0% to 6400.0%.
    m_zoomBox->setRange(100.0 * zmin, 100.0 * zmax);
    m_zoomBox->setDecimals(1);
    m_zoomBox->setSuffix(QStringLiteral("%"));
    m_zoomBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_zoomBox->setProperty("boxBorder", true);
    m_zoomBox->setProperty("unBoldFont", true);
    m_zoomBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_zoomBox->setFixedWidth(60);

    m_infoBar = new QHBoxLayout;
    m_infoBar->setObjectName(QStringLiteral("InfoBarLayout"));
    m_infoBar->setSpacing(0);
    m_infoBar->setContentsMargins(0, 0, 0, 0);
    // This gives the info bar a parent layout, so its widgets belong to the window, but does not
    // make it an item that QLayout positions. Its rectangle is set in setGeometry().
    addChildLayout(m_infoBar);
    m_infoBar->addWidget(m_zoomBox);
    m_infoBar->addWidget(m_horzScroll);

    m_joint = new ScrollBarsJoint(window);
    m_joint->setObjectName(QStringLiteral("ScrollBarsJoint"));

    // The program's application object announces style changes; a plain
    // application has no such signal.
    QCoreApplication* app = QCoreApplication::instance();
    // The signal can only be looked up at run time, hence the string form of connect(). The lookup
    // first avoids Qt's warning about a missing signal.
    if (app && app->metaObject()->indexOfSignal("styleChanged()") >= 0)
        connect(app, SIGNAL(styleChanged()), this, SLOT(UpdateSplitterColor()));
}

ImageWindowLayout::~ImageWindowLayout() = default;

void ImageWindowLayout::invalidate() { QLayout::invalidate(); }

// Tabs and bars are summed, then the margin is added. With tab hints of 60 by 22, a vertical bar
// 16 wide and an info bar 16 high, tabs mode gives 120 + 16 + 131 = 267 wide and 23 + 16 + 131 =
// 170 high. Both tabs are taken to be as wide as the Before tab, and the info bar's own width is
// not counted.
QSize ImageWindowLayout::measure(bool minimum) const
{
    QSize s(0, 0);
    if (tabsMode()) {
        const QSize b = minimum ? m_tabs[1]->minimumSizeHint() : m_tabs[1]->sizeHint();
        s.setHeight(b.height() + 1);
        s.setWidth(2 * b.width());
    }
    const QSize v = minimum ? m_vertScroll->minimumSizeHint() : m_vertScroll->sizeHint();
    const QSize bar = minimum ? m_infoBar->minimumSize() : m_infoBar->sizeHint();
    s.rwidth() += v.width();
    s.rheight() += bar.height();
    return s + QSize(kHintMargin, kHintMargin);
}

QSize ImageWindowLayout::minimumSize() const { return measure(true); }

QSize ImageWindowLayout::sizeHint() const { return measure(false); }

void ImageWindowLayout::setGeometry(const QRect& r)
{
    // An empty rectangle is dropped before it is stored, so the last usable geometry stays in
    // place.
    if (r.right() < r.left() || r.bottom() < r.top())
        return;
    // The base class stores the rectangle, which reapplyGeometry() later reads back through
    // geometry().
    QLayout::setGeometry(r);
    int L = r.left();
    int T = r.top();
    // R and B are exclusive ends, one past the last pixel, while QRect's corner points are
    // inclusive. This is why the rectangles below subtract 1.
    int R = r.right() + 1;
    int B = r.bottom() + 1;
    const bool swapped = m_multiViewport && m_multiViewport->IsSplitSwapped();

    if (tabsMode()) {
        // The buttons stand in the same order as the views of a vertical split: Before on the
        // left, or After when swapped.
        VorlaStyledPushBTab* left = swapped ? m_tabs[0] : m_tabs[1];
        VorlaStyledPushBTab* right = swapped ? m_tabs[1] : m_tabs[0];
        const int hb = left->sizeHint().height();
        // An odd pixel goes to the right button: a width of 301 gives 150 and 151.
        const int half = (R - L) / 2;
        left->setGeometry(QRect(QPoint(L, T), QPoint(L + half - 1, T + hb - 1)));
        right->setGeometry(QRect(QPoint(L + half, T), QPoint(R - 1, T + hb - 1)));
        T += hb;
    }

    const bool modern = Style::isModernStyle();
    // In the modern style the bars reach one pixel over their neighbours' edges through m. The
    // classic style insets every side by one pixel instead, while the modern one insets only the
    // left.
    const int m = modern ? 1 : 0;
    L += 1;
    if (!modern) {
        T += 1;
        R -= 1;
        B -= 1;
    }
    const int Hh = m_horzScroll->sizeHint().height();
    const int Vw = m_vertScroll->sizeHint().width();
    m_vertScroll->setGeometry(QRect(QPoint(R - Vw, T - m), QPoint(R - 1, B - Hh + m - 1)));
    if (modern && Style::isDarkShadowTheme())
        m_joint->setGeometry(QRect(QPoint(R - Vw, B - Hh + m), QPoint(R - 1, B - 1)));
    else if (modern)
        m_joint->setGeometry(QRect(QPoint(R - Vw, B - Hh + m - 1), QPoint(R, B - 1)));
    else
        m_joint->setGeometry(QRect(QPoint(R - Vw, B - Hh), QPoint(R - 1, B - 1)));
    R -= Vw;
    // A box layout skips its work when it is not dirty and its rectangle is unchanged, so it is
    // marked dirty to have its widgets placed on every pass.
    m_infoBar->invalidate();
    m_infoBar->setGeometry(QRect(QPoint(L - m, B - Hh), QPoint(R + m - 1, B - 1)));
    B -= Hh;

    // W and H equal the size the GPU widget gets further down: columns L to R - 2 are R - 1 - L
    // pixels. The view rectangles are relative to that widget, so they start at 0. Change these
    // together or the views no longer fill it.
    const int W = R - 1 - L;
    const int H = B - 1 - T;

    if (m_multiViewport) {
        const SplitType type = m_multiViewport->GetSplitType();
        // One view fills the whole widget here, and only the tabbed one gets a rectangle; the
        // other view is left as it was.
        if (type == SplitSingle || type == SplitTabs) {
            if (GPU::FastViewport* v = m_multiViewport->GetTabbedViewport())
                v->SetViewportRect(IRect(0, 0, W, H));
        } else {
            const double p = type == SplitDivided ? m_multiViewport->GetDividerPosition() : 0.5;
            // The divider position is the master's share, but the cut is measured from the left or
            // top. With 400 pixels to share, position 0.3 and no swap, the first view is the slave
            // with 0.7, or 280 pixels, and the master gets the remaining 120. Side by side ignores
            // the position and halves the space.
            const double share = swapped ? p : 1.0 - p;
            const int sw = MultiViewport::kSplitterWidth;
            const bool vertical = m_multiViewport->GetSplitDirection() == SplitVertical;
            IRect first, line, second;
            ISize combined;
            if (vertical) {
                const int a = roundAway(share * (W - sw));
                first = IRect(0, 0, a, H);
                line = IRect(a, 0, a + sw, H);
                second = IRect(a + sw, 0, W, H);
                // The area of both views joined without the splitter line. Divided views show
                // parts of one picture, so their targets are computed against this size.
                combined = ISize{W - sw, H};
            } else {
                const int a = roundAway(share * (H - sw));
                first = IRect(0, 0, W, a);
                line = IRect(0, a, W, a + sw);
                second = IRect(0, a + sw, W, H);
                combined = ISize{W, H - sw};
            }
            // Without a swap the slave comes first, at the left or top; rects[] then puts the two
            // rectangles back into view order, master at 0.
            const int firstIndex = swapped ? 0 : 1;
            const IRect rects[2] = {firstIndex == 0 ? first : second, firstIndex == 0 ? second : first};
            for (int i = 0; i < 2; ++i) {
                GPU::FastViewport* v = m_multiViewport->GetViewport(i);
                if (!v)
                    continue;
                const ISize size{rects[i].width(), rects[i].height()};
                // Only divided views get a target from the joined area; it is handed over before
                // the view's rectangle changes.
                if (type == SplitDivided)
                    m_multiViewport->SetDividedTarget(i, size, m_multiViewport->GetCombinedRect(i, size, combined));
                v->SetViewportRect(rects[i]);
            }
            m_multiViewport->SetSplitterRect(line);
        }
    }
    // The widget takes its new size after the views: its resize then starts
    // the longer timer of a resize, which the views' own reports would
    // otherwise cut short.
    GPU::GPUWidget* gpu = m_multiViewport ? m_multiViewport->GetGPUWidget() : nullptr;
    if (gpu)
        gpu->setGeometry(QRect(QPoint(L, T), QPoint(R - 2, B - 2)));
    // As a top-level window the strip does not follow its neighbours, so it is moved along here. A
    // hidden one is placed when it is shown.
    if (m_progress && m_progress->isVisible())
        RepositionProgress();
}

// Repeats the last pass after a change of split state. The stored rectangle is invalid before the
// first pass, and again after QLayout::invalidate() has cleared it; then nothing is done here and
// the placing is left to Qt's next layout pass.
void ImageWindowLayout::reapplyGeometry()
{
    const QRect g = geometry();
    if (g.isValid())
        setGeometry(g);
}

// Packs order and direction into one number, the swap in the lowest bit, so that
// refreshOrientation() can detect a change of either with one comparison.
int ImageWindowLayout::orientationCode() const
{
    if (!m_multiViewport)
        return 0;
    return (m_multiViewport->IsSplitSwapped() ? 1 : 0) + 2 * int(m_multiViewport->GetSplitDirection());
}

// A weight already on the wanted side of the switch is kept as it is, which also spares the
// relayout that a new font can cause.
void ImageWindowLayout::setBold(int i, bool bold)
{
    VorlaStyledPushBTab* b = m_tabs[i & 1];
    QFont f = b->font();
    const bool isBold = f.weight() > kWeightSwitch;
    if (isBold == bold)
        return;
    f.setWeight(bold ? kBoldWeight : kNormalWeight);
    b->setFont(f);
}

// Switches the split mode while carrying over what was being shown. The source index names the
// view whose target the new arrangement starts from, and PlaceViews() does the actual change.
void ImageWindowLayout::SetSplitType(SplitType type, SplitDirection direction)
{
    if (!m_multiViewport)
        return;
    m_multiViewport->BeginUpdate();
    // The old type has to be read before the next line replaces it, since it decides which view is
    // the source.
    const SplitType old = m_multiViewport->GetSplitType();
    m_multiViewport->SetSplitType(type);
    m_multiViewport->SetSplitDirection(direction);
    int source = 0;
    if (old == SplitDivided && type != SplitDivided) {
        m_multiViewport->LeaveDivided();
        source = 0;
    } else {
        // From tabs the source is the tab on show; from the other types it is the master. Leaving
        // divided mode also continues from the master, after LeaveDivided().
        source = old == SplitTabs ? m_tabIndex : 0;
    }
    if (type == SplitSingle) {
        PlaceViews(type, 0, source);
        m_tabs[0]->hide();
        m_tabs[1]->hide();
        SetCaptionsVisible(false);
    } else if (type == SplitTabs) {
        PlaceViews(type, m_tabIndex, source);
        m_tabs[0]->show();
        m_tabs[1]->show();
        SetCaptionsVisible(false);
    } else {
        PlaceViews(type, m_multiViewport->GetTabbedIndex(), source);
        SetCaptionsVisible(true);
        m_tabs[0]->hide();
        m_tabs[1]->hide();
    }
    m_multiViewport->ApplyPendingTargets();
    m_multiViewport->EndUpdate();
    // The signals wait until EndUpdate(), so that receivers meet the new arrangement and not a
    // half-changed one.
    m_multiViewport->EmitSetBaseImage();
    m_multiViewport->EmitViewportMoved();
}

void ImageWindowLayout::PlaceViews(SplitType type, int index, int source)
{
    MultiViewport* mv = m_multiViewport;
    GPU::FastViewport* master = mv->GetViewport(0);
    if (type != SplitSingle) {
        // The slave is created on the first use of a mode with two views. Going back to a single
        // view only hides it, so later switches find it again.
        if (!mv->GetViewport(1)) {
            auto* slave = new GPU::FastViewport;
            slave->setObjectName(QStringLiteral("ImageWindowSlaveViewport"));
            slave->setVisible(index == 1);
            if (master)
                slave->SetBackgroundColor(master->GetBackgroundColor());
            mv->SetViewport(1, slave);
        }
        mv->SetTabbedIndex(index);
        GPU::FastViewport* slave = mv->GetViewport(1);
        if (type == SplitTabs) {
            // Targets are copied only if another view comes on show; otherwise the shown view
            // already has its own.
            if (index != source)
                mv->SyncViewportTargets(source, index);
            if (GPU::FastViewport* shown = mv->GetViewport(index))
                shown->setVisible(true);
            if (GPU::FastViewport* other = mv->GetViewport(1 - index))
                other->setVisible(false);
            return;
        }
        // Records the order this placement uses, so that refreshOrientation() repeats it only
        // after a later change.
        m_orientationCode = orientationCode();
        if (type == SplitSideBySide) {
            mv->SyncViewportTargets(source, MultiViewport::kNoView);
        } else {
            const int orientation = mv->GetSplitDirection() == SplitVertical ? 1 : -1;
            if (master)
                master->SetSplitOrientation(orientation);
            if (slave)
                slave->SetSplitOrientation(orientation);
            mv->EnterDivided(source);
        }
        if (master)
            master->setVisible(true);
        if (slave)
            slave->setVisible(true);
    } else {
        mv->SetTabbedIndex(0);
        // When the Before tab was on show, source is 1 and its target passes to the master, so the
        // single view continues from there.
        if (source != 0)
            mv->SyncViewportTargets(source, 0);
        if (master)
            master->setVisible(true);
        if (GPU::FastViewport* slave = mv->GetViewport(1))
            slave->setVisible(false);
    }
    reapplyGeometry();
}

void ImageWindowLayout::SetSplitDirection(SplitDirection direction)
{
    // In single and tabs mode the new direction is just stored, since nothing on screen depends on
    // it.
    if (!m_multiViewport || direction == m_multiViewport->GetSplitDirection())
        return;
    m_multiViewport->SetSplitDirection(direction);
    const SplitType type = m_multiViewport->GetSplitType();
    if (type != SplitDivided && type != SplitSideBySide)
        return;
    if (type == SplitDivided) {
        const int orientation = direction == SplitVertical ? 1 : -1;
        for (int i = 0; i < 2; ++i)
            if (GPU::FastViewport* v = m_multiViewport->GetViewport(i))
                v->SetSplitOrientation(orientation);
    }
    m_multiViewport->BeginUpdate();
    refreshOrientation();
    m_multiViewport->EndUpdate();
    m_multiViewport->EmitViewportMoved();
    m_multiViewport->EmitDefferedUpdate(false);
}

// Captions follow the views' order; the geometry is placed again only when
// that order changed and the window is shown.
void ImageWindowLayout::refreshOrientation()
{
    const int code = orientationCode();
    const bool changed = code != m_orientationCode;
    m_orientationCode = code;
    UpdateCaptions();
    if (changed && window() && window()->isVisible())
        reapplyGeometry();
}

void ImageWindowLayout::SetSplitSwapped(bool swapped)
{
    if (!m_multiViewport || swapped == m_multiViewport->IsSplitSwapped())
        return;
    m_multiViewport->SetSplitSwapped(swapped);
    const SplitType type = m_multiViewport->GetSplitType();
    if (type == SplitSingle)
        return;
    // With tabs a swap only exchanges the places of the two buttons; the shown view stays the
    // same.
    if (type == SplitTabs) {
        if (window() && window()->isVisible()) {
            m_multiViewport->BeginUpdate();
            reapplyGeometry();
            m_multiViewport->EndUpdate();
        }
        return;
    }
    m_multiViewport->BeginUpdate();
    // Mirroring the position keeps the splitter line where it is while the views change sides:
    // position 0.3 unswapped puts the line at 0.7, and so does 0.7 swapped. It must come before
    // refreshOrientation(), which lays the views out, and it goes straight to the MultiViewport to
    // avoid a second layout pass.
    if (type == SplitDivided)
        m_multiViewport->SetDividerPosition(1.0 - m_multiViewport->GetDividerPosition());
    refreshOrientation();
    if (type == SplitDivided)
        m_multiViewport->ApplyPendingTargets();
    m_multiViewport->EndUpdate();
    m_multiViewport->EmitViewportMoved();
    m_multiViewport->EmitDefferedUpdate(false);
}

void ImageWindowLayout::RetranslateTabs()
{
    for (int i = 0; i < 2; ++i) {
        if (m_tabTexts[i].isEmpty())
            continue;
        const QString text = QCoreApplication::translate("ImageWindow", m_tabTexts[i].toUtf8().constData());
        m_tabs[i]->setText(text);
        const SplitType type = m_multiViewport ? m_multiViewport->GetSplitType() : SplitSingle;
        if (m_captions && (type == SplitDivided || type == SplitSideBySide))
            if (GPU::FastViewport* v = m_multiViewport->GetViewport(i))
                v->SetCaptionText(text);
    }
}

void ImageWindowLayout::SelectTabButton(int index)
{
    // Keeps the index within the two tabs: 2 becomes 0 and -1 becomes 1.
    index &= 1;
    // In tabs mode only the check marks move. m_tabIndex must keep the old value, because
    // SwitchTab() reads it to know which view to copy the target from. In the other modes there is
    // no such switch, so the choice is stored for the next time tabs are used.
    if (tabsMode()) {
        m_tabs[index]->setChecked(true);
        m_tabs[1 - index]->setChecked(false);
        return;
    }
    setBold(m_tabIndex, false);
    setBold(index, true);
    m_tabIndex = index;
    m_tabs[index]->setChecked(true);
    m_tabs[1 - index]->setChecked(false);
}

void ImageWindowLayout::SwitchTab(int index)
{
    index &= 1;
    if (!m_multiViewport)
        return;
    m_multiViewport->BeginUpdate();
    // Taken before m_tabIndex is overwritten; the target copy below needs both indices.
    const int old = m_tabIndex;
    setBold(old, false);
    setBold(index, true);
    m_tabIndex = index;
    m_multiViewport->SetTabbedIndex(index);
    m_multiViewport->SyncViewportTargets(old, index);
    // The new view is shown before the old one is hidden, so at no step are both hidden.
    if (GPU::FastViewport* v = m_multiViewport->GetViewport(index))
        v->setVisible(true);
    if (GPU::FastViewport* v = m_multiViewport->GetViewport(1 - index))
        v->setVisible(false);
    m_multiViewport->ApplyPendingTargets();
    m_multiViewport->EndUpdate();
    m_multiViewport->EmitSetBaseImage();
}

void ImageWindowLayout::SetCaptionsVisible(bool on)
{
    if (!m_multiViewport)
        return;
    // If nothing changes, the captions may still need a new alignment after a change of order or
    // direction.
    if (on == m_captions) {
        if (on)
            UpdateCaptions();
        return;
    }
    // Set before UpdateCaptions() is called, which returns at once while the flag is off. The
    // split type must already be the new one as well, because it decides whether the texts are
    // shown.
    m_captions = on;
    const SplitType type = m_multiViewport->GetSplitType();
    const bool show = on && (type == SplitDivided || type == SplitSideBySide);
    for (int i = 0; i < 2; ++i) {
        if (m_tabTexts[i].isEmpty())
            continue;
        if (GPU::FastViewport* v = m_multiViewport->GetViewport(i))
            v->SetCaptionText(show ? QCoreApplication::translate("ImageWindow", m_tabTexts[i].toUtf8().constData())
                                   : QString());
    }
    UpdateCaptions();
    if (GPU::FastViewport* splitter = m_multiViewport->GetSplitterViewport())
        splitter->setVisible(on);
    m_multiViewport->GetSplitterDecoration()->Show(on);
    if (on)
        UpdateSplitterColor();
}

// Aligns each caption by the place of its view and not by its index. The left view gets 0x41 and
// the right one 0x42; the upper view gets 0x21 and the lower one 0x41. Without a swap the slave is
// the left or upper view.
void ImageWindowLayout::UpdateCaptions()
{
    if (!m_multiViewport || !m_captions)
        return;
    const SplitType type = m_multiViewport->GetSplitType();
    if (type != SplitDivided && type != SplitSideBySide)
        return;
    const bool swapped = m_multiViewport->IsSplitSwapped();
    int master = 0;
    int slave = 0;
    if (m_multiViewport->GetSplitDirection() == SplitVertical) {
        master = swapped ? 0x41 : 0x42;
        slave = swapped ? 0x42 : 0x41;
    } else {
        master = swapped ? 0x21 : 0x41;
        slave = swapped ? 0x41 : 0x21;
    }
    const int flags[2] = {master, slave};
    for (int i = 0; i < 2; ++i) {
        GPU::FastViewport* v = m_multiViewport->GetViewport(i);
        if (!v)
            continue;
        GPU::CaptionStyle style = v->GetCaptionStyle();
        if (style.align == flags[i]) {
            // The alignment is right already, but the view may have a new size, so the caption is
            // only moved.
            v->UpdateCaptionPosition();
            continue;
        }
        style.align = flags[i];
        v->SetCaptionStyle(style);
    }
}

void ImageWindowLayout::UpdateSplitterColor()
{
    if (!m_multiViewport)
        return;
    GPU::FastViewport* splitter = m_multiViewport->GetSplitterViewport();
    if (!splitter)
        return;
    const QPalette pal = window() ? window()->palette() : QGuiApplication::palette();
    splitter->SetBackgroundColor(pal.color(QPalette::Window));
    // The line has a stronger colour in divided mode, where it follows the divider position, than
    // side by side, where it is fixed in the middle.
    const auto role = IsDivided() ? Style::ExtendedColorRole::ViewportSplitterLine
                                  : Style::ExtendedColorRole::ViewportSplitterLineDisabled;
    const QColor fallback = IsDivided() ? pal.color(QPalette::Mid) : pal.color(QPalette::Midlight);
    GPU::Decoration* deco = m_multiViewport->GetSplitterDecoration();
    deco->BeginUpdate();
    deco->SetShapeColor(1, Style::extendedColor(role, fallback));
    deco->EndUpdate();
}

// Remembers the start point and position. Each step of the drag is computed from these and not
// from the previous step, so rounding and clamping do not add up and the line rejoins the pointer
// when it returns from beyond a limit.
void ImageWindowLayout::BeginSplitterDrag(const QPoint& pt)
{
    m_dragging = true;
    m_dragStart = pt;
    m_dragStartPosition = m_multiViewport ? m_multiViewport->GetDividerPosition() : 0.5;
}

void ImageWindowLayout::DragSplitter(const QPoint& pt)
{
    GPU::GPUWidget* gpu = m_multiViewport ? m_multiViewport->GetGPUWidget() : nullptr;
    if (!gpu || gpu->width() <= 0 || gpu->height() <= 0) {
        SetDividerPosition(0.5);
        return;
    }
    const bool swapped = m_multiViewport->IsSplitSwapped();
    const double d = m_multiViewport->GetSplitDirection() == SplitVertical
                         ? double(pt.x() - m_dragStart.x()) / gpu->width()
                         : double(pt.y() - m_dragStart.y()) / gpu->height();
    // Computed as the first view's share, which grows as the pointer moves right or down, then
    // turned back into the master's share. Unswapped at 0.3 in a widget 400 wide, 40 pixels to the
    // right give 0.7 + 0.1 = 0.8, so position 0.2; 120 pixels would give 1.0, clamped to 0.9, so
    // 0.1.
    double x = (swapped ? m_dragStartPosition : 1.0 - m_dragStartPosition) + d;
    x = std::clamp(x, kDividerMin, kDividerMax);
    SetDividerPosition(swapped ? x : 1.0 - x);
}

void ImageWindowLayout::EndSplitterDrag(const QPoint& pt)
{
    m_dragging = false;
    DragSplitter(pt);
}

void ImageWindowLayout::SetDividerPosition(double x)
{
    // NaN has to be refused here: it fails every comparison, so it would pass through both the
    // clamp and the threshold test.
    if (!m_multiViewport || std::isnan(x))
        return;
    x = std::clamp(x, kDividerMin, kDividerMax);
    if (std::fabs(x - m_multiViewport->GetDividerPosition()) <= kDividerEpsilon)
        return;
    // The position is stored in every mode, but only a divided view in a visible window is laid
    // out again.
    m_multiViewport->SetDividerPosition(x);
    if (IsDivided() && window() && window()->isVisible())
        reapplyGeometry();
}

void ImageWindowLayout::SetProgressWidget(QWidget* widget)
{
    // The previous strip is hidden and loses its mark for a later show, but is not deleted; it
    // stays with its owner.
    if (m_progress && m_progress != widget) {
        m_progress->setProperty("ReshowProgress", QVariant());
        if (!m_progress->isHidden())
            m_progress->hide();
    }
    m_progress = nullptr;
    if (!widget)
        return;
    QWidget* parent = widget->parentWidget();
    // A widget held by its parent's layout is refused, because it is about to become a window of
    // its own while that layout would still manage it. No strip is set after that.
    if (parent && parent->layout() && layoutHolds(parent->layout(), widget)) {
        qCCritical(GPU::dvLogCategory) << "ProgressWidget has parent layout";
        return;
    }
    m_progress = widget;
    widget->hide();
    const Qt::WindowFlags wanted = Qt::Tool | Qt::FramelessWindowHint;
    // setWindowFlags() hides the widget and may recreate its native window, so it is called only
    // if a flag is missing.
    if ((widget->windowFlags() & wanted) != wanted)
        widget->setWindowFlags(wanted);
    widget->setAttribute(Qt::WA_MacNoShadow);
}

void ImageWindowLayout::ShowProgress()
{
    if (!m_progress || !m_progress->isHidden())
        return;
    // While the window is not visible the request is only noted on the strip itself, as a
    // property.
    if (!window() || !window()->isVisible()) {
        m_progress->setProperty("ReshowProgress", 1);
        return;
    }
    m_progress->setProperty("ReshowProgress", QVariant());
    m_progress->setProperty("RefreshGeomety", 1);
    m_progress->show();
    // With a layout of its own, the strip is only invalidated and the geometry mark stays set.
    // Without one it is placed at once, which clears the mark.
    if (QLayout* l = m_progress->layout())
        l->invalidate();
    else
        RepositionProgress();
    m_progress->raise();
}

void ImageWindowLayout::RepositionProgress()
{
    if (!m_progress)
        return;
    m_progress->setProperty("RefreshGeomety", QVariant());
    GPU::GPUWidget* gpu = m_multiViewport ? m_multiViewport->GetGPUWidget() : nullptr;
    if (!gpu)
        return;
    int h = m_progress->sizeHint().height();
    // Heights under 25 become 24, including the -1 of a widget without a hint; 25 and more are
    // kept.
    if (h < 25)
        h = 24;
    // The strip is a top-level window, so its place is in global coordinates: the GPU widget's top
    // left corner, at that widget's full width.
    const QRect rect(gpu->mapToGlobal(QPoint(0, 0)), QSize(gpu->width(), h));
    if (rect != m_progress->geometry())
        m_progress->setGeometry(rect);
}

void ImageWindowLayout::PaintBackground(QPaintEvent* event)
{
    QWidget* w = window();
    if (!w)
        return;
    // Qt allows painting on a widget only during its paint event, so this must be called from the
    // window's own. Without an event the whole window is filled.
    QPainter painter(w);
    if (event)
        painter.setClipRegion(event->region());
    painter.fillRect(w->rect(), w->palette().brush(QPalette::Window).color());
}

} // namespace DataView
} // namespace Vorla
