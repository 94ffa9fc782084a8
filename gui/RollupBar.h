#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QToolButton;

namespace Vorla::GUI {

// Holds one content widget along an edge of a window (area: a
// Qt::DockWidgetArea value, 0 until set). Expanded, the content sits in the
// bar; collapsed, only the expand button (or the owner's external buttons)
// remains, and hovering the bar for 250 ms shows the content in a pop-up
// beside or over the bar, hidden 350 ms after the pointer left both.
class RollupBar : public QWidget {
    Q_OBJECT
public:
    explicit RollupBar(QWidget* parent = nullptr, int area = 0, QWidget* content = nullptr);
    ~RollupBar() override;

    void setArea(int area);
    void setWidget(QWidget* content);
    void setExpanded(bool expanded);
    void setRollupEnabled(bool enabled);
    // External buttons that toggle the bar in place of the expand button;
    // either may be null (one button then serves both states).
    void setRollupButtons(QAbstractButton* first, QAbstractButton* second);
    void setBrushes(const QBrush& expanded, const QBrush& collapsed);

    int area() const { return m_area; }
    QWidget* widget() const { return content; }
    bool isExpanded() const { return expanded; }
    bool isRollupEnabled() const { return rollupEnabled; }
    QToolButton* expandButtonWidget() const { return expandButton; }
    QWidget* popupWidget() const { return popup; }

    // The icon name for an area and state: "png/expand_to_" and the side
    // the content moves to with the next click.
    static QString expandIconName(int area, bool expanded);
    // The pop-up's rectangle in bar coordinates for a bar of the size and a
    // pop-up wanting hint.
    static QRect popupGeometry(int area, bool externalButtons, const QSize& bar, const QSize& hint);

signals:
    void expandChanged(bool expanded);

public slots:
    void showPopup();
    void hidePopup();
    void my_rollupBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshIcons();
    void applyBackground();
    void updateButtonVisibility();
    bool pointerOutside() const;
    bool twoButtons() const { return rollupButton1 && rollupButton2 && rollupButton1.data() != rollupButton2.data(); }
    bool oneSharedButton() const { return rollupButton1 && rollupButton1.data() == rollupButton2.data(); }

    int m_area = 0;
    QWidget* content = nullptr;
    QWidget* popup = nullptr;
    QToolButton* expandButton = nullptr;
    bool expanded = true;
    bool rollupEnabled = true;
    QBrush expandedBrush;
    QBrush collapsedBrush;
    bool hasRollupButtons = false;
    // The owner's buttons may go before the bar.
    QPointer<QAbstractButton> rollupButton1;
    QPointer<QAbstractButton> rollupButton2;
    QTimer showTimer;
    QTimer hideTimer;
    QBoxLayout* barLayout = nullptr;
    QBoxLayout* popupLayout = nullptr;
};

} // namespace Vorla::GUI
