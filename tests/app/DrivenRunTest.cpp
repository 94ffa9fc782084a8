// The filter window end to end, as a person uses it: the host stand-in runs
// the real plug-in with the dialog, the plug-in starts the real program, and
// the program's driver plays a committed step file (tests/app/scripts/)
// against the window on this case's X server, taking screenshots under
// build/screenshots/app/driven-run/.
//
// With CALMORA_UI_SHOTS given to the test run (tests/run-isolated.sh hands it
// on as CALMORA_TESTS_UI_SHOTS), the main run also puts the README's picture
// of the window there.

#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using TestSupport::slurp;

namespace {

const std::string kScripts = CALMORA_SOURCE_DIR "/tests/app/scripts/";
const std::string kShots = CALMORA_BUILD_DIR "/screenshots/app/driven-run/";
const std::string kRecorded = "descriptor saved: ";

struct HostRun {
    int exit = -1;
    std::string out; // the stand-in's output and error, with the program's
};

std::string root() { return TestSupport::testRoot(); }

// The run's recorded settings hold this scripting key with this value.
bool recordedValue(const std::string& descriptor, const char* keyAndType, int value)
{
    return descriptor.find(std::string(keyAndType) + " " + std::to_string(value) + "\n") != std::string::npos;
}

class DrivenRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A child the plug-in leaves would go to init once the host ends;
        // as the subreaper this test sees it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override
    {
        // Scale 1 on Xvfb's 100 dpi, and the classic algorithm (its
        // histogram, no AI models needed).
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
        store.setValue("UIScale", 1.0);
        store.setValue("OldAlgorithm", true);
        store.sync();
        // The project's own generated picture, as ./run.sh makes it.
        clean = root() + "/clean.png";
        noisy = root() + "/noisy.png";
        ASSERT_EQ(TestSupport::run({IMAGETOOL_EXE, "clean", clean, "640", "480"}).exitCode, 0);
        ASSERT_EQ(TestSupport::run({IMAGETOOL_EXE, "noise", clean, noisy, "20", "1"}).exitCode, 0);
        // Where the run records its settings; no file yet, so the window
        // starts from its own state (the first built-in preset).
        descriptor = root() + "/run.descriptor";
        output = root() + "/denoised.png";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        shots = kShots + name;
        fs::remove_all(shots);
        fs::create_directories(shots);
    }

    // The stand-in with the dialog over the noisy picture, the step file
    // driving the window; extra arguments and environment on top.
    HostRun runDriven(const std::string& script, const std::vector<std::string>& extra = {},
                      TestSupport::EnvChanges env = {}, bool withScript = true)
    {
        std::vector<std::string> args = {HOST_EXE,  "--plugin", PLUGIN_BUNDLE, "--in",   noisy,
                                          "--out",   output,     "--descriptor", descriptor};
        args.insert(args.end(), extra.begin(), extra.end());
        if (withScript) {
            env["CALMORA_UI_SCRIPT"] = script;
            env["CALMORA_UI_SHOTS"] = shots;
        }
        if (!env.count("VORLA_LOG_RULES"))
            env["VORLA_LOG_RULES"] = "default=warning;qt*=warning";
        TestSupport::ChildOptions options;
        options.env = env;
        options.in = "/dev/null";
        options.out = options.err = root() + "/host.out";
        const auto started = std::chrono::steady_clock::now();
        TestSupport::ChildProcess host;
        EXPECT_TRUE(host.start(args, options));
        hostPid = host.pid();
        EXPECT_TRUE(host.waitFor(std::chrono::seconds(240))) << "the driven run did not end";
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        HostRun r;
        r.exit = host.exitCode();
        r.out = slurp(options.out);
        return r;
    }

    bool shotExists(const std::string& name) const
    {
        std::error_code error;
        return fs::file_size(shots + "/" + name + ".png", error) > 0 && !error;
    }

    host::HostImage read(const std::string& path)
    {
        host::HostImage image;
        std::string error;
        EXPECT_TRUE(host::readImage(path, image, &error)) << error;
        return image;
    }

    std::string clean, noisy, descriptor, output, shots;
    double seconds = 0;
    pid_t hostPid = 0;
};

} // namespace

