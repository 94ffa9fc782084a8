#pragma once
// The filter window in this process over a fake host document: the
// program's application object in English at interface scale 1 with the
// program's default style, the bundle's engine for the run context, and a
// host whose document may carry a title and holds a generated photo.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "hostbridge/FakeHostDocument.h"
#include "filter/EngineSetting.h"
#include "filter/HostHandles.h"

#include "AppTestSupport.h"
#include "IdentityModels.h"
#include "app/PluginUI.h"
#include "app/PluginUIThreads.h"
#include "datastorage/DataPyramid.h"
#include "gpu/GpuTestSupport.h"
#include "gpu/OGL.h"
#include "gui/KernelServices.h"
#include "kernel/Locations.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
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
        AppTest::installIdentityModels();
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

// Pumps events until done() holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The colour of the first character of `word` in the box (a hint box).
inline QColor colourOf(QTextEdit* box, const QString& word)
{
    QTextCursor cursor = box->document()->find(word);
    if (cursor.isNull())
        return QColor();
    QTextCursor one(box->document());
    one.setPosition(cursor.selectionStart() + 1);
    return one.charFormat().foreground().color();
}

// An 8-bit RGB photo for the host: a colour chart over gradients, with
// seeded noise, so that filtering visibly changes it.
inline void fillPhoto(FakeHost& host)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-14, 14);
    const QColor chart[] = {Qt::red,       Qt::green,      Qt::blue,  Qt::cyan,     Qt::magenta,  Qt::yellow,
                            Qt::darkRed,   Qt::darkGreen,  Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow,
                            Qt::white,     Qt::lightGray,  Qt::gray,  Qt::darkGray, Qt::black,    QColor(200, 150, 110)};
    const int cell = host.width / 12;
    for (int y = 0; y < host.height; ++y)
        for (int x = 0; x < host.width; ++x) {
            int rgb[3] = {40 + x * 170 / host.width, 40 + y * 170 / host.height, 40 + (x + y) * 170 / (host.width + host.height)};
            const int cx = (x - cell) / cell, cy = (y - cell) / cell;
            if (x >= cell && y >= cell && cx < 6 && cy < 3 && (x - cell) % cell > 6 && (y - cell) % cell > 6) {
                const QColor c = chart[cy * 6 + cx];
                rgb[0] = c.red();
                rgb[1] = c.green();
                rgb[2] = c.blue();
            }
            for (int p = 0; p < 3 && p < int(host.planes.size()); ++p)
                *host.at(p, x, y) = uint8_t(std::clamp(rgb[p] + noise(random), 0, 255));
        }
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_ENGINE();
        documentTitle().clear();
        log = std::make_unique<TestSupport::LogCapture>("default");
        handles = std::make_unique<Handles>();
        makeHost(640, 480);
    }

    // A new host document of that size holding the photo.
    void makeHost(int width, int height)
    {
        host.reset();
        host = std::make_unique<FakeHost>(3, width, height, 3);
        fillPhoto(*host);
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

    // Shows the window active and lets its first show's queued work run:
    // the host load and the preview that follows it.
    void showWindow()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(50);
        ASSERT_TRUE(waitLoaded());
    }

    // The load finished, and the preview it queues too.
    bool waitLoaded()
    {
        if (!waitIdle())
            return false;
        QTest::qWait(50);
        return waitIdle();
    }

    // No load, preview or full run in progress.
    bool waitIdle()
    {
        return waitUntil([this] {
            return !window->loadThread()->isRunning() && window->isEnabled() && !window->previewThread()->inProgress &&
                   !window->isRunActive();
        });
    }

    // An image of the size in the window's source and result pyramids, as a
    // finished load leaves them; 8-bit channels carry a pattern.
    void loadImage(Vorla::ISize size, uint32_t mask = 0x1C, Vorla::DataStorage::ChannelType type = -1)
    {
        using namespace Vorla::DataStorage;
        DataPyramid pyramid(mask, type, size, nullptr);
        if (type == ChannelType_UInt8)
            for (int id = 1; id <= 12; ++id)
                if (mask & channelBit(id))
                    GpuTest::fillChannel(pyramid, id, Vorla::IRect(0, 0, size.width, size.height),
                                         [id, size](int x, int y) {
                                             // Red across, green down, blue in 32-pixel squares.
                                             if (id == ChannelId_Red)
                                                 return uint8_t(40 + x * 180 / size.width);
                                             if (id == ChannelId_Green)
                                                 return uint8_t(40 + y * 180 / size.height);
                                             return uint8_t((x / 32 + y / 32) % 2 ? 170 : 70);
                                         });
        window->denoiseContext().sourcePyramid = pyramid;
        window->denoiseContext().displayPyramid = pyramid;
    }

    std::unique_ptr<TestSupport::LogCapture> log;
    std::unique_ptr<Handles> handles;
    std::unique_ptr<FakeHost> host;
    PropertyProcs properties{};
    int16_t result = 55;
    std::unique_ptr<PluginUI> window;
};

} // namespace
