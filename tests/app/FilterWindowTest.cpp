// The filter window built in this process over a fake host document, on an
// X server: its widget tree and sizes, title, texts, hints and palettes,
// the settings hand-off, destruction, and the tools and views.

#include "FilterWindowFixture.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "app/ShortcutRegistry.h"
#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "dataview/SplitPanel.h"
#include "filter/SettingsCompare.h"
#include "gpu/DrawItemWO.h"
#include "gpu/GpuTestSupport.h"
#include "gpu/ZoomSteps.h"
#include "gui/RollupBar.h"
#include "gui/RollupBox.h"
#include "gui/VorlaComboBox.h"
#include "styles/Palette.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// The tests here drive a real PluginUI from outside: makeWindow builds it, showWindow and
// loadImage bring it to a working state, then a test calls its commands or sends it events and
// reads back widgets, settings and counts of log marks. The fixture's `window` owns the PluginUI,
// so the reference from makeWindow dies with window.reset(). The style belongs to the application
// and outlives a window, so tests that change it set the default again. GoogleTest takes ownership
// of the Application registered here and sets it up before the first test; the variable exists
// just to run that registration during static initialisation.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

// The fixed start of each expected title. Tests append the document part, if there is one, and the
// closing " (CPU)".
const QString kTitle = QStringLiteral("VORLA Calmora AI v.13.1");

// Builds a status tip in the markup the window uses for its own tips. Both values go in through
// one arg() call, so a "%1" or "%2" inside the heading would not be taken for a placeholder.
QString hint(const QString& heading, const QString& text)
{
    return QStringLiteral("<b><FONT COLOR=\"#18115A\">%1</FONT></b><br><br>%2").arg(heading, text);
}

// Keeps the event loop running for a fixed time so that queued signals, timers and repaints are
// handled. It waits for no particular condition, so a check after it relies on the work fitting in
// that time.
void settle(int ms = 30)
{
    QTest::qWait(ms);
}

} // namespace


// ---- structure --------------------------------------------------------------------

