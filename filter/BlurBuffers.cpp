#include "filter/BlurBuffers.h"

#include "datastorage/Tile.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Vorla {

using DataStorage::Tile;

BlurBuffers::BlurBuffers(ISize sz, const IRect& tiles) : size(sz), tileRect(tiles)
{
    const int32_t positions = std::max(std::max(tiles.width(), tiles.height()), 0);
    reserve(lineLength(sz), positions);
}

BlurBuffers::~BlurBuffers() = default;

int32_t BlurBuffers::lineLength(ISize sz)
{
    const int64_t longest = std::max(sz.width, sz.height);
    return int32_t(((longest - 1) / 4) * 4 + 4);
}

// A strip buffer is a megabyte or more: growing it by doubling would copy
// samples nobody reads again.
void BlurBuffers::growScratch(AlignedFloatVector& v, size_t want)
{
    if (v.size() >= want)
        return;
    AlignedFloatVector grown;
    grown.append(want);
    v = std::move(grown);
}

// Made anew for every blur, a thread's strip buffers (a megabyte each for a
// 4096-row strip) were fresh memory whose pages the kernel cleared and
// mapped one by one, on every thread, for every blur.
BlurBuffers& BlurBuffers::ofThread(int32_t length, int32_t positions)
{
    thread_local std::unique_ptr<BlurBuffers> own;
    if (!own)
        own.reset(new BlurBuffers(ISize(length, 1), IRect(0, 0, positions, 1)));
    own->reserve(length, positions);
    return *own;
}

void BlurBuffers::reserve(int32_t length, int32_t positions)
{
    const size_t want = size_t(std::max(length, 4)) * Tile::Side;
    for (AlignedFloatVector* v : {&a, &b})
        growScratch(*v, want);
    growScratch(sums, Tile::Side);
    const size_t m = size_t(std::max(positions, 0));
    if (uniformMarks.size() < m) {
        uniformMarks.resize(m, 0);
        allPassMarks.resize(m, 0);
        innerMarks.resize(m, 0);
        values.resize(m, 0.0f);
    }
}

} // namespace Vorla
