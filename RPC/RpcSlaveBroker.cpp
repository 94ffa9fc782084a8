/*
 * Runs the child's end of a strict question-and-answer exchange over one shared pad. initBroker
 * maps the file, checks its header and publishes the channel; after that each request goes through
 * send_message, which fills the pad, wakes the plug-in and waits for a plug-in code to replace its
 * own. Data streams are built from the same round trips, one block at a time. While waiting it
 * also watches the host process, the host's error flag and a time limit. doneBroker withdraws the
 * pad from lock-free readers before it unmaps it.
 */
#include "RPC/RpcSlaveBroker.h"

#include "RPC/RpcChannelEnd.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/SimpleMsg.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sched.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int DefaultTimeLimit = 120;

std::unique_ptr<RpcChannelEnd>& channel()
{
    static std::unique_ptr<RpcChannelEnd> end;
    return end;
}

// Taken from the first channel opened and kept for later ones; send_message uses it to see whether
// the host still lives.
std::atomic<int32_t> hostId{0};

// The open pad for readers that cannot take locks (signal handlers); null
// before the mapping goes.
std::atomic<RpcMsgPad*> openPad{nullptr};
// Set once the plug-in's stop has been seen; stays after the channel is closed.
std::atomic<bool> stopSeen{false};

int readTimeLimit()
{
    const char* v = std::getenv("VORLA_RPC_TIMEOUT");
    if (!v || !*v)
        return DefaultTimeLimit;
    char* end = nullptr;
    long seconds = std::strtol(v, &end, 10);
    // "30" gives 30, while "30s", "0" and "500" all give 120.
    if (*end != '\0' || seconds < 1 || seconds > DefaultTimeLimit)
        return DefaultTimeLimit; // only ever shortened
    return static_cast<int>(seconds);
}

// A negative value means not read yet; timeLimitSeconds then reads the environment and keeps the
// result.
std::atomic<int> timeLimit{-1};

// Optional hooks, null until setHostWatch: an extra test for a vanished host, and an action to run
// before the child exits because of it.
std::atomic<bool (*)()> hostGoneCheck{nullptr};
std::atomic<void (*)()> hostGoneEnd{nullptr};

[[noreturn]] void throwf(const char* format, long a, long b)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    throw std::runtime_error(text);
}

// The payload now in the pad must fit the data area the header declares.
void checkPayloadSize(const RpcMsgPad* p)
{
    uint32_t size = p->get_data_size();
    if (size > p->get_max_data_size())
        throwf("RpcSlaveBroker: data size %lu > max_data_size %lu", long(size), long(p->get_max_data_size()));
}

} // namespace

void slave_assert_failed(const char* file, int line, const char* function, const char* condition)
{
    const char* slash = std::strrchr(file, '/');
    log_always("ASSERTION FAILED: %s:%d, %s: %s\n", slash ? slash + 1 : file, line, function, condition);
    std::abort();
}

RpcMsgPad* RpcSlaveBroker::pad()
{
    // Throws instead of returning null, so callers use the result unchecked. The pointer is valid
    // until doneBroker.
    auto& end = channel();
    if (!end || !end->mapped())
        throw std::runtime_error("RpcSlaveBroker: no channel");
    return end->pad();
}

bool RpcSlaveBroker::isOpen() { return channel() && channel()->mapped(); }

int32_t hostProcessId() { return hostId.load(); }

int RpcSlaveBroker::timeLimitSeconds()
{
    int v = timeLimit.load();
    if (v < 0) {
        v = readTimeLimit();
        timeLimit.store(v);
    }
    return v;
}

void RpcSlaveBroker::setTimeLimitSeconds(int seconds) { timeLimit.store(seconds); }

void RpcSlaveBroker::setHostWatch(bool (*gone)(), void (*end)())
{
    hostGoneCheck.store(gone);
    hostGoneEnd.store(end);
}

