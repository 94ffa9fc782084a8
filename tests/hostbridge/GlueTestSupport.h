#pragma once
// The plug-in's side for the child-program tests: this process creates the
// channel with the plug-in's broker, starts the real program as its child
// and scripts the messages itself.

#include "RPC/RpcCodes.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <semaphore.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace gluetest {

inline std::string root() { return TestSupport::testRoot(); }

using TestSupport::slurp;

// A test may name another program built like the real one (SLAVE_PROGRAM).
inline std::string programPath()
{
#ifdef SLAVE_PROGRAM
    return SLAVE_PROGRAM;
#else
    return std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/MacOS/Calmora";
#endif
}

// The plug-in's broker over a channel in this process, with the real program
// as the child.
class Master {
public:
    explicit Master(bool spin = false, TestSupport::EnvChanges env = {{"VORLA_RPC_LOG", "1"}})
        : env_(std::move(env))
    {
        current() = this;
        broker().setChildWatch({[] { return current()->child && current()->child->running(); },
                                [] { return current()->child ? int(current()->child->pid()) : 0; }});
        broker().initBroker(spin);
    }
    ~Master()
    {
        child.reset();
        broker().doneBroker();
        current() = nullptr;
    }

    static RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }
    RpcMsgPad* pad() { return broker().pad(); }
    std::string channelLog() const { return root() + "/thunk.log"; }
    std::string programLog() const { return root() + "/app.log"; }

    void start()
    {
        child = std::make_unique<TestSupport::ChildProcess>(
            std::vector<std::string>{programPath(), sharedFilePath(), channelLog(), programLog()},
            TestSupport::captured(env_));
    }

    // Sends a message and returns whether an answer came (false: the child ended).
    // A wake-up from a child that is ending (its exit wakes the plug-in
    // while the pad still holds this side's message) counts as no answer.
    bool send(int32_t code, const void* payload = nullptr, uint32_t length = 0)
    {
        try {
            return broker().send_message(code, payload, length);
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    // The plug-in's stop: M2S_Stop and one wake-up, waiting for nothing.
    void stop() { broker().disconnectFromChild(); }
    bool handshake(int32_t entry = 0)
    {
        uint32_t init[2] = {8, uint32_t(entry)};
        return send(M2S_Init, init, 8) && broker().message_code() == S2M_Inited;
    }
    // The answer now in the pad.
    int32_t code() { return broker().message_code(); }
    uint32_t size() { return broker().data_size(); }
    template <class T>
    T at(size_t offset)
    {
        T v;
        std::memcpy(&v, pad()->data() + offset, sizeof v);
        return v;
    }
    int wait() { return child->wait(); }
    std::string log() const { return slurp(channelLog()); }

    std::unique_ptr<TestSupport::ChildProcess> child;

private:
    static Master*& current()
    {
        static Master* m = nullptr;
        return m;
    }
    TestSupport::EnvChanges env_;
};

} // namespace gluetest
