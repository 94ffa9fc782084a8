#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>

class QAbstractButton;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The program's modal message box: a skinned frameless panel with a title
// band that moves the box when dragged. exec() returns the standard-button
// value of the clicked button (QMessageBox::StandardButton numbers), 0 when
// the box was rejected (Escape), -1 for a button that is not a standard one.
// A box without a parent centres itself over the active window.
class VorlaMessageBox : public QDialog {
    Q_OBJECT
public:
    // icon: QMessageBox::Icon number (0 none, 1 information, 2 warning,
    // 3 critical, 4 question); buttons: QMessageBox::StandardButtons flags.
    VorlaMessageBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent = nullptr);
    ~VorlaMessageBox() override;

    // Builds a critical box, runs it modally and returns the pressed button.
    static int critical(QWidget* parent, const QString& title, const QString& text, int buttons);

    int iconKind() const { return kind; }
    QDialogButtonBox* buttons() const { return buttonBox; }
    QLabel* iconArea() const { return iconLabel; }
    QLabel* textArea() const { return textLabel; }
    // The band that drags the box, in its own coordinates (invalid until the
    // first paint).
    QRect dragBand() const { return titleRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onClicked(QAbstractButton* button);
    void centreOverActiveWindow();

    QDialogButtonBox* buttonBox = nullptr;
    QAbstractButton* clickedButton = nullptr;
    int clickedStandardButton = 0;
    QList<QPushButton*> customButtons;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QIcon appIcon;
    QRect titleRect{0, 0, -1, -1};
    QPoint lastGlobalPos;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    bool dragging = false;
    int kind = 0;
};
