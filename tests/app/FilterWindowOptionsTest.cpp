// The filter window after its options dialog, over a fake host document on
// an X server: the lock, the palettes, the hints, the language, the preview
// box size and the switch between the AI and the classic algorithm.

#include "FilterWindowFixture.h"
#include "OptionsTestSupport.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "app/OptionsUI.h"
#include "dataview/ImageWindow.h"
#include "dataview/PreviewRectTool.h"
#include "gui/DialogTestSupport.h"
#include "gui/RollupBar.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaParam.h"
#include "styles/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

using namespace Vorla;
using namespace Vorla::DataStorage;
using OptionsTest::choose;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

void settle(int ms = 30)
{
    QTest::qWait(ms);
}

class WindowOptions : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        for (const char* key : {"Style", "Denoise/Option/PreviewSize", "InitZoom", "showHints", "Topbar/LockPanel",
                                "OldAlgorithm", "Denoise/PresetsAI", "Denoise/Presets"})
            settings().remove(QString::fromLatin1(key));
    }
    void TearDown() override
    {
        Window::TearDown();
        VorlaApplication::instance()->switchLanguage("en");
        settings().setValue("UIScale", 1.0);
        Application::useStyle(Style::defaultStyleName(), 1.0);
    }

    // Runs the window's options: once the dialog shows, `act` sets its
    // controls and presses OK (or returns false to cancel).
    bool runOptions(const std::function<bool(OptionsUI&)>& act)
    {
        bool shown = false;
        DialogTest::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<OptionsUI*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            shown = true;
            EXPECT_EQ(dialog->parentWidget(), window.get());
            if (act(*dialog))
                dialog->btnOk->click();
            else
                dialog->btnCancel->click();
        });
        window->showOption();
        return shown;
    }

    // 0 with the AI group shown, 1 with the classic group.
    int panelMode()
    {
        FltOption shown;
        window->getFilterSettings(&shown);
        const bool classic = window->denoisePanel->findChild<QGroupBox*>("gr_AI")->isHidden();
        EXPECT_EQ(shown.currMode, classic ? 1 : 0);
        return shown.currMode;
    }

    DataView::PreviewRectTool* previewBox() { return &window->previewRectTool(); }
};

} // namespace

TEST_F(WindowOptions, TheOptionsButtonOpensTheDialogOverTheWindow)
{
    PluginUI& w = makeWindow();
    showWindow();
    bool shown = false;
    DialogTest::onNextModal([&](QWidget* modal) {
        shown = qobject_cast<OptionsUI*>(modal) && modal->parentWidget() == &w;
        modal->close();
    });
    QTest::mouseClick(w.btnOption, Qt::LeftButton);
    EXPECT_TRUE(shown);
    // Closed from the title band: nothing stored.
    EXPECT_FALSE(settings().contains("Topbar/LockPanel"));
}

TEST_F(WindowOptions, TheLockDecidesWhetherTheTopBarRollsUp)
{
    PluginUI& w = makeWindow();
    showWindow();
    ASSERT_FALSE(w.topRollup->isRollupEnabled());
    ASSERT_TRUE(runOptions([](OptionsUI& d) {
        d.chkLockTopPanel->setChecked(false);
        return true;
    }));
    EXPECT_TRUE(w.topRollup->isRollupEnabled());

    // Cancel changes nothing.
    runOptions([](OptionsUI& d) {
        d.chkLockTopPanel->setChecked(true);
        return false;
    });
    EXPECT_TRUE(w.topRollup->isRollupEnabled());
    EXPECT_FALSE(settings().value("Topbar/LockPanel").toBool());

    runOptions([](OptionsUI& d) {
        d.chkLockTopPanel->setChecked(true);
        return true;
    });
    EXPECT_FALSE(w.topRollup->isRollupEnabled());
}

