#pragma once
// Helpers of the plug-in tests: they run inside the test bundle tree, so the
// plug-in code finds the fake program as its child.

#include "RPC/ChannelTestSupport.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"
#include "plugin/ThunkChild.h"
#include "support/TestFiles.h"

#include <climits>
#include <fstream>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace plugintest {

using TestSupport::slurp;
using TestSupport::testRoot;

// Tracing on and a log pair in the test's own folder; call first.
inline void traceOn()
{
    setenv("VORLA_RPC_LOG", "1", 1);
    initLogs();
}

inline std::string channelLog() { return slurp(thunkLogPath()); }

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline bool exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// Semaphores of this process's channel.
inline std::vector<std::string> ownSemaphores()
{
    std::vector<std::string> found;
    std::string base = "sem." + semaphoreBaseName(sharedFilePath());
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(base, 0) == 0)
                found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// Removes the names a dead process with this test's id (ids are reused) left
// behind, so that checks for this channel's names see only its own.
inline void removeLeftoverNames()
{
    for (const std::string& name : {masterSemaphoreName(sharedFilePath()), slaveSemaphoreName(sharedFilePath())})
        RpcNamedSemaphore::remove(name);
}

// No child of this process is left, not even a zombie.
inline bool noChildLeft()
{
    int status;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

inline void expectNothingLeft()
{
    EXPECT_FALSE(exists(sharedFilePath())) << "shared file";
    EXPECT_TRUE(ownSemaphores().empty()) << "semaphores";
    EXPECT_TRUE(noChildLeft()) << "child or zombie";
}

inline std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

inline std::string fakeChildPath() { return realPath(TEST_APP_BUNDLE) + "/Contents/MacOS/fake_child"; }

unsigned char inline childPattern(uint64_t i) { return static_cast<unsigned char>((i * 13 + 5) & 0xFF); }

// Sets up the channel and starts the fake child, as the active state does.
inline void startRun()
{
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    ASSERT_TRUE(broker.initBroker());
    ASSERT_TRUE(Vorla::Thunk::initChild());
}

inline void endRun()
{
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    broker.disconnectFromChild();
    Vorla::Thunk::doneChild();
    broker.doneBroker();
}

// Copies this test program into a fresh tree whose application names
// `program` (created with `mode`, or absent for mode 0) and runs `filter`.
inline int runInTree(const std::string& name, const char* program, mode_t mode, const std::string& filter)
{
    std::string app = testRoot() + "/" + name + "/Calmora.app";
    std::string plugin = app + "/Contents/PlugIns/CalmoraThunk.plugin";
    std::string cmd = "mkdir -p '" + plugin + "/Contents/MacOS' '" + app + "/Contents/MacOS' && cp '" +
                      std::string(TEST_APP_BUNDLE) + "/Contents/PlugIns/CalmoraThunk.plugin/Contents/Info.plist' '" +
                      plugin + "/Contents/' && cp /proc/" + std::to_string(getpid()) + "/exe '" + plugin +
                      "/Contents/MacOS/plugin_launch'";
    if (std::system(cmd.c_str()) != 0)
        return -1;
    std::ofstream(app + "/Contents/Info.plist")
        << "<plist><dict><key>CFBundleExecutable</key><string>" << program << "</string></dict></plist>";
    if (mode) {
        std::ofstream(app + "/Contents/MacOS/" + program) << "#!/bin/sh\nexit 0\n";
        chmod((app + "/Contents/MacOS/" + program).c_str(), mode);
    }
    std::string run = "'" + plugin + "/Contents/MacOS/plugin_launch' --gtest_also_run_disabled_tests "
                      "--gtest_filter=" + filter + " > '" + testRoot() + "/" + name + ".out' 2>&1";
    return std::system(run.c_str());
}


} // namespace plugintest
