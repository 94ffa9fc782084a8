#pragma once
// Gaussian blur approximated by repeated box filters of fractional width,
// run separably over the 32-bit float channels of pixel planes.
//
// The blur works in vertical strips one tile (64 columns) wide. A strip is
// blurred along its rows with running sums (constant cost per sample,
// whatever the sigma), and the last box pass writes it transposed. So a
// blur is two identical strip sweeps: the first blurs along y and writes
// the region transposed into a temporary channel, the second blurs that
// along its rows (the image's x) and transposes it back into place. Runs of
// uniform tiles are neither read nor computed and come out as shared
// uniform tiles.
//
// The set-up, the line passes, transposeBlock, cpuHasSse and BlurBuffers
// are also driven by the display's own strip driver, so their shapes stay
// as they are.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"

#include <cstdint>

namespace Vorla {

class BlurBuffers;

class GaussianBlur {
public:
    // One axis of the blur. A pass is h x box(2r - 1) + (1 - h) x box(2r + 1):
    // offsets -(r - 1)..r - 1 carry summedWeight, offsets -r and +r
    // outerWeight alone; the taps add up to 1.
    struct Axis {
        int32_t radius = 1;           // r = g / 2, g the even box width
        int32_t passes = 0;           // number of box passes n
        float innerWeight = 1.0f;     // h / (g - 1)
        float outerWeight = 0.0f;     // (1 - h) / (g + 1)
        float summedWeight = 1.0f;    // innerWeight + outerWeight
        int32_t onePassReach = 1;     // g / 128 + 1 tiles
        int32_t allPassReach = 1;     // (r x n) / 64 + 1 tiles
        uint8_t noOp = 1;             // |sigma| <= 1e-6
    };

    // Sigmas of a blur, x then y.
    struct Sigma {
        float x = 0.0f;
        float y = 0.0f;
    };

    using LinePass = void (*)(const float* src, float* dst, float* sums, const Axis& axis, int32_t block,
                              int32_t count, int32_t width, int32_t srcStride, int32_t dstStride, bool transposed);

    GaussianBlur(int32_t passes, float sigmaX, float sigmaY);

    // Fills both axis records for passes box passes (passes >= 1).
    void setup(int32_t passes, float sigmaX, float sigmaY);

    // The set-up of one axis; also gives the h of the mixture (for tests).
    static Axis setupAxis(int32_t passes, float sigma, float* mixture = nullptr);

    Axis x;
    Axis y;

    // ---- Plane and channel blurs ------------------------------------------

    // Blurs rect (clipped to bounds) of every float channel of channelMask
    // that both planes have, from src into dst at the same coordinates (dst
    // may be src). bounds limits every read and write and starts at a tile
    // corner; samples repeat beyond it. Three box passes per axis. Both
    // sigmas <= 0 copy the rectangle instead. With alphaWeighted, colour is
    // blurred premultiplied by alpha and divided by the blurred alpha, which
    // becomes the destination's alpha. clamp limits results to [0, 1].
    // Returns early, without an error, when progress is cancelled. Throws
    // std::invalid_argument for a selected channel that is not 32-bit float
    // (nothing is changed then), std::bad_alloc and std::length_error when
    // the work space cannot be had.
    static void blurPlane(const DataStorage::PixelPlane& src, DataStorage::PixelPlane& dst, Sigma sigma,
                          const IRect& rect, uint32_t channelMask, const IRect& bounds,
                          DataStorage::ProgressData* progress, bool clamp, bool alphaWeighted);

    // The same for one float channel (src may be dst), without weighting.
    static void blurPlaneSingle(const DataStorage::DataChannel& src, DataStorage::DataChannel& dst, Sigma sigma,
                                const IRect& rect, const IRect& bounds, DataStorage::ProgressData* progress,
                                bool clamp);

    // One channel through the temporary channel temp (float, the aligned
    // region's height by its width) in two sweeps. The weights are float
    // channels or null. Returns false when cancelled.
    static bool apply(const DataStorage::DataChannel& src, DataStorage::DataChannel& dst,
                      const DataStorage::DataChannel* srcWeight, const DataStorage::DataChannel* dstWeight,
                      DataStorage::DataChannel& temp, const GaussianBlur& blur, BlurBuffers& buffers,
                      const IRect& rect, const IRect& bounds, DataStorage::ProgressData* progress, bool clamp);

    // The region apply works on for rect: rect grown by passes x radius per
    // axis and clipped to bounds (grown), and that with its edges moved out
    // to multiples of 64, clipped to bounds (aligned).
    void blurRegions(const IRect& rect, const IRect& bounds, IRect* grown, IRect* aligned) const;

    // ---- 8-bit buffers ------------------------------------------------------

