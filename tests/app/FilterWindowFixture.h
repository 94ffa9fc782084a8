#pragma once
// The filter window in this process over a fake host document: the
// program's application object in English at interface scale 1 with the
// program's default style, the bundle's engine for the run context, and a
// host whose document may carry a title.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "hostbridge/FakeHostDocument.h"
#include "filter/EngineSetting.h"
#include "filter/HostHandles.h"

#include "AppTestSupport.h"
#include "app/PluginUI.h"
#include "datastorage/DataPyramid.h"
#include "gpu/OGL.h"
#include "gui/KernelServices.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One application object for the whole test program (each case runs in a
// process of its own).
class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        {
            QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
            store.setValue("UIScale", 1.0);
            store.sync();
        }
        useEngine(enginePath());
        Vorla::GUI::installKernelServices();
        Vorla::GPU::SetDefaultSurfaceFormat();
        app() = AppTest::englishApplication();
        useStyle(Vorla::Style::defaultStyleName(), 1.0);
    }
    void TearDown() override { app().reset(); }

    static std::unique_ptr<VorlaApplication>& app()
    {
        static std::unique_ptr<VorlaApplication> instance;
        return instance;
    }
    static void useStyle(const QString& name, double scale)
    {
        Vorla::Style::applyStyle(Vorla::Style::createStyle(name), scale);
    }
};

// The document title the fake host hands out; empty: none.
inline std::string& documentTitle()
{
    static std::string title;
    return title;
}

inline OSErr getProperty(PIType, PIType, int32, intptr_t*, Handle* complex)
{
    if (documentTitle().empty() || !complex || !Handles::current())
        return -1;
    *complex = Handles::current()->adopt(std::vector<char>(documentTitle().begin(), documentTitle().end()));
    return 0;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_ENGINE();
        documentTitle().clear();
        log = std::make_unique<TestSupport::LogCapture>("default");
        handles = std::make_unique<Handles>();
        host = std::make_unique<FakeHost>(3, 640, 480, 3);
        host->record.handleProcs = &handles->procs;
        properties.propertyProcsVersion = kCurrentPropertyProcsVersion;
        properties.numPropertyProcs = kCurrentPropertyProcsCount;
        properties.getPropertyProc = &getProperty;
        host->record.propertyProcs = &properties;
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        handles.reset();
        log.reset();
    }

    Vorla::SettingsGroupRW settings() { return VorlaApplication::instance()->settings(); }

    PluginUI& makeWindow()
    {
        result = 55;
        window = std::make_unique<PluginUI>(nullptr, &host->record, &result);
        return *window;
    }

    // Shows the window active and lets its first show's queued work run.
    void showWindow()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(50);
    }

    // An image of the size in the window's source and result pyramids, as a
    // finished load leaves them; 8-bit channels carry a pattern.
    void loadImage(Vorla::ISize size, uint32_t mask = 0x1C, Vorla::DataStorage::ChannelType type = -1);

    std::unique_ptr<TestSupport::LogCapture> log;
    std::unique_ptr<Handles> handles;
    std::unique_ptr<FakeHost> host;
    PropertyProcs properties{};
    int16_t result = 55;
    std::unique_ptr<PluginUI> window;
};

} // namespace
