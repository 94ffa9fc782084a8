#pragma once
// The filter entries the slave loop can call, with the host's entry
// signature: selector, host record (the About record for About), data word,
// result word.

#include "platform/PIFilter.h"

#include <cstdint>

// The product's filter entry (index 0 of the entry table).
void slave_ENTRYPOINT(int16 selector, FilterRecord* record, intptr_t* data, int16* result);
// Index 1: no filter behind it; reaching it aborts the process.
void entryNotAvailable(int16 selector, FilterRecord* record, intptr_t* data, int16* result);