TEST_F(WindowOptions, TheHintPlacementIsAppliedAfterEveryOk)
{
    PluginUI& w = makeWindow();
    showWindow();
    const struct {
        const char* where;
        bool right, left;
    } cases[] = {{"left", false, true}, {"hide", false, false}, {"right", true, false}};
    for (const auto& c : cases) {
        runOptions([&](OptionsUI& d) {
            choose(d.hintsCombo, QString::fromLatin1(c.where));
            return true;
        });
        EXPECT_EQ(w.PLtextInfo->isVisible(), c.right) << c.where;
        EXPECT_EQ(w.PLtextInfo2->isVisible(), c.left) << c.where;
    }
}

// The palettes are applied again after a change of style or scale, and
// after the first OK of a fresh install (no style stored yet); the window
// keeps filling its background after the dialog.
TEST_F(WindowOptions, AStyleChangeAppliesThePalettesAgain)
{
    PluginUI& w = makeWindow();
    showWindow();
    const auto hintBackground = [&] { return w.PLtextInfo->palette().color(QPalette::Base); };
    const auto mark = [&] {
        QPalette marked = w.PLtextInfo->palette();
        marked.setColor(QPalette::Base, Qt::red);
        w.PLtextInfo->setPalette(marked);
    };

    mark();
    runOptions([](OptionsUI&) { return true; });
    EXPECT_EQ(hintBackground(), Style::extendedColor(Style::ExtendedColorRole::HintBackground, QColor()));
    EXPECT_TRUE(w.autoFillBackground());

    // The style is stored now: OK without changes leaves the palettes.
    mark();
    runOptions([](OptionsUI&) { return true; });
    EXPECT_EQ(hintBackground(), QColor(Qt::red));
    EXPECT_TRUE(w.autoFillBackground());

    const QColor dark = Style::extendedColor(Style::ExtendedColorRole::HintBackground, QColor());
    runOptions([](OptionsUI& d) {
        choose(d.styleCombo, "ModernLightShadow");
        return true;
    });
    EXPECT_EQ(QApplication::style()->objectName(), "ModernLightShadow");
    const QColor light = Style::extendedColor(Style::ExtendedColorRole::HintBackground, QColor());
    EXPECT_NE(light, dark);
    EXPECT_EQ(hintBackground(), light);
    EXPECT_EQ(hintBackground(), w.PLtextInfo2->palette().color(QPalette::Base));
    EXPECT_TRUE(w.autoFillBackground());

    settle(100);
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(w.frameGeometry());
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, "app_filter_window_after_options").isEmpty());
}

TEST_F(WindowOptions, AnotherLanguageRetranslatesTheWindow)
{
    PluginUI& w = makeWindow();
    ASSERT_EQ(w.presetBlock->text(), "Presets");
    runOptions([](OptionsUI& d) {
        choose(d.langCombo, "de");
        return true;
    });
    EXPECT_EQ(VorlaApplication::instance()->currentLanguage(), "de");
    EXPECT_EQ(w.presetBlock->text(), "Vorgaben");
}

TEST_F(WindowOptions, APreviewSizeWithoutAnImageSetsTheBoxAtTheOrigin)
{
    // Not shown: the first show would load the host image.
    PluginUI& w = makeWindow();
    ASSERT_FALSE(w.hasImage());
    runOptions([](OptionsUI& d) {
        d.previewSize->setValue(300);
        return true;
    });
    EXPECT_EQ(previewBox()->GetImageRect(), IRect(0, 0, 300, 300));
    // An unchanged size leaves the box where it is.
    previewBox()->SetImageRect(IRect(10, 10, 310, 310), false);
    runOptions([](OptionsUI&) { return true; });
    EXPECT_EQ(previewBox()->GetImageRect(), IRect(10, 10, 310, 310));
}

