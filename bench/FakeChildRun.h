// The plug-in's channel to the scripted fake child (FAKE_CHILD, a path the
// benchmark target defines), set up for one benchmark and torn down at its end.
#pragma once

#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"
#include "plugin/ThunkChild.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace BenchFakeChild {

inline Vorla::Thunk::ChildHandle g_child;
inline bool running() { return Vorla::Thunk::isProcessRunning(g_child); }
inline int childId() { return g_child.pid; }

// Starts the fake child running the given steps over and over and connects
// the broker to it, in spin or semaphore mode.
class Run {
public:
    explicit Run(const std::string& steps, bool spin = false)
    {
        setenv("FAKE_CHILD_STEPS", steps.c_str(), 1);
        setenv("FAKE_CHILD_LOOP", "1", 1);
        RpcMasterBroker& b = RpcMasterBroker::instance();
        b.initBroker(spin);
        std::string path = sharedFilePath();
        const char* args[] = {path.c_str(), "/dev/null", "/dev/null"};
        g_child = Vorla::Thunk::startProcess(FAKE_CHILD, 3, args);
        b.setChildWatch({&running, &childId});
        ok_ = b.connectToChild();
    }
    ~Run()
    {
        RpcMasterBroker& b = RpcMasterBroker::instance();
        b.disconnectFromChild();
        int status;
        if (g_child.pid > 0 && !g_child.reaped)
            waitpid(g_child.pid, &status, 0);
        g_child = Vorla::Thunk::ChildHandle();
        b.doneBroker();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace BenchFakeChild
