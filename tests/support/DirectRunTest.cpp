#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using namespace TestSupport;

// A program run by hand has no CALMORA_TEST_ROOT: it must not write into the
// HOME it was started with, and its private folders go when it ends.
TEST(DirectRun, SettingsStayOutOfTheCallersHome)
{
    const fs::path home = fs::path(std::getenv("CALMORA_TEST_ROOT")) / "callers-home";
    fs::create_directories(home);
    const RunResult r = run({SETTINGS_PROBE},
                            captured({{"CALMORA_TEST_ROOT", std::nullopt},
                                      {"HOME", home.string()},
                                      {"XDG_CONFIG_HOME", std::nullopt}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("run outside ctest"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(home)) << "wrote into the caller's HOME: " << r.out;
    const fs::path written = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(written.filename(), "Calmora.conf");
    EXPECT_FALSE(fs::exists(written)) << "the private folders outlived the program";
}

// Under ctest the wrapper's folders are used as they are.
TEST(DirectRun, ARunUnderTheWrapperKeepsItsFolders)
{
    const RunResult r = run({SETTINGS_PROBE}, captured());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("run outside ctest"), std::string::npos) << r.err;
    const std::string written = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(written.rfind(std::getenv("XDG_CONFIG_HOME"), 0), 0u) << written;
}
