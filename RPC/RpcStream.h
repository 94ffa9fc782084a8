#pragma once
// Data streams: one buffer of up to 1 GiB moved inside one exchange, in
// blocks of at most RpcMsgPad::MaxDataSize bytes. The same rules hold in both
// directions; each broker calls these with its own codes and texts.

#include "RPC/RpcMsgPad.h"

#include <cstdint>
#include <functional>

// What a stream needs of a broker: the pad, and a send that waits for the
// peer's answer (false when the peer is gone).
class RpcStreamPort {
public:
    virtual ~RpcStreamPort() = default;
    virtual RpcMsgPad* streamPad() = 0;
    virtual bool send_message(int32_t code, const void* payload, uint32_t length) = 0;
};

struct RpcStreamRules {
    int32_t dataCode;            // blocks this side sends
    int32_t clearToSendCode;     // this side's answer to an intermediate block
    int32_t peerDataCode;        // blocks this side receives
    int32_t peerClearToSendCode; // the peer's answer to an intermediate block
    const char* sourceFile;      // for the ASSERTION FAILED line
    const char* receiveCheck;    // "message_code() == S2M_DataStream"
    const char* sendCheck;       // "first_pass || message_code() == S2M_ClearToSend"
    const char* sizeError;       // text of the error for a stream over 1 GiB
};

// The plug-in's (master) and the program's (child) rules.
extern const RpcStreamRules MasterStreamRules;
extern const RpcStreamRules SlaveStreamRules;

// Receives `size` bytes; the first block is already in the pad. The last
// block is not answered: the caller's next message answers it.
bool rpcReceiveStream(RpcStreamPort& port, const RpcStreamRules& rules, void* destination, uint64_t size);
bool rpcSendStream(RpcStreamPort& port, const RpcStreamRules& rules, const void* source, uint64_t size);

// Writes bytes [offset, offset + length) of a stream straight into the pad.
using RpcStreamFill = std::function<void(unsigned char* out, uint64_t offset, uint32_t length)>;
// Sends `size` bytes that fill writes into the pad block by block, blocks of
// blockSize bytes (at most RpcMsgPad::MaxDataSize; the last may be
// shorter), so the sender needs no copy of the whole stream.
bool rpcSendStreamFilled(RpcStreamPort& port, const RpcStreamRules& rules, uint64_t size, uint32_t blockSize,
                         const RpcStreamFill& fill);

// Row forms: `rows` rows of `rowSize` bytes, `rowBytes` apart in memory.
bool rpcReceiveStreamRows(RpcStreamPort& port, const RpcStreamRules& rules, void* destination,
                          uint32_t rowSize, uint32_t rows, uint32_t rowBytes);
bool rpcSendStreamRows(RpcStreamPort& port, const RpcStreamRules& rules, const void* source,
                       uint32_t rowSize, uint32_t rows, uint32_t rowBytes);
