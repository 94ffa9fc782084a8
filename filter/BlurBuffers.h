#pragma once
// The work space of one thread's strips: two strip buffers the box passes
// alternate between, the running sums, and per tile position along a strip
// the uniform marks and values. The plane and channel blurs use each
// thread's own, kept from one blur to the next (ofThread), for every channel
// and both sweeps; the display's own strip driver builds and reads it the
// same way.

#include "datastorage/Rect.h"
#include "filter/AlignedFloatVector.h"

#include <cstdint>
#include <vector>

namespace Vorla {

class BlurBuffers {
public:
    // size: the extent the strips may span (the blur's bounds); tileRect: the
    // tile indices of the region that will be blurred. Throws std::bad_alloc
    // or std::length_error when the buffers cannot be had.
    BlurBuffers(ISize size, const IRect& tileRect);
    ~BlurBuffers();
    BlurBuffers(const BlurBuffers&) = delete;
    BlurBuffers& operator=(const BlurBuffers&) = delete;

    // max(width, height) of size rounded up to a multiple of 4: the longest
    // strip and the stride of a transposed one, with room for the vector
    // pass's extra lanes.
    static int32_t lineLength(ISize size);
    // Makes the strip buffers hold at least 64 x length floats (the sums
    // 64) and the marks and values at least positions entries (for drivers
    // whose strips outgrow the construction's size). A strip buffer that
    // grows does not keep its samples.
    void reserve(int32_t length, int32_t positions);
    // Makes v hold at least want floats: a vector that is too short is made
    // anew at that size (its samples are scratch), not doubled.
    static void growScratch(AlignedFloatVector& v, size_t want);
    // The calling thread's own buffers, reserved for length and positions
    // and kept, grown to the largest asked for, until the thread ends. A
    // thread runs one strip at a time (strips wait on no other job), so one
    // set per thread serves every blur it takes part in.
    static BlurBuffers& ofThread(int32_t length, int32_t positions);

    // Strip buffers: strip row k starts at element 64k, column c of that row
    // is element 64k + c. 64 x L4 floats each.
    AlignedFloatVector a;
    AlignedFloatVector b;
    // The running sums, one per strip column: 64 elements.
    AlignedFloatVector sums;
    // The middle pass's output when a sweep runs three passes side by side
    // along the strip (grown by that sweep only, like a and b).
    AlignedFloatVector c;
    // Per tile position along a strip: uniform (U0), all passes reach only
    // uniform samples (U1), beyond one pass of every computed tile (U2).
    std::vector<uint8_t> uniformMarks;
    std::vector<uint8_t> allPassMarks;
    std::vector<uint8_t> innerMarks;
    // The uniform value of each marked position.
    std::vector<float> values;
    ISize size;
    IRect tileRect;
};

} // namespace Vorla
