// ./run.sh over the build's host stand-in, plug-in and program (its set-up
// and build steps skipped): a sample, the demo, two runs at once, and the
// ways a run fails, each with its exit status and an existing OUTPUT kept.
// --dialog without a display and with one nobody serves here; with this
// case's X server (built as host_run_script_dialog, kind display) a step file
// presses OK in the window.

#include "HostFixtures.h"
#include "host/ImageFile.h"
#include "host/ImageNoise.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::RunResult;
using hosttest::runCommand;

namespace {

const std::string kBuild = CALMORA_BUILD_DIR;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string runScript(const std::vector<std::string>& args)
{
    std::string command = "CALMORA_RUN_NO_BUILD=1 CALMORA_BUILD=" + quoted(kBuild) + " " +
                          quoted(CALMORA_SOURCE_DIR "/run.sh");
    for (const std::string& a : args)
        command += " " + quoted(a);
    return command + " </dev/null";
}

[[maybe_unused]] RunResult run(const std::vector<std::string>& args) { return runCommand(runScript(args)); }

using TestSupport::slurp;

[[maybe_unused]] std::string noisySample(const std::string& dir, const std::string& name, int depth, unsigned seed)
{
    host::HostImage image = host::cleanPicture(96, 64, depth);
    host::addGaussianNoise(image, 20.0 / 255.0, seed);
    const std::string path = dir + "/" + name;
    std::string error;
    EXPECT_TRUE(host::writeImage(path, image, &error)) << error;
    return path;
}

[[maybe_unused]] host::HostImage read(const std::string& path)
{
    host::HostImage image;
    std::string error;
    EXPECT_TRUE(host::readImage(path, image, &error)) << error;
    return image;
}

// The work folders the runs of an output named, each of which must be gone.
std::vector<std::string> workFolders(const std::string& output)
{
    std::vector<std::string> found;
    const std::string key = "run: work folder ";
    for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
        const size_t end = output.find('\n', at);
        found.push_back(output.substr(at + key.size(), end - at - key.size()));
    }
    return found;
}

void expectWorkFoldersGone(const std::string& output, size_t runs)
{
    const std::vector<std::string> folders = workFolders(output);
    EXPECT_EQ(folders.size(), runs) << output;
    for (const std::string& f : folders) {
        EXPECT_EQ(f.rfind(kBuild + "/run/work.", 0), 0u) << f;
        EXPECT_NE(access(f.c_str(), F_OK), 0) << f << " is still there";
    }
}

double number(const std::string& text, const std::string& after)
{
    const size_t at = text.find(after);
    return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + after.size());
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        dir = hosttest::scratchDir();
    }
    std::string dir;
};

} // namespace

#ifndef RUN_SCRIPT_WITH_DISPLAY

TEST_F(RunScript, FiltersASampleInto8And16BitOutputs)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const std::string in = noisySample(dir, "in" + std::to_string(depth) + ".png", depth, 3);
        const std::string out = dir + "/out" + std::to_string(depth) + ".tif";
        RunResult r = run({in, out});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(r.has("selector Start (3) -> 0")) << r.out;
        const host::HostImage result = read(out);
        EXPECT_EQ(result.width, 96);
        EXPECT_EQ(result.height, 64);
        EXPECT_EQ(result.depth, depth);
        const host::HostImage clean = host::cleanPicture(96, 64, depth);
        EXPECT_GT(host::psnr(result, clean), host::psnr(read(in), clean) + 2.0);
        expectWorkFoldersGone(r.out, 1);
    }
}

TEST_F(RunScript, TheDemoPrintsItsFilesAndABetterPsnr)
{
    RunResult r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.has("denoised image: " + kBuild + "/run/denoised.png")) << r.out;
    EXPECT_TRUE(r.has("noisy image:    " + kBuild + "/run/noisy.png")) << r.out;
    const double noisy = number(r.out, "PSNR noisy:"), denoised = number(r.out, "PSNR denoised:");
    EXPECT_GT(noisy, 15.0) << r.out;
    EXPECT_GT(denoised, noisy + 3.0) << r.out;
    EXPECT_EQ(read(kBuild + "/run/denoised.png").width, 640);
    expectWorkFoldersGone(r.out, 1);
}