bool RpcSlaveBroker::initBroker(const char* name)
{
    log_trace("RpcSlaveBroker::initBroker(), byte order = %d\n", RpcMsgPad::ByteOrderMark);
    // A second call while a channel is open succeeds without looking at `name`.
    if (isOpen())
        return true;
    SLAVE_ASSERT(name, "initBroker", "name");

    // The local owner holds the channel until every check has passed; an exception before that
    // closes it and leaves channel() as it was.
    auto end = std::make_unique<RpcChannelEnd>(RpcChannelEnd::Role::Slave);
    end->openFile(name); // refuses links, foreign or shared files and short ones
    log_trace("RpcSlaveBroker::initBroker(), file mapped\n");

    // The header is the plug-in's word on sizes: check it before anything is
    // named or read after it.
    RpcMsgPad* p = end->pad();
    uint32_t maxData = p->get_max_data_size();
    if (maxData == 0 || maxData > RpcMsgPad::MaxDataSize)
        throwf("RpcSlaveBroker: invalid max_data_size %lu [limit:%lu]", long(maxData), long(RpcMsgPad::MaxDataSize));
    if (p->get_version() != RpcMsgPad::RpcDataVersion)
        throwf("Incompatible RpcDataVersion %ld [expected:%ld]", long(p->get_version()),
               long(RpcMsgPad::RpcDataVersion));

    bool spin = p->get_broken_system();
    // In spin mode the counters in the pad do the waking, so no semaphores are opened.
    if (!spin)
        end->openSemaphores();
    // The two pointers only show whether each semaphore is held; both print the address of the
    // channel object.
    log_trace("RpcSlaveBroker::initBroker(), semaphores ready, master [%p], slave [%p], broken_system = %d\n",
              end->holdsPeerSemaphore() ? static_cast<void*>(end.get()) : nullptr,
              end->holdsSemaphores() ? static_cast<void*>(end.get()) : nullptr, int(spin));
    log_trace("RpcSlaveBroker::InitBroker: master pid = %d\n", p->get_master_pid());
    if (hostId.load() == 0) {
        hostId.store(p->get_master_pid());
        log_trace("RpcSlaveBroker::InitBroker: set host_id to pid = %d\n", hostId.load());
    }
    channel() = std::move(end);
    // Published last, so a signal handler sees either no pad or one that has been checked.
    openPad.store(channel()->pad());
    return true;
}

void RpcSlaveBroker::doneBroker()
{
    log_trace("RpcSlaveBroker::doneBroker\n");
    auto& end = channel();
    if (!end)
        return;
    // Read while the pad is still mapped, so that stopRequested keeps answering true after the
    // channel has gone.
    if (end->mapped() && end->pad()->get_message_code() == M2S_Stop)
        stopSeen.store(true);
    // Must come before closeFile: a signal handler that runs in between would otherwise read
    // unmapped memory.
    openPad.store(nullptr);
    end->closeSemaphores(); // closed only: the plug-in removes the names
    end->closeFile();       // the child never owns (or removes) the file
    end.reset();
}

bool RpcSlaveBroker::stopRequested()
{
    if (stopSeen.load())
        return true;
    RpcMsgPad* p = openPad.load();
    return p && p->get_message_code() == M2S_Stop;
}

bool slave_wait(int milliseconds)
{
    auto& end = channel();
    // False means either no channel, returned at once without sleeping, or no wake-up in time; the
    // caller cannot tell which.
    if (!end || !end->mapped())
        return false;
    return end->waitOwn(milliseconds);
}

void RpcSlaveBroker::post_master()
{
    auto& end = channel();
    // Does nothing in spin mode or without a channel.
    if (end && end->mapped() && !end->spinMode())
        end->wakePeer();
}

