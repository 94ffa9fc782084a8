// The filter window through the filter entry in this process, as the
// program runs it: the start-up's alert presenter, the window's maker
// registered, a fake host record and the plug-in's scripting side on the
// channel fixture's thread. The entry makes and destroys its own
// application object.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "hostbridge/FakeHostDocument.h"

#include "IdentityModels.h"

#include "app/CalmoraUI.h"
#include "app/PluginUI.h"
#include "app/PluginUIThreads.h"
#include "filter/EngineSetting.h"
#include "filter/FilterEntry.h"
#include "filter/FilterWindow.h"
#include "filter/FltOption.h"
#include "filter/HostHandles.h"
#include "filter/ScriptHostFixture.h"
#include "gpu/OGL.h"
#include "gui/KernelServices.h"
#include "gui/VorlaMessageBox.h"
#include "kernel/Logger.h"
#include "kernel/Startup.h"
#include "platform/Alert.h"
#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "gui/VorlaParam.h"
#include "support/LogCapture.h"

#include <boost/property_tree/info_parser.hpp>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Vorla;

namespace {

constexpr int16 kParameters = 1, kStart = 3;
const char kNeedsDisplay[] = "The filter window needs a display.";

// What the watch saw of the run, filled on the GUI thread.
struct Seen {
    bool windowShown = false;
    QString windowTitle;
    FltOption settingsShown;
    std::vector<std::string> boxTexts;
    std::vector<bool> boxOverWindow;
    bool workerReturnedAtOnce = false;
};

Seen& seen()
{
    static Seen s;
    return s;
}

bool alertsOnWindow = false;

// Presses the button of every program message box that appears.
void answerBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<VorlaMessageBox*>(w);
        if (!box || !box->isVisible() || box->property("seen").toBool())
            continue;
        box->setProperty("seen", true);
        std::string text;
        for (QLabel* label : box->findChildren<QLabel*>())
            text += label->text().toStdString();
        seen().boxTexts.push_back(text);
        seen().boxOverWindow.push_back(qobject_cast<PluginUI*>(box->parentWidget()) != nullptr);
        QTimer::singleShot(100, box, [box] {
            for (QPushButton* button : box->findChildren<QPushButton*>())
                button->click();
        });
    }
}

// Started by the entry's application object: once the window shows, it
// notes what it shows, raises alerts when asked, then closes the window as
// the user would.
void startWatch()
{
    auto* boxes = new QTimer(QCoreApplication::instance());
    QObject::connect(boxes, &QTimer::timeout, &answerBoxes);
    boxes->start(30);

    auto* windows = new QTimer(QCoreApplication::instance());
    auto step = std::make_shared<int>(0);
    QObject::connect(windows, &QTimer::timeout, [step] {
        PluginUI* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PluginUI*>(w); p && p->isVisible())
                window = p;
        if (!window)
            return;
        if (*step == 0) {
            seen().windowShown = true;
            seen().windowTitle = window->windowTitle();
            window->getFilterSettings(&seen().settingsShown);
            *step = alertsOnWindow ? 1 : 3;
        } else if (*step == 1) {
            // On the GUI thread the box is modal over the window until
            // answered.
            *step = 2;
            Platform::showAlert("Calmora", "An alert over the window", "Ok");
            // From a worker the alert is queued; the worker never waits.
            std::thread worker([] { Platform::showAlert("Calmora", "An alert from a worker", "Ok"); });
            const auto t0 = std::chrono::steady_clock::now();
            worker.join();
            seen().workerReturnedAtOnce = std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2);
        } else if (*step == 2) {
            if (seen().boxTexts.size() >= 2 && !QApplication::activeModalWidget())
                *step = 3;
        } else if (*step == 3) {
            *step = 4;
            window->close();
        }
    });
    windows->start(50);
}

// What the script watch does with the loaded window.
enum class Plan { TypeRunApply, TypeRunDiscard };
Plan plan = Plan::TypeRunApply;

