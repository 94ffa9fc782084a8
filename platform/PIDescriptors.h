/*
 * Declares the binary interface through which a filter reads its scripting parameters and records
 * new ones. PIDescriptorParameters is the entry point: it carries a descriptor handle and pointers
 * to two tables of function pointers. Reading opens a token on a descriptor, steps through keys
 * and fetches values by type; writing opens an empty token, puts values under keys and closes it
 * to obtain a new descriptor. Since the tables are shared with the host as raw memory, the order
 * and size of their fields must not change.
 */
#pragma once
// Scripting descriptors of the host interface: the read and write descriptor
// procs reached through the filter record's descriptorParameters.

#include "platform/PITypes.h"

// These identifiers are all plain uint32, so the compiler does not notice when a key is passed
// where a type or unit belongs.
typedef uint32 DescriptorKeyID;
typedef uint32 DescType;
typedef uint32 DescriptorEnumID;
typedef uint32 DescriptorEnumTypeID;
typedef uint32 DescriptorUnitID;
typedef uint32 DescriptorClassID;
typedef Handle PIDescriptorHandle;
// The two tokens point to different incomplete types, so passing a read token to a write proc does
// not compile.
typedef struct PIReadDescriptorOpaque* PIReadDescriptor;
typedef struct PIWriteDescriptorOpaque* PIWriteDescriptor;
// As a parameter this array becomes a bare pointer, and its length does not travel with it.
typedef DescriptorKeyID DescriptorKeyIDArray[];

// Value types of descriptor keys.
constexpr DescType kDescTypeText = 0x54455854;      // 'TEXT'
// The first character sits in the highest byte: 'b' is 0x62, 'o' 0x6F, 'o' 0x6F and 'l' 0x6C.
// Compare codes as integers, because a little-endian machine stores these bytes in reverse.
constexpr DescType kDescTypeBoolean = 0x626F6F6C;   // 'bool'
constexpr DescType kDescTypeFloat = 0x646F7562;     // 'doub'
constexpr DescType kDescTypeEnum = 0x656E756D;      // 'enum'
constexpr DescType kDescTypeInteger = 0x6C6F6E67;   // 'long'
// Case counts in these codes: 'U' is 0x55, while 'u' would be 0x75.
constexpr DescType kDescTypeUnitFloat = 0x556E7446; // 'UntF'
// The code for a class value spells 'type', not 'clas'.
constexpr DescType kDescTypeClass = 0x74797065;     // 'type'

// playInfo: how a replayed action wants the dialog.
constexpr int16 kPlayInfoDontDisplay = 0;
constexpr int16 kPlayInfoDisplay = 1;
constexpr int16 kPlayInfoSilent = 2;
// recordInfo: how the filter asks to be recorded.
constexpr int16 kRecordInfoDialogOptional = 0;
// The recordInfo values reuse the numbers of playInfo with other meanings: 1 is Display there and
// DialogRequired here. Both fields are int16, so a mix-up compiles.
constexpr int16 kRecordInfoDialogRequired = 1;
constexpr int16 kRecordInfoDialogNone = 2;

// A reference to a single object (used only as a stub argument here).
struct PIDescriptorSimpleReference {
    DescType desiredClass;
    DescType keyForm;
    // This is a struct and not a union, so the name, index, type and value each have their own
    // storage.
    struct {
        Str255 name;
        int32 index;
        DescType type;
        DescType value;
    } keyData;
};

