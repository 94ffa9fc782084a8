#pragma once
// Shared by the channel tests and their peer program: a minimal end that
// sends a message and waits for the other side's answer, and process helpers.

#include "RPC/RpcChannelEnd.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcStream.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace channeltest {

// Sends, then waits (10 ms slices, at most `timeoutMs`) for an answer in the
// other side's code range. A wake-up that still shows this side's own code
// counts as a doubled wake-up and is an error; so is a timeout (lost one).
class TestPort : public RpcStreamPort {
public:
    explicit TestPort(RpcChannelEnd::Role role) : end(role) {}

    RpcMsgPad* streamPad() override { return end.pad(); }

    bool send_message(int32_t code, const void* payload, uint32_t length) override
    {
        end.store(code, payload, length);
        end.wakePeer();
        return waitAnswer();
    }

    bool waitAnswer()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!end.waitOwn(10))
                continue;
            int32_t code = end.pad()->get_message_code();
            bool answer = end.role() == RpcChannelEnd::Role::Master ? isS2MCode(code) : isM2SCode(code);
            if (!answer) {
                ++doubledWakeups;
                return false;
            }
            return true;
        }
        ++lostWakeups;
        return false;
    }

    RpcChannelEnd end;
    int timeoutMs = 20000;
    int doubledWakeups = 0;
    int lostWakeups = 0;
};

struct ProcessResult {
    int status = -1;
    std::string err;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts `argv` with extra environment settings (a value of nullptr unsets
// the variable); standard error goes to a file that `wait` returns.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env = {})
    {
        const char* root = std::getenv("CALMORA_TEST_ROOT");
        errPath_ = std::string(root ? root : "/tmp") + "/child-stderr-" + std::to_string(counter()++);
        pid_ = fork();
        if (pid_ == 0) {
            for (auto& [k, v] : env) {
                if (v)
                    setenv(k.c_str(), v, 1);
                else
                    unsetenv(k.c_str());
            }
            int fd = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 2);
                close(fd);
            }
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    ProcessResult wait()
    {
        ProcessResult r;
        waitpid(pid_, &r.status, 0);
        pid_ = -1;
        r.err = readFile(errPath_);
        return r;
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    pid_t pid_ = -1;
    std::string errPath_;
};

inline ProcessResult run(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env = {})
{
    return Child(argv, env).wait();
}

inline std::string testRoot()
{
    const char* root = std::getenv("CALMORA_TEST_ROOT");
    return root ? root : "/tmp";
}

} // namespace channeltest
