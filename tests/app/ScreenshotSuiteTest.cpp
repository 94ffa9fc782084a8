// The filter window's screenshot suite at interface scale 1 (Xvfb 1920 x
// 1080): the states a person checks, each written to
// <build>/screenshots/app/<name>.png, reached the way a user reaches them.
// Nothing is compared pixel by pixel: a case fails when it cannot reach its
// state. Also: the settings panel's rows lie apart at any window size.

#include "ScreenshotSuite.h" // first: the host headers come before Qt's

#include "NewsServer.h"

#include "app/CalmoraActionSet.h"
#include "app/NewsButton.h"
#include "app/NewsContainer.h"
#include "app/Notifications.h"
#include "app/OptionsUI.h"
#include "dataview/EvalProgressBar.h"
#include "dataview/ImageWindow.h"
#include "dataview/SplitPanel.h"
#include "filter/CalcThread.h"
#include "gui/PopupDialog.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaMessageBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QSpinBox>
#include <QToolButton>

using namespace Vorla;
using namespace Suite;

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new StoredScaleApplication(1.0));

const QSize kWindowSize(1400, 1000);

// The host document's writes fail while set (the host refuses the store).
bool& refuseWrites()
{
    static bool refuse = false;
    return refuse;
}

OSErr refusingAdvance()
{
    FakeHost& h = *FakeHost::current();
    if (refuseWrites() && !FakeHost::empty(h.requested(h.record.outRect, h.big.outRect32)))
        return -108;
    return FakeHost::advance();
}

class Screens : public SuiteWindow {
protected:
    void TearDown() override
    {
        refuseWrites() = false;
        SuiteWindow::TearDown();
    }

    // The options dialog from the top bar's button: once it shows, `act`
    // looks at it and sets its controls; OK when it answers true, else
    // Cancel.
    void runOptions(const std::function<bool(OptionsUI&)>& act)
    {
        auto ran = onModal(
            window.get(), [](QWidget* m) { return qobject_cast<OptionsUI*>(m) != nullptr; },
            [&](QWidget* m) {
                auto* dialog = qobject_cast<OptionsUI*>(m);
                if (act(*dialog))
                    dialog->btnOk->click();
                else
                    dialog->btnCancel->click();
            });
        QTest::mouseClick(window->btnOption, Qt::LeftButton);
        EXPECT_TRUE(*ran);
        ASSERT_TRUE(waitLoaded());
    }

    // The top bar's icons show at their own size from the start, as after
    // a change of style.
    static void expectTopBarIconsAtTheirSize(PluginUI& w)
    {
        for (QToolButton* b : {w.btnLink, w.btnUndo, w.btnRedo, w.btnRun, w.btnOK, w.btnInfo, w.btnHelp, w.btnOption})
            EXPECT_EQ(b->iconSize(), b->icon().actualSize(QSize(512, 512))) << b->objectName().toStdString();
    }

    static void choose(QComboBox* combo, const QString& data)
    {
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data.toStdString();
        combo->setCurrentIndex(index);
    }

    // Opens the preset list and picks the entry, as a click on it does.
    void choosePreset(const QString& name)
    {
        VorlaComboBox* combo = window->comboPresets;
        const int index = combo->findText(name, Qt::MatchExactly);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->showPopup();
        ASSERT_TRUE(waitUntil([combo] { return combo->view()->window()->isVisible(); }, 5000));
        combo->view()->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([combo] { return !combo->view()->window()->isVisible(); }, 5000));
    }

    // Types the value into the row's spin box and presses Return.
    void typeInto(const char* row, int value)
    {
        QSpinBox* spin = window->denoisePanel->findChild<VorlaParam*>(row)->spinBox();
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Return);
    }
};

} // namespace

