/*
 * Sets up the header of the shared pad and implements the spin-mode wake-ups as two counters
 * inside it, one for each side. A post adds one and a take subtracts one, so a wake-up posted
 * before the other side starts waiting is kept. The try and timed variants share one lock-free
 * take and differ only in how long they repeat it.
 */
#include "RPC/RpcMsgPad.h"

#include "RPC/RpcLog.h"

#include <chrono>
#include <thread>

void RpcMsgPad::init(int32_t masterPid, bool brokenSystem)
{
    // data_size, msg_block and master_error are not written here and keep what the mapping already
    // holds.
    __atomic_store_n(&version, RpcDataVersion, __ATOMIC_SEQ_CST);
    __atomic_store_n(&max_data_size, MaxDataSize, __ATOMIC_SEQ_CST);
    set_message_code(2); // M2S_Idle
    __atomic_store_n(&bo_mark_, ByteOrderMark, __ATOMIC_SEQ_CST);
    __atomic_store_n(&master_pid, masterPid, __ATOMIC_SEQ_CST);
    __atomic_exchange_n(&flag_master, 0, __ATOMIC_SEQ_CST);
    __atomic_exchange_n(&flag_slave, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&broken_system_, uint8_t(brokenSystem ? 1 : 0), __ATOMIC_SEQ_CST);
    log_trace("RpcMsgPad::init() version = %d max_data_size = %d master_pid = %d bo_mark_ = %d broken_system_ = %d\n",
              int(get_version()), int(get_max_data_size()), get_master_pid(), get_bo_mark(),
              int(get_broken_system()));
}

namespace {

void postFlag(int32_t* flag, const char* name)
{
    int32_t now = __atomic_add_fetch(flag, 1, __ATOMIC_SEQ_CST);
    log_trace("post_%s(), %d\n", name, now);
}

// Takes one wake-up when there is one; no trace.
bool takeFlag(int32_t* flag)
{
    // A failed exchange reloads `seen`, so the count never drops below zero here. With a count of
    // 1 and two takers, one stores 0 and the other rereads 0 and returns false.
    int32_t seen = __atomic_load_n(flag, __ATOMIC_ACQUIRE);
    for (;;) {
        if (seen <= 0)
            return false;
        if (__atomic_compare_exchange_n(flag, &seen, seen - 1, false, __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE))
            return true;
        // `seen` now holds the current value: read again and retry.
    }
}

bool tryFlag(int32_t* flag, const char* name)
{
    bool ok = takeFlag(flag);
    log_trace("try_%s() : %s\n", name, ok ? "ok" : "false");
    return ok;
}

bool timedFlag(int32_t* flag, const char* name, int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool ok = takeFlag(flag);
    // The take follows each sleep, so a post made during the last sleep still counts. With 0 ms
    // there is a single try.
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ok = takeFlag(flag);
    }
    log_trace("timed_%s() : %s\n", name, ok ? "ok" : "false");
    return ok;
}

} // namespace

void post_flag_master(RpcMsgPad* pad) { postFlag(&pad->flag_master, "flag_master"); }
void post_flag_slave(RpcMsgPad* pad) { postFlag(&pad->flag_slave, "flag_slave"); }
bool try_flag_master(RpcMsgPad* pad) { return tryFlag(&pad->flag_master, "flag_master"); }
bool try_flag_slave(RpcMsgPad* pad) { return tryFlag(&pad->flag_slave, "flag_slave"); }
bool timed_flag_master(RpcMsgPad* pad, int ms) { return timedFlag(&pad->flag_master, "flag_master", ms); }
bool timed_flag_slave(RpcMsgPad* pad, int ms) { return timedFlag(&pad->flag_slave, "flag_slave", ms); }
