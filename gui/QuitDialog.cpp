/*
 * Builds a modal question with three buttons, runs it and returns the choice as a QMessageBox
 * button value. The style decides which dialog class is used, and the application type decides
 * between the "apply" and "save" wording. The clicked button's value travels through a signal
 * mapper into QDialog::done(), which makes it the result of exec().
 */
#include "gui/QuitDialog.h"

#include "gui/RoundedShadowdedDialog.h"
#include "kernel/Product.h"
#include "styles/Style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace Vorla::GUI {

int showQuitDialog(QWidget* parent, const QString& documentName)
{
    const bool modern = Vorla::Style::isModernStyle();
    // Stays null for the plain dialog, and later tells which way the layout has to be attached.
    RoundedShadowdedDialog* rounded = nullptr;
    // Becomes null by itself if the dialog is destroyed elsewhere, which the delete at the end
    // relies on.
    QPointer<QDialog> dialog;
    if (modern) {
        rounded = new RoundedShadowdedDialog(parent, RoundedShadowdedDialog::CloseButton);
        dialog = rounded;
    } else {
        dialog = new QDialog(parent, Vorla::Style::dialogWindowFlags());
    }
    dialog->setObjectName(QStringLiteral("QuitDialog"));
    dialog->setWindowTitle(QCoreApplication::translate("QuitDialog", "Attention"));

    // The plug-in hands its result back to the host ("apply"); a program of
    // its own saves it.
    const bool plugin = Vorla::Product::applicationType() == 1;
    QString question;
    // Four complete sentences rather than joined pieces, so that each can be translated as a
    // whole; an empty name picks one without a placeholder.
    if (plugin && documentName.isEmpty())
        question = QCoreApplication::translate("QuitDialog", "Do you want to apply the changes?");
    else if (plugin)
        question = QCoreApplication::translate("QuitDialog", "Do you want to apply the changes to %1?").arg(documentName);
    else if (documentName.isEmpty())
        question = QCoreApplication::translate("QuitDialog", "Do you want to save the changes?");
    else
        question = QCoreApplication::translate("QuitDialog", "Do you want to save the changes to %1?").arg(documentName);

    auto* label = new QLabel(question);
    label->setObjectName(QStringLiteral("questionLabel"));
    auto* dontButton = new QPushButton(plugin ? QCoreApplication::translate("QuitDialog", "&Don't apply")
                                              : QCoreApplication::translate("QuitDialog", "&Don't save"));
    dontButton->setObjectName(QStringLiteral("dontButton"));
    auto* cancelButton = new QPushButton(QCoreApplication::translate("QuitDialog", "Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* applyButton = new QPushButton(plugin ? QCoreApplication::translate("QuitDialog", "&Apply")
                                               : QCoreApplication::translate("QuitDialog", "&Save"));
    applyButton->setObjectName(QStringLiteral("applyButton"));

    auto* layout = new QVBoxLayout;
    layout->setSpacing(9);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addWidget(dontButton);
    // The fixed 20 pixels keep the discarding button apart from the other two even when the
    // stretch has shrunk to nothing.
    row->addSpacing(20);
    row->addStretch();
    row->addWidget(cancelButton);
    row->addWidget(applyButton);
    layout->addLayout(row);
    if (rounded)
        rounded->setContentLayout(layout);
    else
        dialog->setLayout(layout);

    // Return then chooses to keep the changes.
    applyButton->setDefault(true);
    applyButton->setFocus();

    auto* mapper = new QSignalMapper(dialog);
    // These values are not 0, so a button's answer can be told from a dialog that was merely
    // dismissed.
    mapper->setMapping(dontButton, QMessageBox::Discard);
    mapper->setMapping(applyButton, QMessageBox::Save);
    mapper->setMapping(cancelButton, QMessageBox::Cancel);
    // The overload without arguments is needed: it looks up the button that sent the signal and
    // emits the value mapped to it.
    for (QPushButton* button : {dontButton, applyButton, cancelButton})
        QObject::connect(button, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    QObject::connect(mapper, &QSignalMapper::mappedInt, dialog, &QDialog::done);

    // Runs a nested event loop, so other code, including the parent's destruction, can happen
    // before it returns.
    const int result = dialog->exec();
    // The parent may have taken the dialog with it while it ran.
    delete dialog.data();
    // Escape and the close button reject the dialog with 0, which callers get as Cancel.
    return result == 0 ? int(QMessageBox::Cancel) : result;
}

} // namespace Vorla::GUI
