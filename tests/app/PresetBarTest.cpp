// The filter window's preset bar over a fake host document, on an X server:
// the lists of both modes, the selected and modified states, Save, Delete
// and Reset with their questions, the matching of handed-in settings and
// the bar's state from one run to the next.

#include "FilterWindowFixture.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "app/PresetList.h"
#include "dataview/ImageWindow.h"
#include "filter/SettingsCompare.h"
#include "gui/DialogTestSupport.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaParam.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

using namespace Vorla;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

const QString kSatin = QStringLiteral("VORLA Satin");
// Classic list: "Auto Filtering", 13 built-in presets, the separator.
constexpr int kSatinIndex = 7;
constexpr int kClassicBuiltins = 15;
constexpr int kAIBuiltins = 5;

void settle(int ms = 30)
{
    QTest::qWait(ms);
}

// What a question or message showed, and the button that answered it.
struct Answer {
    QString title;
    QString text;
    QWidget* parent = nullptr;
    bool shown = false;
};

// Answers the next modal dialog with the button (NoButton: Escape).
void answerNext(Answer& answer, QDialogButtonBox::StandardButton button)
{
    DialogTest::onNextModal([&answer, button](QWidget* modal) {
        answer.shown = true;
        answer.title = modal->windowTitle();
        answer.parent = modal->parentWidget();
        for (QLabel* label : modal->findChildren<QLabel*>())
            answer.text += label->text();
        auto* box = modal->findChild<QDialogButtonBox*>();
        if (button == QDialogButtonBox::NoButton || !box || !box->button(button))
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
}

class PresetBar : public Window {
protected:
    // A window of the mode over a group that may hold user presets.
    PluginUI& open(bool classic, const QStringList& userPresets = {})
    {
        settings().setValue("OldAlgorithm", classic);
        SettingsGroupRW group = presetGroup(classic);
        if (!userPresets.isEmpty()) {
            group.setValue("UserPresetCount", userPresets.size());
            for (int i = 0; i < userPresets.size(); ++i)
                group.setValue(QStringLiteral("UserPreset%1").arg(i + 1), userPresets[i]);
        }
        PluginUI& w = makeWindow();
        showWindow();
        return w;
    }

    SettingsGroupRW presetGroup(bool classic)
    {
        return VorlaApplication::instance()->settings(classic ? "Denoise/Presets" : "Denoise/PresetsAI");
    }

    // Chooses the entry in the opened list, as a click on it does.
    void choose(const QString& name)
    {
        VorlaComboBox* combo = window->comboPresets;
        const int index = combo->findText(name, Qt::MatchExactly);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->showPopup();
        settle();
        combo->view()->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        settle();
    }

    // A committed edit of a row of the classic group.
    void edit(const char* row, int value)
    {
        QSpinBox* spin = window->denoisePanel->findChild<VorlaParam*>(row)->spinBox();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Return);
    }

    // The panel's settings and those a preset expands to.
    FltOption panelSettings()
    {
        FltOption o;
        window->getFilterSettings(&o);
        return o;
    }
    bool panelHolds(const Preset& preset)
    {
        FltOption expanded;
        window->denoisePanel->fromPresetOptions(preset, expanded);
        return equalFilterSettings(panelSettings(), expanded);
    }

    // Selected: the entry shown in a plain list; Save and Reset off, Delete
    // for a user preset.
    void expectSelected(int index)
    {
        PluginUI& w = *window;
        EXPECT_EQ(w.comboPresets->currentIndex(), index);
        EXPECT_EQ(w.currentPreset, index);
        EXPECT_FALSE(w.presetChanged);
        EXPECT_FALSE(w.comboPresets->isEditable());
        EXPECT_FALSE(w.savePreset->isEnabled());
        EXPECT_EQ(w.deletePreset->isEnabled(), index >= w.builtinPresetCount);
        EXPECT_FALSE(w.resetParam->isEnabled());
        ASSERT_LT(index, w.presets().size());
        EXPECT_TRUE(panelHolds(w.presets()[index]));
    }
    // Modified: the name field with the name Save would use.
    void expectModified(int index, const QString& name)
    {
        PluginUI& w = *window;
        EXPECT_EQ(w.comboPresets->currentIndex(), index);
        EXPECT_TRUE(w.presetChanged);
        ASSERT_TRUE(w.comboPresets->isEditable());
        EXPECT_EQ(w.comboPresets->lineEdit()->text(), name);
        EXPECT_TRUE(w.savePreset->isEnabled());
        EXPECT_FALSE(w.deletePreset->isEnabled());
        EXPECT_TRUE(w.resetParam->isEnabled());
    }

    QStringList comboTexts()
    {
        QStringList out;
        for (int i = 0; i < window->comboPresets->count(); ++i)
            out << window->comboPresets->itemText(i);
        return out;
    }

    // The loaded image in tab mode on "Before", no preview running.
    void inTabModeOnBefore()
    {
        ASSERT_TRUE(window->hasImage());
        window->mainView->SetSplitMode(1, window->mainView->GetSplitDirection());
        window->setBefore();
        ASSERT_TRUE(waitLoaded());
    }
    // The previews started, once the queued requests have run.
    int previewRequests()
    {
        EXPECT_TRUE(waitLoaded());
        return log->countContaining("my_effectRectChanged(): previewThr_->start(");
    }
};

// A user preset in the settings text form with the classic value "kALN".
QString userPreset(const QString& name, int noise)
{
    Preset p{name, "1.1", 0, {}};
    p.setInt(presetKeyCode("kALN"), noise);
    return p.toText();
}

// ---- the lists -------------------------------------------------------------------

TEST_F(PresetBar, EachModeListsItsBuiltInPresetsTheSeparatorAndTheUserPresets)
{
    struct Case {
        bool classic;
        QStringList builtin;
    };
    QList<Preset> classicFile, aiFile;
    ASSERT_TRUE(readPresetFile(kClassicPresetList, classicFile));
    ASSERT_TRUE(readPresetFile(kAIPresetList, aiFile));
    QStringList classicNames{"Auto Filtering"}, aiNames;
    for (const Preset& p : classicFile)
        classicNames << p.name;
    for (const Preset& p : aiFile)
        aiNames << p.name;
    ASSERT_EQ(classicNames.size(), 14);
    ASSERT_EQ(aiNames.value(0), "VORLA Default");

    for (const Case& c : {Case{true, classicNames}, Case{false, aiNames}}) {
        SCOPED_TRACE(c.classic ? "classic" : "AI");
        PluginUI::presetIdCounter = 0;
        log->clear();
        PluginUI& w = open(c.classic, {userPreset("Mine", 40), userPreset("Yours", 41)});
        EXPECT_EQ(w.builtinPresetCount, c.builtin.size() + 1);
        EXPECT_EQ(comboTexts(), c.builtin + QStringList({"", "Mine", "Yours"}));
        const int separator = c.builtin.size();
        EXPECT_EQ(w.comboPresets->itemData(separator, Qt::AccessibleDescriptionRole).toString(), "separator");
        EXPECT_EQ(w.presets()[separator].name, "");
        EXPECT_EQ(w.presets()[separator].id, 0);
        // Fresh ids in list order, kept by the combo box under its role.
        int id = 0;
        for (int i = 0; i < w.presets().size(); ++i) {
            if (i == separator)
                continue;
            EXPECT_EQ(w.presets()[i].id, ++id) << i;
            EXPECT_EQ(w.comboPresets->itemData(i, 258).toInt(), id) << i;
        }
        EXPECT_EQ(PluginUI::presetIdCounter, id);
        // The first entry is applied on a first start.
        expectSelected(0);
        EXPECT_EQ(w.comboPresets->currentText(), c.builtin[0]);
        EXPECT_EQ(log->count("lPr.1"), 1);
        EXPECT_EQ(log->count("lPr.2"), 1);
        EXPECT_EQ(log->count("lPr.99"), 1);
        window.reset();
    }
    // "Auto Filtering" holds automatic noise levels only.
    PluginUI& w = open(true);
    EXPECT_EQ(w.presets()[0].toText(), "name{=}Auto Filtering{;}version{=}1.1{;}1799441775{=}1");
    EXPECT_TRUE(panelSettings().chkAutoMode);
}

// A user preset that does not read ends the user presets; one beyond the
// count is never read.
TEST_F(PresetBar, UserPresetsAreReadUpToTheFirstThatDoesNotParse)
{
    SettingsGroupRW group = presetGroup(false);
    group.setValue("UserPreset4", userPreset("Beyond", 1));
    PluginUI& w = open(false, {userPreset("One", 1), userPreset("Two", 2), "name{=}Broken", userPreset("Four", 4)});
    EXPECT_EQ(comboTexts().mid(kAIBuiltins), (QStringList{"One", "Two"}));
    window.reset();
    // They are gone after the next save.
    EXPECT_EQ(group.value("UserPresetCount").toInt(), 2);
    EXPECT_FALSE(group.contains("UserPreset3"));
    EXPECT_FALSE(group.contains("UserPreset4"));
    Q_UNUSED(w);
}

TEST_F(PresetBar, AStoredSelectionStaysOffTheSeparator)
{
    struct Case {
        int stored;
        int users;
        int selected;
    };
    for (const Case& c : {Case{14, 0, 0}, Case{14, 2, 15}, Case{16, 2, 16}, Case{17, 2, 0}, Case{99, 0, 0},
                          Case{3, 0, 3}}) {
        SCOPED_TRACE(c.stored);
        SettingsGroupRW group = presetGroup(true);
        group.remove(QString());
        group.setValue("UserCurrentPreset", c.stored);
        QStringList users;
        for (int i = 0; i < c.users; ++i)
            users << userPreset(QStringLiteral("User %1").arg(i + 1), 50 + i);
        open(true, users);
        expectSelected(c.selected);
        window.reset();
    }
}

// ---- the modified state and Save ------------------------------------------------------

TEST_F(PresetBar, EditingABuiltInOffersANumberedCopyThatSaveKeeps)
{
    PluginUI& w = open(true);
    choose(kSatin);
    expectSelected(kSatinIndex);

    edit("LmNoiseLabel", 44);
    expectModified(-1, "VORLA Satin (1)");
    EXPECT_EQ(w.currentPreset, -1);
    EXPECT_EQ(w.lastBuiltinPreset, kSatinIndex);
    // Further edits keep the name field as the user left it.
    w.comboPresets->lineEdit()->setText("VORLA Satin (1)");
    edit("LmSmoothLabel", 45);
    expectModified(-1, "VORLA Satin (1)");

    const int idBefore = PluginUI::presetIdCounter;
    w.savePreset->click();
    ASSERT_EQ(w.presets().size(), kClassicBuiltins + 1);
    expectSelected(kClassicBuiltins);
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Satin (1)");
    const Preset& saved = w.presets().last();
    EXPECT_EQ(saved.version, "1.1");
    EXPECT_EQ(saved.intValue(presetKeyCode("kALN"), -1), 44);
    EXPECT_EQ(saved.intValue(presetKeyCode("kALS"), -1), 45);
    EXPECT_EQ(saved.intValue(presetKeyCode("kACN"), -1), 46);
    EXPECT_FALSE(saved.options.isEmpty());
    // One fresh id when added, another when saved; the combo keeps the last.
    EXPECT_EQ(saved.id, idBefore + 2);
    EXPECT_EQ(w.comboPresets->itemData(kClassicBuiltins, 258).toInt(), saved.id);
    // Saved at once.
    SettingsGroupRW group = presetGroup(true);
    EXPECT_EQ(group.value("UserPresetCount").toInt(), 1);
    EXPECT_EQ(group.value("UserPreset1").toString(), saved.toText());
    EXPECT_EQ(group.value("UserCurrentPreset").toInt(), kClassicBuiltins);
    EXPECT_FALSE(group.value("UserChangedPreset").toBool());
    EXPECT_FALSE(presetGroup(false).contains("UserPresetCount"));

    // Saving under the built-in name again gives the next number.
    choose(kSatin);
    edit("LmNoiseLabel", 60);
    expectModified(-1, "VORLA Satin (2)");
    w.comboPresets->lineEdit()->setText(kSatin);
    w.savePreset->click();
    EXPECT_EQ(comboTexts().mid(kClassicBuiltins), (QStringList{"VORLA Satin (1)", "VORLA Satin (2)"}));
    expectSelected(kClassicBuiltins + 1);

    // Editing a user preset keeps its index and its name.
    choose("VORLA Satin (1)");
    expectSelected(kClassicBuiltins);
    edit("LmNoiseLabel", 61);
    expectModified(kClassicBuiltins, "VORLA Satin (1)");
    EXPECT_EQ(w.currentPreset, kClassicBuiltins);
    EXPECT_EQ(w.lastBuiltinPreset, kSatinIndex);

    // An empty name saves nothing.
    w.comboPresets->lineEdit()->clear();
    w.savePreset->click();
    EXPECT_EQ(w.presets().size(), kClassicBuiltins + 2);
    EXPECT_TRUE(w.comboPresets->isEditable());
}

TEST_F(PresetBar, SavingUnderAUserPresetsNameAsksBeforeOverwriting)
{
    PluginUI& w = open(true, {userPreset("Mine", 40)});
    SettingsGroupRW group = presetGroup(true);
    choose(kSatin);
    edit("LmNoiseLabel", 12);
    w.comboPresets->lineEdit()->setText("Mine");

    // Anything but Yes leaves the list and the settings as they were, with
    // the name selected for a new one.
    for (QDialogButtonBox::StandardButton no : {QDialogButtonBox::No, QDialogButtonBox::NoButton}) {
        Answer answer;
        answerNext(answer, no);
        w.savePreset->click();
        ASSERT_TRUE(answer.shown);
        EXPECT_EQ(answer.text, "Overwrite this preset?");
        EXPECT_EQ(answer.title, "Attention");
        EXPECT_EQ(answer.parent, nullptr);
        EXPECT_EQ(w.presets().size(), kClassicBuiltins + 1);
        EXPECT_EQ(w.presets().last().toText(), userPreset("Mine", 40));
        EXPECT_EQ(group.value("UserPreset1").toString(), userPreset("Mine", 40));
        expectModified(-1, "Mine");
        EXPECT_EQ(w.comboPresets->lineEdit()->selectedText(), "Mine");
        // The window's focus (it may not be active again yet).
        EXPECT_TRUE(w.focusWidget() == w.comboPresets || w.focusWidget() == w.comboPresets->lineEdit());
    }

    Answer answer;
    answerNext(answer, QDialogButtonBox::Yes);
    w.savePreset->click();
    ASSERT_TRUE(answer.shown);
    EXPECT_EQ(w.presets().size(), kClassicBuiltins + 1);
    expectSelected(kClassicBuiltins);
    EXPECT_EQ(w.presets().last().intValue(presetKeyCode("kALN"), -1), 12);
    EXPECT_EQ(w.presets().last().intValue(presetKeyCode("kALS"), -1), 73);
    EXPECT_EQ(group.value("UserPreset1").toString(), w.presets().last().toText());
}

// Names the stored text form cannot keep are refused, and so is a copy of a
// built-in preset when every numbered name is taken.
TEST_F(PresetBar, SaveRefusesNamesThatCannotBeStored)
{
    QStringList copies;
    for (int n = 1; n <= 1000; ++n)
        copies << userPreset(QStringLiteral("VORLA Satin (%1)").arg(n), n % 100);
    PluginUI& w = open(true, copies);
    SettingsGroupRW group = presetGroup(true);
    choose(kSatin);
    edit("LmNoiseLabel", 12);
    expectModified(-1, "");

    struct Case {
        QString name;
        const char* message;
    };
    for (const Case& c : {Case{"x{;}1799441486{=}100", "cannot contain"}, Case{"a{=}b", "cannot contain"},
                          Case{"old;version=1.0;form", "cannot contain"}, Case{kSatin, "numbered copy"}}) {
        SCOPED_TRACE(c.name.toStdString());
        w.comboPresets->lineEdit()->setText(c.name);
        Answer answer;
        answerNext(answer, QDialogButtonBox::Ok);
        w.savePreset->click();
        ASSERT_TRUE(answer.shown);
        EXPECT_EQ(answer.title, "Attention");
        EXPECT_TRUE(answer.text.contains(c.message)) << answer.text.toStdString();
        EXPECT_EQ(w.presets().size(), kClassicBuiltins + 1000);
        expectModified(-1, c.name);
        EXPECT_EQ(w.comboPresets->lineEdit()->selectedText(), c.name);
        EXPECT_EQ(group.value("UserPresetCount").toInt(), 1000);
        EXPECT_FALSE(group.contains("UserPreset1001"));
    }

    // An unstorable name in the field is not kept for the next run either:
    // the panel state is.
    w.comboPresets->lineEdit()->setText("x;version=1.0;y");
    const FltOption edited = panelSettings();
    window.reset();
    PluginUI& next = open(true);
    expectModified(-1, "Default");
    EXPECT_TRUE(equalFilterSettings(panelSettings(), edited));
    Q_UNUSED(next);
}

// The name field only names: a typed name that is in the list, the click on
// Save that ends the typing, or Return choose no entry, and nothing is
// completed from the list.
TEST_F(PresetBar, TheNameFieldTakesTypedNamesAsTheyAre)
{
    PluginUI& w = open(true, {userPreset("Mine", 40)});
    choose(kSatin);
    edit("LmNoiseLabel", 12);
    QLineEdit* line = w.comboPresets->lineEdit();
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClicks(line, "Mine");
    QTest::keyClick(line, Qt::Key_Return);
    expectModified(-1, "Mine");

    Answer answer;
    answerNext(answer, QDialogButtonBox::No);
    QTest::mouseClick(w.savePreset, Qt::LeftButton);
    EXPECT_TRUE(answer.shown);
    expectModified(-1, "Mine");
    EXPECT_EQ(panelSettings().s_denoiseFilter.LmNoise, 12);

    // A beginning of a listed name stays a name of its own.
    line = w.comboPresets->lineEdit();
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClicks(line, "VORLA Sa");
    EXPECT_EQ(line->text(), "VORLA Sa");
    QTest::mouseClick(w.savePreset, Qt::LeftButton);
    expectSelected(kClassicBuiltins + 1);
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Sa");
    EXPECT_EQ(w.presets().last().intValue(presetKeyCode("kALN"), -1), 12);
}

// ---- Delete and Reset ----------------------------------------------------------------------

TEST_F(PresetBar, DeleteAsksAndMovesOverTheSeparator)
{
    PluginUI& w = open(true, {userPreset("Mine", 40)});
    inTabModeOnBefore();
    choose("Mine");
    expectSelected(kClassicBuiltins);

    for (QDialogButtonBox::StandardButton no : {QDialogButtonBox::No, QDialogButtonBox::NoButton}) {
        Answer answer;
        answerNext(answer, no);
        ASSERT_TRUE(waitLoaded());
        log->clear();
        w.deletePreset->click();
        ASSERT_TRUE(answer.shown);
        EXPECT_EQ(answer.text, "Delete this preset?");
        EXPECT_EQ(answer.title, "Attention");
        EXPECT_EQ(answer.parent, &w);
        EXPECT_EQ(w.presets().size(), kClassicBuiltins + 1);
        expectSelected(kClassicBuiltins);
        EXPECT_EQ(previewRequests(), 0);
    }

    Answer answer;
    answerNext(answer, QDialogButtonBox::Yes);
    ASSERT_TRUE(waitLoaded());
    log->clear();
    w.deletePreset->click();
    ASSERT_TRUE(answer.shown);
    EXPECT_EQ(w.presets().size(), kClassicBuiltins);
    EXPECT_EQ(comboTexts().size(), kClassicBuiltins);
    // The last built-in preset, applied with a new preview.
    expectSelected(kClassicBuiltins - 2);
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Soft Blur*");
    EXPECT_EQ(previewRequests(), 1);

    // Built-in presets cannot be deleted.
    w.deletePreset->setEnabled(true);
    w.deletePreset->click();
    EXPECT_EQ(w.presets().size(), kClassicBuiltins);

    // Stored when the window goes, and gone in the next run.
    window.reset();
    EXPECT_EQ(presetGroup(true).value("UserPresetCount").toInt(), 0);
    PluginUI& next = open(true);
    EXPECT_EQ(next.presets().size(), kClassicBuiltins);
    expectSelected(kClassicBuiltins - 2);
}

TEST_F(PresetBar, ResetReturnsToThePresetWhereEditingBegan)
{
    PluginUI& w = open(true, {userPreset("Mine", 40)});
    inTabModeOnBefore();
    choose("VORLA Hard Edges");
    choose(kSatin);
    edit("LmNoiseLabel", 12);
    edit("CrNoiseLabel", 13);
    ASSERT_TRUE(waitLoaded());
    log->clear();
    w.resetParam->click();
    expectSelected(kSatinIndex);
    EXPECT_EQ(previewRequests(), 1);

    // A user preset being edited is its own reset point.
    choose("Mine");
    edit("LmNoiseLabel", 12);
    w.resetParam->click();
    expectSelected(kClassicBuiltins);
}

// Choosing a preset is no edit: the bar stays selected, and the preview
// runs once.
TEST_F(PresetBar, ChoosingAPresetAppliesItAndRestartsThePreviewOnce)
{
    PluginUI& w = open(true);
    inTabModeOnBefore();
    log->clear();
    choose(kSatin);
    expectSelected(kSatinIndex);
    EXPECT_FALSE(w.comboPresets->isEditable());
    EXPECT_FALSE(w.savePreset->isEnabled());
    EXPECT_FALSE(w.presetChanged);
    EXPECT_EQ(previewRequests(), 1);
}

// ---- settings handed in -----------------------------------------------------------------------

TEST_F(PresetBar, HandedInSettingsSelectTheirPresetOrModifyTheBar)
{
    PluginUI& w = open(true);
    inTabModeOnBefore();
    const int natural = w.comboPresets->findText("VORLA Natural Look");
    FltOption record;
    w.denoisePanel->fromPresetOptions(w.presets()[natural], record);
    log->clear();
    w.setFilterSettings(record);
    expectSelected(natural);
    EXPECT_EQ(previewRequests(), 0);

    record.s_denoiseFilter.LmNoise = 1;
    w.setFilterSettings(record);
    expectModified(-1, "");
    EXPECT_EQ(w.currentPreset, -1);
    EXPECT_TRUE(equalFilterSettings(panelSettings(), record));
    EXPECT_EQ(previewRequests(), 0);
}

// ---- from one run to the next -------------------------------------------------------------------

TEST_F(PresetBar, UnsavedEditsComeBackInTheNextRun)
{
    {
        PluginUI& w = open(true, {userPreset("Mine", 40)});
        choose(kSatin);
        edit("LmNoiseLabel", 44);
        w.comboPresets->lineEdit()->setText("Evening");
    }
    const FltOption edited = panelSettings();
    log->clear();
    window.reset();
    EXPECT_EQ(log->count("sPr.0"), 1);
    EXPECT_EQ(log->count("sPr.1"), 1);
    SettingsGroupRW group = presetGroup(true);
    EXPECT_EQ(group.value("UserCurrentPreset").toInt(), -1);
    EXPECT_EQ(group.value("UserLastdefPreset").toInt(), kSatinIndex);
    EXPECT_TRUE(group.value("UserChangedPreset").toBool());
    EXPECT_TRUE(group.value("UserScreenPreset").toString().startsWith("name{=}Evening{;}version{=}1.1{;}"));
    EXPECT_EQ(group.value("UserPreset1").toString(), userPreset("Mine", 40));

    {
        PluginUI& w = open(true);
        expectModified(-1, "Evening");
        EXPECT_TRUE(equalFilterSettings(panelSettings(), edited));
        EXPECT_EQ(w.lastBuiltinPreset, kSatinIndex);
        EXPECT_EQ(w.currentPreset, -1);
        w.resetParam->click();
        expectSelected(kSatinIndex);

        // Edits of a user preset come back under its own entry.
        choose("Mine");
        edit("LmNoiseLabel", 45);
    }
    const FltOption mine = panelSettings();
    window.reset();
    open(true);
    expectModified(kClassicBuiltins, "Mine");
    EXPECT_EQ(window->currentPreset, kClassicBuiltins);
    EXPECT_TRUE(equalFilterSettings(panelSettings(), mine));

    // The other mode's bar is its own.
    window.reset();
    open(false);
    expectSelected(0);
}

// ---- what it looks like ----------------------------------------------------------------------------

TEST_F(PresetBar, Screenshots)
{
    PluginUI& w = open(true, {userPreset("Mine", 40)});
    w.resize(1100, 760);
    choose(kSatin);
    settle(100);
    auto grab = [&w](const QString& name, const QRect& extra) {
        const QRect area = w.frameGeometry().united(extra);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_FALSE(GpuTest::writeScreenshot(screen.copy(area), name).isEmpty());
        // The bar alone, enlarged.
        const QRect bar(w.framePresets->mapToGlobal(QPoint(0, 0)), w.framePresets->size());
        EXPECT_FALSE(GpuTest::writeScreenshot(screen.copy(bar).scaled(bar.size() * 3), name + "_bar").isEmpty());
    };
    grab("app_preset_bar_selected", QRect());
    w.comboPresets->showPopup();
    settle(300);
    QWidget* popup = w.comboPresets->view()->window();
    ASSERT_TRUE(popup->isVisible());
    grab("app_preset_bar_list", popup->frameGeometry());
    w.comboPresets->hidePopup();
    settle();

    edit("LmNoiseLabel", 44);
    settle(100);
    grab("app_preset_bar_modified", QRect());
}

} // namespace

