/*
 * Loads the stored preferences into the dialog's controls and writes them back on OK. The
 * constructor builds the controls with setupUi before it fills them from the settings group; from
 * then on the controls hold the pending choices, and the dialog writes no setting until
 * on_btnOk_clicked copies them back. The style and scale found at the start are kept so that OK
 * can tell whether the look has to be applied again.
 */
#include "app/OptionsUI.h"

#include "gui/VorlaParam.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Vorla;

namespace {

// Movable, with the icon, the title and a close button.
constexpr int kTitleButtons = GUI::DialogMovable | GUI::DialogIcon | GUI::DialogTitle | GUI::DialogCloseButton;

constexpr int kPreviewSizeDefault = 600;

// Callers get a pointer that is never null: a missing application object ends in the exception.
VorlaApplication* application()
{
    VorlaApplication* app = VorlaApplication::instance();
    if (!app)
        throw std::runtime_error("OptionsUI needs the application object");
    return app;
}

// Selects the item whose data is exactly `data`; none when no item has it.
void selectData(QComboBox* combo, const QString& data)
{
    // findData gives -1 when nothing matches, and index -1 clears the selection.
    combo->setCurrentIndex(combo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

OptionsUI::OptionsUI(QWidget* parent) : FileOptionsDialog(parent, kTitleButtons)
{
    VorlaApplication* app = application();
    SettingsGroupRW store = app->settings();

    // 1.
    setupUi(this);
    reserveTitleBar(verticalLayout_2, GUI::DialogTitleBar);

    // 2-3.
    app->fillLanguageComboBox(langCombo);
    Style::fillStyleCombo(styleCombo);
    Style::fillScaleCombo(scaleCombo);
    initialStyle_ = styleCombo->currentData().toString();
    initialScale_ = scaleCombo->currentData().toDouble();

    // 4. The row clamps a stored size into its range.
    previewSize->setRange(200, 1000);
    previewSize->setSteps(50);
    previewSize->setValue(store.value(QStringLiteral("Denoise/Option/PreviewSize"), kPreviewSizeDefault).toInt());

    // 5.
    if (store.value(QStringLiteral("InitZoom"), true).toBool())
        btnZoom100->setChecked(true);
    else
        btnZoomFit->setChecked(true);

    // 6.
    hintsCombo->setIconSize(QSize(0, 0));
    // The second argument is the value stored under showHints; it stays the same in every
    // language, while the visible text is translated.
    hintsCombo->addItem(QCoreApplication::translate("OptionsUIClass", "Under Settings Panel"), QStringLiteral("right"));
    hintsCombo->addItem(QCoreApplication::translate("OptionsUIClass", "Under Image Window"), QStringLiteral("left"));
    hintsCombo->addItem(QCoreApplication::translate("OptionsUIClass", "Hide"), QStringLiteral("hide"));
    selectData(hintsCombo, store.value(QStringLiteral("showHints"), QStringLiteral("right")).toString());

    // 7.
    widgetRecent->hide();
    chkLockTopPanel->setChecked(store.value(QStringLiteral("Topbar/LockPanel"), true).toBool());
    chUseOldAlgorithm->setChecked(store.value(QStringLiteral("OldAlgorithm"), false).toBool());
}

void OptionsUI::on_btnOk_clicked()
{
    VorlaApplication* app = application();
    // 1. Only a new code retranslates; the one in force does nothing.
    if (langCombo->currentIndex() >= 0)
        app->switchLanguage(langCombo->currentData().toString());

    // 2-3.
    SettingsGroupRW store = app->settings();
    const QString style = styleCombo->currentData().toString();
    const double scale = scaleCombo->currentData().toDouble();
    store.setValue(QStringLiteral("Style"), style);
    store.setValue(QStringLiteral("UIScale"), scale);
    // Both scales come from the chooser's item data, so an untouched choice compares exactly equal
    // and the style is not created again. A change of either value applies both.
    if (style != initialStyle_ || scale != initialScale_)
        Style::applyStyle(Style::createStyle(style), scale);

    // 4.
    store.setValue(QStringLiteral("Denoise/Option/PreviewSize"), previewSize->value());
    // One flag holds both radio buttons: true is 100%, false is fit to view.
    store.setValue(QStringLiteral("InitZoom"), btnZoom100->isChecked());
    store.setValue(QStringLiteral("showHints"), hintsCombo->currentData().toString());
    store.setValue(QStringLiteral("Topbar/LockPanel"), chkLockTopPanel->isChecked());
    store.setValue(QStringLiteral("OldAlgorithm"), chUseOldAlgorithm->isChecked());

    // 5.
    accept();
}

void OptionsUI::on_btnCancel_clicked()
{
    reject();
}

// Changes the controls only: the language keeps its selection, and Cancel still discards the
// reset.
void OptionsUI::on_btnReset_clicked()
{
    selectData(styleCombo, Style::defaultStyleName());
    // Takes the first entry of the scale chooser as the default.
    scaleCombo->setCurrentIndex(0);
    previewSize->setValue(kPreviewSizeDefault);
    btnZoom100->setChecked(true);
    selectData(hintsCombo, QStringLiteral("right"));
    chkLockTopPanel->setChecked(true);
    chUseOldAlgorithm->setChecked(false);
}