// Started by the entry's application object: once the window has loaded
// its image, types 80 as the luminance noise, runs the filter with Ctrl+R,
// then applies the result with OK or closes the window (the box watch
// answers the quit prompt).
void startScriptWatch()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto step = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [step] {
        PluginUI* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PluginUI*>(w); p && p->isVisible())
                window = p;
        if (!window || !window->hasImage() || !window->isEnabled() || window->previewThread()->inProgress)
            return;
        QApplication::setActiveWindow(window);
        if (*step == 0) {
            *step = 1;
            QSpinBox* spin = window->denoisePanel->findChild<VorlaParam*>("LmNoiseLabel")->spinBox();
            spin->selectAll();
            QTest::keyClicks(spin, "80");
            QTest::keyClick(spin, Qt::Key_Return);
        } else if (*step == 1) {
            *step = 2;
            QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        } else if (*step == 2 && window->fullResultValid()) {
            *step = 3;
            if (plan == Plan::TypeRunApply)
                QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
            else
                window->close();
        }
    });
    timer->start(50);
}

// Answers every program message box, and the quit prompt with "Don't
// apply".
void startBoxWatch()
{
    auto* boxes = new QTimer(QCoreApplication::instance());
    QObject::connect(boxes, &QTimer::timeout, [] {
        answerBoxes();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "QuitDialog" && w->isVisible())
                if (auto* dont = w->findChild<QPushButton*>("dontButton"))
                    dont->click();
    });
    boxes->start(30);
}

class WindowEntry : public SlaveBroker {
protected:
    void SetUp() override
    {
        // Nothing of the test runner may answer a box for the user here.
        unsetenv("CALMORA_TEST_HOOKS");
        unsetenv("CALMORA_TEST_TOKEN");
        setenv("VORLA_LOG_RULES", "default=warning;qt*=warning", 1);
        SlaveBroker::SetUp();
        releaseParameterTrees();
        {
            QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
            store.setValue("UIScale", 1.0);
        }
        useEngine(enginePath());
        AppTest::installIdentityModels();
        GUI::installKernelServices();
        GPU::SetDefaultSurfaceFormat();
        Logger::init();
        document = std::make_unique<FakeHost>(3, 64, 48, 3);
        fillPattern(*document, 255);
        document->record.handleProcs = &handles.procs;
        Platform::setAlertCaptureHook([this](const Platform::Alert& a) {
            std::lock_guard<std::mutex> lock(alertMutex);
            alerts.push_back(a);
        });
    }
    void TearDown() override
    {
        Platform::setAlertCaptureHook({});
        setFilterWindowFactory(nullptr);
        if (plugin.joinable()) {
            setCurrentFilterRecord(&document->record);
            glueProgress(0, 0); // ends the plug-in's script
            plugin.join();
        }
        setCurrentFilterRecord(nullptr);
        document.reset();
        SlaveBroker::TearDown();
    }

    // A Start whose replayed step asks for the dialog with `settings`.
    int16 startWithDialog(const FltOption& settings)
    {
        descriptor.playInfo = kPlayInfoDisplay;
        document->record.descriptorParameters = &descriptor;
        script.readText = scriptText(settings);
        runPlugin([this] { script.serve(); });
        int16 result = 55;
        slave_ENTRYPOINT(kStart, &document->record, nullptr, &result);
        return result;
    }

    std::vector<std::string> alertTexts()
    {
        std::lock_guard<std::mutex> lock(alertMutex);
        std::vector<std::string> out;
        for (const Platform::Alert& a : alerts)
            out.push_back(a.text);
        return out;
    }

    Handles handles;
    std::unique_ptr<FakeHost> document;
    ScriptHost script;
    PIDescriptorParameters descriptor{};
    std::mutex alertMutex;
    std::vector<Platform::Alert> alerts;
};

FltOption recordedSettings()
{
    FltOption settings;
    settings.curAImode = 1;
    settings.postAI = 1;
    settings.ap_post_sharpen = 35;
    return settings;
}

} // namespace