TEST_F(Window, ConstructionSetsTheResultWordAndBuildsTheNamedTree)
{
    PluginUI& w = makeWindow();
    // Read before the window is shown or any command runs, so the value can only come from
    // building the window.
    EXPECT_EQ(result, -128);
    // The lookup goes through QObject because the list mixes widgets with layouts, which are no
    // widgets. findChild searches the whole tree below the window, so this proves that a name
    // exists, not where it sits; renaming an object in the window breaks it here.
    for (const char* name :
         {"centralwidget", "vboxLayout", "topRollup", "serviceTopPanel", "hboxLayout", "btnLink", "horizontalLayout_2",
          "btnFileLoad", "btnFileSave", "btnPrint", "btnLoadPresets", "btnSavePresets", "btnBatch", "undoRedoButtons",
          "btnUndo", "btnRedo", "verticalLayout_10", "btnTopbarMaxi", "spacerWidget", "btnTopbarMini",
          "rightTopPanelFrame", "rightButtonsLayout", "btnRun", "btnOK", "btnInfo", "btnHelp", "btnOption", "topLine",
          "mainWindowWidget", "hboxLayout2", "frame", "toolsPanel", "line_3", "frameBeforeTools", "btnMoveTool",
          "btnCropTool", "line_2", "frameAfterTools", "btnSmudgeTool", "btnHistoryTool", "btnDenoiseTool",
          "btnHandTool", "btnZoomTool", "line_4", "maskLine", "mainViewLayout", "mainView", "line_left_bottom",
          "PLtextInfo2", "line", "frameRight", "gridLayout", "boxNavigator", "mainNavigator", "line_under_nav",
          "scrollArea", "scrollAreaWidgetContents", "verticalLayout_5", "stackedParams", "pageParams", "framePresets",
          "presetBlock", "comboPresets", "savePreset", "deletePreset", "resetParam", "line_5", "denoisePanel",
          "pageCrop", "cropToolWidget", "line_bottom", "frameHints", "PLtextInfo"})
        EXPECT_NE(w.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.objectName(), "PluginUIClass");
    EXPECT_EQ(w.minimumSize(), QSize(750, 600));
    EXPECT_EQ(w.topRollup->widget(), w.serviceTopPanel);
    EXPECT_EQ(w.comboPresets->maxVisibleItems(), 50);
    EXPECT_EQ(w.comboPresets->insertPolicy(), QComboBox::NoInsert);
    // The AI list: four presets and the separator.
    EXPECT_EQ(w.comboPresets->count(), 5);
    EXPECT_EQ(w.stackedParams->currentWidget(), w.pageParams);
    // Without a focus policy a click on a tool leaves the keyboard focus where it was. The sizes
    // are lower bounds, since the style may make a button larger than 29 pixels.
    for (QToolButton* b : {w.btnMoveTool, w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool, w.btnCropTool,
                           w.btnHandTool, w.btnZoomTool}) {
        EXPECT_TRUE(b->isCheckable()) << b->objectName().toStdString();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(b->autoRaise());
        EXPECT_GE(b->minimumWidth(), 29);
        EXPECT_GE(b->minimumHeight(), 29);
    }

    // The sizes and visibility below need a shown window: the layouts have not placed their
    // widgets before that, and isVisible() is false for each child of a hidden window, which would
    // make the checks on hidden widgets pass without proving anything.
    showWindow();
    EXPECT_EQ(w.frameRight->width(), 290);
    EXPECT_EQ(w.toolsPanel->width(), 33);
    EXPECT_EQ(w.serviceTopPanel->height(), 40);
    EXPECT_GE(w.mainNavigator->width(), 200);
    EXPECT_GE(w.mainNavigator->height(), 180);
    EXPECT_TRUE(w.topRollup->isExpanded());
    EXPECT_TRUE(w.boxNavigator->isExpanded());
    // A braced list in a range-for needs one element type, hence the casts from the button and
    // page classes to QWidget.
    for (QWidget* hidden : {static_cast<QWidget*>(w.btnLoadPresets), static_cast<QWidget*>(w.btnSavePresets),
                            static_cast<QWidget*>(w.btnFileLoad), static_cast<QWidget*>(w.btnFileSave),
                            static_cast<QWidget*>(w.btnPrint), static_cast<QWidget*>(w.btnBatch),
                            static_cast<QWidget*>(w.btnCropTool), static_cast<QWidget*>(w.pageCrop)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_FALSE(w.btnCropTool->isChecked());
    EXPECT_TRUE(w.actions()->applyAction()->isEnabled());
    EXPECT_TRUE(w.actions()->runAction()->isEnabled());
    // The buttons carry the actions themselves, so a click, the shortcut and the enabled state all
    // go through the same QAction.
    EXPECT_EQ(w.btnRun->defaultAction(), w.actions()->runAction());
    EXPECT_EQ(w.btnOK->defaultAction(), w.actions()->applyAction());
    // The entries are registered by the window and go away with it; the destruction test counts
    // the same 12 again for a second window.
    EXPECT_EQ(shortcutEntries().size(), 12);
}

// The top bar's height is the style's metric, already at the interface
// scale: a later polish must not scale it again.
TEST_F(Window, TheTopBarTakesTheStylesHeightAtEveryScale)
{
    PluginUI& w = makeWindow();
    showWindow();
    EXPECT_EQ(w.serviceTopPanel->height(), 40);

    Application::useStyle(Style::defaultStyleName(), 1.5);
    // Changing the application's style does not finish the job for this window; applyPalettes is
    // the step the test pairs with each useStyle before it reads the heights.
    w.applyPalettes();
    settle();
    // 40 pixels at scale 1.0 become 40 * 1.5 = 60. Minimum and maximum are both checked because
    // together they fix the height.
    EXPECT_EQ(w.serviceTopPanel->minimumHeight(), 60);
    EXPECT_EQ(w.serviceTopPanel->maximumHeight(), 60);
    // Repeats by hand what Qt does to a widget when the style is set again. A polish that
    // multiplied the current height would give 60 * 1.5 = 90 here.
    QApplication::style()->unpolish(w.serviceTopPanel);
    QApplication::style()->polish(w.serviceTopPanel);
    EXPECT_EQ(w.serviceTopPanel->maximumHeight(), 60);

    Application::useStyle(Style::defaultStyleName(), 1.0);
    w.applyPalettes();
    settle();
    EXPECT_EQ(w.serviceTopPanel->height(), 40);
}

// The lock wins over the stored state: locked with "expanded" stored as false still gives an open
// bar that cannot be rolled up. Unlocked, the bar can be rolled up and opens just as it was
// stored.
TEST_F(Window, TheRollupBarFollowsTheLockAndTheStoredState)
{
    struct Case {
        bool locked, expanded;
        bool rollup, shown;
    } cases[] = {{true, false, false, true}, {false, false, true, false}, {false, true, true, true}};
    for (const Case& c : cases) {
        // Both settings have to be written before makeWindow, because the bar's state is checked
        // straight after construction with no further call to apply them.
        settings().setValue("Topbar/LockPanel", c.locked);
        settings().setValue("Topbar/isExpanded", c.expanded);
        PluginUI& w = makeWindow();
        EXPECT_EQ(w.topRollup->isRollupEnabled(), c.rollup) << c.locked << c.expanded;
        EXPECT_EQ(w.topRollup->isExpanded(), c.shown) << c.locked << c.expanded;
        // Destroys this case's window before the next one is built, so that two windows never
        // exist at once and the next pass writes its settings after the old window is gone.
        window.reset();
    }
}

// ---- title --------------------------------------------------------------------------

TEST_F(Window, TheTitleNamesTheDocumentItsModelDepthAndSize)
{
    {
        PluginUI& w = makeWindow();
        // With no document title set, the name and the bracketed model, depth and size are left
        // out together and only the suffix follows.
        EXPECT_EQ(w.windowTitle(), kTitle + " (CPU)");
        window.reset();
    }
    // Set before the window is built. The title shows only the part after the last slash, here
    // "photo.tif".
    documentTitle() = "/Users/someone/Pictures/photo.tif";
    PluginUI& w = makeWindow();
    EXPECT_EQ(w.documentName(), "photo.tif");
    // No image is loaded yet, so model and depth are both "Unknown", while the size is already
    // known.
    EXPECT_EQ(w.windowTitle(), kTitle + " - photo.tif (Unknown/Unknown, 640x480) (CPU)");

    // A model is named only when the mask matches it as a whole. 0x6 joins the Gray bit 0x2 with
    // 0x4, one of the three bits in RGB's 0x1C, so it fits none of them and gives "Unknown".
    const struct {
        uint32_t mask;
        const char* model;
    } models[] = {{0x2, "Gray"}, {0x1C, "RGB"}, {0x1E0, "CMYK"}, {0xE00, "Lab"}, {0x6, "Unknown"}};
    const struct {
        ChannelType type;
        const char* depth;
    } depths[] = {{ChannelType_UInt8, "8"}, {ChannelType_UInt16, "16"}, {ChannelType_Float, "32"}};
    for (const auto& m : models)
        for (const auto& d : depths) {
            // The loaded image is 64x48 but the expected title keeps 640x480: model and depth
            // follow the loaded image, the size does not.
            loadImage(ISize(64, 48), m.mask, d.type);
            EXPECT_EQ(w.titleText(), kTitle + QStringLiteral(" - photo.tif (%1/%2, 640x480) (CPU)").arg(m.model, d.depth));
        }
}

// ---- texts and hints ------------------------------------------------------------------

TEST_F(Window, TheTextsAreSetInTheCurrentLanguage)
{
    PluginUI& w = makeWindow();
    // A marker text: if setLang wrote any tip for the empty language, this one would be replaced.
    w.btnMoveTool->setToolTip("unchanged");
    log->clear();
    // An empty language name makes setLang return before its first log mark and leaves the texts
    // alone.
    w.setLang(QString());
    EXPECT_EQ(w.btnMoveTool->toolTip(), "unchanged");
    EXPECT_EQ(log->count("PUI.sl+"), 0);

    w.setLang("en");
    EXPECT_EQ(log->count("PUI.sl+"), 1);
    EXPECT_EQ(log->count("PUI.sl-"), 1);
    const struct {
        QToolButton* button;
        const char* tip;
        const char* heading;
    } tools[] = {
        {w.btnMoveTool, "Preview Box", "Preview Box"}, {w.btnDenoiseTool, "Magic Blur", "Magic Blur"},
        {w.btnHistoryTool, "History Brush", "History Brush"}, {w.btnSmudgeTool, "Smudge Tool", "Smudge Tool"},
        {w.btnCropTool, "Crop Tool", "Crop Tool"}, {w.btnHandTool, "Hand Tool (H)", "Hand Tool"},
        {w.btnZoomTool, "Zoom Tool (Z)", "Zoom Tool"},
    };
    for (const auto& t : tools) {
        EXPECT_EQ(w.btnMoveTool->parentWidget()->parentWidget(), w.toolsPanel);
        // The tooltip names the shortcut key where a tool has one, as in "Hand Tool (H)", while
        // the heading of the status tip has the bare name. That is why the table holds both.
        EXPECT_EQ(t.button->toolTip(), t.tip);
        EXPECT_TRUE(t.button->statusTip().startsWith(QStringLiteral("<b><FONT COLOR=\"#18115A\">%1</FONT></b><br><br>")
                                                        .arg(t.heading)))
            << t.button->statusTip().toStdString();
    }
    EXPECT_EQ(w.btnRun->toolTip(), "Run (Ctrl+R)");
    // "(Ctrl+Z)" is 8 characters long, so right(8) tests just the appended key and leaves the
    // wording before it open.
    EXPECT_EQ(w.btnUndo->toolTip().right(8), "(Ctrl+Z)");
    EXPECT_EQ(w.btnRedo->toolTip().right(8), "(Ctrl+Y)");
    EXPECT_EQ(w.btnOK->toolTip().right(8), "(Ctrl+S)");
    for (QToolButton* b : {w.btnLink, w.btnRun, w.btnOK, w.btnInfo, w.btnHelp, w.btnOption, w.btnUndo, w.btnRedo}) {
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
        // The home page button has a title only.
        if (b != w.btnLink) {
            EXPECT_TRUE(b->statusTip().startsWith("<b><FONT COLOR=")) << b->objectName().toStdString();
        }
        // QToolButton copies its tooltip from the default action again whenever that action
        // changes, for example when it is enabled or disabled. A text set on the button alone
        // would be lost then, so the action has to hold the same one.
        if (QAction* a = b->defaultAction()) {
            EXPECT_EQ(a->toolTip(), b->toolTip()) << b->objectName().toStdString();
        }
    }
    EXPECT_EQ(w.btnLoadPresets->toolTip(), "Import presets");
    EXPECT_EQ(w.btnSavePresets->toolTip(), "Export presets");
    EXPECT_TRUE(w.mainView->statusTip().startsWith("<b><FONT COLOR="));
    EXPECT_EQ(w.presetBlock->text(), "Presets");
    EXPECT_TRUE(w.presetBlock->font().bold());
    EXPECT_EQ(w.savePreset->text(), "Save");
    EXPECT_EQ(w.deletePreset->text(), "Delete");
    EXPECT_EQ(w.resetParam->text(), "Reset");
    EXPECT_EQ(w.boxNavigator->text(), "Navigator");
    EXPECT_TRUE(w.boxNavigator->statusTip().startsWith("<b><FONT COLOR=\"#18115A\">Navigator</FONT>"));
    // A second set-up appends the keys once.
    w.setLang("en");
    // Appending to the tip already in place would give "Run (Ctrl+R) (Ctrl+R)", so the text must
    // be set afresh before the key is added.
    EXPECT_EQ(w.btnRun->toolTip(), "Run (Ctrl+R)");
}

// The setting is read again by each placeHints call. A stored value other than "right" or "left",
// the empty string included, hides both boxes.
TEST_F(Window, TheHintsSettingPlacesTheHintBox)
{
    const struct {
        const char* value;
        bool right, left;
    } cases[] = {{"right", true, false}, {"left", false, true}, {"other", false, false}, {"", false, false}};
    PluginUI& w = makeWindow();
    showWindow();
    for (const auto& c : cases) {
        settings().setValue("showHints", QString::fromLatin1(c.value));
        w.placeHints();
        EXPECT_EQ(w.PLtextInfo->isVisible(), c.right) << c.value;
        EXPECT_EQ(w.PLtextInfo2->isVisible(), c.left) << c.value;
        EXPECT_EQ(w.line_left_bottom->isVisible(), c.left) << c.value;
    }
    // A missing key differs from a stored empty string: with nothing stored the box takes its
    // default place on the right.
    settings().remove("showHints");
    w.placeHints();
    EXPECT_TRUE(w.PLtextInfo->isVisible());
}

// Status tips show in both hint boxes, their heading black under the light
// style and white under the others; the start text is white under all
// three. Screenshots of the window over an image in each style.
TEST_F(Window, HintColoursFollowTheStyle)
{
    PluginUI& w = makeWindow();
    loadImage(ISize(900, 700));
    settings().setValue("showHints", "left");
    w.placeHints();
    showWindow();
    const struct {
        const char* style;
        QColor heading;
    } cases[] = {{"ModernDarkShadow", Qt::white}, {"ModernMidShadow", Qt::white}, {"ModernLightShadow", Qt::black}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Application::useStyle(c.style, 1.0);
        w.applyPalettes();
        // The tip sent in the previous pass replaced the start text in both boxes; setLang puts
        // the start text back, so the "Calmora" checks find it for each style.
        w.setLang("en");
        EXPECT_EQ(colourOf(w.PLtextInfo, "Calmora"), QColor(Qt::white));
        EXPECT_EQ(colourOf(w.PLtextInfo2, "Calmora"), QColor(Qt::white));

        QStatusTipEvent tip(hint("Fade", "The effect fades out."));
        // Qt passes a status tip event up from the button through its parents, so it reaches the
        // window the same way as a tip from a real hover. sendEvent returns after handling, so no
        // wait is needed before the checks.
        QCoreApplication::sendEvent(w.btnRun, &tip);
        // The markup of the tip asks for #18115A, yet black or white is expected: the window
        // recolours the heading to suit the style before it shows the text.
        EXPECT_EQ(colourOf(w.PLtextInfo, "Fade"), c.heading);
        EXPECT_EQ(colourOf(w.PLtextInfo2, "Fade"), c.heading);
        EXPECT_TRUE(w.PLtextInfo->toPlainText().contains("The effect fades out."));
        // An empty tip is swallowed and leaves the text.
        QStatusTipEvent empty(QString{});
        QCoreApplication::sendEvent(w.btnRun, &empty);
        EXPECT_TRUE(w.PLtextInfo->toPlainText().contains("The effect fades out."));

        // The hint box's colours come from the style.
        EXPECT_EQ(w.PLtextInfo->palette().color(QPalette::Base),
                  Style::extendedColor(Style::ExtendedColorRole::HintBackground, QColor(136, 136, 136)));
        // The line's Dark role is filled from the style's Midlight colour, so the two differing
        // role names are intended to be compared.
        EXPECT_EQ(w.topLine->palette().color(QPalette::Dark),
                  QApplication::style()->standardPalette().color(QPalette::Active, QPalette::Midlight));
        EXPECT_TRUE(w.toolsPanel->autoFillBackground());

        QCoreApplication::sendEvent(w.btnRun, &tip);
        // Gives the repaint time to reach the X server, because the grab below reads the pixels on
        // the screen and not the widget.
        settle(100);
        // Grabs the whole screen and cuts the window out. frameGeometry is in screen coordinates
        // and includes a frame, if the window manager draws one.
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(w.frameGeometry());
        EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("app_filter_window_%1").arg(c.style)).isEmpty());
    }
    Application::useStyle(Style::defaultStyleName(), 1.0);
}

