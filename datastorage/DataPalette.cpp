/*
 * Keeps up to 256 packed colours in a fixed table, cleared in full before any are copied in, and
 * compares palettes by count, flag and the entries in use.
 */
#include "datastorage/DataPalette.h"

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace DataStorage {

DataPalette::DataPalette() : count(0), flag(0) { std::memset(colors, 0, sizeof colors); }

DataPalette::DataPalette(const uint32_t* table, uint64_t n, uint8_t f)
    : count(std::min<uint64_t>(n, MaxColors)), flag(f)
{
    std::memset(colors, 0, sizeof colors);
    // With n = 300, count is 256 and 1024 bytes are copied; a null table forces count to 0.
    if (table && count)
        std::memcpy(colors, table, size_t(count) * sizeof(uint32_t));
    else
        count = table ? count : 0;
}

DataPalette::~DataPalette() = default;

bool DataPalette::operator==(const DataPalette& other) const
{
    if (count != other.count || flag != other.flag)
        return false;
    // count is a public field, so it is limited again to keep the comparison inside colors.
    const size_t n = size_t(std::min<uint64_t>(count, MaxColors));
    return std::memcmp(colors, other.colors, n * sizeof(uint32_t)) == 0;
}

bool samePalette(const DataPalette* a, const DataPalette* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

} // namespace DataStorage
} // namespace Vorla
