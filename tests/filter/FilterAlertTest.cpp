// The program's alerts on a display: the filter entry in this process, as
// the program runs it, with the presenter the start-up installs. A failing
// load must reach the user in the program's message box.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "hostbridge/FakeHostDocument.h"

#include "filter/EngineSetting.h"
#include "filter/FltOption.h"
#include "filter/HostHandles.h"
#include "filter/ScriptHostFixture.h"
#include "gui/VorlaMessageBox.h"
#include "filter/FilterEntry.h"
#include "kernel/AlertPresenter.h"
#include "kernel/Logger.h"
#include "kernel/Startup.h"
#include "platform/Alert.h"
#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "gui/KernelServices.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vorla;

namespace {

constexpr int16 kStart = 3;

// The boxes the test saw, each answered by the test's timer.
struct BoxWatch {
    std::vector<std::string> texts;
    std::vector<std::string> titles;

    // The timer belongs to the application object and goes with it.
    void start()
    {
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<VorlaMessageBox*>(w);
                if (!box || !box->isVisible() || box->property("seen").toBool())
                    continue;
                box->setProperty("seen", true);
                titles.push_back(box->windowTitle().toStdString());
                std::string text;
                for (QLabel* label : box->findChildren<QLabel*>())
                    text += label->text().toStdString();
                texts.push_back(text);
                const std::string shot = TestSupport::inTestRoot("alert.png");
                box->grab().save(QString::fromStdString(shot));
                if (const char* keep = std::getenv("CALMORA_ALERT_SHOT"))
                    box->grab().save(QString::fromLocal8Bit(keep));
                // The user presses the box's button.
                QTimer::singleShot(100, box, [box] {
                    for (QPushButton* button : box->findChildren<QPushButton*>())
                        button->click();
                });
            }
        });
        timer->start(50);
    }
};

class FilterAlerts : public SlaveBroker {
protected:
    void SetUp() override
    {
        // Nothing of the test runner may answer a box for the user here.
        unsetenv("CALMORA_TEST_HOOKS");
        unsetenv("CALMORA_TEST_TOKEN");
        setenv("VORLA_LOG_RULES", "default=warning;qt*=warning", 1);
        SlaveBroker::SetUp();
        releaseParameterTrees();
        GUI::installKernelServices();
        Logger::init();
    }
};

} // namespace

// With a display the start-up installs the presenter; a load that fails
// shows the program's message box once, on the GUI thread, and the entry
// returns -128 after the user (the test's timer) answered it.
TEST_F(FilterAlerts, AFailingLoadShowsOneMessageBox)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    ASSERT_TRUE(displayAvailable()) << "the display kind gives this test an X server";
    initCocoaApplication();

    std::vector<Platform::Alert> alerts;
    Handles handles;
    FakeHost document(3, 64, 48, 3);
    fillPattern(document, 255);
    document.record.handleProcs = &handles.procs;
    document.failAt = 1; // the first request for image data fails
    PIDescriptorParameters descriptor{};
    descriptor.playInfo = kPlayInfoDontDisplay;
    document.record.descriptorParameters = &descriptor;

    FltOption settings;
    settings.currMode = 1;
    ScriptHost script;
    script.readText = scriptText(settings);
    runPlugin([&script] { script.serve(); });

    // The box appears inside the entry call, whose application object runs
    // it; the watch starts with the first event loop of that object.
    BoxWatch watch;
    std::atomic<bool> started{false};
    Platform::setAlertCaptureHook([&](const Platform::Alert& a) {
        alerts.push_back(a);
        if (!started.exchange(true))
            watch.start();
    });
    int16 result = 55;
    slave_ENTRYPOINT(kStart, &document.record, nullptr, &result);
    Platform::setAlertCaptureHook({});

    EXPECT_EQ(result, -128);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Error loading image data from host application");
    ASSERT_EQ(watch.texts.size(), 1u) << "one message box for one alert";
    EXPECT_NE(watch.texts[0].find("Error loading image data from host application"), std::string::npos)
        << watch.texts[0];
    EXPECT_EQ(watch.titles[0], alerts[0].title);

    setCurrentFilterRecord(&document.record);
    glueProgress(0, 0); // ends the plug-in's script
}

// An alert raised on a worker thread is queued to the GUI thread: the
// worker goes on at once, and the box appears when the GUI thread runs its
// event loop.
TEST_F(FilterAlerts, AnAlertFromAWorkerIsQueuedAndNeverWaitedFor)
{
    ASSERT_TRUE(installAlertPresenter());
    int argc = 1;
    char name[] = "filter_alerts";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    BoxWatch watch;
    watch.start();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        Platform::showAlert("RPC Error", "Not implemented: glueDisplayPixels", "Ok");
        returned = true;
    });
    worker.join(); // the GUI thread runs no event loop meanwhile
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(watch.texts.empty());
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!watch.texts.empty() && QApplication::activeModalWidget() == nullptr)
            app.quit();
    });
    poll.start(50);
    app.exec();
    ASSERT_EQ(watch.texts.size(), 1u);
    EXPECT_EQ(watch.titles[0], "RPC Error");
    EXPECT_NE(watch.texts[0].find("Not implemented: glueDisplayPixels"), std::string::npos) << watch.texts[0];
}