// Returns only true: a stop, an unknown answer, a host error or a timeout throws, and a vanished
// host ends the process. With ignoreTimeout the wait goes on past the limit.
bool RpcSlaveBroker::send_message(int32_t code, const void* buff, uint32_t buff_len, bool ignoreTimeout)
{
    RpcMsgPad* p = pad();
    RpcChannelEnd& end = *channel();
    // Checked before the code is overwritten, since storing the new code would wipe out the stop.
    if (p->get_message_code() == M2S_Stop)
        throw std::runtime_error("send_message: M2S_Stop encountered");
    SLAVE_ASSERT(isS2MCode(code), "send_message", "S2M_First < id && id < S2M_Last");
    p->set_message_code(code);
    if (buff_len > 0) {
        log_trace("RpcSlaveBroker::send_message( %d [%p size:%d] )\n", code, buff, int(buff_len));
        SLAVE_ASSERT(buff, "send_message", "buff");
        SLAVE_ASSERT(buff_len <= RpcMsgPad::MaxDataSize, "send_message", "buff_len <= RpcMsgPad::MaxDataSize");
        SLAVE_ASSERT(buff_len <= p->get_max_data_size(), "send_message", "buff_len <= pad()->get_max_data_size()");
        if (buff != p->data()) // a stream's blocks are written in place
            std::memcpy(p->data(), buff, buff_len);
    } else {
        log_trace("RpcSlaveBroker::send_message( %d )\n", code);
    }
    p->set_data_size(buff_len);
    // Comes after the payload and its size, so that both are in place when the plug-in wakes. From
    // here the pad belongs to the plug-in until the code changes.
    end.wakePeer();

    const time_t started = std::time(nullptr);
    const int limit = timeLimitSeconds();
    // Stays true once set. A wake-up taken before the answer was written is used up, so later
    // passes look at the code even when their own wait finds nothing.
    bool woken = false;
    for (;;) {
        bool (*gone)() = hostGoneCheck.load();
        // Tested on every pass before waiting, so a dead host is noticed within about one 10 ms
        // slice rather than at the time limit.
        if (!isProcessAlive(hostId.load()) || (gone && gone())) {
            log_trace("### Slave: host is not running anymore\n");
            log_error("Slave: host is not running anymore");
            if (void (*end)() = hostGoneEnd.load())
                end();
            // Leaves at once, without destructors or exit handlers, even when the hook returns.
            std::_Exit(1);
        }
        // A timed wait that was interrupted (the process stopped and
        // continued) reports a timeout even when the wake-up is there.
        if (end.waitOwn(10) || (!end.spinMode() && end.tryOwn())) {
            woken = true;
            if (isS2MCode(p->get_message_code())) {
                // Woken before the answer was written: give the plug-in the
                // processor and keep looking in the following slices.
                log_trace("___ slave sync: yield ___\n");
                sched_yield();
            }
        }
        if (woken) {
            // A code still in the child's range means no answer yet. A plug-in code completes the
            // call, and a code in neither range means the two sides have lost step.
            int32_t answer = p->get_message_code();
            if (!isS2MCode(answer)) {
                log_trace("master msg %d [%d]\n", answer, int(p->get_data_size()));
                if (isM2SCode(answer))
                    return true;
                log_trace("M2S_First:%d M2S_Last:%d\n", int(M2S_First), int(M2S_Last));
                log_always("master msg %d [%d]\n", answer, int(p->get_data_size()));
                throw std::runtime_error("RpcSlaveBroker: Synchronization error");
            }
        }
        // Looked at after the answer, so an answer already seen wins over the error flag.
        if (p->get_master_error() != 0)
            throw std::runtime_error("Fatal error in host process\nCan't continue");
        // std::time counts whole seconds, hence the extra one. A start at 10.9 s and a check at
        // 130.0 s differ by 120 although only 119.1 s have passed; waiting for 121 grants the full
        // limit.
        if (std::time(nullptr) - started >= limit + 1) {
            if (!ignoreTimeout)
                throw std::runtime_error("RpcSlaveBroker: Timeout");
            log_trace("... ignoring timeout ...\n");
        }
    }
}

bool RpcSlaveBroker::send_msg(int32_t code, const void* record, bool ignoreTimeout)
{
    uint32_t length = 0;
    // The length covers the whole record, its own four bytes included. It is copied out, so the
    // record needs no alignment.
    std::memcpy(&length, record, sizeof length);
    return send_message(code, record, length, ignoreTimeout);
}

int32_t RpcSlaveBroker::message_code() { return pad()->get_message_code(); }
uint32_t RpcSlaveBroker::data_size() { return pad()->get_data_size(); }
uint32_t RpcSlaveBroker::max_data_size() { return pad()->get_max_data_size(); }
// The mark is written in the host's byte order: 1234 is 0x000004D2 and would read as 0xD2040000
// from the opposite order.
bool RpcSlaveBroker::foreign_byte_order() { return pad()->get_bo_mark() != RpcMsgPad::ByteOrderMark; }

void RpcSlaveBroker::load_message(void* record)
{
    RpcMsgPad* p = pad();
    // Refuses an oversized payload before anything is copied out of the pad.
    checkPayloadSize(p);
    SimpleMsgBase::load(record, p->data(), p->get_data_size());
}