// ---- settings hand-off --------------------------------------------------------------------

TEST_F(Window, SettingsGoInAndOut)
{
    PluginUI& w = makeWindow();
    // Connected before the first hand-off so that it records each edit signal of the whole test.
    QSignalSpy edits(w.denoisePanel, &CalmoraUI::valueChanged);
    FltOption own;
    w.getFilterSettings(&own);
    log->clear();
    // The settings already in the panel (the first preset's) change nothing.
    w.setFilterSettings(own);
    // Equal settings must not count as a change: the first preset stays selected and is not marked
    // as edited.
    EXPECT_EQ(w.currentPreset, 0);
    EXPECT_FALSE(w.presetChanged);

    FltOption other = own;
    other.curAImode = 2;
    other.postAI = 1;
    other.ap_post_sharpen = 40;
    // Three fields now differ from the first preset, so the window drops the selection: the combo
    // box and currentPreset both go to -1 and presetChanged is set.
    w.setFilterSettings(other);
    FltOption back;
    w.getFilterSettings(&back);
    EXPECT_TRUE(equalFilterSettings(back, other));
    EXPECT_EQ(back.curAImode, 2);
    EXPECT_EQ(back.ap_post_sharpen, 40);
    EXPECT_EQ(w.comboPresets->currentIndex(), -1);
    EXPECT_EQ(w.currentPreset, -1);
    EXPECT_TRUE(w.presetChanged);
    // Signals and previews may be queued, so the zero counts mean something only after the event
    // loop has run. Settings put in by code are not user edits and must start no preview.
    settle();
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 0);
}

