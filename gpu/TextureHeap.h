#pragma once
// Four grow-only scratch buffers shared by every texture upload of the
// process. An upload holds at most three at a time.

#include <cstddef>
#include <cstdint>

namespace Vorla {
namespace GPU {

class TextureHeap {
public:
    static TextureHeap& Instance();

    // A buffer of at least `bytes`; a fifth buffer held at once ends the
    // process.
    uint8_t* Alloc(size_t bytes);
    // Gives a buffer back; one the heap did not hand out ends the process.
    void Free(uint8_t* buffer);

    static constexpr int kSlots = 4;
    struct Slot {
        uint64_t size = 0;
        uint8_t* buffer = nullptr;
        bool inUse = false;
    };
    const Slot& SlotAt(int index) const { return slots_[index]; }

    TextureHeap() = default;
    ~TextureHeap();
    TextureHeap(const TextureHeap&) = delete;
    TextureHeap& operator=(const TextureHeap&) = delete;

private:
    Slot slots_[kSlots];
};

} // namespace GPU
} // namespace Vorla
