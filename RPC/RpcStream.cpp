/*
 * Moves one buffer through the shared pad in numbered blocks, waiting for a clear-to-send answer
 * between one block and the next. Both brokers run the same two loops, and a rules table tells a
 * loop which codes to send and which to expect. The row functions check the geometry, pack padded
 * rows into a tight buffer and use the plain functions for the transfer. Since both ends share the
 * pad, a received block has to be copied out before the next message is sent.
 */
#include "RPC/RpcStream.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

// The two tables mirror each other: dataCode here is peerDataCode in the slave table, and the
// clear-to-send codes cross in the same way.
const RpcStreamRules MasterStreamRules = {
    M2S_DataStream, M2S_ClearToSend, S2M_DataStream, S2M_ClearToSend,
    "RPC/RpcMasterBroker",
    "message_code() == S2M_DataStream",
    "first_pass || message_code() == S2M_ClearToSend",
    "RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize",
};

const RpcStreamRules SlaveStreamRules = {
    S2M_DataStream, S2M_ClearToSend, M2S_DataStream, M2S_ClearToSend,
    "RPC/RpcSlaveBroker",
    "message_code() == M2S_DataStream",
    "first_pass || message_code() == M2S_ClearToSend",
    "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize",
};

bool rpcReceiveStream(RpcStreamPort& port, const RpcStreamRules& rules, void* destination, uint64_t size)
{
    // A null destination or a size of 0 returns before the pad is touched, so no answer goes to
    // the peer.
    if (!destination || size == 0)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error(rules.sizeError);
    log_trace("receiving data stream (size:%d)\n", int(size));
    static const char* fn = "receive_data_block";
    auto* out = static_cast<unsigned char*>(destination);
    uint32_t blockNumber = 0;
    uint64_t remaining = size;
    for (;;) {
        RpcMsgPad* pad = port.streamPad();
        uint32_t blockSize = pad->get_data_size();
        RPC_CHECK(pad->get_message_code() == rules.peerDataCode, rules.sourceFile, fn, rules.receiveCheck);
        RPC_CHECK(blockSize > 0, rules.sourceFile, fn, "block_size > 0");
        RPC_CHECK(blockSize <= RpcMsgPad::MaxDataSize, rules.sourceFile, fn, "block_size <= RpcMsgPad::MaxDataSize");
        RPC_CHECK(blockSize <= pad->get_max_data_size(), rules.sourceFile, fn,
                  "block_size <= pad()->get_max_data_size()");
        // Numbers start at 0 and rise by one per block, so a repeated or skipped block is caught
        // before its bytes are copied.
        RPC_CHECK(pad->get_msg_block() == blockNumber, rules.sourceFile, fn, "pad()->get_msg_block() == block_number");
        // Blocks may be shorter than the maximum, so the running remainder decides. With 100 bytes
        // left, a block of 200 would run past the destination; control must not come back from the
        // failed check.
        if (blockSize > remaining) {
            log_error("receive_data_block: expected %d bytes of %d, block_size %d\n", int(remaining), int(size),
                      int(blockSize));
            rpc_check_failed(rules.sourceFile, __LINE__, fn, "block_size <= size");
        }
        // Copy first, answer second: the answer lets the peer fill the same pad with its next
        // block.
        std::memcpy(out, pad->data(), blockSize);
        out += blockSize;
        // 10 MiB in 4 MiB blocks arrives as 4, 4 and 2: two clear-to-send answers go out, and the
        // third block ends the loop here.
        if (blockSize == remaining)
            return true;
        if (!port.send_message(rules.clearToSendCode, nullptr, 0))
            return false;
        ++blockNumber;
        remaining -= blockSize;
    }
}