// ---- destruction ------------------------------------------------------------------------------

TEST_F(Window, DestructionKeepsTheStateAndASecondWindowStartsAfresh)
{
    // Removed first, so that the key found after the block must have been written during this
    // window's life.
    settings().remove("geometry");
    {
        PluginUI& w = makeWindow();
        showWindow();
        w.resize(820, 640);
        w.topRollup->setRollupEnabled(true);
        w.topRollup->setExpanded(false);
        w.boxNavigator->setExpanded(false, false);
        settle();
        // Destroys the window while its size, bar and navigator are all changed from the defaults;
        // the checks after the block read what it left in the settings.
        window.reset();
    }
    EXPECT_TRUE(settings().contains("geometry"));
    EXPECT_FALSE(settings().value("Topbar/isExpanded").toBool());
    EXPECT_FALSE(settings().value("boxNavgExpanded").toBool());
    // The shortcut list outlives the window. Entries left behind would pile up, and the second
    // window would then show 24 instead of 12.
    EXPECT_TRUE(shortcutEntries().isEmpty());
    EXPECT_EQ(log->count("PU.!1"), 1);
    EXPECT_EQ(log->count("PU.!2"), 1);

    // Stored as locked, so the second window's bar starts open although the first one left it
    // rolled up.
    settings().setValue("Topbar/LockPanel", true);
    PluginUI& second = makeWindow();
    EXPECT_EQ(second.size(), QSize(820, 640));
    EXPECT_FALSE(second.boxNavigator->isExpanded());
    EXPECT_EQ(shortcutEntries().size(), 12);
    showWindow();
    QSignalSpy runs(second.actions()->runAction(), &QAction::triggered);
    QTest::keyClick(&second, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(runs.count(), 1);
    // No command while a mouse button is held.
    QTest::mousePress(second.frameRight, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Guards the premise of the next check: if the press were not seen as held, an unchanged count
    // would not show that the command was blocked.
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
    QTest::keyClick(&second, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(runs.count(), 1);
    QTest::mouseRelease(second.frameRight, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // After the release the same key works again, which raises the count from 1 to 2. The key
    // press made while the button was held is dropped, not run later.
    QTest::keyClick(&second, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(runs.count(), 2);
    window.reset();
    // Takes back the collapsed navigator stored by this test, so that it is not carried over to a
    // later window.
    settings().remove("boxNavgExpanded");
}

// ---- tools and views -----------------------------------------------------------------------------

TEST_F(Window, ToolsWithoutAnImage)
{
    PluginUI& w = makeWindow();
    showWindow();
    // The loaded image taken away again.
    w.denoiseContext().sourcePyramid = PixelPlane();
    // Unchecks the tool chosen when the window was first shown, so that the clicks below start
    // from no tool.
    w.setToolMode(PluginUI::ToolNone, false);
    QTest::mouseClick(w.btnHandTool, Qt::LeftButton);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolHand);
    for (QToolButton* b : {w.btnMoveTool, w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool, w.btnZoomTool})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    // Checked and attached are separate states: the hand button stays checked, but with no image
    // the view gets no tool.
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
    // A second click on the checked button unchecks it and leaves no tool at all, instead of
    // falling back to another one.
    QTest::mouseClick(w.btnHandTool, Qt::LeftButton);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolNone);
    EXPECT_FALSE(w.btnHandTool->isChecked());
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
    EXPECT_FALSE(w.btnCropTool->isVisible());
    EXPECT_FALSE(w.btnCropTool->isChecked());
    // The crop tool has an entry with a kind but no tool object, so code that walks the entries
    // must allow for a null tool.
    EXPECT_EQ(w.toolEntry(PluginUI::ToolCrop).tool, nullptr);
    EXPECT_EQ(w.toolEntry(PluginUI::ToolCrop).kind, 3);

    // Calls the handler directly: 2 stands for both views shown together, 1 for tabs. The buttons
    // follow the argument, not the mode the view is really in.
    w.my_splitModeChanged(2);
    EXPECT_FALSE(w.btnMoveTool->isEnabled());
    for (QToolButton* b : {w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool})
        EXPECT_FALSE(b->isEnabled());
    w.my_splitModeChanged(1);
    EXPECT_TRUE(w.btnMoveTool->isEnabled());
    for (QToolButton* b : {w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool})
        EXPECT_TRUE(b->isEnabled());

    // The strip shows the tools of the view shown.
    const int direction = w.mainView->GetSplitDirection();
    w.mainView->SetSplitMode(1, direction);
    w.setBefore();
    EXPECT_TRUE(w.frameBeforeTools->isVisible());
    EXPECT_FALSE(w.frameAfterTools->isVisible());
    w.setAfter();
    EXPECT_FALSE(w.frameBeforeTools->isVisible());
    EXPECT_TRUE(w.frameAfterTools->isVisible());
    // The separators stand between the two groups of tools, so they show only when both groups do.
    for (QFrame* l : {w.line_2, w.line_3, w.line_4})
        EXPECT_FALSE(l->isVisible());
    w.mainView->SetSplitMode(2, direction);
    EXPECT_TRUE(w.frameBeforeTools->isVisible());
    EXPECT_TRUE(w.frameAfterTools->isVisible());
    for (QFrame* l : {w.line_2, w.line_3, w.line_4})
        EXPECT_TRUE(l->isVisible());
    // In split mode the "Before" tools are visible again, but the preview box button among them
    // stays disabled.
    EXPECT_FALSE(w.btnMoveTool->isEnabled());
}

TEST_F(Window, ToolsAttachWhereTheirKindAllows)
{
    PluginUI& w = makeWindow();
    loadImage(ISize(640, 480));
    showWindow();
    ASSERT_TRUE(w.hasImage());
    // The first show: tabs, on "Before" with the preview box once the image
    // has loaded; "After" shows the result, "Before" the source, the
    // navigator both, each fully opaque.
    EXPECT_EQ(w.mainView->GetSplitType(), 1);
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
    EXPECT_EQ(w.mainView->GetNavigator(), w.mainNavigator);
    const struct {
        GPU::FastViewport* view;
        DataPyramid* pyramid;
    } sources[] = {{w.mainView->GetMasterViewport(), &w.denoiseContext().displayPyramid},
                   {w.mainView->GetSlaveViewport(), &w.denoiseContext().sourcePyramid},
                   {w.mainNavigator->GetViewport(), &w.denoiseContext().displayPyramid},
                   {w.mainNavigator->GetViewport(), &w.denoiseContext().sourcePyramid}};
    for (const auto& c : sources) {
        // Items are looked up by the address of their pyramid, so the pyramids must stay in place
        // in the context while the views use them. The assertion stops the test before a null item
        // is used on the next line.
        ASSERT_NE(c.view->FindItem(c.pyramid), nullptr);
        EXPECT_FLOAT_EQ(c.view->FindItem(c.pyramid)->opacity(), 1.0f);
    }
    // The main result view must not also hold the source; only the navigator has both.
    EXPECT_EQ(w.mainView->GetMasterViewport()->FindItem(&w.denoiseContext().sourcePyramid), nullptr);

    const int direction = w.mainView->GetSplitDirection();
    w.mainView->SetSplitMode(1, direction);
    const auto tool = [&](int id) { return w.toolEntry(id).tool; };

    // Tab 0 is "After" and tab 1 is "Before". The hand and zoom tools attach on both.
    for (int tab : {0, 1}) {
        w.mainView->SetTabbedIndex(tab, true);
        w.setToolMode(PluginUI::ToolHand, true);
        EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolHand)) << tab;
        w.setToolMode(PluginUI::ToolZoom, true);
        EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolZoom)) << tab;
    }
    // The preview box works on "Before" in tab mode only.
    w.setBefore();
    w.setToolMode(PluginUI::ToolPreviewBox, true);
    EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolPreviewBox));
    w.setAfter();
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
    w.setBefore();
    EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolPreviewBox));

    // A brush needs a full result and never works on "Before". ("After"
    // computed one on demand; it is taken back here.)
    w.setAfter();
    w.setFullResultValid(false);
    w.setToolMode(PluginUI::ToolSmudge, true);
    // The flag was set by hand, so the tool panel is refreshed explicitly to attach or detach the
    // brush to match it.
    w.updateToolPanel();
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
    w.setFullResultValid(true);
    w.updateToolPanel();
    EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolSmudge));
    w.setBefore();
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
    // The smudge tool was never unchecked, only detached on "Before". Split mode shows the result
    // as well, so it attaches again without being selected anew.
    w.mainView->SetSplitMode(2, direction);
    EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolSmudge));
    w.setToolMode(PluginUI::ToolHand, true);
    EXPECT_EQ(w.mainView->GetTool(), tool(PluginUI::ToolHand));
    // Selected by hand there (its button is disabled), the preview box
    // goes at the next refresh.
    w.setToolMode(PluginUI::ToolPreviewBox, true);
    w.updateToolPanel();
    EXPECT_EQ(w.mainView->GetTool(), nullptr);

    // -1 stands for the checked tool; unchecking detaches.
    w.setToolMode(-1, false);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolNone);
    EXPECT_EQ(w.mainView->GetTool(), nullptr);
}

