#pragma once
// The megatile frame of the classic pipeline's denoise and median kernels.
//
// Kernels work on plain contiguous buffers, not on tiled channels. The frame
// cuts a rectangle of a channel into megatiles of about Size x Size pixels,
// copies each one with `border` pixels of context on every side (clipped at
// the channel's edges, never mirrored) into buffers packed with the extended
// rectangle's row length, runs the kernel, and writes the kernel's result for
// the megatile alone back into the output channels. Megatiles run one after
// another; each gets the progress share of its area, and a cancelled record
// stops the run before the next kernel call and after each write-back.
//
// Two forms: `MegatileProcessing<float, Size>` (global) reads three float
// channels (source and two guides) and writes one; `Vorla::MegatileProcessing
// <T, Size>` reads one channel of T and writes two. A kernel object is made
// for one channel, `run` once, and dropped; the channels are borrowed.
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/FltOption.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Vorla {
namespace Megatiles {

// How a clipped rectangle is cut: columns x rows megatiles of at most
// tileWidth x tileHeight (the last ones of a row or column may be smaller).
struct Layout {
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    // Where the first megatile's column and row would begin: the clipped
    // rectangle's corner, or a tile corner at or before it (then the first
    // megatiles are narrower).
    int x0 = 0;
    int y0 = 0;
};

// (extent + size/2) div size pieces, at least one, each ceil(extent / pieces).
Layout layout(int width, int height, int size);

// The channel type whose samples are T (0 for any other T).
template <typename T>
constexpr DataStorage::ChannelType channelTypeOf()
{
    return std::is_same<T, unsigned char>::value    ? DataStorage::ChannelType_UInt8
           : std::is_same<T, unsigned short>::value ? DataStorage::ChannelType_UInt16
           : std::is_same<T, float>::value          ? DataStorage::ChannelType_Float
                                                    : 0;
}

// Whether the frame can work on these channels: the first input present,
// every channel present, of the frame's sample type and at least the first
// input's size.
bool channelsFit(const DataStorage::DataChannel* const* inputs, int inputCount,
                 DataStorage::DataChannel* const* outputs, int outputCount, DataStorage::ChannelType type);

// The rectangle a tile is read with: grown by border, clipped to the
// channel (in 64 bits, so that no border can overflow).
inline Detail::RectT<int> extendedOf(const Detail::RectT<int>& tile, ISize channelSize, int border)
{
    const int64_t b = border;
    return Detail::RectT<int>(int(std::max<int64_t>(0, tile.x0 - b)), int(std::max<int64_t>(0, tile.y0 - b)),
                              int(std::min<int64_t>(channelSize.width, tile.x1 + b)),
                              int(std::min<int64_t>(channelSize.height, tile.y1 + b)));
}

// Calls each(extended, tile) for the megatiles of clipped, row by row; false
// as soon as each returns false.
template <typename Each>
bool tiles(Detail::RectT<int> clipped, ISize channelSize, const Layout& grid, int border, Each each)
{
    for (int y = grid.y0; y < clipped.y1; y += grid.tileHeight) {
        for (int x = grid.x0; x < clipped.x1; x += grid.tileWidth) {
            const Detail::RectT<int> tile(std::max(x, clipped.x0), std::max(y, clipped.y0),
                                          std::min(x + grid.tileWidth, clipped.x1),
                                          std::min(y + grid.tileHeight, clipped.y1));
            if (!each(extendedOf(tile, channelSize, border), tile))
                return false;
        }
    }
    return true;
}

// The frame's walk. `read(extended)` fills the input buffers;
// `kernel(extended, tile)` runs the kernel; `write(extended, tile, offset)`
// stores the tile from the output buffers, offset being the tile's first
// element within the extended rectangle's buffer.
template <typename Read, typename Kernel, typename Write>
bool walk(Detail::RectT<int> clipped, ISize channelSize, const Layout& grid, int border,
          DataStorage::ProgressData* progress, Read read, Kernel kernel, Write write)
{
    const double area = double(clipped.width()) * double(clipped.height());
    return tiles(clipped, channelSize, grid, border,
                 [&](const Detail::RectT<int>& extended, const Detail::RectT<int>& tile) {
                     if (progress)
                         progress->setStageWeight(double(tile.width()) * double(tile.height()) / area);
                     read(extended);
                     if (progress && progress->isCancelled())
                         return false;
                     if (!kernel(extended, tile))
                         return false;
                     write(extended, tile,
                           size_t(tile.y0 - extended.y0) * size_t(extended.width()) +
                               size_t(tile.x0 - extended.x0));
                     return !(progress && progress->isCancelled());
                 });
}

// The context actually added: a negative border counts as none.
inline int margin(int border) { return border > 0 ? border : 0; }

// Elements of one buffer: the largest extended rectangle, which never
// exceeds the channel.
inline size_t bufferElements(const Layout& grid, int margin, ISize channelSize)
{
    const int64_t w = std::min<int64_t>(int64_t(grid.tileWidth) + 2 * int64_t(margin), channelSize.width);
    const int64_t h = std::min<int64_t>(int64_t(grid.tileHeight) + 2 * int64_t(margin), channelSize.height);
    return size_t(w) * size_t(h);
}

// A zero-filled buffer of n elements for one run of a frame. Its memory is
// taken from a small process-wide store of buffers that earlier runs gave
// back (and given back when the buffer goes), so the channels of a stage
// and the stages of a run reuse the same pages instead of mapping and
// faulting in fresh ones each time. The store keeps at most 64 MB, until
// releaseStoredBuffers (the classic pipeline calls it after its last
// megatile stage).
class RunBuffer {
public:
    explicit RunBuffer(size_t bytes);
    ~RunBuffer();
    RunBuffer(const RunBuffer&) = delete;
    RunBuffer& operator=(const RunBuffer&) = delete;
    void* data() const { return m_data; }

private:
    unsigned char* m_data = nullptr;
    size_t m_capacity = 0;
};

// Frees every buffer the store keeps. Buffers in use are not touched; they
// are kept again when they go.
void releaseStoredBuffers();
// Bytes of the buffers the store keeps now.
size_t storedBufferBytes();

template <typename T>
class RunBufferOf {
public:
    explicit RunBufferOf(size_t n) : m_buffer(n * sizeof(T)) {}
    T* data() const { return static_cast<T*>(m_buffer.data()); }

private:
    RunBuffer m_buffer;
};

// Megatiles as one stream of units of work for the whole pool. A stage
// that reads a megatile, computes it in units (rows of it, say) and writes
// it back describes that in a StreamWork; stream() keeps kStreamSlots
// megatiles in buffers at once, so that one is read in and another written
// back while every worker computes units. A worker looking for work first
// takes a piece of a megatile's write-back, else reads the next megatile
// into a free slot, else takes the next unit of the oldest megatile read;
// the slot is free again once its last piece is written. No worker waits
// for the last units of a megatile or for a copy between two, except at the
// stream's start and end.
constexpr int kStreamSlots = 2;

class StreamWork {
public:
    virtual ~StreamWork() = default;
    // Reads megatile m into the buffers of slot s (0 .. kStreamSlots - 1)
    // and returns its number of units.
    virtual int read(size_t m, int s) = 0;
    // Runs unit u of the megatile m in slot s; units of one megatile run on
    // several threads at once, each on one.
    virtual void run(size_t m, int s, int u) = 0;
    // Pieces the megatile m of slot s is written back in, once its units
    // are done; pieces of one megatile run on several threads at once.
    virtual int writePieces(size_t, int) { return 1; }
    virtual void write(size_t m, int s, int piece) = 0;
    // Whether the write-backs of two megatiles may touch one tile of an
    // output (neighbours of a layout off the tile grid share the tiles at
    // their edges); they then run one at a time.
    virtual bool writesShareTiles() const { return true; }
};

// A megatile of a stage's stream: the stage's number for its channel, the
// rectangle read (the tile grown by the margin, clipped) and the tile
// written.
struct StreamMegatile {
    size_t channel;
    Detail::RectT<int> extended, tile;
};

// Appends the megatiles of rect over a channel of channelSize (laid out by
// plan, or by planOnTiles when onTiles) as channel number `channel`; returns
// the elements the largest one's buffers take with margin (0 when rect
// misses the channel).
size_t addMegatiles(Detail::RectT<int> rect, ISize channelSize, int megatileSize, int margin, bool onTiles,
                    size_t channel, std::vector<StreamMegatile>& megatiles);

// Runs megatiles [0, count) of work on the pool, the calling thread one of
// its workers. One progress step per unit: the caller sets the total. False
// when the record is cancelled; from then on nothing more is written back.
// An exception of work reaches the caller once every worker has stopped.
bool stream(StreamWork& work, size_t count, DataStorage::ProgressData* progress);

// Clips rect to the channel and cuts it; false when nothing is left.
bool plan(Detail::RectT<int> rect, ISize channelSize, int size, Detail::RectT<int>& clipped, Layout& grid);
// The same with megatiles whose sides lie on the channel's tile grid, so
// that no two megatiles share a tile: sizes rounded up to whole tiles, the
// first column and row starting at the tile corner at or before clipped's.
bool planOnTiles(Detail::RectT<int> rect, ISize channelSize, int size, Detail::RectT<int>& clipped, Layout& grid);

} // namespace Megatiles

template <typename T, int Size>
class MegatileProcessing {
public:
    virtual bool processTile(Detail::RectT<int> extended, const T* in, Detail::RectT<int> tile, T* out1, T* out2,
                             DataStorage::ProgressData* progress) = 0;
    virtual ~MegatileProcessing() = default;

    // Processes rect of input into output1 and output2. False when cancelled,
    // when the kernel stopped, or when a channel is missing, of another
    // sample type or smaller than input (then nothing is touched).
    bool run(Detail::RectT<int> rect, DataStorage::ProgressData* progress)
    {
        if (rect.isEmpty())
            return true;
        DataStorage::DataChannel* outputs[2] = {output1, output2};
        if (!Megatiles::channelsFit(&input, 1, outputs, 2, Megatiles::channelTypeOf<T>()))
            return false;
        Detail::RectT<int> clipped;
        Megatiles::Layout grid;
        if (!Megatiles::plan(rect, input->size, Size, clipped, grid))
            return true;
        DataStorage::ProgressScope scope(progress);
        const int margin = Megatiles::margin(border);
        const size_t elements = Megatiles::bufferElements(grid, margin, input->size);
        Megatiles::RunBufferOf<T> in(elements), out1(elements), out2(elements);
        return Megatiles::walk(
            clipped, input->size, grid, margin, progress,
            [&](const Detail::RectT<int>& e) {
                DataStorage::getData(*input, e, in.data(), unsigned(e.width() * sizeof(T)));
            },
            [&](const Detail::RectT<int>& e, const Detail::RectT<int>& t) {
                return processTile(e, in.data(), t, out1.data(), out2.data(), progress);
            },
            [&](const Detail::RectT<int>& e, const Detail::RectT<int>& t, size_t at) {
                DataStorage::setData(*output1, t, out1.data() + at, unsigned(e.width() * sizeof(T)));
                DataStorage::setData(*output2, t, out2.data() + at, unsigned(e.width() * sizeof(T)));
            });
    }

    const DataStorage::DataChannel* input = nullptr;
    DataStorage::DataChannel* output1 = nullptr;
    DataStorage::DataChannel* output2 = nullptr;
    int32_t border = 0;
};

} // namespace Vorla

