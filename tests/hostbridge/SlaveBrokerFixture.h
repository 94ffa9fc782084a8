#pragma once
// The child's end of the channel inside one process: the plug-in's broker
// answers from a thread, the child's broker runs on the test's thread.

#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"
#include "RPC/RpcSlaveBroker.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <semaphore.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

inline std::string root() { return TestSupport::testRoot(); }

inline std::string channelLog() { return TestSupport::slurp(root() + "/thunk.log"); }

inline std::vector<unsigned char> pattern(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 13 + 5);
    return v;
}

// Opens the channel: the plug-in's end here, the child's end beside it.
class SlaveBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORLA_RPC_LOG", "1", 1);
        setLogPaths(root() + "/thunk.log", root() + "/app.log");
        master().initBroker(false);
        ASSERT_TRUE(RpcSlaveBroker::initBroker(sharedFilePath().c_str()));
    }
    void TearDown() override
    {
        if (plugin.joinable())
            plugin.join();
        RpcSlaveBroker::doneBroker();
        master().doneBroker();
    }
    static RpcMasterBroker& master() { return RpcMasterBroker::instance(); }

    // The plug-in's side: M2S_Init first (the child takes it with
    // slave_wait), then `script` with the child's first message in the pad.
    void runPlugin(std::function<void()> script)
    {
        plugin = std::thread([script] {
            uint32_t init[2] = {8, 0};
            master().send_message(M2S_Init, init, 8);
            script();
        });
        ASSERT_TRUE(slave_wait(5000));
        ASSERT_EQ(RpcSlaveBroker::message_code(), M2S_Init);
    }

    std::thread plugin;
};

// The plug-in's last answer of a script: written and woken without waiting.
inline void answerAndLeave(int32_t code, const void* payload, uint32_t length)
{
    RpcMsgPad* p = RpcMasterBroker::instance().pad();
    if (length)
        std::memcpy(p->data(), payload, length);
    p->set_data_size(length);
    p->set_message_code(code);
    sem_t* s = sem_open(slaveSemaphoreName(sharedFilePath()).c_str(), 0);
    sem_post(s);
    sem_close(s);
}

} // namespace
