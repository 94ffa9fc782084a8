// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

// The filter window's preset bar: the built-in and user presets in the combo
// box "comboPresets", the buttons Save, Delete and Reset, and the bar's state
// kept between runs in the settings groups "Denoise/Presets" (classic
// algorithm) and "Denoise/PresetsAI".

#include "app/PluginUI.h"

#include "app/CalmoraUI.h"
#include "app/PresetList.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaMessageBox.h"
#include "gui/WarningDlg.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

using namespace Vorla;

int PluginUI::presetIdCounter = 0;

namespace {

const QString kPresetVersion = QStringLiteral("1.1");

// A name that the settings text form keeps: its separators would split the
// stored preset, and the older form's marker would switch the reader to the
// older separators.
bool storableName(const QString& name)
{
    return !name.contains(QStringLiteral("{;}")) && !name.contains(QStringLiteral("{=}")) &&
           !name.contains(QStringLiteral(";version=1.0;"));
}

} // namespace

int PluginUI::nextPresetId()
{
    return ++presetIdCounter;
}

SettingsGroupRW PluginUI::presetSettings() const
{
    return VorlaApplication::instance()->settings(oldAlgorithm_ ? QStringLiteral("Denoise/Presets")
                                                                : QStringLiteral("Denoise/PresetsAI"));
}

QString PluginUI::uniquePresetName(const QString& base) const
{
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base, QString::number(n));
        const bool taken = std::any_of(presets_.cbegin(), presets_.cend(),
                                       [&candidate](const Preset& p) { return p.name == candidate; });
        if (!taken)
            return candidate;
    }
    return QString();
}

void PluginUI::fillPresetFromPanel(Preset& preset)
{
    preset.version = kPresetVersion;
    preset.options.clear();
    denoisePanel->toPresetOptions(preset);
}

// ---- the bar's two states -------------------------------------------------------------

void PluginUI::showPresetSelected(int index)
{
    savePreset->setEnabled(false);
    deletePreset->setEnabled(index >= builtinPresetCount);
    resetParam->setEnabled(false);
}

void PluginUI::showPresetModified()
{
    savePreset->setEnabled(true);
    deletePreset->setEnabled(false);
    resetParam->setEnabled(true);
}

void PluginUI::selectPreset(int index, bool restart)
{
    if (index < 0 || index >= presets_.size())
        return;
    Style::setComboEditable(comboPresets, false, true);
    showPresetSelected(index);
    currentPreset = index;
    presetChanged = false;
    // A whole preset is no edit: the panel's signals stay with the window.
    suppressPanelSignals_ = 1;
    denoisePanel->applyPreset(presets_[index]);
    suppressPanelSignals_ = 0;
    if (restart)
        restartPreviewAfterChange();
}

void PluginUI::makePresetNameField()
{
    Style::setComboEditable(comboPresets, true, true);
    // The field only holds the name Save uses. An editable combo box would
    // complete a typed name from the list and, once the typing ends (Return,
    // or the click on Save that takes the focus away), choose the entry of
    // that name, which throws the edits away; entries are chosen from the
    // list alone.
    comboPresets->setCompleter(nullptr);
    QLineEdit* edit = comboPresets->lineEdit();
    QObject::disconnect(edit, SIGNAL(editingFinished()), comboPresets, SLOT(_q_editingFinished()));
    QObject::disconnect(edit, SIGNAL(returnPressed()), comboPresets, SLOT(_q_returnPressed()));
}

// Runs from the change handler for each edit in the panel (never while the
// window writes into the panel with suppressPanelSignals_ set), and by hand
// where the window put settings that no preset holds.
void PluginUI::enterPresetModifiedState()
{
    presetChanged = true;
    const int index = comboPresets->currentIndex();
    const bool fromBuiltin = index >= 0 && index < builtinPresetCount && index < presets_.size();
    if (fromBuiltin) {
        lastBuiltinPreset = index;
        currentPreset = -1;
        comboPresets->setCurrentIndex(-1);
    }
    if (comboPresets->isEditable())
        return;
    showPresetModified();
    makePresetNameField();
    // A built-in preset offers a numbered copy of its name; a user preset
    // keeps its own.
    if (fromBuiltin)
        comboPresets->lineEdit()->setText(uniquePresetName(presets_[index].name));
}