bool rpcSendStreamFilled(RpcStreamPort& port, const RpcStreamRules& rules, uint64_t size, uint32_t blockSize,
                         const RpcStreamFill& fill)
{
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error(rules.sizeError);
    if (blockSize == 0 || blockSize > RpcMsgPad::MaxDataSize)
        throw std::invalid_argument("rpcSendStreamFilled: block size out of range");
    log_trace("sending data stream (size:%d)\n", int(size));
    uint64_t offset = 0;
    for (uint32_t blockNumber = 0; offset < size; ++blockNumber) {
        RpcMsgPad* pad = port.streamPad();
        bool firstPass = blockNumber == 0;
        // From block 1 on, the pad holds the answer to the previous block, so it is checked before
        // set_msg_block and fill change the pad.
        RPC_CHECK(firstPass || pad->get_message_code() == rules.peerClearToSendCode, rules.sourceFile,
                  "send_data_block", rules.sendCheck);
        pad->set_msg_block(blockNumber);
        // For 9 MiB in 4 MiB blocks the offsets are 0, 4 and 8 MiB, and the last block is 1 MiB.
        uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(size - offset, blockSize));
        log_trace("data stream : block # %d size %d\n", int(blockNumber), int(block));
        RPC_CHECK(block <= pad->get_max_data_size(), rules.sourceFile, "send_data_block",
                  "block <= pad()->get_max_data_size()");
        fill(pad->data(), offset, block);
        bool sent = port.send_message(rules.dataCode, pad->data(), block);
        offset += block;
        // The answer to block 0 is judged by the next block's check; a peer
        // that is gone after a later block ends the transfer.
        if (!sent && !firstPass)
            return false;
    }
    return true;
}

bool rpcSendStream(RpcStreamPort& port, const RpcStreamRules& rules, const void* source, uint64_t size)
{
    if (!source)
        return false;
    const auto* in = static_cast<const unsigned char*>(source);
    return rpcSendStreamFilled(port, rules, size, RpcMsgPad::MaxDataSize,
                               [in](unsigned char* out, uint64_t offset, uint32_t length) {
                                   std::memcpy(out, in + offset, length);
                               });
}

namespace {

uint64_t checkedRowTotal(const RpcStreamRules& rules, const char* fn, uint32_t rowSize, uint32_t rows,
                         uint32_t rowBytes)
{
    // Widened before multiplying, so the product of two 32-bit values cannot wrap: 70000 rows of
    // 70000 bytes give 4900000000, which the first check refuses.
    uint64_t total = uint64_t(rows) * rowSize;
    RPC_CHECK(total < 0xFFFFFFFFull, rules.sourceFile, fn, "size2 < 0xFFFFFFFF");
    // Catches a single zero factor: 5 rows of 0 bytes give a total of 0, which is less than 5.
    RPC_CHECK(total >= rows && total >= rowSize, rules.sourceFile, fn, "size2 >= rows && size2 >= rowsize");
    RPC_CHECK(rowBytes >= rowSize, rules.sourceFile, fn, "rowbytes >= rowsize");
    return total;
}

} // namespace

bool rpcReceiveStreamRows(RpcStreamPort& port, const RpcStreamRules& rules, void* destination, uint32_t rowSize,
                          uint32_t rows, uint32_t rowBytes)
{
    uint64_t total = checkedRowTotal(rules, "receive_data_block", rowSize, rows, rowBytes);
    if (rowBytes == rowSize)
        return rpcReceiveStream(port, rules, destination, total);
    if (!destination)
        return false;
    // Padded rows are received tight and spread out afterwards, so a failed transfer leaves the
    // destination untouched. With rowSize 300 and rowBytes 320, buffer bytes 300 to 599 land at
    // 320, and the 20 bytes between rows keep their old content.
    std::vector<unsigned char> buffer(total, 0);
    bool ok = rpcReceiveStream(port, rules, buffer.data(), total);
    if (ok) {
        auto* out = static_cast<unsigned char*>(destination);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(out + uint64_t(r) * rowBytes, buffer.data() + uint64_t(r) * rowSize, rowSize);
    }
    return ok;
}

bool rpcSendStreamRows(RpcStreamPort& port, const RpcStreamRules& rules, const void* source, uint32_t rowSize,
                       uint32_t rows, uint32_t rowBytes)
{
    uint64_t total = checkedRowTotal(rules, "send_data_block", rowSize, rows, rowBytes);
    if (rowBytes == rowSize)
        return rpcSendStream(port, rules, source, total);
    if (!source)
        return false;
    // Gathers the rows without their padding, so the stream's length does not depend on rowBytes.
    std::vector<unsigned char> buffer(total, 0);
    const auto* in = static_cast<const unsigned char*>(source);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(buffer.data() + uint64_t(r) * rowSize, in + uint64_t(r) * rowBytes, rowSize);
    return rpcSendStream(port, rules, buffer.data(), total);
}
