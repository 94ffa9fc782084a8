#pragma once
// The interface of a per-tile pixel function: an object that computes one
// destination channel from one to five input channels, piece by piece,
// where each piece lies inside one 64 x 64 tile of every channel involved.
// The apply drivers own the walk over the tiles; the object only says which
// sample type each argument must have, whether its result is trivial, what
// a piece with uniform inputs comes to, and what a block of pixels comes to.
//
// Argument 0 is the destination; arguments 1..N are the inputs in the
// order the driver receives them.

#include "datastorage/ChannelType.h"
#include "kernel/RefCounted.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// Size of a block handed to processBlock. Rows of every block pointer lie
// 64 elements apart (a tile's row pitch), whatever the width. A block as
// wide as a tile comes flattened as one row of 64 x height elements, so
// implementations take any positive width and never assume width <= 64.
struct BlockExtent {
    int32_t width;
    int32_t height;
};

// classifyTile's answer: -2 leave the piece unchanged; -1 the piece is
// uniform (compute one element on a 1 x 1 block and fill); 0 compute it;
// k = 1..N the piece equals input k. Other values of 0 or below count as 0.
using TileShortcut = int32_t;
enum : int32_t {
    TileShortcut_Skip = -2,
    TileShortcut_Uniform = -1,
    TileShortcut_Compute = 0,
};

class BaseDataProcessing : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<BaseDataProcessing>;

    explicit BaseDataProcessing(float initialParameter = 0.0f) : parameter(initialParameter) {}
    ~BaseDataProcessing() override;

    // Stores the value unchanged; its meaning is the implementation's.
    virtual void setParameter(float value);
    // The sample type of argument index; 0 past the last argument.
    virtual ChannelType argumentType(uint32_t index) const = 0;
    virtual bool isTrivial() const;

    // Uniform-value pointers: an input's element at the piece's origin when
    // its tile is uniform, null when it is not. Default: -1 when every
    // pointer is set, else 0. With every pointer set, the answer (and a 1 x 1
    // block's result) must depend only on the values: the driver reuses them
    // for later tiles of the same values without asking again.
    virtual TileShortcut classifyTile(const void* u1);
    virtual TileShortcut classifyTile(const void* u1, const void* u2);
    virtual TileShortcut classifyTile(const void* u1, const void* u2, const void* u3);
    virtual TileShortcut classifyTile(const void* u1, const void* u2, const void* u3, const void* u4);
    virtual TileShortcut classifyTile(const void* u1, const void* u2, const void* u3, const void* u4, const void* u5);

    // Computes each destination element of the block from the input
    // elements at the same position (read before written: an input may be
    // the destination itself). Default: nothing.
    virtual void processBlock(void* dst, const void* s1, const BlockExtent* extent, int tile);
    virtual void processBlock(void* dst, const void* s1, const void* s2, const BlockExtent* extent, int tile);
    virtual void processBlock(void* dst, const void* s1, const void* s2, const void* s3, const BlockExtent* extent,
                              int tile);
    virtual void processBlock(void* dst, const void* s1, const void* s2, const void* s3, const void* s4,
                              const BlockExtent* extent, int tile);
    virtual void processBlock(void* dst, const void* s1, const void* s2, const void* s3, const void* s4,
                              const void* s5, const BlockExtent* extent, int tile);

    float parameter;
};

} // namespace DataStorage
} // namespace Vorla
