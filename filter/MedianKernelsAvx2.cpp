// The radius-1 median pair kernel on 256-bit vectors; this file alone is
// built for processors with AVX2, and runs only where the processor has it.
#include "filter/MedianKernelsAvx2.h"

#include "filter/MedianPairKernel.h"

#include <immintrin.h>

namespace Vorla {
namespace MedianKernels {

namespace {

struct Vectors256 {
    using V = __m256i;
    // Unaligned access is needed because the kernel loads the same row at x, x + 1 and x + 2, and
    // its last vector starts at W - N, whatever W is.
    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
};

// Declared without a body, so a sample type other than the two below fails to compile.
template <typename U>
struct Lanes256;

template <>
struct Lanes256<uint8_t> : Vectors256 {
    static constexpr int N = 32;
    // The comparison has to be unsigned: as signed bytes, 200 would sort below 100.
    static V mn(V a, V b) { return _mm256_min_epu8(a, b); }
    static V mx(V a, V b) { return _mm256_max_epu8(a, b); }
};

template <>
struct Lanes256<uint16_t> : Vectors256 {
    static constexpr int N = 16;
    static V mn(V a, V b) { return _mm256_min_epu16(a, b); }
    static V mx(V a, V b) { return _mm256_max_epu16(a, b); }
};

} // namespace

template <typename U>
void median3PairAvx2(const U* a, const U* b, const U* c, const U* d, const char* ahead0, const char* ahead1, int W,
                     U* const* s, U* o0, U* o1)
{
    median3Pair<U, Lanes256<U>>(a, b, c, d, ahead0, ahead1, W, s, o0, o1);
    // Clears the upper register halves, so SSE code run after this call pays no penalty for mixing
    // with AVX.
    _mm256_zeroupper();
}

// The template's body is visible in this file alone, so callers link against these two instances.
template void median3PairAvx2<uint8_t>(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const char*,
                                       const char*, int, uint8_t* const*, uint8_t*, uint8_t*);
template void median3PairAvx2<uint16_t>(const uint16_t*, const uint16_t*, const uint16_t*, const uint16_t*,
                                        const char*, const char*, int, uint16_t* const*, uint16_t*, uint16_t*);

} // namespace MedianKernels
} // namespace Vorla
