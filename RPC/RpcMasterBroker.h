#pragma once
// The plug-in's end of the channel: sets the channel up for a run and takes
// it down, sends a message and waits for the child's answer while watching
// the child, moves data streams, performs the handshake and the stop.
// Only the host's calling thread enters it.

#include "RPC/RpcChannelEnd.h"
#include "RPC/RpcStream.h"

#include <cstdint>

class RpcMasterBroker : public RpcStreamPort {
public:
    // What the broker asks about the child while it waits.
    struct ChildWatch {
        bool (*isRunning)() = nullptr; // false once the child has ended
        int (*pid)() = nullptr;        // its process id, 0 when none
    };

    static RpcMasterBroker& instance();

    bool initBroker();
    // With the signalling mode given instead of detected (tests, benchmarks).
    bool initBroker(bool brokenSystem);
    void doneBroker();

    bool send_message(int32_t code, const void* buff, uint32_t buff_len) override;
    // Sends a record: the length is its own first uint32.
    bool send_msg(int32_t code, const void* record);

    int32_t message_code();
    uint32_t data_size();
    void load_message(void* record);

    bool receive_data_block(void* buff, uint32_t size);
    bool receive_data_block_rows(void* buff, uint32_t rowsize, uint32_t rows, uint32_t rowbytes);
    bool send_data_block(const void* buff, uint32_t size);
    bool send_data_block_rows(const void* buff, uint32_t rowsize, uint32_t rows, uint32_t rowbytes);
    // A stream of size bytes that fill writes into the pad, blockSize bytes
    // at a time (see rpcSendStreamFilled).
    bool send_data_stream(uint64_t size, uint32_t blockSize, const RpcStreamFill& fill);

    bool connectToChild();
    void disconnectFromChild();
    void notify_master_error();

    void setEntryNumber(int32_t entry) { entry_ = entry; }
    void setChildWatch(ChildWatch watch) { watch_ = watch; }
    bool mapped() const { return end_.mapped(); }
    const RpcChannelEnd& channel() const { return end_; }

    // The pad; without a mapping traces "mfile_ == 0" and fails.
    RpcMsgPad* pad();
    RpcMsgPad* streamPad() override { return pad(); }

private:
    // How many random names a run tries before it gives up.
    static constexpr int MaxNameAttempts = 8;

    // Makes the file and the semaphores of a channel named by `path`.
    void openChannel(const std::string& path, bool brokenSystem);
    bool childRunning() const { return !watch_.isRunning || watch_.isRunning(); }

    RpcChannelEnd end_{RpcChannelEnd::Role::Master};
    int32_t entry_ = 0;
    ChildWatch watch_;
};

// Condition texts of the broker's checks name this source file.
#define RPC_MASTER_FILE "RPC/RpcMasterBroker"
