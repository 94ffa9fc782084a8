// The 25 compiled converters of the display: every colour format the display
// converts, into 8-bit B,G,R (sources without alpha) or B,G,R,A (sources
// with alpha, and palettes in place).
#include "datastorage/CompiledConverterTable.h"

namespace Vorla {
namespace DataStorage {
namespace Detail {

namespace {
namespace FC = FormatCode;

constexpr CMMFormat displaySources[25] = {
    FC::BGRA8,  FC::RGBA8,  FC::LabA8,  FC::GrayA8,  FC::CMYKA8,  FC::RGBA16, FC::LabA16, FC::GrayA16, FC::CMYKA16,
    FC::RGBAF,  FC::LabAF,  FC::GrayAF, FC::CMYKAF,  FC::RGB8,    FC::Lab8,   FC::Gray8,  FC::CMYK8,   FC::RGB16,
    FC::Lab16,  FC::Gray16, FC::CMYK16, FC::RGBF,    FC::LabF,    FC::GrayF,  FC::CMYKF,
};

constexpr CMMFormat displayDestination(CMMFormat source) { return (source >> 7) & 7 ? FC::BGRA8 : FC::BGR8; }

template <size_t... I>
constexpr std::array<CompiledConverterEntry, sizeof...(I)> displayTable(std::index_sequence<I...>)
{
  return {{CompiledConverterEntry{displaySources[I], displayDestination(displaySources[I]),
                                  &makeCompiledConverter<displaySources[I], displayDestination(displaySources[I])>}...}};
}
} // namespace

const std::array<CompiledConverterEntry, 25> displayConverters = displayTable(std::make_index_sequence<25>());

} // namespace Detail
} // namespace DataStorage
} // namespace Vorla