// Each run works in a folder of its own: two at once both write their
// results.
TEST_F(RunScript, TwoRunsAtOnceKeepTheirOwnFiles)
{
    const std::string a = noisySample(dir, "a.png", 8, 4), b = noisySample(dir, "b.png", 8, 5);
    RunResult r = runCommand("(" + runScript({a, dir + "/a-out.png"}) + " > " + quoted(dir + "/a.log") +
                             " 2>&1; echo \"a $?\") & (" + runScript({b, dir + "/b-out.png"}) + " > " +
                             quoted(dir + "/b.log") + " 2>&1; echo \"b $?\") & wait");
    EXPECT_TRUE(r.has("a 0")) << r.out << slurp(dir + "/a.log");
    EXPECT_TRUE(r.has("b 0")) << r.out << slurp(dir + "/b.log");
    EXPECT_EQ(read(dir + "/a-out.png").width, 96);
    EXPECT_EQ(read(dir + "/b-out.png").width, 96);
    EXPECT_NE(slurp(dir + "/a-out.png"), slurp(dir + "/b-out.png"));
    const std::string logs = slurp(dir + "/a.log") + slurp(dir + "/b.log");
    expectWorkFoldersGone(logs, 2);
    EXPECT_NE(workFolders(logs)[0], workFolders(logs)[1]);
}

// Bad arguments end with 2 before anything is filtered; a filter that fails
// ends with 1. An existing OUTPUT stays as it was in every case.
TEST_F(RunScript, FailuresKeepAnExistingOutput)
{
    const std::string in = noisySample(dir, "in.png", 8, 6);
    std::ofstream(dir + "/text.png") << "not an image\n";
    const std::string old = "the previous result\n";
    struct Case {
        const char* name;
        std::vector<std::string> args; // OUTPUT is added unless empty
        std::string output;
        int status;
        const char* expected;
    } cases[] = {
        {"no input file", {dir + "/absent.png"}, dir + "/out.png", 2, "run: cannot read"},
        {"not an image", {dir + "/text.png"}, dir + "/out.png", 2, "neither a TIFF nor a PNG file"},
        {"missing folder", {in}, dir + "/missing/out.png", 2, "no folder"},
        {"unknown type", {in}, dir + "/out.jpg", 2, "unknown output type"},
        {"a folder in the way", {in}, dir, 2, "not a regular file"},
        {"no output named", {in}, "", 2, "give INPUT and OUTPUT, or neither"},
        {"unknown descriptor", {in}, dir + "/out.png", 2, "no descriptor file"},
        {"the filter fails", {in}, dir + "/out.png", 1, "selector Start (3) -> -128"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool file = !c.output.empty() && c.output != dir && c.output.find("/missing/") == std::string::npos;
        if (file)
            std::ofstream(c.output) << old;
        std::vector<std::string> args = c.args;
        if (!c.output.empty())
            args.push_back(c.output);
        if (std::string(c.name) == "unknown descriptor") {
            args.push_back("--descriptor");
            args.push_back(dir + "/absent.descriptor");
        }
        if (std::string(c.name) == "the filter fails") {
            args.push_back("--mode"); // indexed colour: refused by the plug-in
            args.push_back("2");
        }
        RunResult r = run(args);
        EXPECT_EQ(r.exitCode, c.status) << r.out;
        EXPECT_TRUE(r.has(c.expected)) << c.expected << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_FALSE(r.has("selector")) << "refused before the filter ran\n" << r.out;
        }
        if (file) {
            EXPECT_EQ(slurp(c.output), old);
        }
        expectWorkFoldersGone(r.out, r.has("run: plug-in") ? 1 : 0);
    }
}

