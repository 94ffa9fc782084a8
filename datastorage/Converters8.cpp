// The 128 compiled converters from the 8-bit formats to every integer format.
#include "datastorage/CompiledConverterTable.h"

namespace Vorla {
namespace DataStorage {
namespace Detail {

const std::array<CompiledConverterEntry, 128> converters8 =
    crossTable<FormatCode::Integer8, 8, FormatCode::Integer, 16>();

} // namespace Detail
} // namespace DataStorage
} // namespace Vorla
