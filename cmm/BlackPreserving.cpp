#include "cmm/BlackPreserving.h"

#include "cmm/GridLut.h"

namespace Vorla {
namespace CMM {

// Not built yet: the caller precalculates without black preservation.
void buildBlackPreservingTable(const cXFormData&, cLUT& result, const cProfile&, const cProfile&, const cProfile&,
                               uint32_t) {
  result = cLUT();
}

} // namespace CMM
} // namespace Vorla