template <typename T, int Size>
class MegatileProcessing {
    static_assert(std::is_same<T, float>::value, "the denoise frame works on float channels");

public:
    // guide1 and guide2 may serve the kernel as scratch; it leaves the result
    // for the pixels of tile in out, at their places within extended.
    virtual bool processTile(bool luminance, const s_denoiseFilter& params, Vorla::Detail::RectT<int> extended,
                             const float* source, float* guide1, float* guide2, Vorla::Detail::RectT<int> tile,
                             float* out, Vorla::DataStorage::ProgressData* progress) = 0;
    virtual ~MegatileProcessing() = default;

    // As the Vorla form, with the inputs source, guide 1, guide 2.
    bool run(Vorla::Detail::RectT<int> rect, Vorla::DataStorage::ProgressData* progress)
    {
        namespace M = Vorla::Megatiles;
        if (rect.isEmpty())
            return true;
        Vorla::DataStorage::DataChannel* outputs[1] = {output};
        if (!M::channelsFit(inputs, 3, outputs, 1, Vorla::DataStorage::ChannelType_Float))
            return false;
        Vorla::Detail::RectT<int> clipped;
        M::Layout grid;
        if (!M::plan(rect, inputs[0]->size, Size, clipped, grid))
            return true;
        Vorla::DataStorage::ProgressScope scope(progress);
        const int margin = M::margin(border);
        const size_t elements = M::bufferElements(grid, margin, inputs[0]->size);
        M::RunBufferOf<float> buffers[4] = {M::RunBufferOf<float>(elements), M::RunBufferOf<float>(elements),
                                            M::RunBufferOf<float>(elements), M::RunBufferOf<float>(elements)};
        return M::walk(
            clipped, inputs[0]->size, grid, margin, progress,
            [&](const Vorla::Detail::RectT<int>& e) {
                for (int i = 0; i < 3; ++i)
                    Vorla::DataStorage::getData(*inputs[i], e, buffers[i].data(), unsigned(e.width() * sizeof(float)));
            },
            [&](const Vorla::Detail::RectT<int>& e, const Vorla::Detail::RectT<int>& t) {
                return processTile(luminance, params, e, buffers[0].data(), buffers[1].data(), buffers[2].data(), t,
                                   buffers[3].data(), progress);
            },
            [&](const Vorla::Detail::RectT<int>& e, const Vorla::Detail::RectT<int>& t, size_t at) {
                Vorla::DataStorage::setData(*output, t, buffers[3].data() + at, unsigned(e.width() * sizeof(float)));
            });
    }

    bool luminance = false;              // the channel is a luminance channel (id 1, 9 or 18)
    s_denoiseFilter params;              // the kernel gets a reference to this copy
    const Vorla::DataStorage::DataChannel* inputs[3] = {}; // source, guide 1, guide 2
    Vorla::DataStorage::DataChannel* output = nullptr;
    int32_t border = 0;
};
