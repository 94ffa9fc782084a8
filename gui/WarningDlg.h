#pragma once

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;

// A plain question dialog: a word-wrapped message over a row of standard
// buttons. The window asks its yes-or-no questions with it.
class WarningDlg : public QDialog {
    Q_OBJECT
public:
    explicit WarningDlg(QWidget* parent = nullptr);

    // Asks with Yes and No; returns QDialogButtonBox::Yes, QDialogButtonBox::No,
    // or 0 when the dialog was rejected.
    static int ask(QWidget* parent, const QString& text, const QString& title);

    QDialogButtonBox* buttons() const { return buttonBox; }
    QLabel* message() const { return msgLabel; }

private slots:
    void clickedButton(QAbstractButton* button);

private:
    void setupUi();
    void retranslateUi();
    // The size hint, never narrower than the dialog's least width.
    void fitToContents();

    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* msgLabel = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