// Selecting the preview box asks for a preview; showing "After" without a
// full result computes one; leaving tab mode trades the preview box for
// the hand tool.
TEST_F(Window, TabAndSplitChangesStartRunsAndChooseTools)
{
    PluginUI& w = makeWindow();
    loadImage(ISize(640, 480));
    showWindow();
    const int direction = w.mainView->GetSplitDirection();
    w.mainView->SetSplitMode(1, direction);
    w.setBefore();

    log->clear();
    w.setToolMode(PluginUI::ToolPreviewBox, true);
    // The preview request is counted after the event loop has run, and exactly one is allowed for
    // one selection.
    settle();
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 1);

    log->clear();
    w.setAfter();
    // Counted with no wait in between, so the full run must be started inside setAfter itself.
    EXPECT_EQ(log->count("PUI.B2"), 1);
    EXPECT_EQ(log->count("PUI.R"), 1);
    w.setBefore();
    // Only the flag is set, no result is computed. It is enough to keep setAfter from starting a
    // run.
    w.setFullResultValid(true);
    log->clear();
    w.setAfter();
    EXPECT_EQ(log->count("PUI.B2"), 0);
    w.setFullResultValid(false);

    w.setBefore();
    w.setToolMode(PluginUI::ToolPreviewBox, true);
    w.mainView->SetSplitMode(2, direction);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolHand);
    EXPECT_EQ(w.mainView->GetTool(), w.toolEntry(PluginUI::ToolHand).tool);

    // Back in tab mode without a full result: "Before" with the preview box.
    settle();
    // Cleared after the wait, so that work still pending from the change to split mode is not
    // counted below.
    log->clear();
    w.mainView->SetSplitMode(1, direction);
    settle();
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
    // Going back to tabs changes the view, the tab and the tool, yet these must add up to a single
    // preview.
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 1);
}

