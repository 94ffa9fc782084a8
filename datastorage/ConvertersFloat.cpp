// The 64 compiled converters between the float formats.
#include "datastorage/CompiledConverterTable.h"

namespace Vorla {
namespace DataStorage {
namespace Detail {

const std::array<CompiledConverterEntry, 64> convertersFloat =
    crossTable<FormatCode::Float, 8, FormatCode::Float, 8>();

} // namespace Detail
} // namespace DataStorage
} // namespace Vorla
