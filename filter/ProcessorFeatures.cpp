/*
 * Asks the processor for AVX2 through a GCC-style builtin; other builds report false.
 */
#include "filter/ProcessorFeatures.h"

namespace Vorla {

bool hasAvx2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace Vorla