// With an image the box takes the new size around its old centre, inside
// the image, and a preview is asked for.
TEST_F(WindowOptions, APreviewSizeWithAnImageKeepsTheBoxCentre)
{
    makeHost(1200, 900);
    PluginUI& w = makeWindow();
    showWindow();
    // The load leaves "Before" with the preview box in tab mode.
    ASSERT_EQ(w.mainView->GetSplitType(), 1);
    ASSERT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
    const struct {
        IRect old;
        int size;
        IRect box;
    } cases[] = {
        {IRect(100, 100, 700, 700), 300, IRect(250, 250, 550, 550)},
        // Kept inside the image.
        {IRect(800, 500, 1200, 900), 1000, IRect(200, 0, 1200, 900)},
        {IRect(0, 0, 300, 300), 500, IRect(0, 0, 500, 500)},
    };
    for (const auto& c : cases) {
        previewBox()->SetImageRect(c.old, false);
        log->clear();
        runOptions([&](OptionsUI& d) {
            d.previewSize->setValue(c.size);
            return true;
        });
        EXPECT_EQ(previewBox()->GetImageRect(), c.box) << c.size;
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(log->count("my_effectRectChanged() exec"), 1) << c.size;
        EXPECT_EQ(w.previewThread()->rect, c.box) << c.size;
    }
}

// Switching to the classic algorithm keeps the AI presets, shows the classic
// panel with its list, starts the result again from the source and asks for
// a preview on "Before".
TEST_F(WindowOptions, SwitchingToTheClassicAlgorithm)
{
    PluginUI& w = makeWindow();
    showWindow();
    ASSERT_EQ(panelMode(), 0);
    auto& context = w.denoiseContext();
    context.result = PixelPlane();
    context.post = PixelPlane();
    context.displayPyramid = DataPyramid(0x1C, ChannelType_UInt8, ISize(32, 32), nullptr);
    w.undoRedo().add(PixelPlane(context.sourcePyramid), Detail::RectList(IRect(0, 0, 8, 8)));
    ASSERT_TRUE(w.undoRedo().canUndo());
    w.setFullResultValid(true);
    w.mainView->SetSplitMode(1, w.mainView->GetSplitDirection());
    w.setAfter();
    w.setToolMode(PluginUI::ToolHand, true);
    settle();
    log->clear();

    runOptions([](OptionsUI& d) {
        d.chUseOldAlgorithm->setChecked(true);
        return true;
    });
    EXPECT_TRUE(settings().contains("Denoise/PresetsAI/UserScreenPreset"));
    EXPECT_EQ(panelMode(), 1);
    ASSERT_GT(w.comboPresets->count(), 0);
    EXPECT_EQ(w.comboPresets->itemText(0), "Auto Filtering");
    // "Auto Filtering", 13 built-in presets and the separator.
    EXPECT_EQ(w.builtinPresetCount, 15);

    const PixelPlane source(context.sourcePyramid);
    for (const PixelPlane* plane : {&context.result, &context.post}) {
        EXPECT_EQ(plane->planeSize(), source.planeSize());
        EXPECT_EQ(plane->channel(ChannelId_Red), source.channel(ChannelId_Red));
    }
    ASSERT_EQ(context.displayPyramid.levelCount(), context.sourcePyramid.levelCount());
    EXPECT_EQ(PixelPlane(context.displayPyramid).planeSize(), source.planeSize());
    EXPECT_FALSE(w.undoRedo().canUndo());
    EXPECT_FALSE(w.fullResultValid());

    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 1);
    settle(100);
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(w.frameGeometry());
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, "app_filter_window_classic_after_options").isEmpty());

    // Back to the AI algorithm with the preview box current: the classic
    // presets are kept and one preview is asked for.
    log->clear();
    runOptions([](OptionsUI& d) {
        d.chUseOldAlgorithm->setChecked(false);
        return true;
    });
    EXPECT_TRUE(settings().contains("Denoise/Presets/UserScreenPreset"));
    EXPECT_EQ(panelMode(), 0);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 1);

    // Nothing changed that the preview uses: no preview.
    log->clear();
    runOptions([](OptionsUI&) { return true; });
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(log->count("my_effectRectChanged() exec"), 0);
}
