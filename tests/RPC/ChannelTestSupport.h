#pragma once
// Shared by the channel tests and their peer program: a minimal end that
// sends a message and waits for the other side's answer.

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

} // namespace channeltest
