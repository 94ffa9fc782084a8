#pragma once
// Records carried in the data area. Each begins with its own length as a
// uint32; a receiver loads a record only when that length is the one it
// expects. The data area is misaligned: records are copied, never cast.

#include <cstddef>
#include <cstdint>

struct SimpleMsgBase {
    // `destination` is a record whose first uint32 holds the expected length;
    // `source` holds `available` bytes (the message's data_size).
    static void load(void* destination, const void* source, uint32_t available);
};

struct InitMsg {
    uint32_t size = sizeof(InitMsg);
    int32_t entry = 0; // filter entry number; 0 is the plug-in's ENTRYPOINT
};
static_assert(sizeof(InitMsg) == 8);
static_assert(offsetof(InitMsg, entry) == 4);

struct InitedMsg {
    uint32_t size = sizeof(InitedMsg);
    uint32_t reserved1 = 0;
    uint64_t zero = 0;
    int32_t pid = 0; // the child's process id
    uint32_t reserved2 = 0;
};
static_assert(sizeof(InitedMsg) == 24);
static_assert(offsetof(InitedMsg, zero) == 8);
static_assert(offsetof(InitedMsg, pid) == 16);

// Answer to the About selector (S2M_Return): the plug-in's data word and
// result word as the child leaves them.
struct AboutReturnMsg {
    uint32_t size = sizeof(AboutReturnMsg);
    uint32_t reserved1 = 0;
    int64_t data = 0;
    int16_t result = 0;
    uint16_t reserved2 = 0;
    uint32_t reserved3 = 0;
};
static_assert(sizeof(AboutReturnMsg) == 24);
static_assert(offsetof(AboutReturnMsg, data) == 8);
static_assert(offsetof(AboutReturnMsg, result) == 16);
