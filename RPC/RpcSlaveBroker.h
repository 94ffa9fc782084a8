#pragma once
// The program's end of the channel. The plug-in owns the shared file and the
// semaphores; the child opens them, and every exchange starts with the child:
// it writes one message, wakes the plug-in and waits for the answer, which it
// then reads in place. The plug-in's next selector arrives the same way, as
// the answer to the child's previous message.
//
// A process-wide singleton over static state. Callers serialise: the slave
// loop runs on the main thread and the filter's host calls go through one mutex.

#include "RPC/RpcMsgPad.h"

#include <cstdint>
#include <string>

class RpcSlaveBroker {
public:
    // Opens and maps the shared file at `name`, checks its header, opens the
    // plug-in's two semaphores (not in spin mode). Throws on every failure;
    // a second call while open changes nothing.
    static bool initBroker(const char* name);
    // Closes the semaphores and the mapping (never removes either).
    static void doneBroker();
    static bool isOpen();

    // Sends one message (257..319) and waits for the plug-in's answer.
    // `ignoreTimeout` lets the wait go on past the time limit.
    static bool send_message(int32_t code, const void* buff, uint32_t buff_len, bool ignoreTimeout = false);
    // A record that begins with its own length.
    static bool send_msg(int32_t code, const void* record, bool ignoreTimeout = false);

    static int32_t message_code();
    static uint32_t data_size();
    static uint32_t max_data_size();
    static bool foreign_byte_order();
    // Copies the current payload into a record whose first word holds the
    // expected length.
    static void load_message(void* record);

    // Streams of up to 1 GiB in blocks of at most 4 MiB. Receiving starts
    // with the block already in the pad; after a sent stream the answer to
    // its last block stays in place for the caller.
    static bool receive_data_block(void* buff, uint64_t size);
    static bool send_data_block(const void* buff, uint64_t size);

    // One wake-up for the plug-in (nothing in spin mode).
    static void post_master();

    // True when the plug-in has written M2S_Stop into the open channel's
    // header, or had done so when the channel was closed. Safe inside a
    // signal handler.
    static bool stopRequested();

    // The pad of the open channel; throws when none is open.
    static RpcMsgPad* pad();

    // The program's watch on its host: `gone` is asked on every wake-up slice
    // of a wait for the plug-in (besides whether the host process exists),
    // and `end`, which does not return, runs when the host has gone.
    static void setHostWatch(bool (*gone)(), void (*end)());

    // The time limit of a wait for the plug-in, in seconds (120). The
    // environment variable VORLA_RPC_TIMEOUT can only shorten it.
    static int timeLimitSeconds();
    static void setTimeLimitSeconds(int seconds);
};

// The host process to watch: 0 until initBroker takes it from the header.
int32_t hostProcessId();

// Waits at most `milliseconds` for one wake-up of the child.
bool slave_wait(int milliseconds);

// True while a process with this id exists and is not a zombie.
bool isProcessAlive(int32_t pid);

// A failed consistency check of the child: the "ASSERTION FAILED" line goes
// to the channel log and the process ends at once.
[[noreturn]] void slave_assert_failed(const char* file, int line, const char* function, const char* condition);
#define SLAVE_ASSERT(cond, function, text)                                  \
    do {                                                                    \
        if (!(cond))                                                        \
            slave_assert_failed(__FILE__, __LINE__, (function), (text));    \
    } while (0)

uint32_t byteSwap32(uint32_t value);
// 'abcd' when all four bytes are printable, else "0x%X".
const char* fourCharCodeText(uint32_t code, char (&buffer)[16]);
std::string fourCharCodeString(uint32_t code);
