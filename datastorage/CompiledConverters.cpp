/*
 * Finds the maker of a compiled converter by scanning a table for the exact pair of codes. The
 * general lookup picks the table by the source's bytes field alone, where 0 means float; the
 * destination only has to match during the scan.
 */
#include "datastorage/CompiledConverters.h"

namespace Vorla {
namespace DataStorage {

namespace {

template <size_t N>
ConverterMaker find(const std::array<CompiledConverterEntry, N>& table, CMMFormat input, CMMFormat output)
{
  for (const CompiledConverterEntry& e : table)
    if (e.input == input && e.output == output)
      return e.make;
  return nullptr;
}

} // namespace

ConverterMaker compiledConverter(CMMFormat input, CMMFormat output)
{
  switch (CMMFormatCode::bytes(input)) {
  case 1: return find(Detail::converters8, input, output);
  case 2: return find(Detail::converters16, input, output);
  case 0: return find(Detail::convertersFloat, input, output);
  default: return nullptr;
  }
}

ConverterMaker displayConverter(CMMFormat input, CMMFormat output)
{
  return find(Detail::displayConverters, input, output);
}

} // namespace DataStorage
} // namespace Vorla
