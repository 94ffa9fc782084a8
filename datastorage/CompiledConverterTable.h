#pragma once
// Instantiates compiled converters for lists of code pairs. Used only by the
// files that hold the converter tables.

#include "datastorage/CompiledConverter.h"
#include "datastorage/CompiledConverters.h"

#include <array>
#include <utility>

namespace Vorla {
namespace DataStorage {
namespace Detail {

template <unsigned int Src, unsigned int Dst>
CMM::cProcessing::ptr_t makeCompiledConverter(const CMM::cXForm::ptr_t& xform)
{
  return CMM::cProcessing::ptr_t(new tDefCMMProcessing<Src, Dst>(xform));
}

// Every source of Sources with every destination of Destinations, sources
// outer. Both are arrays of codes usable in constant expressions.
template <const CMMFormat* Sources, size_t NS, const CMMFormat* Destinations, size_t ND, size_t... I>
constexpr std::array<CompiledConverterEntry, sizeof...(I)> crossTable(std::index_sequence<I...>)
{
  return {{CompiledConverterEntry{Sources[I / ND], Destinations[I % ND],
                                  &makeCompiledConverter<Sources[I / ND], Destinations[I % ND]>}...}};
}

template <const CMMFormat* Sources, size_t NS, const CMMFormat* Destinations, size_t ND>
constexpr std::array<CompiledConverterEntry, NS * ND> crossTable()
{
  return crossTable<Sources, NS, Destinations, ND>(std::make_index_sequence<NS * ND>());
}

} // namespace Detail
} // namespace DataStorage
} // namespace Vorla