// ---- the list ---------------------------------------------------------------------------

void PluginUI::rebuildPresetCombo()
{
    comboPresets->setCurrentIndex(-1);
    comboPresets->clear();
    for (const Preset& preset : presets_) {
        if (preset.name.isEmpty()) {
            comboPresets->insertSeparator(comboPresets->count());
            continue;
        }
        comboPresets->addItem(preset.name);
        comboPresets->setItemData(comboPresets->count() - 1, preset.id, PresetIdRole);
    }
}

void PluginUI::loadPresets()
{
    qWarning("lPr.1");
    presets_.clear();
    presetListLoaded_ = false;
    if (oldAlgorithm_) {
        Preset automatic{QStringLiteral("Auto Filtering"), kPresetVersion, nextPresetId(), {}};
        automatic.setInt(presetKeyCode(QStringLiteral("kAMo")), 1);
        presets_.append(automatic);
    }
    // The reader has reported a list it cannot read.
    QList<Preset> builtin;
    if (!readPresetFile(QString::fromLatin1(oldAlgorithm_ ? kClassicPresetList : kAIPresetList), builtin))
        return;
    for (Preset& preset : builtin) {
        preset.id = nextPresetId();
        presets_.append(preset);
    }
    presets_.append(Preset{QString(), kPresetVersion, 0, {}});
    builtinPresetCount = presets_.size();
    presetListLoaded_ = true;

    // The user's presets, up to the first that does not read.
    const SettingsGroupRW store = presetSettings();
    const int count = store.value(QStringLiteral("UserPresetCount"), 0).toInt();
    for (int n = 1; n <= count; ++n) {
        Preset user;
        if (!user.fromText(store.value(QStringLiteral("UserPreset%1").arg(n)).toString()))
            break;
        user.id = nextPresetId();
        presets_.append(user);
    }
    currentPreset = store.value(QStringLiteral("UserCurrentPreset"), 0).toInt();
    lastBuiltinPreset = store.value(QStringLiteral("UserLastdefPreset"), 0).toInt();
    presetChanged = store.value(QStringLiteral("UserChangedPreset"), false).toBool();
    screenPreset.fromText(store.value(QStringLiteral("UserScreenPreset")).toString());

    // The separator is never selected.
    if (currentPreset + 1 == builtinPresetCount)
        ++currentPreset;
    if (currentPreset >= presets_.size())
        currentPreset = 0;
    qWarning("lPr.2");

    rebuildPresetCombo();
    comboPresets->setCurrentIndex(currentPreset);
    if (presetChanged || currentPreset < 0) {
        // The unsaved edits of the last run, under the name they had.
        suppressPanelSignals_ = 1;
        denoisePanel->applyPreset(screenPreset);
        suppressPanelSignals_ = 0;
        my_optionValueChanged();
        comboPresets->lineEdit()->setText(screenPreset.name);
    } else {
        selectPreset(currentPreset, false);
    }
    qWarning("lPr.99");
}

void PluginUI::savePresets()
{
    qWarning("sPr.0");
    // Without the built-in lists the user's presets were not read either:
    // their group stays as it is.
    if (!presetListLoaded_)
        return;
    SettingsGroupRW store = presetSettings();
    store.remove(QString());
    store.setValue(QStringLiteral("UserPresetCount"), int(presets_.size()) - builtinPresetCount);
    for (int i = builtinPresetCount; i < presets_.size(); ++i)
        store.setValue(QStringLiteral("UserPreset%1").arg(i - builtinPresetCount + 1), presets_[i].toText());
    store.setValue(QStringLiteral("UserCurrentPreset"), currentPreset);
    store.setValue(QStringLiteral("UserLastdefPreset"), lastBuiltinPreset);
    store.setValue(QStringLiteral("UserChangedPreset"), presetChanged);
    fillPresetFromPanel(screenPreset);
    if (comboPresets->isEditable()) {
        const QString name = comboPresets->lineEdit()->text();
        if (!name.isEmpty() && storableName(name))
            screenPreset.name = name;
    }
    store.setValue(QStringLiteral("UserScreenPreset"), screenPreset.toText());
    qWarning("sPr.1");
}