// The AI mode after the load under the dark style, its news panel, the
// options dialog, then the light and mid styles chosen there.
TEST_F(Screens, TheAiWindowItsNewsAndTheThreeStyles)
{
    PluginUI& w = open(false, kWindowSize);
    EXPECT_EQ(w.windowTitle(), "VORLA Calmora AI v.13.1 - suite-photo.tif (RGB/8, 1200x900) (CPU)");
    EXPECT_EQ(QApplication::style()->objectName(), "ModernDarkShadow");
    EXPECT_EQ(w.previewRectTool().GetImageRect().width(), 600);
    EXPECT_EQ(w.previewRectTool().GetImageRect().height(), 600);
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Default");
    EXPECT_EQ(colourOf(w.PLtextInfo, "Calmora"), QColor(Qt::white));
    expectTopBarIconsAtTheirSize(w);
    shootWindow(w, "window_ai_dark");

    // Three items from a server on this machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    AppTest::NewsServer server;
    ASSERT_TRUE(server.isListening());
    server.feed("/rss.php", AppTest::rssDocument({
                                {"Calmora 13.1 is out", "https://news.example/13-1", "Tue, 1 Jun 2021 10:00:00 GMT",
                                 "Faster previews and a <b>new</b> preset for night shots."},
                                {"Webinar: cleaning up high-ISO photos", "https://news.example/webinar",
                                 "Tue, 15 Jun 2021 10:00:00 +0200", "Join us live on Thursday."},
                                {"Summer sale", "", "Thu, 1 Jul 2021 09:30:00 GMT",
                                 "All our filters at half price until the end of July."},
                            }));
    w.notifications()->setFeedBase(server.url("/rss.php"));
    w.notifications()->onTimer();
    ASSERT_TRUE(waitUntil([&] { return w.notifications()->store()->news.size() == 3u; }, 30000));
    GUI::PopupDialog* popup = w.newsPopup();
    QTest::mouseClick(w.newsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    shootWindow(w, "news_panel_window", popup->frameGeometry());
    shootDialog(*popup, "news_panel");
    popup->close();
    ASSERT_TRUE(waitUntil([popup] { return !popup->isVisible(); }, 5000));
    QApplication::setActiveWindow(&w);

    runOptions([](OptionsUI& dialog) {
        shootDialog(dialog, "options_dialog");
        choose(dialog.styleCombo, "ModernLightShadow");
        return true;
    });
    EXPECT_EQ(QApplication::style()->objectName(), "ModernLightShadow");
    expectTopBarIconsAtTheirSize(w);
    // Hint headings are black under the light style.
    ASSERT_TRUE(pointAt(w.btnMoveTool));
    EXPECT_EQ(headingOf(w.btnMoveTool), "Preview Box");
    EXPECT_EQ(colourOf(w.PLtextInfo, "Preview Box"), QColor(Qt::black));
    shootWindow(w, "window_light");

    runOptions([](OptionsUI& dialog) {
        choose(dialog.styleCombo, "ModernMidShadow");
        return true;
    });
    EXPECT_EQ(QApplication::style()->objectName(), "ModernMidShadow");
    ASSERT_TRUE(pointAt(w.btnRun));
    EXPECT_EQ(colourOf(w.PLtextInfo, headingOf(w.btnRun)), QColor(Qt::white));
    shootWindow(w, "window_mid");
}

// The classic mode with its histogram and list, a modified preset, a full
// run with its Cancel bar and question, "After" with the brushes, the two
// views, and the questions of closing with a result the host refuses.
TEST_F(Screens, TheClassicWindowThroughARunAndItsQuestions)
{
    // A larger photo: the full run lasts long enough for its bar and its
    // question to be seen on a fast machine too.
    makeHost(2000, 1500);
    host->record.advanceState = &refusingAdvance;
    PluginUI& w = open(true, kWindowSize);
    auto* histogram = w.denoisePanel->findChild<GUI::HistogramView*>("HistogramPixmap");
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(histogram->isVisible());
    EXPECT_TRUE(histogram->hasData);
    EXPECT_EQ(w.comboPresets->currentText(), "Auto Filtering");
    shootWindow(w, "window_classic");

    // "Auto Filtering", the 13 built-in presets and the separator.
    EXPECT_EQ(w.builtinPresetCount, 15);
    EXPECT_EQ(w.comboPresets->itemText(0), "Auto Filtering");
    w.comboPresets->showPopup();
    QWidget* list = w.comboPresets->view()->window();
    ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }, 5000));
    shootWindow(w, "classic_preset_list", list->frameGeometry());
    w.comboPresets->hidePopup();

    choosePreset("VORLA Natural Look");
    typeInto("LmNoiseLabel", 80);
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(w.presetChanged);
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Natural Look (1)");
    shootWindow(w, "preset_modified");

    // Ctrl+R: once the run goes on, its bar; its Cancel asks, and No lets
    // the run finish.
    bool barShown = false;
    std::shared_ptr<bool> asked;
    auto* watch = new QTimer(&w);
    watch->setInterval(5);
    QObject::connect(watch, &QTimer::timeout, &w, [&] {
        if (!w.calcThread()->isRunning() || !w.progressBar()->isVisible())
            return;
        watch->stop();
        barShown = w.progressBar()->buttonMode() == 1;
        shootWindow(w, "full_run_progress", QRect(), 100);
        asked = onModal(
            &w, [](QWidget* m) { return textOf(m).contains("Interrupt image processing?"); },
            [](QWidget* m) {
                shootDialog(*m, "interrupt_question");
                QAbstractButton* no = buttonOf(m, "No");
                ASSERT_NE(no, nullptr);
                no->click();
            });
        QAbstractButton* cancel = buttonOf(w.progressBar(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch->start();
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(barShown);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(*asked);
    EXPECT_TRUE(w.fullResultValid());

    // "After" with the brushes; the pointer rests on one. The classic
    // group fills the scroll area, so the hints go under the image window.
    runOptions([](OptionsUI& dialog) {
        choose(dialog.hintsCombo, "left");
        return true;
    });
    EXPECT_TRUE(w.PLtextInfo2->isVisible());
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 0);
    for (QToolButton* b : {w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool})
        EXPECT_TRUE(b->isEnabled() && b->isVisible()) << b->objectName().toStdString();
    QTest::mouseClick(w.btnDenoiseTool, Qt::LeftButton);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolDenoise);
    ASSERT_TRUE(pointAt(w.btnDenoiseTool, w.PLtextInfo2));
    EXPECT_EQ(headingOf(w.btnDenoiseTool), "Magic Blur");
    shootWindow(w, "after_brushes");

    // Two views side by side.
    QToolButton* sideBySide = w.splitPanel()->ModeButton(GUI::SplitPanel::ModeSideBySideVertical);
    ASSERT_NE(sideBySide, nullptr);
    sideBySide->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(w.splitPanel()->CheckedMode(), GUI::SplitPanel::ModeSideBySideVertical);
    EXPECT_NE(w.mainView->GetSplitType(), 1);
    shootWindow(w, "split_two_views");

    // Closing asks whether to apply; the host refuses the store, which the
    // window reports, and stays open.
    refuseWrites() = true;
    std::shared_ptr<bool> reported;
    auto prompted = onModal(
        &w, [](QWidget* m) { return m->objectName() == "QuitDialog"; },
        [&](QWidget* m) {
            shootDialog(*m, "quit_prompt");
            reported = onModal(
                &w, [](QWidget* box) { return qobject_cast<VorlaMessageBox*>(box) != nullptr; },
                [](QWidget* box) {
                    EXPECT_TRUE(textOf(box).contains("Error saving image data back to host application"));
                    EXPECT_EQ(qobject_cast<VorlaMessageBox*>(box)->iconKind(), int(QMessageBox::Critical));
                    shootDialog(*box, "critical_message");
                    QAbstractButton* ok = buttonOf(box, "OK");
                    ASSERT_NE(ok, nullptr);
                    ok->click();
                });
            auto* apply = m->findChild<QAbstractButton*>("applyButton");
            ASSERT_NE(apply, nullptr);
            apply->click();
        });
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(*prompted);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(*reported);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(result, -128);
}

// The classic group is the tallest: at the window's least size and at a
// larger one every row keeps its height and no two overlap (the panel
// scrolls instead).
TEST_F(Screens, TheClassicPanelRowsLieApart)
{
    PluginUI& w = open(true, QSize(750, 600));
    expectRowsApart(w.denoisePanel, "least size");
    shootWindow(w, "window_classic_least_size");
    w.resize(kWindowSize);
    ASSERT_TRUE(waitUntil([&] { return w.size() == kWindowSize; }, 5000));
    QCoreApplication::processEvents();
    expectRowsApart(w.denoisePanel, "larger");
}
