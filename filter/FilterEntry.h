#pragma once
// The program's filter entry: the host's entry signature (selector, host
// record or the About record for About, data word, result word). The
// program's main registers it for index 0 of the slave loop's entry table.

#include "platform/PIFilter.h"

#include <cstdint>

void slave_ENTRYPOINT(int16 selector, FilterRecord* record, intptr_t* data, int16* result);
