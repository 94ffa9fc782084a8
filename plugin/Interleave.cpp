/*
 * Merges separate planes into interleaved pixels. interleavePlanes copies a single plane whole,
 * sends two to four planes of 1, 2 or 4 byte samples through SSSE3 shuffles when the processor has
 * them, and leaves the remaining pixels to the plain loop. The output must not overlap the planes.
 */
#include "plugin/Interleave.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define CALMORA_INTERLEAVE_SSSE3 1
#endif

namespace Vorla::Thunk {

void interleavePlanesPlain(unsigned char* out, const unsigned char* const* planes, int planeCount,
                           int bytesPerSample, size_t count)
{
    // Copying b bytes at a time keeps the byte order inside a sample and works for any sample
    // size.
    const size_t b = size_t(bytesPerSample);
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < planeCount; ++k, out += b)
            std::memcpy(out, planes[k] + i * b, b);
}

namespace {

#ifdef CALMORA_INTERLEAVE_SSSE3

// A group is 16 bytes of each of P planes (16 / B pixels), which make P
// vectors of output. Byte j of output vector t is byte m[k][t][j] of plane
// k's vector, for the one plane k it comes from (0x80 elsewhere: a zero).
template <int P>
struct GroupMasks {
    alignas(16) uint8_t m[P][P][16];

    explicit GroupMasks(int B)
    {
        for (int k = 0; k < P; ++k)
            for (int t = 0; t < P; ++t)
                for (int j = 0; j < 16; ++j) {
                    const int o = 16 * t + j;   // output byte in the group
                    const int sample = o / B;
                    // With P = 3 and B = 2, output byte 9 belongs to sample 4, which is plane 1 (4
                    // % 3) of pixel 1 (4 / 3), so it takes byte 1 * 2 + 1 = 3 of that plane's
                    // vector.
                    m[k][t][j] = sample % P == k ? uint8_t((sample / P) * B + o % B) : uint8_t(0x80);
                }
    }
};

// Handles whole groups only and returns the number of pixels done; the caller finishes the rest.
// Call it only after hasSsse3() has returned true, since the target attribute lets it use
// instructions an older processor lacks.
template <int P>
__attribute__((target("ssse3"))) size_t interleaveGroups(unsigned char* out, const unsigned char* const* planes,
                                                        int B, size_t count)
{
    const GroupMasks<P> masks(B);
    __m128i mask[P][P];
    for (int k = 0; k < P; ++k)
        for (int t = 0; t < P; ++t)
            mask[k][t] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[k][t]));
    const size_t pixels = size_t(16 / B);
    size_t i = 0;
    // Stopping at the last full group keeps loads and stores inside the buffers: 20 one-byte
    // pixels give one group of 16 and leave 4.
    for (; i + pixels <= count; i += pixels) {
        __m128i in[P];
        for (int k = 0; k < P; ++k)
            in[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[k] + i * size_t(B)));
        auto* o = reinterpret_cast<__m128i*>(out + i * size_t(P * B));
        for (int t = 0; t < P; ++t) {
            __m128i v = _mm_shuffle_epi8(in[0], mask[0][t]);
            // Each output byte is nonzero in at most one shuffled vector, so OR joins them without
            // mixing planes.
            for (int k = 1; k < P; ++k)
                v = _mm_or_si128(v, _mm_shuffle_epi8(in[k], mask[k][t]));
            _mm_storeu_si128(o + t, v);
        }
    }
    return i;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif

} // namespace

void interleavePlanes(unsigned char* out, const unsigned char* const* planes, int planeCount, int bytesPerSample,
                      size_t count)
{
    if (planeCount == 1) {
        std::memcpy(out, planes[0], count * size_t(bytesPerSample));
        return;
    }
    size_t done = 0;
#ifdef CALMORA_INTERLEAVE_SSSE3
    if ((bytesPerSample == 1 || bytesPerSample == 2 || bytesPerSample == 4) && hasSsse3()) {
        switch (planeCount) {
        case 2: done = interleaveGroups<2>(out, planes, bytesPerSample, count); break;
        case 3: done = interleaveGroups<3>(out, planes, bytesPerSample, count); break;
        case 4: done = interleaveGroups<4>(out, planes, bytesPerSample, count); break;
        default: break;
        }
    }
#endif
    if (done == count)
        return;
    const unsigned char* rest[64];
    // The vector path takes at most four planes, so nothing is done yet here and the original
    // pointers still fit.
    if (planeCount > 64) {
        interleavePlanesPlain(out, planes, planeCount, bytesPerSample, count);
        return;
    }
    for (int k = 0; k < planeCount; ++k)
        rest[k] = planes[k] + done * size_t(bytesPerSample);
    // After 16 pixels of three one-byte planes, each plane moves on by 16 bytes and the output by
    // 48.
    interleavePlanesPlain(out + done * size_t(planeCount * bytesPerSample), rest, planeCount, bytesPerSample,
                          count - done);
}

} // namespace Vorla::Thunk