// The real window shows with the replayed settings; closed with no image
// loaded, the run ends cancelled and writes no parameters. While it is
// open, an alert shows one program message box over it, and an alert from
// a worker thread is queued without blocking.
TEST_F(WindowEntry, TheWindowShowsAndClosesCancelled)
{
    REQUIRE_ENGINE();
    initCocoaApplication();
    registerPluginUI();
    alertsOnWindow = true;
    qAddPreRoutine(&startWatch);

    EXPECT_EQ(startWithDialog(recordedSettings()), -128);
    EXPECT_TRUE(seen().windowShown);
    EXPECT_TRUE(seen().windowTitle.startsWith("VORLA Calmora AI v.13.1")) << seen().windowTitle.toStdString();
    EXPECT_EQ(seen().settingsShown.curAImode, 1);
    EXPECT_EQ(seen().settingsShown.ap_post_sharpen, 35);
    EXPECT_TRUE(script.written.empty());
    ASSERT_EQ(seen().boxTexts.size(), 2u);
    EXPECT_NE(seen().boxTexts[0].find("An alert over the window"), std::string::npos) << seen().boxTexts[0];
    EXPECT_TRUE(seen().boxOverWindow[0]);
    EXPECT_NE(seen().boxTexts[1].find("An alert from a worker"), std::string::npos) << seen().boxTexts[1];
    EXPECT_TRUE(seen().workerReturnedAtOnce);
    for (const std::string& text : alertTexts())
        EXPECT_NE(text, kNeedsDisplay);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Without a maker (a program without windows) or off screen nobody could
// answer the window: the run ends cancelled at once with an alert.
TEST_F(WindowEntry, WithoutAMakerTheRunEndsWithAnAlert)
{
    EXPECT_EQ(startWithDialog(recordedSettings()), -128);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{kNeedsDisplay});
    EXPECT_TRUE(script.written.empty());
}

TEST_F(WindowEntry, OffScreenTheRunEndsWithAnAlert)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    registerPluginUI();
    EXPECT_EQ(startWithDialog(recordedSettings()), -128);
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{kNeedsDisplay});
    EXPECT_TRUE(script.written.empty());
}

// The image cannot be loaded: the window tells the user and closes, and
// the Start ends with the error after the event loop, as without a window.
TEST_F(WindowEntry, AFailedLoadEndsTheStartWithAnError)
{
    REQUIRE_ENGINE();
    initCocoaApplication();
    registerPluginUI();
    qAddPreRoutine(&startBoxWatch);
    document->failAt = 1;
    TestSupport::LogCapture lines;
    EXPECT_EQ(startWithDialog(recordedSettings()), -128);
    ASSERT_EQ(seen().boxTexts.size(), 1u);
    EXPECT_NE(seen().boxTexts[0].find("Error loading image data from host application"), std::string::npos);
    EXPECT_TRUE(seen().boxOverWindow[0]);
    EXPECT_EQ(lines.criticals().filter("Exception: getFromHost").size(), 1) << lines.texts().join("|").toStdString();
    EXPECT_TRUE(script.written.empty());
}

// A recorded run with the dialog: the user's settings reach the descriptor
// only when the result was applied.
class RecordedRun : public WindowEntry {
protected:
    // The run with the dialog as the plan has it; its result word.
    int16 run(Plan what)
    {
        {
            QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
            store.setValue("OldAlgorithm", true);
        }
        initCocoaApplication();
        registerPluginUI();
        qAddPreRoutine(&startBoxWatch);
        qAddPreRoutine(&startScriptWatch);
        plan = what;
        return startWithDialog(FltOption());
    }
};

TEST_F(RecordedRun, DontApplyRecordsNothing)
{
    REQUIRE_ENGINE();
    EXPECT_EQ(run(Plan::TypeRunDiscard), -128);
    EXPECT_TRUE(script.written.empty());
}

TEST_F(RecordedRun, ApplyRecordsTheUsersSettings)
{
    REQUIRE_ENGINE();
    EXPECT_EQ(run(Plan::TypeRunApply), 0);
    ASSERT_EQ(script.written.size(), 1u);
    ScriptTree tree;
    std::istringstream in(script.written[0]);
    boost::property_tree::read_info(in, tree);
    FltOption recorded;
    fillFromScriptParameters(recorded, tree);
    EXPECT_EQ(recorded.s_denoiseFilter.LmNoise, 80) << script.written[0];
    EXPECT_EQ(recorded.currMode, 1);
}
