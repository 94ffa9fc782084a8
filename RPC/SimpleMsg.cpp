/*
 * Loads a length-prefixed record from a byte buffer, copying it only when its recorded length
 * equals the one already in the destination and fits the buffer.
 */
#include "RPC/SimpleMsg.h"

#include "RPC/RpcLog.h"

#include <cstring>
#include <stdexcept>

void SimpleMsgBase::load(void* destination, const void* source, uint32_t available)
{
    uint32_t expected, recorded = 0;
    std::memcpy(&expected, destination, sizeof expected);
    // With fewer than four bytes, say 3, recorded stays 0, differs from expected, and load throws.
    if (available >= sizeof recorded)
        std::memcpy(&recorded, source, sizeof recorded);
    if (recorded != expected || recorded != available)
        log_trace("SimpleMsgBase::load()  : expected %08X, size in buffer %08X, total %d\n",
                  expected, recorded, int(available));
    if (recorded > available)
        throw std::runtime_error("SimpleMsgBase::load failed -- small buffer");
    if (recorded != expected)
        throw std::runtime_error("SimpleMsgBase::load failed -- invalid size");
    std::memcpy(destination, source, recorded);
}
