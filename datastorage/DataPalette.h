#pragma once
// The colour table of an indexed image: up to 256 colours as 0xAARRGGBB.
// The display creates palettes; planes and pyramids hold, copy, compare and
// release references to them.

#include "kernel/RefCounted.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

class DataPalette : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<DataPalette>;
    static constexpr int MaxColors = 256;

    // No colours, flag 0.
    DataPalette();
    // The first count colours of table (count is limited to 256); every
    // entry beyond count is 0, so any 8-bit index reads inside the table.
    DataPalette(const uint32_t* table, uint64_t count, uint8_t flag = 0);
    ~DataPalette() override;

    // Equal counts, equal flags and equal first count colours.
    bool operator==(const DataPalette& other) const;
    bool operator!=(const DataPalette& other) const { return !(*this == other); }

    uint64_t count;
    // Non-zero lets the views smooth the indexed image.
    uint8_t flag;
    uint32_t colors[MaxColors];
};

// Whether two palette references name equal palettes (both null counts as
// equal, one null as different).
bool samePalette(const DataPalette* a, const DataPalette* b);

} // namespace DataStorage
} // namespace Vorla
