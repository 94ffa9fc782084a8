// The non-local means kernel's rows on 256-bit vectors; this file alone is
// built for processors with AVX2 (without FMA, so that every lane computes
// exactly what the 128-bit build's lanes compute), and runs only where the
// processor has it.
#include "filter/DenoiseKernelsAvx2.h"

#include "filter/NonLocalRowKernels.h"

#include <immintrin.h>

namespace Vorla {
namespace Denoise {

namespace {

// The row kernels' operations on 256-bit vectors of eight floats.
struct Lanes256 {
    using V = __m256;
    using I = __m256i;
    static constexpr int N = 8;
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V set1(float x) { return _mm256_set1_ps(x); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static V andNot(V mask, V v) { return _mm256_andnot_ps(mask, v); }
    static I round(V v) { return _mm256_cvtps_epi32(v); }
    static V toFloat(I n) { return _mm256_cvtepi32_ps(n); }
    // 2^n for n in the exponent's range.
    static V pow2(I n)
    {
        return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(127)), 23));
    }
    static float first(V v) { return _mm256_cvtss_f32(v); }
};

} // namespace

bool accumulateRowsAvx2(const NonLocalJob& job, int first, int end, float* cd, float* e, size_t stride)
{
    const bool done = accumulateRows<Lanes256>(job, first, end, cd, e, stride);
    _mm256_zeroupper();
    return done;
}

} // namespace Denoise
} // namespace Vorla