// The first block must already be in the pad, as the answer to the caller's last message. A size
// of 0 gives false here, whereas send_data_block gives true.
bool RpcSlaveBroker::receive_data_block(void* buff, uint64_t size)
{
    if (size == 0 || !buff)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    log_trace("receiving data stream (size:%d)\n", int(size));
    static const char* fn = "receive_data_block";
    auto* out = static_cast<unsigned char*>(buff);
    uint64_t remaining = size;
    for (uint32_t block_number = 0;; ++block_number) {
        RpcMsgPad* p = pad();
        uint32_t block_size = p->get_data_size();
        uint32_t bnum = p->get_msg_block();
        log_trace("data stream, block # %d, block size %d\n", int(bnum), int(block_size));
        SLAVE_ASSERT(p->get_message_code() == M2S_DataStream, fn, "message_code() == M2S_DataStream");
        SLAVE_ASSERT(block_size > 0, fn, "block_size > 0");
        SLAVE_ASSERT(block_size <= RpcMsgPad::MaxDataSize, fn, "block_size <= RpcMsgPad::MaxDataSize");
        SLAVE_ASSERT(block_size <= p->get_max_data_size(), fn, "block_size <= pad()->get_max_data_size()");
        // Blocks count from 0 in each stream, so a repeated or skipped block stops the child
        // instead of corrupting the data.
        SLAVE_ASSERT(bnum == block_number, fn, "bnum == block_number");
        // Keeps the copy inside the caller's buffer, whatever size the pad announces.
        SLAVE_ASSERT(block_size <= remaining, fn, "block_size <= size");
        std::memcpy(out, p->data(), block_size);
        out += block_size;
        remaining -= block_size;
        // The last block is not acknowledged here; the caller's next message serves as the reply.
        // A stream of three blocks thus sends two S2M_ClearToSend.
        if (remaining == 0)
            return true;
        send_message(S2M_ClearToSend, nullptr, 0, false);
    }
}

bool RpcSlaveBroker::send_data_block(const void* buff, uint64_t size)
{
    if (!buff)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    log_trace("sending data stream (size:%d)\n", int(size));
    if (size == 0)
        return true;
    const auto* in = static_cast<const unsigned char*>(buff);
    uint64_t remaining = size;
    for (uint32_t block = 0; remaining > 0; ++block) {
        bool first_pass = block == 0;
        // The first block goes out unasked; each later one needs the plug-in's go-ahead, which
        // send_message has already waited for. The answer to the last block stays in the pad for
        // the caller.
        SLAVE_ASSERT(first_pass || message_code() == M2S_ClearToSend, "send_data_block",
                     "first_pass || message_code() == M2S_ClearToSend");
        // Set before send_message, because that call wakes the plug-in.
        pad()->set_msg_block(block);
        // A stream of 10000000 bytes goes out as blocks of 4194304, 4194304 and 1611392.
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(remaining, RpcMsgPad::MaxDataSize));
        send_message(S2M_DataStream, in, length, false);
        in += length;
        remaining -= length;
    }
    return true;
}

bool isProcessAlive(int32_t pid)
{
    // kill would take 0 or a negative id as a process group, so such ids count as not alive.
    if (pid <= 0)
        return false;
    // EPERM means the process exists but belongs to another user.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but is not reaped yet still answers the
    // signal test: its state in /proc tells.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true; // no /proc: the signal test is all there is
    // The program name in parentheses may itself hold spaces or parentheses, so the last one is
    // the marker. In "4660 (a) b) S 1" the state is the S two places after it.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return true;
    char state = text[close + 2];
    // Z is ended but not yet reaped, X is dead; every other state counts as alive.
    return state != 'Z' && state != 'X';
}

uint32_t byteSwap32(uint32_t v)
{
    // 0x11223344 becomes 0x11 | 0x2200 | 0x330000 | 0x44000000, which is 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

const char* fourCharCodeText(uint32_t code, char (&buffer)[16])
{
    // The highest byte comes first, so 0x41424344 gives 'ABCD' in quotes. One unprintable byte
    // switches the whole code to hexadecimal: 1 gives 0x1. The longest result needs 11 bytes with
    // its terminator, and the array reference holds callers to 16.
    unsigned char b[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                          static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    bool printable = std::all_of(b, b + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    if (printable)
        std::snprintf(buffer, sizeof buffer, "'%c%c%c%c'", b[0], b[1], b[2], b[3]);
    else
        std::snprintf(buffer, sizeof buffer, "0x%X", unsigned(code));
    return buffer;
}

std::string fourCharCodeString(uint32_t code)
{
    char buffer[16];
    // The text is copied into the returned string before the local buffer goes.
    return fourCharCodeText(code, buffer);
}