// OUTPUT on another, full file system (a small one in a mount namespace of
// the test's own): the write fails, the old OUTPUT stays and nothing is
// left beside it.
TEST_F(RunScript, AFullDiskKeepsTheExistingOutput)
{
    if (runCommand("unshare -rm true").exitCode != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    host::HostImage big = host::cleanPicture(400, 300, 16);
    host::addGaussianNoise(big, 0.2, 7);
    std::string error;
    ASSERT_TRUE(host::writeImage(dir + "/big.tif", big, &error)) << error;
    const std::string disk = dir + "/disk";
    ASSERT_EQ(runCommand("mkdir " + quoted(disk)).exitCode, 0);
    std::ofstream(dir + "/old.tif") << "the previous result\n";
    const std::string script = dir + "/full-disk.sh";
    std::ofstream(script) << "mount -t tmpfs -o size=256k tmpfs " << quoted(disk) << " || exit 9\n"
                          << "cp " << quoted(dir + "/old.tif") << " " << quoted(disk + "/out.tif") << "\n"
                          << runScript({dir + "/big.tif", disk + "/out.tif"}) << "\n"
                          << "echo \"status $?\"\n"
                          << "cmp " << quoted(dir + "/old.tif") << " " << quoted(disk + "/out.tif") << " && echo kept\n"
                          << "echo \"files $(ls -A " << quoted(disk) << " | tr '\\n' ' ')\"\n";
    RunResult r = runCommand("unshare -rm sh " + quoted(script));
    EXPECT_TRUE(r.has("status 2")) << r.out;
    EXPECT_TRUE(r.has("kept")) << r.out;
    EXPECT_TRUE(r.has("files out.tif \n")) << r.out;
    expectWorkFoldersGone(r.out, 1);
}

// No DISPLAY: --dialog stops before anything is set up, built or run.
TEST_F(RunScript, TheDialogWithoutADisplayStopsAtOnce)
{
    const std::string in = noisySample(dir, "in.png", 8, 8);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dialog"}, std::vector<std::string>{"--dialog", in, dir + "/out.png"}}) {
        RunResult r = runCommand("env -u DISPLAY " + runScript(args) + " 2>&1");
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_EQ(r.out, "run: --dialog needs a display, and DISPLAY is not set (the default run needs none)\n");
    }
    EXPECT_NE(access((dir + "/out.png").c_str(), F_OK), 0);
}

// A DISPLAY that names no server: the program's alert and a failure, no
// output; the default run beside it needs no display and succeeds.
TEST_F(RunScript, TheDialogOnADisplayNobodyServesFails)
{
    const std::string in = noisySample(dir, "in.png", 8, 9);
    // No server of this number on this machine.
    std::string display = ":7391";
    ASSERT_NE(access("/tmp/.X11-unix/X7391", F_OK), 0);
    RunResult r = runCommand("DISPLAY=" + display + " " + runScript({"--dialog", in, dir + "/out.png"}) + " 2>&1");
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.has("The filter window needs a display.")) << r.out;
    EXPECT_TRUE(r.has("selector Start (3) -> -128")) << r.out;
    EXPECT_NE(access((dir + "/out.png").c_str(), F_OK), 0);
    expectWorkFoldersGone(r.out, 1);

    RunResult plain = runCommand("DISPLAY=" + display + " " + runScript({"--no-dialog", in, dir + "/out.png"}) + " 2>&1");
    EXPECT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_EQ(access((dir + "/out.png").c_str(), F_OK), 0);
}

#else // RUN_SCRIPT_WITH_DISPLAY

// On this case's X server, the window driven by a step file that presses
// OK once the first preview is there: the demo's lines, both PSNR values and
// the recorded settings.
TEST_F(RunScript, TheDialogOnTheDisplayRecordsTheRunsSettings)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    {
        // The classic algorithm at scale 1 in this case's private settings.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
        store.setValue("UIScale", 1.0);
        store.setValue("OldAlgorithm", true);
        store.sync();
    }
    const std::string recorded = kBuild + "/run/recorded.descriptor";
    RunResult r = runCommand("CALMORA_UI_SCRIPT=" + quoted(CALMORA_SOURCE_DIR "/tests/app/scripts/press-ok.steps") +
                             " " + runScript({"--dialog"}) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.has("selector Start (3) -> 0")) << r.out;
    EXPECT_TRUE(r.has("ui-script: line")) << "the step file did not drive the window\n" << r.out;
    EXPECT_TRUE(r.has("denoised image: " + kBuild + "/run/denoised.png")) << r.out;
    const double noisy = number(r.out, "PSNR noisy:"), denoised = number(r.out, "PSNR denoised:");
    EXPECT_GT(noisy, 15.0) << r.out;
    EXPECT_GT(denoised, noisy + 3.0) << r.out;
    EXPECT_TRUE(r.has("recorded descriptor: " + recorded)) << r.out;
    const std::string settings = slurp(recorded);
    EXPECT_NE(settings.find("6B4D4E6F 6C6F6E67 1\n"), std::string::npos) << settings; // kMNo: classic
    expectWorkFoldersGone(r.out, 1);
}

#endif // RUN_SCRIPT_WITH_DISPLAY