    // Blurs an 8-bit single-channel buffer of width x height samples in
    // place (rows stride bytes apart) with sigma 1.5 on both axes, three box
    // passes per axis, edges repeated: along the rows in blocks of 64 rows,
    // then along the columns in blocks of 64 columns, in float, written back
    // rounded half away from zero. Throws std::bad_alloc or
    // std::length_error when the work space cannot be had (the buffer is
    // then unchanged).
    static void blurInterleaved(uint8_t* buffer, int32_t width, int32_t height, int32_t stride);

    // ---- Strip sweep --------------------------------------------------------

    // One sweep along the rows of src with one axis record; the result goes
    // transposed into dst: source tile (X, j) becomes destination tile
    // (j + offset.x, X + offset.y). Only dstRect of dst is written. Returns
    // false when cancelled (a strip in work is then stored whole or not at
    // all).
    static bool applyTiles(const DataStorage::DataChannel& src, DataStorage::DataChannel& dst,
                           const DataStorage::DataChannel* srcWeight, const DataStorage::DataChannel* dstWeight,
                           const Axis& axis, BlurBuffers& buffers, const IRect& srcRect, const IRect& dstRect,
                           const IRect& bounds, IPoint offset, DataStorage::ProgressData* progress, bool clamp);

    // Reads tile column tileX, tile rows ty0..ty1 - 1 of src (rows stripRows,
    // columns stripColumns) into buffer A, marking uniform runs; see the
    // sweep's description in the .cpp.
    static void loadStrip(const DataStorage::DataChannel& src, const DataStorage::DataChannel* srcWeight,
                          BlurBuffers& buffers, const Axis& axis, int32_t tileX, int32_t ty0, int32_t ty1,
                          const IRect& strip);
    // Writes the finished strip (buffer B, transposed with stride) into dst;
    // with stream, whole unweighted tiles bypass the caches.
    static void storeStrip(DataStorage::DataChannel& dst, const DataStorage::DataChannel* dstWeight,
                           BlurBuffers& buffers, int32_t tileX, int32_t ty0, int32_t ty1, const IRect& strip,
                           const IRect& dstRect, IPoint offset, int32_t stride, bool clamp, bool stream = false);
    // Reads rect of src into buffer A at element offset, rows 64 floats
    // apart; with a weight, multiplies by the weight's samples.
    static void loadRows(const DataStorage::DataChannel& src, const DataStorage::DataChannel* srcWeight,
                         BlurBuffers& buffers, const IRect& rect, size_t offset);
    // Writes rect from buffer B (element offset, rows stride floats apart)
    // into dst: divided by dstWeight where |weight| > 1e-6, clamped to
    // [0, 1] when asked.
    static void normalizedBlur(DataStorage::DataChannel& dst, const DataStorage::DataChannel* dstWeight,
                               BlurBuffers& buffers, const IRect& rect, size_t offset, int32_t stride, bool clamp);

    // dst = src with every mark within n positions of an unmarked one
    // cleared; positions outside 0..count - 1 count as marked.
    static void erodeTileMarks(uint8_t* dst, const uint8_t* src, int32_t count, int32_t n);

    // ---- Line passes ----------------------------------------------------------

    // One box pass over positions 64 x block up to min(64 x block + 64,
    // count) of width parallel lines: line j, position k is
    // src[clamp(k, 0, count - 1) x srcStride + j]; the running sum of line j
    // (sums[j]) goes to dst[i x dstStride + j], or dst[j x dstStride + i]
    // when transposed. Blocks of one line set run in increasing order with
    // the same sums. The vector form handles four lines per step (four
    // positions too when transposed) and so touches lines up to the next
    // multiple of 4 and, transposed, up to three positions beyond count.
    static void blurLinesSse(const float* src, float* dst, float* sums, const Axis& axis, int32_t block,
                             int32_t count, int32_t width, int32_t srcStride, int32_t dstStride, bool transposed);
    static void blurLinesPlain(const float* src, float* dst, float* sums, const Axis& axis, int32_t block,
                               int32_t count, int32_t width, int32_t srcStride, int32_t dstStride,
                               bool transposed);
    // Sets the running sums of width lines to the kernel value at position
    // first - 1, with the positions above first repeating it.
    static void startSums(const float* src, float* sums, const Axis& axis, int32_t first, int32_t count,
                          int32_t width, int32_t srcStride);
    // dst[j x dstStride + i] = src[i x srcStride + j] for the positions of
    // the block and lines j below width.
    static void transposeBlock(const float* src, float* dst, int32_t block, int32_t count, int32_t width,
                               int32_t srcStride, int32_t dstStride);
    // CPUID: a standard leaf beyond 0 and SSE (leaf 1, EDX bit 25). Asked
    // anew each time; false while the scalar test switch is on.
    static bool cpuHasSse();
};

} // namespace Vorla
