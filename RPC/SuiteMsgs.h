#pragma once
// Records of the action suite requests (the host's suites reached through its
// basic suite) and their answers. Little-endian; the leading uint32 holds the
// record's own length. Descriptors, references, ZStrings and plug-in
// references travel as 64-bit host values; keys, classes, types, units and
// enumeration values as four-character codes.

#include <cstddef>
#include <cstdint>

// S2M_AcquireOrReleaseSuite. The name may fill all 256 bytes without a NUL.
struct SuiteAcquireMsg {
    uint32_t size = sizeof(SuiteAcquireMsg);
    uint8_t acquire = 0; // 1 acquire, 0 release
    char name[256] = {};
    uint8_t reserved261[3] = {};
    int32_t version = 0;
};
static_assert(sizeof(SuiteAcquireMsg) == 268);
static_assert(offsetof(SuiteAcquireMsg, name) == 5 && offsetof(SuiteAcquireMsg, version) == 264);

// One 32-bit word: the bare-result answers (M2S_AcquireOrReleaseSuiteReply,
// the Free, Put and Release replies, M2S_ActionControlProcs_SuspendHistoryReply),
// the StringIDToTypeID request (length with its NUL) and the callback's
// result (S2M_ActionControlProcs_SuspendHistoryCallbackReturn).
struct SuiteWordMsg {
    uint32_t size = sizeof(SuiteWordMsg);
    int32_t value = 0;
};
static_assert(sizeof(SuiteWordMsg) == 8);

// One host object: Free of a descriptor or reference, GetPluginName (the
// plug-in reference), ZString Release, Get (the reference).
struct SuiteObjectMsg {
    uint32_t size = sizeof(SuiteObjectMsg);
    uint32_t reserved4 = 0;
    uint64_t object = 0;
};
static_assert(sizeof(SuiteObjectMsg) == 16 && offsetof(SuiteObjectMsg, object) == 8);

// An object and a result: the Make, GetZString, GetPluginName, Play and Get
// replies; HasKey's (object = 1 or 0) and StringIDToTypeID's (object = type id).
struct SuiteObjectReplyMsg {
    uint32_t size = sizeof(SuiteObjectReplyMsg);
    uint32_t reserved4 = 0;
    uint64_t object = 0;
    int32_t result = 0;
    uint32_t reserved20 = 0;
};
static_assert(sizeof(SuiteObjectReplyMsg) == 24 && offsetof(SuiteObjectReplyMsg, result) == 16);

// A descriptor and a key: HasKey, GetInteger, GetDouble, the string-length
// request, GetEnumerated, GetZString.
struct SuiteKeyMsg {
    uint32_t size = sizeof(SuiteKeyMsg);
    uint32_t reserved4 = 0;
    uint64_t object = 0;
    uint32_t key = 0;
    uint32_t reserved20 = 0;
};
static_assert(sizeof(SuiteKeyMsg) == 24 && offsetof(SuiteKeyMsg, key) == 16);

// The 48-byte requests. Their fields sit at irregular offsets:
//   PutInteger        object, code16 key, value20 value
//   PutDouble         object, code16 key, number
//   PutUnitDouble     object, code16 key, number, code32 unit
//   PutBoolean        object, code16 key, value20 (low byte) value
//   GetString         object, code16 key, value20 maximum length
//   PutEnumerated     object, code32 key, value36 enumeration value, code40 type
//   PutString         object, code32 key, value36 length without the NUL
//   Play              object (descriptor), code32 event, value36 dialog options
//   reference PutIndex       object, code16 class, value20 index
//   reference PutProperty    object, code16 class, value20 key
//   reference PutEnumerated  object, code16 class, value20 value, value36 type
struct SuiteCallMsg {
    uint32_t size = sizeof(SuiteCallMsg);
    uint32_t reserved4 = 0;
    uint64_t object = 0;
    uint32_t code16 = 0;
    int32_t value20 = 0;
    double number = 0;
    uint32_t code32 = 0;
    int32_t value36 = 0;
    uint32_t code40 = 0;
    uint32_t reserved44 = 0;
};
static_assert(sizeof(SuiteCallMsg) == 48);
static_assert(offsetof(SuiteCallMsg, code16) == 16 && offsetof(SuiteCallMsg, value20) == 20 &&
              offsetof(SuiteCallMsg, number) == 24 && offsetof(SuiteCallMsg, code32) == 32 &&
              offsetof(SuiteCallMsg, value36) == 36 && offsetof(SuiteCallMsg, code40) == 40);

// The 48-byte answers: GetInteger (value20), GetDouble (number), the string
// length (value20), GetEnumerated (value20 value, type36 type); result at +40.
struct SuiteValueReplyMsg {
    uint32_t size = sizeof(SuiteValueReplyMsg);
    uint32_t reserved4 = 0;
    uint64_t reserved8 = 0;
    uint32_t reserved16 = 0;
    int32_t value20 = 0;
    double number = 0;
    uint32_t reserved32 = 0;
    uint32_t type36 = 0;
    int32_t result = 0;
    uint32_t reserved44 = 0;
};
static_assert(sizeof(SuiteValueReplyMsg) == 48);
static_assert(offsetof(SuiteValueReplyMsg, value20) == 20 && offsetof(SuiteValueReplyMsg, number) == 24 &&
              offsetof(SuiteValueReplyMsg, type36) == 36 && offsetof(SuiteValueReplyMsg, result) == 40);

// M2S_ActionDescriptorProcs_GetStringReply: the result as 64 bits, then the
// length of the text with its NUL (0 on error) that the stream will carry.
struct SuiteStringReplyMsg {
    uint32_t size = sizeof(SuiteStringReplyMsg);
    uint32_t reserved4 = 0;
    int64_t result = 0;
    int32_t length = 0;
    uint32_t reserved20 = 0;
};
static_assert(sizeof(SuiteStringReplyMsg) == 24 && offsetof(SuiteStringReplyMsg, length) == 16);

// S2M_ActionControlProcs_SuspendHistory: the document reference and the
// operation name (a ZString).
struct SuspendHistoryMsg {
    uint32_t size = sizeof(SuspendHistoryMsg);
    uint32_t reserved4 = 0;
    uint64_t reference = 0;
    uint64_t name = 0;
};
static_assert(sizeof(SuspendHistoryMsg) == 24 && offsetof(SuspendHistoryMsg, name) == 16);
