#pragma once
// The host record the child's filter entry works on. There is no host in the
// child: the record is rebuilt from the plug-in's snapshot for every selector,
// its procs turn calls into requests over the channel, and what the filter
// changed goes back in the selector's answer.

#include "RPC/SelectorMsgs.h"
#include "platform/PIFilter.h"

#include <cstdint>
#include <stdexcept>

namespace Vorla::RPC {

// A host proc this program does not serve; the text is the proc's name.
class not_implemented : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace Vorla::RPC

namespace Vorla::Glue {

// Documents with a side (or whole size) from this on use the 32-bit fields.
constexpr int32_t BigDocumentThreshold = 30001;
// Pseudo handles the child hands to the filter in place of host handles;
// the handle procs serve or skip them and never pass them to the plug-in.
// The descriptor the filter sees while the host has one:
constexpr uintptr_t SPD_ReadedList = 0x44448888;
// The token of an open read or write descriptor:
constexpr uintptr_t SPD_Token = 0x44444488;
// The descriptor of written parameters:
constexpr uintptr_t SPD_WrittenList = 0x44888888;
// The current text (a text value read through the descriptor procs):
constexpr uintptr_t SPD_CurText = 0x44000000;

// A proc this program does not serve: "Not implemented: <name>" goes to the
// error report, then Vorla::RPC::not_implemented is thrown.
[[noreturn]] void notImplemented(const char* name);
// The value of the plug-in's M2S_Int32 answer now in the pad; another code
// is the assertion naming `function`.
int32_t int32Reply(const char* function);

// Clears and fills the emulated record from a loaded snapshot; takes the
// data word and the result from it.
void initFilterRecord(const FilterRecordMsg& message);
FilterRecord* filterRecord();
// Null unless the current record is a big document's.
BigDocumentStruct* bigDocumentRecord();
// The host's descriptor handle of the current selector (0 without one);
// the answer carries it back.
uint64_t hostDescriptor();
void setHostDescriptor(uint64_t handle);

// The data and result words handed to the filter entry by pointer.
intptr_t& dataWord();
int16& resultWord();

} // namespace Vorla::Glue

// Prepares the About record for selector 0 (the caller puts the plug-in reference in).
void initAboutRecord(AboutRecord* record);
// Writes what the filter changed into the answer (size, data word and result are the caller's).
void fillFilterRecordChanges(SelectorReturnMsg& answer);

namespace Vorla::Glue::PropertyProcs {
OSErr glueGetProperty(PIType signature, PIType key, int32 index, intptr_t* simpleProperty, Handle* complexProperty);
}
OSErr glueColorServices(ColorServicesInfo* info);

// Procs of the record.
Boolean glueTestAbort();
void glueProgress(int32 done, int32 total);
OSErr glueProcessEvent(void* event);
OSErr glueDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32 dstRow, int32 dstCol,
                        void* platformContext);
