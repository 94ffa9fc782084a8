/*
 * Builds the controls of the options dialog in code and gives them their texts. setupUi creates
 * the widgets from top to bottom, with small helpers for repeated shapes, then calls retranslateUi
 * for the texts and last connects the dialog's slots by object name. The widgets are children of
 * the dialog or of a row widget in it, so Qt deletes them with the dialog and the class's members
 * only point to them. No setting is read here: the caller fills the choosers and sets ranges and
 * values.
 */
#include "app/OptionsUIForm.h"

#include "app/FormShaping.h"
#include "gui/VorlaParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui {

namespace {

using Forms::shape;

// A row of the choosers: an expanding label and a combo box at least 130
// pixels wide.
QHBoxLayout* chooserRow(QWidget* parent, QVBoxLayout* column, const char* name, const char* labelName,
                        const char* comboName, QLabel** label, QComboBox** combo)
{
    // The row starts without a parent; addLayout below hands it to the column. The label and the
    // combo box belong to the parent widget and are returned through the two pointer arguments.
    auto* row = new QHBoxLayout();
    row->setObjectName(QString::fromLatin1(name));
    row->setSpacing(4);
    *label = new QLabel(parent);
    (*label)->setObjectName(QString::fromLatin1(labelName));
    (*label)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(*label);
    *combo = new QComboBox(parent);
    (*combo)->setObjectName(QString::fromLatin1(comboName));
    (*combo)->setMinimumWidth(130);
    row->addWidget(*combo);
    column->addLayout(row);
    return row;
}

// Works for a button class that can be built from a parent alone; the text comes later from
// retranslateUi. The button may grow wider than its size hint, but its height is fixed.
template <typename B>
B* fixedButton(QWidget* parent, const char* name)
{
    auto* b = new B(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

} // namespace

void OptionsUIClass::setupUi(QDialog* dialog)
{
    // A name the caller has already set is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("OptionsUIClass"));
    dialog->resize(420, 260);
    dialog->setMinimumWidth(420);
    verticalLayout_2 = shape(new QVBoxLayout(dialog), "verticalLayout_2", 0, 0, 0, 0, 0);

    verticalLayout = shape(new QVBoxLayout(), "verticalLayout", 6, 7, 6, 7, 6);
    verticalLayout_2->addLayout(verticalLayout);
    langRow = chooserRow(dialog, verticalLayout, "_2", "langLabel", "langCombo", &langLabel, &langCombo);
    scaleRow = chooserRow(dialog, verticalLayout, "_4", "scaleLabel", "scaleCombo", &scaleLabel, &scaleCombo);
    themeRow = chooserRow(dialog, verticalLayout, "_3", "themeLabel", "styleCombo", &themeLabel, &styleCombo);

    // Radio buttons with the same parent exclude each other, so this widget makes the pair a group
    // of its own: checking btnZoom100 clears btnZoomFit.
    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = shape(new QHBoxLayout(widget), "horizontalLayout", 6, 0, 0, 0, 0);
    labelZoom = new QLabel(widget);
    labelZoom->setObjectName(QStringLiteral("labelZoom"));
    horizontalLayout->addWidget(labelZoom);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnZoomFit = fixedButton<QRadioButton>(widget, "btnZoomFit");
    btnZoomFit->setChecked(true);
    horizontalLayout->addWidget(btnZoomFit);
    btnZoom100 = fixedButton<QRadioButton>(widget, "btnZoom100");
    horizontalLayout->addWidget(btnZoom100);
    verticalLayout->addWidget(widget);

    // The wrapper lets a caller hide the whole row with one call, as OptionsUI does.
    widgetRecent = new QWidget(dialog);
    widgetRecent->setObjectName(QStringLiteral("widgetRecent"));
    horizontalLayout_2 = shape(new QHBoxLayout(widgetRecent), "horizontalLayout_2", 0, 0, 0, 0, 0);
    recentParam = new VorlaParam(widgetRecent);
    recentParam->setObjectName(QStringLiteral("recentParam"));
    recentParam->setFocusPolicy(Qt::TabFocus);
    horizontalLayout_2->addWidget(recentParam);
    verticalLayout->addWidget(widgetRecent);

    previewSize = new VorlaParam(dialog);
    previewSize->setObjectName(QStringLiteral("previewSize"));
    previewSize->setFocusPolicy(Qt::TabFocus);
    verticalLayout->addWidget(previewSize);

    horizontalLayout_5 =
        chooserRow(dialog, verticalLayout, "horizontalLayout_5", "label", "hintsCombo", &label, &hintsCombo);

    chkLockTopPanel = new QCheckBox(dialog);
    chkLockTopPanel->setObjectName(QStringLiteral("chkLockTopPanel"));
    verticalLayout->addWidget(chkLockTopPanel);
    chUseOldAlgorithm = new QCheckBox(dialog);
    chUseOldAlgorithm->setObjectName(QStringLiteral("chUseOldAlgorithm"));
    verticalLayout->addWidget(chUseOldAlgorithm);

    // Takes up spare height, so the settings stay at the top and the line and buttons at the
    // bottom.
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    verticalLayout_2->addWidget(line);

    hboxLayout = shape(new QHBoxLayout(), "hboxLayout", 4, 7, 6, 7, 6);
    verticalLayout_2->addLayout(hboxLayout);
    btnOk = fixedButton<QPushButton>(dialog, "btnOk");
    // The Enter key presses OK while no other push button has the focus.
    btnOk->setDefault(true);
    hboxLayout->addWidget(btnOk);
    btnCancel = fixedButton<QPushButton>(dialog, "btnCancel");
    hboxLayout->addWidget(btnCancel);
    // Pushes Default to the right edge, apart from OK and Cancel.
    hboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnReset = fixedButton<QPushButton>(dialog, "btnReset");
    hboxLayout->addWidget(btnReset);

    // Comes after the last widget is made, since retranslateUi dereferences their pointers.
    retranslateUi(dialog);
    // Matches slots named on_NAME_SIGNAL with the dialog's children, so the clicked signal of
    // btnOk reaches on_btnOk_clicked. It must follow the naming above, and a renamed button or
    // slot loses its connection without a compile error.
    QMetaObject::connectSlotsByName(dialog);
}

// Sets texts only, so it can run again after a language change without touching values or
// selections. The items of the choosers are not covered here. A text with no translation in the
// OptionsUIClass context shows as written.
void OptionsUIClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("OptionsUIClass", "Options"));
    langLabel->setText(QCoreApplication::translate("OptionsUIClass", "Language"));
    scaleLabel->setText(QCoreApplication::translate("OptionsUIClass", "Interface Scale"));
    themeLabel->setText(QCoreApplication::translate("OptionsUIClass", "Interface Theme"));
    labelZoom->setText(QCoreApplication::translate("OptionsUIClass", "Initial Scale"));
    btnZoomFit->setText(QCoreApplication::translate("OptionsUIClass", "Fit to view"));
    btnZoom100->setText(QCoreApplication::translate("OptionsUIClass", "100%"));
    recentParam->setText(QCoreApplication::translate("OptionsUIClass", "Recent Files"));
    previewSize->setText(QCoreApplication::translate("OptionsUIClass", "Preview window size (pixels)"));
    label->setText(QCoreApplication::translate("OptionsUIClass", "Hints Panel"));
    chkLockTopPanel->setText(QCoreApplication::translate("OptionsUIClass", "Lock the Control Panel"));
    chUseOldAlgorithm->setText(QCoreApplication::translate("OptionsUIClass", "Old Algorithm"));
    btnOk->setText(QCoreApplication::translate("OptionsUIClass", "OK"));
    btnCancel->setText(QCoreApplication::translate("OptionsUIClass", "Cancel"));
    btnReset->setText(QCoreApplication::translate("OptionsUIClass", "Default"));
}

} // namespace Ui