// The walk through the window: the first preview, 80 typed into the
// luminance noise level and Enter, the preset bar's modified name, Ctrl+R for
// the full run, OK. The recording then replays without the dialog to the
// same pixels.
TEST_F(DrivenRun, TheWindowFiltersTheGeneratedPictureAndItsRecordingReplaysTheSame)
{
    const HostRun r = runDriven(kScripts + "driven-run.steps");
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("selector Start (3) -> 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kRecorded + descriptor), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ui-script: line"), std::string::npos) << "the driver did not run\n" << r.out;

    const host::HostImage reference = read(clean);
    const double before = host::psnr(read(noisy), reference), after = host::psnr(read(output), reference);
    EXPECT_GE(after, before + 3.0) << "noisy " << before << " dB, denoised " << after << " dB";

    const std::string recorded = slurp(descriptor);
    EXPECT_TRUE(recordedValue(recorded, "6B4D4E6F 6C6F6E67", 1)) << recorded; // kMNo: classic
    EXPECT_TRUE(recordedValue(recorded, "6B414C4E 6C6F6E67", 80)) << recorded; // kALN: the typed 80
    for (const char* shot : {"loaded", "modified", "after"})
        EXPECT_TRUE(shotExists(shot)) << shot;

    // The README's picture, when the test run was given a folder for it.
    if (const char* readme = std::getenv("CALMORA_TESTS_UI_SHOTS"); readme && *readme) {
        fs::copy_file(shots + "/after.png", std::string(readme) + "/filter-window.png",
                      fs::copy_options::overwrite_existing);
    }

    // The same settings without the dialog, over the same input.
    const std::string replay = root() + "/replay.descriptor", replayed = root() + "/replayed.png";
    fs::copy_file(descriptor, replay);
    const TestSupport::RunResult again = TestSupport::run(
        {HOST_EXE, "--plugin", PLUGIN_BUNDLE, "--in", noisy, "--out", replayed, "--no-dialog", "--descriptor", replay},
        TestSupport::captured({{"VORLA_LOG_RULES", "default=warning"}}));
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    const host::HostImage windowRun = read(output), silentRun = read(replayed);
    EXPECT_EQ(windowRun.width, silentRun.width);
    EXPECT_EQ(windowRun.height, silentRun.height);
    EXPECT_TRUE(windowRun.data == silentRun.data) << "the replay differs from the dialog run";
    std::cout << "driven run: " << seconds << " s, PSNR noisy " << before << " dB, denoised " << after << " dB\n";
}

// "Don't apply" in the quit prompt after a full run: nothing is written and
// nothing recorded.
TEST_F(DrivenRun, DontApplyAfterAFullRunWritesAndRecordsNothing)
{
    const HostRun r = runDriven(kScripts + "quit-without-applying.steps");
    EXPECT_NE(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("selector Start (3) -> -128"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("answering"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(fs::exists(descriptor));
    EXPECT_EQ(r.out.find(kRecorded), std::string::npos) << r.out;
}

// The window cannot load the host's document (a duotone one, which the
// plug-in accepts): its error box, answered by the driver, then -128 and no
// process left. (The window's load never asks the host's abortProc, so a
// host abort, --abort-after, has nothing to stop there; a host that fails a
// read ends the whole call with the channel's error instead.)
TEST_F(DrivenRun, ADocumentTheWindowCannotLoadShowsTheErrorAndEndsCancelled)
{
    const HostRun r = runDriven(kScripts + "load-error.steps", {"--mode", "8"});
    EXPECT_NE(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("Error loading image data from host application"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("answering"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("selector Start (3) -> -128"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(TestSupport::leftoversOfHostRun(hostPid), "");
}

// The child killed while its window is open (stopped where the loaded
// image's first preview is asked for): the host call fails and nothing of
// the run is left.
TEST_F(DrivenRun, KillingTheChildWhileTheWindowIsOpenLeavesNothing)
{
    std::vector<std::string> args = {HOST_EXE,  "--plugin", PLUGIN_BUNDLE, "--in",   noisy,
                                      "--out",   output,     "--descriptor", descriptor};
    TestSupport::ChildOptions options;
    options.env = {{"CALMORA_STOP_AT", "hLFE.-3"},
                   {"VORLA_LOG_RULES", "default=debug;lib.adobeplugin=debug;qt*=warning"},
                   {"CALMORA_UI_SCRIPT", kScripts + "open-and-close.steps"}};
    options.in = "/dev/null";
    options.out = options.err = root() + "/host.out";
    TestSupport::ChildProcess host;
    ASSERT_TRUE(host.start(args, options));
    pid_t child = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end && host.running()) {
        if (!child)
            child = TestSupport::childOf(host.pid());
        if (child && TestSupport::procStatField(child, 3) == "T")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(host.running() && child && TestSupport::procStatField(child, 3) == "T")
        << "the child never stopped with its window open\n" << slurp(options.out);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_TRUE(host.waitFor(std::chrono::seconds(60))) << "the host still waits after the child was killed\n"
                                                        << slurp(options.out);
    const std::string report = slurp(options.out);
    EXPECT_NE(host.exitCode(), 0) << report;
    const size_t at = report.find("selector Start (3) -> ");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_NE(std::atoi(report.c_str() + at + 22), 0) << report;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(TestSupport::leftoversOfHostRun(host.pid()), "");
}

// A step file the driver refuses, and a step that does not finish: the run
// ends within the limit with the step's line on standard error, a last
// screenshot and -128.
TEST_F(DrivenRun, ABadStepEndsTheRunWithItsLineAndALastScreenshot)
{
    struct Case {
        const char* script;
        const char* message;
        const char* shot;
    } cases[] = {
        {"unknown-step.steps", "ui-script: line 4: press-everything now: unknown step \"press-everything\"",
         "failed-line-4"},
        {"timed-out-step.steps", "ui-script: line 5: click noSuchButton: not done within 3000 ms: no widget is named",
         "failed-line-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const HostRun r = runDriven(kScripts + c.script);
        EXPECT_NE(r.exit, 0) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("selector Start (3) -> -128"), std::string::npos) << r.out;
        EXPECT_TRUE(shotExists(c.shot)) << r.out;
        EXPECT_FALSE(fs::exists(output));
        // The load and its preview, the 3 s limit and the closing: far
        // below the default limit of a step.
        EXPECT_LT(seconds, 50.0);
    }
}