TEST_F(Window, ZoomCommands)
{
    PluginUI& w = makeWindow();
    loadImage(ISize(640, 480));
    showWindow();
    w.zoomScaleToOne();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), 1.0);
    w.zoomIn();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), DataView::zoomStepUp(1.0));
    w.zoomOut();
    // The first step out returns from zoomStepUp(1.0) to 1.0 and the second goes one step below
    // it, so the check also proves that in and out use the same steps.
    w.zoomOut();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), DataView::zoomStepDown(1.0));

    // Fitting leaves a small image at 100 %.
    settings().setValue("InitZoom", false);
    // An image this small would have to be enlarged to fill the view, so 1.0 shows that fitting
    // only ever shrinks.
    loadImage(ISize(100, 80));
    settle();
    w.zoomInit();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), 1.0);
    loadImage(ISize(4000, 3000));
    settle();
    w.zoomInit();
    EXPECT_LT(w.mainView->GetImageZoom(), 1.0);
    // With InitZoom on, zoomInit shows 100 % even for the 4000x3000 image that was shrunk just
    // before.
    settings().setValue("InitZoom", true);
    w.zoomInit();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), 1.0);

    // A double click on the hand button fits the view, on the zoom button
    // shows 100 %.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // InitZoom is still on here, so a result below 1.0 shows that the double click fits the view
    // whatever that setting says.
    QCoreApplication::sendEvent(w.btnHandTool, &dbl);
    settle();
    EXPECT_LT(w.mainView->GetImageZoom(), 1.0);
    QMouseEvent dbl2(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.btnZoomTool, &dbl2);
    settle();
    EXPECT_DOUBLE_EQ(w.mainView->GetImageZoom(), 1.0);
}

