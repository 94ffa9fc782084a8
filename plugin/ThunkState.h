#pragma once
// Process-wide state of the plug-in: it lives as long as the host keeps the
// module loaded. Only the host's calling thread touches it.

#include "platform/PIFilter.h"

#include <cstdint>

namespace Vorla::Thunk {

struct ThunkState {
    int32_t entryNumber = 0;       // sent in the handshake
    bool fatal = false;            // raised by the kill path; never cleared
    int32_t channelPortMode = 0;   // 0 undecided, 1 advanceState, 2 channel ports
    uint8_t automation = 0;        // cleared on every entry; nothing sets it

    // The current entry call: the host's record and the plug-in's copies of
    // the host's data and result words (written back when the call returns).
    FilterRecord* record = nullptr;
    intptr_t data = 0;
    int16_t result = 0;
    bool aboutCall = false;        // the record is the host's About record

    unsigned char errorText[256] = {}; // the host's errorString points here
};

ThunkState& thunkState();

constexpr int16_t kResultFatal = -30100;
constexpr int16_t kResultNoAdvanceState = -30101;

} // namespace Vorla::Thunk
