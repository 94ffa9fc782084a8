#pragma once
// Per-thread scratch buffers that the tile-by-tile colour conversions reuse
// instead of allocating: buffer 1 for source pixels, buffer 2 for target
// pixels. A caller uses a buffer only until its next request for the same
// buffer on the same thread.

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// Both buffers start at 0x10000 bytes (a tile of 4096 pixels of up to 16
// bytes). A larger request replaces the buffer by one of exactly that length
// without keeping the content. With zero, the first length bytes are
// cleared. The buffers are freed when their thread ends.
unsigned char* threadScratchBuffer(uint64_t length, bool zero);
unsigned char* threadScratchBuffer2(uint64_t length, bool zero);

} // namespace DataStorage
} // namespace Vorla