TEST_F(Window, BracketKeysChangeTheBrushSizeInsideItsRange)
{
    PluginUI& w = makeWindow();
    loadImage(ISize(640, 480));
    showWindow();
    BrushTool* brush = w.toolEntry(PluginUI::ToolSmudge).brush;
    ASSERT_NE(brush, nullptr);
    // The limits are read from the brush, so the checks below hold for whatever range it has.
    const int minimum = brush->minBrushSize();
    const int maximum = brush->maxBrushSize();

    // No brush checked: nothing.
    brush->setBrushSize(50);
    w.keyBraceLeft();
    EXPECT_EQ(brush->brushSize(), 50);

    w.setToolMode(PluginUI::ToolSmudge, true);
    w.keyBraceLeft();
    // One key press changes the size by 4: 50 goes to 46 and back to 50.
    EXPECT_EQ(brush->brushSize(), 46);
    w.keyBraceRight();
    EXPECT_EQ(brush->brushSize(), 50);
    brush->setBrushSize(minimum);
    w.keyBraceLeft();
    EXPECT_EQ(brush->brushSize(), minimum);
    w.keyBraceRight();
    EXPECT_EQ(brush->brushSize(), minimum + 4);
    // A step that would pass the limit stops at it: minimum + 2 - 4 lies below the range, so the
    // size becomes the minimum. The same holds at the top, where maximum - 2 + 4 gives the
    // maximum.
    brush->setBrushSize(minimum + 2);
    w.keyBraceLeft();
    EXPECT_EQ(brush->brushSize(), minimum);
    brush->setBrushSize(maximum - 2);
    w.keyBraceRight();
    EXPECT_EQ(brush->brushSize(), maximum);
    w.keyBraceRight();
    EXPECT_EQ(brush->brushSize(), maximum);

    // Through the keys.
    brush->setBrushSize(50);
    // The same commands reached by real key events sent to the window, which proves the shortcuts
    // are connected and step by the same 4.
    QTest::keyClick(&w, Qt::Key_BracketLeft);
    EXPECT_EQ(brush->brushSize(), 46);
    QTest::keyClick(&w, Qt::Key_BracketRight);
    EXPECT_EQ(brush->brushSize(), 50);
}
