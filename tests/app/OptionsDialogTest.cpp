// The options dialog alone, offscreen: its form, the stored values in the
// controls, OK, Default and Cancel.

#include "OptionsTestSupport.h"

#include "gui/VorlaParam.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace OptionsTest;

namespace {

// The initializer runs before main, which registers the environment in time for the test run.
// GoogleTest owns the object and calls its SetUp once before the tests, so the application exists
// when the first dialog is built. The variable only gives the call a place to run.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

// Looks a source text up in the dialog's translation context, in the language now in force. Qt
// gives the source text back when there is no translation.
QString text(const char* source)
{
    return QCoreApplication::translate("OptionsUIClass", source);
}

} // namespace

TEST_F(Options, AFreshHomeShowsTheDefaults)
{
    // The fixture has removed the owned keys, so the dialog has to fall back to its own defaults
    // here.
    OptionsUI dialog;
    EXPECT_EQ(dialog.objectName(), "OptionsUIClass");
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_EQ(dialog.titleButtonFlags(), 0x1D);
    EXPECT_NE(dialog.closeTitleButton(), nullptr);
    EXPECT_EQ(dialog.maximizeTitleButton(), nullptr);
    EXPECT_FALSE(dialog.applicationIcon().isNull());

    // The form at scale 1; the dialog base adds the title band's 27 pixels.
    EXPECT_EQ(dialog.size(), QSize(420, 260));
    EXPECT_EQ(dialog.minimumWidth(), 420);
    EXPECT_EQ(dialog.verticalLayout_2->contentsMargins(), QMargins(0, 27, 0, 0));
    EXPECT_EQ(dialog.verticalLayout_2->spacing(), 0);
    EXPECT_EQ(dialog.verticalLayout->contentsMargins(), QMargins(7, 6, 7, 6));
    EXPECT_EQ(dialog.verticalLayout->spacing(), 6);
    EXPECT_EQ(dialog.hboxLayout->contentsMargins(), QMargins(7, 6, 7, 6));
    for (QComboBox* combo : {dialog.langCombo, dialog.scaleCombo, dialog.styleCombo, dialog.hintsCombo})
        EXPECT_EQ(combo->minimumWidth(), 130) << combo->objectName().toStdString();
    for (QLabel* label : {dialog.langLabel, dialog.label})
        EXPECT_EQ(label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(dialog.btnOk->isDefault());
    // The dialog is never shown in this case, so isVisible() would be false for every widget.
    // isHidden() tells whether this one was hidden explicitly.
    EXPECT_TRUE(dialog.widgetRecent->isHidden());
    EXPECT_EQ(dialog.line->frameShadow(), QFrame::Plain);

    // Texts in English.
    const struct {
        QString shown;
        const char* english;
    } texts[] = {
        {dialog.langLabel->text(), "Language"},
        {dialog.scaleLabel->text(), "Interface Scale"},
        {dialog.themeLabel->text(), "Interface Theme"},
        {dialog.labelZoom->text(), "Initial Image Scale"},
        {dialog.btnZoomFit->text(), "Fit to View"},
        {dialog.btnZoom100->text(), "100%"},
        {dialog.recentParam->caption()->text(), "Recent Files"},
        {dialog.previewSize->caption()->text().trimmed(), "Preview Window Size"},
        {dialog.label->text(), "Hints"},
        {dialog.chkLockTopPanel->text(), "Lock the Control Panel"},
        {dialog.chUseOldAlgorithm->text(), "Old Algorithm"},
        {dialog.btnOk->text(), "OK"},
        {dialog.btnCancel->text(), "Cancel"},
        {dialog.btnReset->text(), "Default"},
        {dialog.hintsCombo->itemText(0), "Under Settings Panel"},
        {dialog.hintsCombo->itemText(1), "Under Image Window"},
        {dialog.hintsCombo->itemText(2), "Hide"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.shown, QString::fromUtf8(t.english));

    // The values of a fresh home.
    EXPECT_EQ(dialog.langCombo->currentData().toString(), "en");
    EXPECT_EQ(dialog.styleCombo->currentData().toString(), "ModernDarkShadow");
    // Auto is the first item and stands for the scale 0.0, as initialScale() confirms below.
    EXPECT_EQ(dialog.scaleCombo->currentIndex(), 0);
    EXPECT_EQ(dialog.scaleCombo->currentText(), "Auto");
    EXPECT_EQ(dialog.initialStyle(), "ModernDarkShadow");
    EXPECT_EQ(dialog.initialScale(), 0.0);
    EXPECT_EQ(dialog.previewSize->value(), 600);
    EXPECT_EQ(dialog.previewSize->spinBox()->minimum(), 200);
    EXPECT_EQ(dialog.previewSize->spinBox()->maximum(), 1000);
    EXPECT_EQ(dialog.previewSize->spinBox()->singleStep(), 50);
    EXPECT_TRUE(dialog.btnZoom100->isChecked());
    EXPECT_FALSE(dialog.btnZoomFit->isChecked());
    // The item data, not the translated text, is what gets stored. Its order matches the texts
    // above: "right" is "Under Settings Panel", "left" is "Under Image Window".
    EXPECT_EQ(dialog.hintsCombo->currentData().toString(), "right");
    EXPECT_EQ(dialog.hintsCombo->itemData(1).toString(), "left");
    EXPECT_EQ(dialog.hintsCombo->itemData(2).toString(), "hide");
    EXPECT_TRUE(dialog.chkLockTopPanel->isChecked());
    EXPECT_FALSE(dialog.chUseOldAlgorithm->isChecked());
}

TEST_F(Options, StoredValuesShowInTheControls)
{
    // The values have to be written before the dialog is built, because nothing after that point
    // tells it to read them again. Each one differs from its default, so a control that ignored
    // its key would fail the check.
    settings().setValue("Denoise/Option/PreviewSize", 850);
    settings().setValue("InitZoom", false);
    settings().setValue("Topbar/LockPanel", false);
    settings().setValue("OldAlgorithm", true);
    OptionsUI dialog;
    EXPECT_EQ(dialog.previewSize->value(), 850);
    // InitZoom true means 100% and false means Fit to View, so exactly one of the two buttons is
    // checked.
    EXPECT_TRUE(dialog.btnZoomFit->isChecked());
    EXPECT_FALSE(dialog.btnZoom100->isChecked());
    EXPECT_FALSE(dialog.chkLockTopPanel->isChecked());
    EXPECT_TRUE(dialog.chUseOldAlgorithm->isChecked());
}

// The row keeps the preview size inside 200-1000; OK stores what it shows.
TEST_F(Options, ThePreviewSizeIsClampedAndStoredAsShown)
{
    const struct {
        int stored, shown;
    } cases[] = {{50, 200}, {5000, 1000}, {-1, 200}, {350, 350}};
    for (const auto& c : cases) {
        // Each round starts with a new dialog, which must read the value just stored. For 50 the
        // row shows 200, and OK then replaces the stored 50 with 200; 350 lies in the range and
        // comes back unchanged.
        settings().setValue("Denoise/Option/PreviewSize", c.stored);
        OptionsUI dialog;
        EXPECT_EQ(dialog.previewSize->value(), c.shown) << c.stored;
        EXPECT_EQ(runModal(dialog, [](OptionsUI& d) { d.btnOk->click(); }), QDialog::Accepted);
        EXPECT_EQ(settings().value("Denoise/Option/PreviewSize").toInt(), c.shown) << c.stored;
    }
}

// The stored placement selects its item by exact, case-sensitive data; no
// match leaves no selection, and OK then stores the empty text.
TEST_F(Options, TheHintPlacementMatchesExactly)
{
    const struct {
        const char* stored;
        int index;
        const char* saved;
    } cases[] = {{"right", 0, "right"}, {"left", 1, "left"}, {"hide", 2, "hide"},
                 {"Right", -1, ""},     {"LEFT", -1, ""},    {"", -1, ""}};
    for (const auto& c : cases) {
        settings().setValue("showHints", QString::fromLatin1(c.stored));
        OptionsUI dialog;
        // Checked before OK, while the index still reflects the stored text alone. "Right" differs
        // from "right" only in case and gives -1.
        EXPECT_EQ(dialog.hintsCombo->currentIndex(), c.index) << c.stored;
        runModal(dialog, [](OptionsUI& d) { d.btnOk->click(); });
        // A missing key would also read as empty text, so this check proves that the empty text
        // was really written.
        EXPECT_TRUE(settings().contains("showHints"));
        EXPECT_EQ(settings().value("showHints").toString(), QString::fromLatin1(c.saved)) << c.stored;
    }
}

// Default puts the defaults into the controls (not the language) and
// stores nothing; Cancel and the title band's close button store nothing.
TEST_F(Options, DefaultThenCancelStoresNothing)
{
    settings().setValue("Denoise/Option/PreviewSize", 800);
    settings().setValue("InitZoom", false);
    settings().setValue("showHints", "hide");
    settings().setValue("Topbar/LockPanel", false);
    settings().setValue("OldAlgorithm", true);
    // Reads all owned keys in a fixed order. A missing key reads as "absent", so storing a value
    // is noticed even when it equals the default. Style and UIScale are in that state here, since
    // the fixture removed them and this case does not set them.
    const auto snapshot = [] {
        QVariantList values;
        for (const char* key : kOwnedKeys)
            values << settings().value(QString::fromLatin1(key), QStringLiteral("absent"));
        return values;
    };
    const QVariantList before = snapshot();
    const QStyle* style = QApplication::style();
    QSignalSpy languages(VorlaApplication::instance(), &VorlaApplication::languageChanged);

    OptionsUI dialog;
    // The function runs from a zero timer inside exec(), so it has to end with a click that closes
    // the dialog, or exec() would not return. Capturing by reference works because runModal()
    // returns only after that.
    const int result = runModal(dialog, [&](OptionsUI& d) {
        // The style and scale are moved off their defaults first, so Default has something to
        // undo. The language is changed too, to show that Default leaves it at "de".
        choose(d.styleCombo, "ModernLightShadow");
        choose(d.scaleCombo, 1.0);
        choose(d.langCombo, "de");
        d.btnReset->click();
        EXPECT_EQ(d.styleCombo->currentData().toString(), "ModernDarkShadow");
        EXPECT_EQ(d.scaleCombo->currentIndex(), 0);
        EXPECT_EQ(d.previewSize->value(), 600);
        EXPECT_TRUE(d.btnZoom100->isChecked());
        EXPECT_FALSE(d.btnZoomFit->isChecked());
        EXPECT_EQ(d.hintsCombo->currentData().toString(), "right");
        EXPECT_TRUE(d.chkLockTopPanel->isChecked());
        EXPECT_FALSE(d.chUseOldAlgorithm->isChecked());
        EXPECT_EQ(d.langCombo->currentData().toString(), "de");
        // Compared before Cancel as well, so a store made by Default itself cannot go unnoticed.
        EXPECT_EQ(snapshot(), before);
        d.btnCancel->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(snapshot(), before);
    // Comparing the pointers shows that no new style object was installed, which comparing names
    // would miss.
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(languages.count(), 0);

    OptionsUI closed;
    EXPECT_EQ(runModal(closed,
                       [](OptionsUI& d) {
                           // The stored value is true, so if closing stored the controls, the
                           // snapshot below would differ.
                           d.chUseOldAlgorithm->setChecked(false);
                           d.closeTitleButton()->click();
                       }),
              QDialog::Rejected);
    EXPECT_EQ(snapshot(), before);
}

// The language in force is not switched again (no languageChanged) and the
// style object stays; every value is stored.
TEST_F(Options, OkWithoutChangesStoresEveryValueAndKeepsLanguageAndStyle)
{
    const QStyle* style = QApplication::style();
    QSignalSpy languages(VorlaApplication::instance(), &VorlaApplication::languageChanged);
    OptionsUI dialog;
    EXPECT_EQ(runModal(dialog, [](OptionsUI& d) { d.btnOk->click(); }), QDialog::Accepted);
    EXPECT_EQ(languages.count(), 0);
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(settings().value("Style").toString(), "ModernDarkShadow");
    EXPECT_EQ(settings().value("UIScale").toDouble(), 0.0);
    // A missing key also converts to 0.0, so the value check alone would not prove that Auto was
    // stored. OldAlgorithm below needs the same check, since a missing key converts to false.
    EXPECT_TRUE(settings().contains("UIScale"));
    EXPECT_EQ(settings().value("Denoise/Option/PreviewSize").toInt(), 600);
    EXPECT_TRUE(settings().value("InitZoom").toBool());
    EXPECT_EQ(settings().value("showHints").toString(), "right");
    EXPECT_TRUE(settings().value("Topbar/LockPanel").toBool());
    EXPECT_TRUE(settings().contains("OldAlgorithm"));
    EXPECT_FALSE(settings().value("OldAlgorithm").toBool());
}

TEST_F(Options, OkStoresTheChosenValues)
{
    OptionsUI dialog;
    runModal(dialog, [](OptionsUI& d) {
        // Each value set here differs from the one a fresh home shows, for example 300 instead of
        // 600 and "left" instead of "right". Storing the defaults would therefore fail the checks.
        d.previewSize->setValue(300);
        d.btnZoomFit->setChecked(true);
        choose(d.hintsCombo, "left");
        d.chkLockTopPanel->setChecked(false);
        d.chUseOldAlgorithm->setChecked(true);
        d.btnOk->click();
    });
    EXPECT_EQ(settings().value("Denoise/Option/PreviewSize").toInt(), 300);
    // Checking Fit to View is what makes InitZoom false.
    EXPECT_FALSE(settings().value("InitZoom").toBool());
    EXPECT_EQ(settings().value("showHints").toString(), "left");
    EXPECT_FALSE(settings().value("Topbar/LockPanel").toBool());
    EXPECT_TRUE(settings().value("OldAlgorithm").toBool());
}

TEST_F(Options, OkWithAnotherLanguageSwitchesIt)
{
    QSignalSpy languages(VorlaApplication::instance(), &VorlaApplication::languageChanged);
    OptionsUI dialog;
    runModal(dialog, [](OptionsUI& d) {
        choose(d.langCombo, "de");
        d.btnOk->click();
    });
    // An ASSERT, because front() on an empty spy would be undefined. The next line reads the first
    // argument of the first signal.
    ASSERT_EQ(languages.count(), 1);
    EXPECT_EQ(languages.front().front().toString(), "de");
    EXPECT_EQ(VorlaApplication::instance()->currentLanguage(), "de");
    // The lookup key is the source text, which need not be the English on screen: the caption
    // reads "Preview Window Size" in English, not the longer text used below. The fixture switches
    // back to English after the case.
    EXPECT_EQ(text("Options"), "Einstellungen");
    EXPECT_EQ(text("Preview window size (pixels)"), "Größe des Vorschaufensters (Pixel)");

    // A dialog built now speaks German.
    OptionsUI german;
    EXPECT_EQ(german.windowTitle(), "Einstellungen");
    EXPECT_EQ(german.langCombo->currentData().toString(), "de");
    EXPECT_EQ(german.previewSize->caption()->text().trimmed(), "Größe des Vorschaufensters");
}

// Another style is created and installed at once; the scale stays Auto.
TEST_F(Options, OkWithAnotherStyleInstallsIt)
{
    // Only the address is compared later. Qt deletes an application style when another replaces
    // it, so this pointer must not be followed after OK.
    const QStyle* style = QApplication::style();
    OptionsUI dialog;
    runModal(dialog, [](OptionsUI& d) {
        choose(d.styleCombo, "ModernLightShadow");
        d.btnOk->click();
    });
    EXPECT_NE(QApplication::style(), style);
    EXPECT_EQ(QApplication::style()->objectName(), "ModernLightShadow");
    EXPECT_EQ(settings().value("Style").toString(), "ModernLightShadow");
    // The scale was left at Auto, so changing the style must store 0.0 and not the factor worked
    // out for the screen.
    EXPECT_EQ(settings().value("UIScale").toDouble(), 0.0);

    // The next dialog starts from the installed style.
    OptionsUI next;
    // initialStyle() and the combo box must both follow the change, or the next OK could start
    // from the old style.
    EXPECT_EQ(next.initialStyle(), "ModernLightShadow");
    EXPECT_EQ(next.styleCombo->currentData().toString(), "ModernLightShadow");
}