// ---- the bar's slots ---------------------------------------------------------------------

void PluginUI::my_comboPresets_changed(int index)
{
    selectPreset(index, true);
}

void PluginUI::my_savePreset_clicked()
{
    if (!comboPresets->isEditable())
        return;
    QLineEdit* edit = comboPresets->lineEdit();
    QString name = edit->text();
    if (name.isEmpty())
        return;
    const auto refuse = [this, edit](const QString& text) {
        VorlaMessageBox(QMessageBox::Warning, tr("Warning"), text, QMessageBox::Ok, this).exec();
        edit->selectAll();
        comboPresets->setFocus();
    };
    if (!storableName(name)) {
        refuse(tr("A preset name cannot contain \"{;}\", \"{=}\" or \";version=1.0;\"."));
        return;
    }

    // The entry of that name: the selected one first, then the first in the
    // list; none is a new name.
    const int current = comboPresets->currentIndex();
    int f = -1;
    if (current >= 0 && current < presets_.size() && presets_[current].name == name) {
        f = current;
    } else {
        for (int i = 0; i < presets_.size() && f < 0; ++i)
            if (presets_[i].name == name)
                f = i;
    }
    bool isNew = f < 0;
    if (f >= 0 && f < builtinPresetCount) {
        // A built-in preset stays as it is: the edits become a numbered copy.
        name = uniquePresetName(name);
        if (name.isEmpty()) {
            refuse(tr("Every numbered copy of this preset's name is taken. Please enter another name."));
            return;
        }
        isNew = true;
    } else if (!isNew) {
        if (WarningDlg::ask(nullptr, tr("Overwrite this preset?"), tr("Warning")) != QDialogButtonBox::Yes) {
            edit->selectAll();
            comboPresets->setFocus();
            return;
        }
    }
    if (isNew) {
        presets_.append(Preset{name, kPresetVersion, nextPresetId(), {}});
        comboPresets->addItem(name);
        f = presets_.size() - 1;
    }

    Preset& entry = presets_[f];
    fillPresetFromPanel(entry);
    entry.id = nextPresetId();
    currentPreset = f;
    presetChanged = false;
    if (comboPresets->currentIndex() != f)
        comboPresets->setCurrentIndex(f);
    Style::setComboEditable(comboPresets, false, true);
    showPresetSelected(f);
    savePresets();
    comboPresets->setItemData(f, presets_[f].id, PresetIdRole);
}

void PluginUI::my_deletePreset_clicked()
{
    int index = comboPresets->currentIndex();
    if (index < builtinPresetCount || index >= presets_.size())
        return;
    if (WarningDlg::ask(this, tr("Delete this preset?"), tr("Warning")) != QDialogButtonBox::Yes)
        return;
    presets_.removeAt(index);
    comboPresets->removeItem(index);
    index = comboPresets->currentIndex();
    if (index < 0) {
        showPresetModified();
        makePresetNameField();
    } else {
        // Over the separator to the last built-in preset.
        if (index + 1 == builtinPresetCount) {
            --index;
            comboPresets->setCurrentIndex(index);
        }
        selectPreset(index, true);
    }
    currentPreset = index;
    presetChanged = false;
}

void PluginUI::my_resetParam_clicked()
{
    int index = comboPresets->currentIndex();
    if (index < 0) {
        index = lastBuiltinPreset;
        comboPresets->setCurrentIndex(index);
    }
    selectPreset(index, true);
}
