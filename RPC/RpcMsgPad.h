#pragma once
// The header at the start of the shared file, and the wake-up counters of
// the spin mode. Both processes map the same bytes: the layout is fixed and
// every word that the two sides hand over is written atomically.

#include <cstddef>
#include <cstdint>

struct RpcMsgPad {
    static constexpr uint32_t RpcDataVersion = 5;
    static constexpr uint32_t MaxDataSize = 0x400000;            // one message's payload
    static constexpr uint32_t MaxDataStreamSize = 0x40000000;    // one data stream
    static constexpr int32_t ByteOrderMark = 1234;
    static constexpr size_t HeaderSize = 41;                     // data area starts here
    static constexpr size_t MappedSize = HeaderSize + MaxDataSize + 3; // the master's mapping
    static constexpr size_t FileSize = MappedSize + 1;           // a zero byte at MappedSize

    uint32_t version;
    uint32_t max_data_size;
    int32_t master_pid;
    int32_t bo_mark_;
    int32_t flag_master;
    int32_t flag_slave;
    int32_t message_code;
    uint32_t data_size;
    uint32_t msg_block;
    int32_t master_error;
    uint8_t broken_system_;
    // the data area follows at offset 41: misaligned, so records are copied
    // in and out with memcpy and never cast in place.

    void init(int32_t masterPid, bool brokenSystem);

    unsigned char* data() { return reinterpret_cast<unsigned char*>(this) + HeaderSize; }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this) + HeaderSize; }

    uint32_t get_version() const { return __atomic_load_n(&version, __ATOMIC_ACQUIRE); }
    uint32_t get_max_data_size() const { return __atomic_load_n(&max_data_size, __ATOMIC_ACQUIRE); }
    int32_t get_master_pid() const { return __atomic_load_n(&master_pid, __ATOMIC_ACQUIRE); }
    int32_t get_bo_mark() const { return __atomic_load_n(&bo_mark_, __ATOMIC_ACQUIRE); }
    bool get_broken_system() const { return __atomic_load_n(&broken_system_, __ATOMIC_ACQUIRE) != 0; }

    int32_t get_message_code() const { return __atomic_load_n(&message_code, __ATOMIC_ACQUIRE); }
    void set_message_code(int32_t v) { __atomic_exchange_n(&message_code, v, __ATOMIC_SEQ_CST); }
    uint32_t get_data_size() const { return __atomic_load_n(&data_size, __ATOMIC_ACQUIRE); }
    void set_data_size(uint32_t v) { __atomic_exchange_n(&data_size, v, __ATOMIC_SEQ_CST); }
    uint32_t get_msg_block() const { return __atomic_load_n(&msg_block, __ATOMIC_ACQUIRE); }
    void set_msg_block(uint32_t v) { __atomic_exchange_n(&msg_block, v, __ATOMIC_SEQ_CST); }
    int32_t get_master_error() const { return __atomic_load_n(&master_error, __ATOMIC_ACQUIRE); }
    void raise_master_error() { __atomic_exchange_n(&master_error, -1, __ATOMIC_SEQ_CST); }
};

static_assert(offsetof(RpcMsgPad, version) == 0);
static_assert(offsetof(RpcMsgPad, max_data_size) == 4);
static_assert(offsetof(RpcMsgPad, master_pid) == 8);
static_assert(offsetof(RpcMsgPad, bo_mark_) == 12);
static_assert(offsetof(RpcMsgPad, flag_master) == 16);
static_assert(offsetof(RpcMsgPad, flag_slave) == 20);
static_assert(offsetof(RpcMsgPad, message_code) == 24);
static_assert(offsetof(RpcMsgPad, data_size) == 28);
static_assert(offsetof(RpcMsgPad, msg_block) == 32);
static_assert(offsetof(RpcMsgPad, master_error) == 36);
static_assert(offsetof(RpcMsgPad, broken_system_) == 40);
static_assert(RpcMsgPad::MappedSize == 4194348);

// Spin-mode wake-ups. post adds one; try takes one when the count is above
// zero; timed waits try once and then after each 1 ms sleep until the
// deadline. The child posts flag_master and takes flag_slave.
void post_flag_master(RpcMsgPad* pad);
void post_flag_slave(RpcMsgPad* pad);
bool try_flag_master(RpcMsgPad* pad);
bool try_flag_slave(RpcMsgPad* pad);
bool timed_flag_master(RpcMsgPad* pad, int milliseconds);
bool timed_flag_slave(RpcMsgPad* pad, int milliseconds);
