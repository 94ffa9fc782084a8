/*
 * Stands in for an ordinary layout in a window while holding no layout items: count is zero,
 * itemAt and takeAt give null and addItem ignores its argument, so the pieces are reached through
 * the named accessors instead. The split type is not stored here; IsDivided and tabsMode read it
 * from the MultiViewport at each call. The tab index, the captions flag and the splitter drag are
 * state of this class. A drag runs from BeginSplitterDrag through DragSplitter to EndSplitterDrag,
 * and IsDraggingSplitter reports the flag behind it.
 */
#pragma once
// The hand-made layout of the image window: the GPU widget with the views,
// the scroll bars, the info bar with the zoom box, the Before/After tab
// buttons, the corner piece between the bars and the floating progress
// strip. It also carries out split-type, direction and swap changes, the tab
// switch, the view captions and the splitter line. GUI thread only.

#include "dataview/MultiViewport.h"

#include <QLayout>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QDoubleSpinBox;
class QHBoxLayout;
class QPaintEvent;
class QScrollBar;
class VorlaStyledPushBTab;

namespace Vorla {
namespace DataView {

// The corner piece between the two scroll bars.
class ScrollBarsJoint : public QWidget {
    Q_OBJECT
public:
    explicit ScrollBarsJoint(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ImageWindowLayout : public QLayout {
    Q_OBJECT
public:
    ImageWindowLayout(QWidget* window, MultiViewport* multiViewport);
    ~ImageWindowLayout() override;

    void invalidate() override;
    void addItem(QLayoutItem*) override {}
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& r) override;
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    // Answers false although count is zero, because Qt's layouts give no room to an item that
    // calls itself empty.
    bool isEmpty() const override { return false; }
    bool hasHeightForWidth() const override { return false; }
    // Goes with hasHeightForWidth returning false: -1 is Qt's value for a height that does not
    // depend on the width.
    int heightForWidth(int) const override { return -1; }
    int minimumHeightForWidth(int) const override { return -1; }

    void SetSplitType(SplitType type, SplitDirection direction);
    void SetSplitDirection(SplitDirection direction);
    void SetSplitSwapped(bool swapped);
    void RetranslateTabs();
    void SelectTabButton(int index);
    void SwitchTab(int index);
    int GetTabbedIndex() const { return m_tabIndex; }
    void SetCaptionsVisible(bool on);
    void UpdateCaptions();
    // False without a MultiViewport, so callers need no null check of their own.
    bool IsDivided() const { return m_multiViewport && m_multiViewport->GetSplitType() == SplitDivided; }
    void BeginSplitterDrag(const QPoint& pt);
    void DragSplitter(const QPoint& pt);
    void EndSplitterDrag(const QPoint& pt);
    bool IsDraggingSplitter() const { return m_dragging; }
    void SetDividerPosition(double x);
    void SetProgressWidget(QWidget* widget);
    void ShowProgress();
    void RepositionProgress();
    QWidget* GetProgressWidget() const { return m_progress.data(); }
    void PaintBackground(QPaintEvent* event);

    // Only the lowest bit of the index counts, so it cannot leave the two-element array: 2 gives
    // the first button and 3 the second.
    VorlaStyledPushBTab* TabButton(int i) const { return m_tabs[i & 1]; }
    QScrollBar* VertScroll() const { return m_vertScroll; }
    QScrollBar* HorzScroll() const { return m_horzScroll; }
    QDoubleSpinBox* ZoomBox() const { return m_zoomBox; }
    ScrollBarsJoint* Joint() const { return m_joint; }
    QHBoxLayout* InfoBar() const { return m_infoBar; }
    // Swaps the pointer alone and starts no new layout. Null is accepted, since IsDivided and
    // tabsMode test for it.
    void SetMultiViewport(MultiViewport* multiViewport) { m_multiViewport = multiViewport; }

public slots:
    void UpdateSplitterColor();

private:
    QSize measure(bool minimum) const;
    void PlaceViews(SplitType type, int index, int source);
    void reapplyGeometry();
    void refreshOrientation();
    void setBold(int i, bool bold);
    int orientationCode() const;
    QWidget* window() const { return parentWidget(); }
    bool tabsMode() const { return m_multiViewport && m_multiViewport->GetSplitType() == SplitTabs; }
    QString tabText(int i) const { return m_tabTexts[i & 1]; }

    MultiViewport* m_multiViewport = nullptr;
    VorlaStyledPushBTab* m_tabs[2] = {nullptr, nullptr};
    QScrollBar* m_vertScroll = nullptr;
    QScrollBar* m_horzScroll = nullptr;
    QHBoxLayout* m_infoBar = nullptr;
    ScrollBarsJoint* m_joint = nullptr;
    QDoubleSpinBox* m_zoomBox = nullptr;
    int32_t m_orientationCode = 0;
    // A guarded pointer: it turns null by itself when the strip is destroyed elsewhere, and
    // GetProgressWidget then returns null.
    QPointer<QWidget> m_progress;
    bool m_captions = false;
    int32_t m_tabIndex = 0;
    bool m_dragging = false;
    QPoint m_dragStart;
    double m_dragStartPosition = 0.5;
    QString m_tabTexts[2];
};

} // namespace DataView
} // namespace Vorla
