/*
 * Lends scratch buffers from a fixed table of four slots. Alloc reuses the first free slot whose
 * buffer is large enough, and otherwise puts a new buffer in a free slot. Free only clears the
 * in-use mark, so the memory stays ready for a later Alloc.
 */
#include "gpu/TextureHeap.h"

#include <QtGlobal>

namespace Vorla {
namespace GPU {

TextureHeap& TextureHeap::Instance()
{
    static TextureHeap heap;
    return heap;
}

TextureHeap::~TextureHeap()
{
    for (Slot& slot : slots_)
        delete[] slot.buffer;
}

uint8_t* TextureHeap::Alloc(size_t bytes)
{
    for (Slot& slot : slots_) {
        if (!slot.inUse && slot.buffer && slot.size >= bytes) {
            slot.inUse = true;
            return slot.buffer;
        }
    }
    // Grow a free slot: an empty one at once, else the one with the
    // smallest buffer.
    int chosen = -1;
    for (int i = 0; i < kSlots; ++i) {
        const Slot& slot = slots_[i];
        if (slot.inUse)
            continue;
        if (!slot.buffer) {
            chosen = i;
            break;
        }
        // With free buffers of 100 and 400 bytes and a request for 500, the 100-byte one is given
        // up.
        if (chosen < 0 || slot.size < slots_[chosen].size)
            chosen = i;
    }
    if (chosen < 0)
        qFatal("Heap is full\n");
    Slot& slot = slots_[chosen];
    if (slot.buffer) {
        int empty = -1;
        for (int i = 0; i < kSlots && empty < 0; ++i)
            if (!slots_[i].buffer)
                empty = i;
        if (empty >= 0) {
            slots_[empty].buffer = slot.buffer;
            slots_[empty].size = slot.size;
            slots_[empty].inUse = false;
        } else {
            delete[] slot.buffer;
        }
    }
    // Never zero bytes, so that every handed-out buffer is a distinct
    // pointer.
    slot.buffer = new uint8_t[bytes > 0 ? bytes : 1];
    slot.size = bytes;
    slot.inUse = true;
    return slot.buffer;
}

void TextureHeap::Free(uint8_t* buffer)
{
    for (Slot& slot : slots_) {
        // Empty slots hold null, so without the second test Free(nullptr) could match one and
        // return instead of ending the process.
        if (slot.buffer == buffer && buffer) {
            slot.inUse = false;
            return;
        }
    }
    qFatal("Invalid heap pointer\n");
}

} // namespace GPU
} // namespace Vorla
