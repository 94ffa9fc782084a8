#pragma once
// The filter entries the slave loop can call, with the host's entry
// signature: selector, host record (the About record for About), data word,
// result word. The entry chosen at the handshake by its index in a table of
// two: index 0 is the filter's entry, which the program registers before the
// loop runs; index 1 has no filter behind it.

#include "platform/PIFilter.h"

#include <cstdint>

// Puts `entry` at index 0 of the entry table; a null entry leaves index 0
// to entryNotAvailable, as before any registration. Takes effect at the next
// handshake.
void registerFilterEntry(PIEntryProc entry);

// Index 1, and index 0 while nothing is registered: reaching it aborts the
// process.
void entryNotAvailable(int16 selector, FilterRecord* record, intptr_t* data, int16* result);
