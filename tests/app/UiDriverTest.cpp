// The driver's start with the window, in this process over a fake host
// document: the window's maker starts it only when the test-hook guard holds
// and CALMORA_UI_SCRIPT is set. Without the variable nothing of it exists;
// without the guard it reads no file and says so in one log line.

#include "FilterWindowFixture.h"

#include "app/UiDriver.h"
#include "filter/FilterWindow.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

const char kIgnored[] = "CALMORA_UI_SCRIPT is set but test hooks are off in this process: ignored";

// Counts the opens and reads of one file while it lives.
class FileWatch {
public:
    explicit FileWatch(const std::string& path)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Events since the last call.
    int events()
    {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_ = -1;
};

class DriverStart : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        registerPluginUI();
        script = TestSupport::inTestRoot("steps");
        std::ofstream(script) << "wait-idle\nclose\n";
    }
    void TearDown() override
    {
        made.reset();
        unsetenv("CALMORA_UI_SCRIPT");
        Vorla::setFilterWindowFactory(nullptr);
        Window::TearDown();
    }

    // A window from the maker the program registers, shown and loaded.
    PluginUI& makeByFactory()
    {
        made = Vorla::filterWindowFactory()(&host->record, &result);
        auto* w = dynamic_cast<PluginUI*>(made.get());
        EXPECT_NE(w, nullptr);
        return *w;
    }

    std::string script;
    std::unique_ptr<Vorla::FilterWindow> made;
};

} // namespace

TEST_F(DriverStart, WithoutTheVariableNothingOfTheDriverExists)
{
    unsetenv("CALMORA_UI_SCRIPT");
    PluginUI& w = makeByFactory();
    EXPECT_TRUE(w.findChildren<Vorla::App::UiDriver*>().isEmpty());
    setenv("CALMORA_UI_SCRIPT", "", 1);
    made.reset();
    PluginUI& again = makeByFactory();
    EXPECT_TRUE(again.findChildren<Vorla::App::UiDriver*>().isEmpty());
    EXPECT_EQ(log->countContaining("CALMORA_UI_SCRIPT"), 0);
}

// Without the guard (neither hook variable) the variable is ignored with
// one line, the file is never opened, and no driver, timer or filter is
// there.
TEST_F(DriverStart, WithoutTheGuardTheFileIsNotReadAndOneLineSaysSo)
{
    unsetenv("CALMORA_TEST_HOOKS");
    unsetenv("CALMORA_TEST_TOKEN");
    setenv("CALMORA_UI_SCRIPT", script.c_str(), 1);
    FileWatch watch(script);
    ASSERT_TRUE(watch.valid());
    PluginUI& w = makeByFactory();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Loaded, its first preview made.
    ASSERT_TRUE(waitUntil([&] {
        return w.hasImage() && w.isEnabled() && !w.previewThread()->inProgress && !w.previewThread()->isRunning();
    }));
    EXPECT_TRUE(w.findChildren<Vorla::App::UiDriver*>().isEmpty());
    EXPECT_EQ(watch.events(), 0) << "the step file was opened or read";
    EXPECT_EQ(log->countContaining(kIgnored), 1) << log->texts().join('\n').toStdString();
    EXPECT_EQ(log->countContaining("CALMORA_UI_SCRIPT"), 1);
    // A second window of the process says nothing more.
    made.reset();
    makeByFactory();
    EXPECT_EQ(log->countContaining("CALMORA_UI_SCRIPT"), 1);
    EXPECT_EQ(watch.events(), 0);
}

// With the guard the same maker starts the driver, which plays the file:
// the window closes once idle.
TEST_F(DriverStart, WithTheGuardTheDriverPlaysTheFile)
{
    ASSERT_NE(std::getenv("CALMORA_TEST_HOOKS"), nullptr) << "tests/run-isolated.sh sets up the guard";
    setenv("CALMORA_UI_SCRIPT", script.c_str(), 1);
    FileWatch watch(script);
    PluginUI& w = makeByFactory();
    EXPECT_EQ(w.findChildren<Vorla::App::UiDriver*>().size(), 1);
    EXPECT_GT(watch.events(), 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }, 120000)) << "the driver did not close the window";
    EXPECT_EQ(result, -128);
}
