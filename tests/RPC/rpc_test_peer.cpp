// The other process of the channel tests: a child end that answers per a
// small script, and probes of the process-wide log state.

#include "ChannelTestSupport.h"
#include "RPC/RpcLog.h"

#include <cstdlib>
#include <map>

using namespace channeltest;

namespace {

// Counts what went out through a port, per code.
class CountingPort : public RpcStreamPort {
public:
    // Wraps the port, which must outlive it, and passes calls on unchanged.
    explicit CountingPort(TestPort& port) : port_(port) {}
    RpcMsgPad* streamPad() override { return port_.streamPad(); }
    bool send_message(int32_t code, const void* payload, uint32_t length) override
    {
        // Counted before the call, so a failed send is included.
        ++sent[code];
        bool ok = port_.send_message(code, payload, length);
        // A successful send returns with the other side's next message in the pad, so the code
        // read there belongs to the answer.
        if (ok)
            ++received[port_.end.pad()->get_message_code()];
        return ok;
    }
    std::map<int32_t, int> sent, received;

private:
    TestPort& port_;
};

// Depends on index and seed, so shifted or swapped blocks are noticed: index 40 with seed 3 gives
// 283, cut to 27.
unsigned char pattern(uint64_t i, unsigned seed) { return static_cast<unsigned char>((i * 7 + seed) & 0xFF); }

int openSlave(TestPort& port, const char* path)
{
    // The file comes first: whether the channel spins is asked of the opened end, and semaphores
    // are opened just for a channel that does not.
    port.end.openFile(path);
    if (!port.end.spinMode())
        port.end.openSemaphores();
    return 0;
}

// Answers count numbered messages and then expects the stop message. Each failing step has its own
// exit code, 10 to 14, which tells the parent process where it went wrong.
int pingpong(const char* path, int count)
{
    TestPort port(RpcChannelEnd::Role::Slave);
    openSlave(port, path);
    // Waits for the first message only. Later ones arrive as the result of send_message, so the
    // loop never waits by itself.
    if (!port.waitAnswer())
        return 10;
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        RpcMsgPad* pad = port.end.pad();
        uint32_t got = ~0u;
        std::memcpy(&got, pad->data(), 4);
        if (pad->get_message_code() != 5 || pad->get_data_size() != 4 || got != i) {
            std::fprintf(stderr, "pingpong: message %u has code %d value %u\n", i, pad->get_message_code(), got);
            return 11;
        }
        // Derived from the number received, so a stale answer can be told apart: message 1 is
        // answered with 0xA5A5A5A4.
        uint32_t answer = i ^ 0xA5A5A5A5u;
        if (!port.send_message(261, &answer, 4)) {
            std::fprintf(stderr, "pingpong: no answer after %u (lost %d doubled %d)\n", i, port.lostWakeups,
                         port.doubledWakeups);
            return 12;
        }
    }
    // The last answer in the loop has already brought this message in; with a count of 0 it is the
    // very first one.
    if (port.end.pad()->get_message_code() != M2S_Stop)
        return 13;
    if (port.end.tryOwn())
        return 14; // a wake-up too many
    return 0;
}

// Serves stream commands until the stop message. Every pass starts with the next command already
// in the pad, so each branch must end with an exchange that brings in another one. Failures return
// 20 to 26.
int streams(const char* path)
{
    TestPort port(RpcChannelEnd::Role::Slave);
    openSlave(port, path);
    CountingPort counting(port);
    if (!port.waitAnswer())
        return 20;
    for (;;) {
        RpcMsgPad* pad = port.end.pad();
        int32_t code = pad->get_message_code();
        // Zeroed because a message may carry fewer than 16 bytes; missing arguments then read as
        // 0, and longer data is cut off.
        uint64_t args[2] = {0, 0};
        std::memcpy(args, pad->data(), std::min<uint32_t>(pad->get_data_size(), sizeof args));
        // Cleared per command, so the count reported below covers a single stream.
        counting.sent.clear();
        counting.received.clear();
        if (code == M2S_Stop)
            return 0;
        if (code == 5) { // send me args[0] bytes
            std::vector<unsigned char> data(args[0]);
            for (uint64_t i = 0; i < data.size(); ++i)
                data[i] = pattern(i, unsigned(args[1]));
            if (data.empty()) {
                uint32_t none = 0;
                if (!port.send_message(263, &none, 4)) // nothing to stream: a plain answer
                    return 21;
            } else if (!rpcSendStream(counting, SlaveStreamRules, data.data(), data.size())) {
                return 22;
            }
            continue; // the master's next message answered the last block
        }
        if (code == 7) { // I am to receive args[0] bytes
            uint32_t ready = 1;
            // Sent through the plain port, so it stays out of the stream's counts.
            if (!port.send_message(263, &ready, 4))
                return 23;
            std::vector<unsigned char> data(args[0]);
            bool ok = rpcReceiveStream(counting, SlaveStreamRules, data.data(), data.size());
            // Skipped after a failed receive, and stops at the first wrong byte.
            for (uint64_t i = 0; ok && i < data.size(); ++i)
                ok = data[i] == pattern(i, unsigned(args[1]));
            // The second word tells the master how often this side had to clear it to send during
            // the stream.
            uint32_t result[2] = {ok ? 1u : 0u, uint32_t(counting.sent[S2M_ClearToSend])};
            if (!port.send_message(264, result, sizeof result))
                return 24;
            continue;
        }
        std::fprintf(stderr, "streams: unexpected code %d\n", code);
        return 26;
    }
}

} // namespace

// The first argument picks the mode, and a wrong number of arguments falls through to the usage
// text. Exit codes are 0 for success, 2 for wrong usage, 99 for an exception, and the modes' own
// codes.
int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    // Set before any mode runs, so a log argument of trace, error or padinit replaces it, while
    // "-" for trace keeps it.
    if (const char* log = std::getenv("RPC_TEST_LOG"))
        setLogPaths(log, "");
    try {
        if (mode == "pingpong" && argc == 4)
            return pingpong(argv[2], std::atoi(argv[3]));
        if (mode == "streams" && argc == 3)
            return streams(argv[2]);
        if (mode == "trace" && argc == 5) { // <log or -> <side> <length>
            if (std::string(argv[2]) != "-")
                setLogPaths(argv[2], "");
            setLogSideLetter(argv[3][0]);
            log_trace("%s\n", std::string(size_t(std::atoi(argv[4])), 'x').c_str());
            log_always("always %s\n", "%s %n"); // run-time text never acts as a format
            // The state after both log calls, written to standard output and thus apart from the
            // log.
            std::printf("%d\n", int(trace_enabled()));
            return 0;
        }
        if (mode == "error" && argc == 4) { // <log> <side>
            setLogPaths(argv[2], "");
            setLogSideLetter(argv[3][0]);
            log_error("%s", "something broke");
            return 0;
        }
        if (mode == "padinit" && argc == 5) { // <log> <shared path> <broken>
            setLogPaths(argv[2], "");
            // Master here, unlike in the channel modes, because this process creates the file
            // instead of opening an existing one.
            RpcChannelEnd end(RpcChannelEnd::Role::Master);
            end.createFile(argv[3]);
            end.pad()->init(getpid(), std::atoi(argv[4]) != 0);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rpc_test_peer %s: %s\n", mode.c_str(), e.what());
        return 99;
    }
    std::fprintf(stderr, "usage: rpc_test_peer pingpong|streams|trace|error|padinit ...\n");
    return 2;
}