typedef PIReadDescriptor (*OpenReadDescriptorProc)(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
// Returns a Boolean where the getters return an error code. The reported type tells which getter
// fits the value.
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32* flags);
// The getters take no key, only the token, so a value has to be matched with the key that
// getKeyProc reported.
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32* value);
typedef OSErr (*GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr (*GetUnitFloatProc)(PIReadDescriptor token, DescriptorUnitID* unit, double* value);
typedef OSErr (*GetBooleanProc)(PIReadDescriptor token, Boolean* value);
// Text comes back as a Handle, whereas GetStringProc fills a fixed Str255 that the caller
// provides.
typedef OSErr (*GetTextProc)(PIReadDescriptor token, Handle* value);
typedef OSErr (*GetAliasProc)(PIReadDescriptor token, Handle* value);
typedef OSErr (*GetEnumeratedProc)(PIReadDescriptor token, DescriptorEnumID* value);
typedef OSErr (*GetClassProc)(PIReadDescriptor token, DescType* value);
typedef OSErr (*GetSimpleReferenceProc)(PIReadDescriptor token, PIDescriptorSimpleReference* value);
typedef OSErr (*GetObjectProc)(PIReadDescriptor token, DescType* retType, PIDescriptorHandle* value);
typedef OSErr (*GetCountProc)(PIReadDescriptor token, uint32* value);
typedef OSErr (*GetStringProc)(PIReadDescriptor token, Str255* value);
typedef OSErr (*GetPinnedIntegerProc)(PIReadDescriptor token, int32 min, int32 max, int32* value);
// The float limits are passed by pointer, unlike the integer limits above, so they must point to
// live doubles during the call.
typedef OSErr (*GetPinnedFloatProc)(PIReadDescriptor token, const double* min, const double* max, double* value);
typedef OSErr (*GetPinnedUnitFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                        DescriptorUnitID* unit, double* value);

// Version 0, 18 procs.
struct ReadDescriptorProcs {
    // The two int16 take four bytes, and four bytes of padding follow so that the first pointer
    // starts at offset 8.
    int16 readDescriptorProcsVersion;
    int16 numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetUnitFloatProc getUnitFloatProc;
    GetBooleanProc getBooleanProc;
    GetTextProc getTextProc;
    GetAliasProc getAliasProc;
    GetEnumeratedProc getEnumeratedProc;
    GetClassProc getClassProc;
    GetSimpleReferenceProc getSimpleReferenceProc;
    GetObjectProc getObjectProc;
    GetCountProc getCountProc;
    GetStringProc getStringProc;
    GetPinnedIntegerProc getPinnedIntegerProc;
    GetPinnedFloatProc getPinnedFloatProc;
    GetPinnedUnitFloatProc getPinnedUnitFloatProc;
};
constexpr int16 kCurrentReadDescriptorProcsVersion = 0;
// The count is written out here and again in the assertion below, so both must follow any change
// to the table.
constexpr int16 kCurrentReadDescriptorProcsCount = 18;
// 8 + 18 * 8 is 152 bytes, which holds only with 8-byte pointers. The check covers the total size
// alone: two swapped procs would still pass it.
static_assert(sizeof(ReadDescriptorProcs) == 8 + 18 * 8, "read descriptor procs: header and 18 procs");

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)(void);
// Closing is the step that hands out the finished descriptor, through newDescriptor; the put procs
// return only an error code.
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
// Floating-point values go in by pointer here as well, while integers are passed by value.
typedef OSErr (*PutFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
typedef OSErr (*PutUnitFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, DescriptorUnitID unit,
                                  const double* value);
typedef OSErr (*PutBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
typedef OSErr (*PutTextProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle textHandle);
typedef OSErr (*PutAliasProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle aliasHandle);
// Writing an enumerated value needs its type as well as the value; GetEnumeratedProc gives back
// only the value.
typedef OSErr (*PutEnumeratedProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                                   DescriptorEnumID value);
typedef OSErr (*PutClassProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType value);
typedef OSErr (*PutSimpleReferenceProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                        const PIDescriptorSimpleReference* value);
typedef OSErr (*PutObjectProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                               PIDescriptorHandle value);
typedef OSErr (*PutCountProc)(PIWriteDescriptor token, DescriptorKeyID key, uint32 count);
// A Pascal string starts with its length in one byte, so it holds at most 255 characters and needs
// no terminating zero.
typedef OSErr (*PutStringProc)(PIWriteDescriptor token, DescriptorKeyID key, const unsigned char* pascalString);
typedef OSErr (*PutScopedClassProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType value);
typedef OSErr (*PutScopedObjectProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                                     PIDescriptorHandle value);

// Version 0, 16 procs.
struct WriteDescriptorProcs {
    int16 writeDescriptorProcsVersion;
    int16 numWriteDescriptorProcs;
    // This table takes its procs in the order open, close, then the puts, and a call through a
    // misplaced entry would reach another function with the wrong arguments.
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutUnitFloatProc putUnitFloatProc;
    PutBooleanProc putBooleanProc;
    PutTextProc putTextProc;
    PutAliasProc putAliasProc;
    PutEnumeratedProc putEnumeratedProc;
    PutClassProc putClassProc;
    PutSimpleReferenceProc putSimpleReferenceProc;
    PutObjectProc putObjectProc;
    PutCountProc putCountProc;
    PutStringProc putStringProc;
    PutScopedClassProc putScopedClassProc;
    PutScopedObjectProc putScopedObjectProc;
};
constexpr int16 kCurrentWriteDescriptorProcsVersion = 0;
constexpr int16 kCurrentWriteDescriptorProcsCount = 16;
// 8 + 16 * 8 is 136 bytes; as with the read table, only the size is checked, not the order.
static_assert(sizeof(WriteDescriptorProcs) == 8 + 16 * 8, "write descriptor procs: header and 16 procs");

struct PIDescriptorParameters {
    int16 descriptorParametersVersion;
    int16 playInfo;
    int16 recordInfo;
    PIDescriptorHandle descriptor;
    // The write table comes before the read table, the reverse of their order in this header. No
    // assertion below covers these two pointers.
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};
constexpr int16 kCurrentDescriptorParametersVersion = 0;
static_assert(offsetof(PIDescriptorParameters, playInfo) == 2, "playInfo follows the version");
static_assert(offsetof(PIDescriptorParameters, recordInfo) == 4, "recordInfo follows playInfo");
// The three int16 end at byte 6, so two bytes of padding precede the handle at 8.
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8, "descriptor handle after the three int16");
