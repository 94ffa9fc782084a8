#pragma once
// The host's selectors as channel messages: About as an AboutMsg, the work
// selectors as a snapshot of the filter record; the child's S2M_Return
// written back into the host's record and words.

#include "RPC/SelectorMsgs.h"
#include "platform/PIFilter.h"

#include <cstdint>

namespace Vorla::Thunk {

void fillFilterRecordMsg(const FilterRecord& record, intptr_t data, int16_t result, FilterRecordMsg& msg);

// Applies a 392-byte return to the host's record and the word copies;
// `errorText` is the plug-in's 256-byte buffer that errorString points at.
void applySelectorReturn(const SelectorReturnMsg& msg, FilterRecord& record, intptr_t& data, int16_t& result,
                         unsigned char* errorText);

// Applies the S2M_Return in the pad (by its length), then posts Ev_Return.
void applyReturnFromChild();

void processAboutSelector();
void processWorkSelector(int32_t code);
void callSelector(int32_t code, const void* record);
void doParameters();
void doPrepare();
void doStart();
void doFinish();

} // namespace Vorla::Thunk
