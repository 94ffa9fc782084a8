#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace Vorla::GUI {

// The header strip of a roll-up box (its own class so that styles and style
// sheets can tell it).
class RollupHeaderWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Steps the height of the roll-up box it belongs to while it runs.
class cAnimationHelper : public QVariantAnimation {
    Q_OBJECT
public:
    using QVariantAnimation::QVariantAnimation;

protected:
    void updateCurrentValue(const QVariant& value) override;
};

// A titled box whose content folds away under its header with a 250 ms
// height animation (at once when it holds the navigator, "mainNavigator").
// A widget made with the box as parent becomes its content, replacing the
// former one. The box starts collapsed.
class RollupBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit RollupBox(QWidget* parent = nullptr);
    ~RollupBox() override;

    QString text() const;
    void setText(const QString& text);
    bool isExpanded() const { return expanded; }
    void setExpanded(bool expand, bool animate);

    // Content height (its minimum, else its size hint) with the content
    // area's top and bottom margins, plus the header's minimum height.
    int expandedHeight() const;
    // Sets the box's fixed height (a native window's limits first).
    void setBoxHeight(int height);

    QWidget* content() const { return contentWidget; }
    QWidget* contentAreaWidget() const { return contentArea; }
    RollupHeaderWidget* headerWidget() const { return header; }
    QToolButton* expander() const { return expanderButton; }
    QToolButton* menu() const { return menuButton; }
    QCheckBox* check() const { return checkBox; }
    QVariantAnimation* animation() const { return heightAnimation; }

signals:
    void CheckClicked(bool flag);
    void expandChanged(bool val, bool animate);
    void expandClicked(bool val);

public slots:
    void setChecked(bool checked);
    void doExpand(bool val, bool animate);
    void doExpand(bool val) { doExpand(val, true); }
    void doRollup(bool val, bool animate);
    void doRollup(bool val) { doRollup(val, true); }
    void OnExpandToggled(bool val);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void adopt(QWidget* widget);
    void applyHeaderPalette();
    int currentHeight() const;

    cAnimationHelper* heightAnimation = nullptr;
    QLabel* captionLabel = nullptr;
    QToolButton* expanderButton = nullptr;
    QToolButton* menuButton = nullptr;
    RollupHeaderWidget* header = nullptr;
    QWidget* contentArea = nullptr;
    QPointer<QWidget> contentWidget;
    QCheckBox* checkBox = nullptr;
    bool expanded = false;
    bool animate = true;
    bool adopting = true;
};

} // namespace Vorla::GUI
