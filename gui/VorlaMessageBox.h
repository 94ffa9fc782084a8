#pragma once

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;

// The program's modal message box. exec() returns the standard-button value
// of the clicked button (QMessageBox::StandardButton numbers), 0 when the box
// was rejected (Escape), -1 for a button that is not a standard one.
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

private:
    void onClicked(QAbstractButton* button);

    QDialogButtonBox* buttonBox = nullptr;
    QAbstractButton* clickedButton = nullptr;
    int clickedStandardButton = 0;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    int kind = 0;
};
