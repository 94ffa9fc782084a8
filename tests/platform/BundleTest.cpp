/*
 * Exercises bundle lookup and Info.plist reading from the outside. Small bundle folders written
 * under the test root show which fallback text comes back when a plist or a key is absent. A
 * module loaded with dlopen and a program run as a child process look up their own bundle, since
 * that answer depends on where the code itself was loaded from. The remaining tests read the built
 * application and plug-in bundles and load a library from the application's Frameworks folder.
 */
#include "platform/Bundle.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace Vorla::Platform;

namespace {

using TestSupport::testRoot;

std::string root() { return testRoot(); }

// A bundle folder with the given Info.plist text (nullptr: none).
std::string makeBundle(const std::string& name, const char* plist)
{
    std::string dir = root() + "/" + name;
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/Contents").c_str(), 0700);
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // plist is on disk before the path is returned.
    if (plist)
        std::ofstream(dir + "/Contents/Info.plist") << plist;
    return dir;
}

std::string runAndRead(const std::string& command) { return TestSupport::runShell(command).out; }

const char* goodPlist = "<plist><dict><key>CFBundleName</key><string>Good</string>"
                        "<key>CFBundleExecutable</key><string>Good</string>"
                        "<key>Flag</key><true/></dict></plist>";

} // namespace

TEST(PlatformBundle, InfoStringFallbacks)
{
    Bundle good = Bundle::atPath(makeBundle("Good.app", goodPlist));
    Bundle none = Bundle::atPath(makeBundle("None.app", nullptr));
    // Two plists that exist and still give no info: one ends inside its dict, the other is
    // complete but has an array at its root.
    Bundle broken = Bundle::atPath(makeBundle("Broken.app", "<plist><dict><key>x</key>"));
    Bundle notDict = Bundle::atPath(makeBundle("Array.app", "<plist><array/></plist>"));
    struct {
        const Bundle* bundle;
        const char* key;
        const char* expected;
    } cases[] = {
        {&good, "CFBundleName", "Good"},
        {&good, "CFBundleVersion", "[No value for CFBundleVersion]"},
        {&good, "Flag", "[not a string]"},
        {&none, "CFBundleName", "[no info]"},
        {&broken, "CFBundleName", "[no info]"},
        {&notDict, "CFBundleName", "[no info]"},
        {nullptr, "CFBundleName", "[no bundle]"},
    };
    for (auto& c : cases)
        EXPECT_EQ(infoString(c.bundle, c.key), c.expected) << c.key;
    // The path is built from CFBundleExecutable; without an Info.plist there is no such name, and
    // the result is empty.
    EXPECT_EQ(good.executablePath(), good.path() + "/Contents/MacOS/Good");
    EXPECT_FALSE(none.executablePath());
}

TEST(PlatformBundle, ModuleFindsItsBundleByIdentifier)
{
    void* module = dlopen(PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto probe = reinterpret_cast<int (*)(const char*, char*, int)>(dlsym(module, "probeOwnBundle"));
    ASSERT_TRUE(probe);
    char out[4096];
    ASSERT_EQ(probe("com.vorla.test.ProbeBundle", out, sizeof out), 1);
    // The probe is expected to answer with links resolved, so the configured path goes through
    // realpath before the comparison.
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(PROBE_BUNDLE, real));
    EXPECT_EQ(std::string(out), std::string(real) + "|ProbeBundle");
    // The probe returns 0 when ownBundle finds nothing, and leaves the buffer alone.
    EXPECT_EQ(probe("com.vorla.CalmoraThunk", out, sizeof out), 0) << "another identifier is refused";
    dlclose(module);

    // The test program itself lies in no bundle.
    EXPECT_FALSE(bundleContaining(reinterpret_cast<const void*>(&root)));
}

TEST(PlatformBundle, MainBundle)
{
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(MAIN_PROBE_APP, real));
    EXPECT_EQ(runAndRead(MAIN_PROBE), std::string(real) + "|MainProbe\n");

    // Outside an .app/Contents/MacOS folder the program's own folder is its bundle.
    std::string dir = root() + "/loose";
    mkdir(dir.c_str(), 0700);
    std::string copy = dir + "/main_bundle_probe";
    ASSERT_EQ(std::system(("cp '" + std::string(MAIN_PROBE) + "' '" + copy + "'").c_str()), 0);
    ASSERT_TRUE(realpath(dir.c_str(), real));
    // The loose folder has no Info.plist, so the name falls back while the path is still the
    // folder's.
    EXPECT_EQ(runAndRead(copy), std::string(real) + "|[no info]\n");
}

TEST(PlatformBundle, BuildTreeCarriesTheFourKeys)
{
    struct {
        const char* bundle;
        const char* executable;
        const char* name;
        const char* identifier;
    } cases[] = {
        {APP_BUNDLE, "Calmora", "Calmora", CALMORA_APP_IDENTIFIER},
        {PLUGIN_BUNDLE, "CalmoraThunk.so", "CalmoraThunk", CALMORA_PLUGIN_IDENTIFIER},
    };
    for (auto& c : cases) {
        Bundle b = Bundle::atPath(c.bundle);
        ASSERT_TRUE(b.info()) << c.bundle;
        EXPECT_EQ(b.string("CFBundleExecutable"), c.executable);
        EXPECT_EQ(b.string("CFBundleName"), c.name);
        EXPECT_EQ(b.string("CFBundleVersion"), "13.1.3293.29222");
        EXPECT_EQ(b.identifier(), c.identifier);
    }
    EXPECT_STREQ(CALMORA_VERSION_TEXT, "13.1.3293.29222");
}

TEST(PlatformBundle, FrameworksHoldOnnxRuntime)
{
    std::string lib = std::string(APP_BUNDLE) + "/Contents/Frameworks/libonnxruntime.so";
    // RTLD_NOW resolves the library's undefined functions during the load, so an unmet dependency
    // fails here with dlerror's text.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    EXPECT_TRUE(dlsym(handle, "OrtGetApiBase"));
    // Not unloaded: the library keeps threads of its own.
}
