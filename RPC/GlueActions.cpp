/*
 * Implements the action descriptor, action reference and action control suites for a filter in the
 * child by forwarding their calls to the plug-in. A forwarded proc packs its arguments into a
 * message, sends it through RpcSlaveBroker, checks the code of the reply and unpacks the result
 * together with the host's error. Strings take an extra round, in which the bytes follow the
 * length or are asked for separately. Descriptors, references and ZStrings remain host objects,
 * and the child just carries their values. Procs without a forwarding form trace their name and
 * end in an assertion. The three functions at the end put the procs into the tables the filter
 * receives.
 */
#include "RPC/GlueActions.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/SuiteMsgs.h"

#include <cstring>
#include <limits>

namespace {

// The reply now in the pad must carry `code`; another is the assertion.
#define EXPECT_REPLY(code, function)                                                                                   \
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == (code), function, "message_code() == " #code)

// Host objects are typed as pointers here but belong to the plug-in's side, so they are converted
// as numbers and never dereferenced. Going through uintptr_t keeps the conversion valid for either
// pointer size; a null object travels as 0.
template <class T> uint64_t hostValue(T object) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)); }

// The reverse of hostValue. In a 32-bit child the upper half of the value is dropped, so a value
// survives the round trip only if it fits a pointer.
template <class T> T fromHost(uint64_t value) { return reinterpret_cast<T>(static_cast<uintptr_t>(value)); }

// The host's error travels in a wider field; it is a 16-bit code.
SPErr hostError(int64_t value) { return static_cast<int16_t>(value); }

// Reads the pad as whatever type the caller names. Nothing here compares that type with the
// message, so the message code is the only evidence that Reply fits.
template <class Reply> Reply loaded()
{
    Reply r;
    RpcSlaveBroker::load_message(&r);
    return r;
}

// One request and its reply, whose code must be `expected`.
template <class Reply, class Request>
Reply exchange(int32_t request, const Request& m, int32_t expected, const char* function, const char* condition)
{
    // The order matters: send_msg comes back with the reply in the pad, the code is checked, and
    // only then is the pad read as a Reply. `function` and `condition` serve only as the text of
    // the assertion.
    RpcSlaveBroker::send_msg(request, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == expected, function, condition);
    return loaded<Reply>();
}
// A macro because the assertion text needs the name of the expected code, which a function would
// receive only as a number. For HasKey the text becomes "message_code() ==
// M2S_ActionDescriptorProcs_HasKeyReply".
#define EXCHANGE(Reply, request, m, expected, function)                                                                \
    exchange<Reply>(request, m, expected, function, "message_code() == " #expected)

// A request that carries one host object.
void sendObject(int32_t request, uint64_t object)
{
    // Leaves the reply unchecked in the pad; the caller has to test its code and load it before
    // sending anything else.
    SuiteObjectMsg m;
    m.object = object;
    RpcSlaveBroker::send_msg(request, &m);
}

// The request body for procs that need no more than a descriptor and a key: HasKey and most of the
// getters. GetString also has to send a size and so builds a SuiteCallMsg instead.
SuiteKeyMsg keyMsg(PIActionDescriptor descriptor, DescriptorKeyID key)
{
    SuiteKeyMsg m;
    m.object = hostValue(descriptor);
    m.key = key;
    return m;
}

// Returns the part after the last slash, so "RPC/GlueActions.cpp" gives "GlueActions.cpp"; a name
// without a slash comes back whole. The result points into the argument and allocates nothing.
const char* baseName(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

// Procs without a forwarding form: their trace, then the assertion.
[[noreturn]] void notForwarded(const char* file, int line, const char* name, bool control)
{
    // The control suite's trace has its own wording and order, name before line and no file name.
    // The assertion after it is the same for both forms and gets the full path.
    if (control)
        log_trace("> %s, %d -- NOT IMPLEMENTED!! ", name, line);
    else
        log_trace("%s,%d: %s - NOT IMPLEMENTED!!!", baseName(file), line, name);
    slave_assert_failed(file, line, name, "false");
}
// Defines a whole function. __FILE__ and __LINE__ expand where the macro is used, so the trace and
// the assertion name the line of the proc's own entry in the lists below, not this one.
#define NOT_FORWARDED(proc)                                                                                            \
    SPErr proc() { notForwarded(__FILE__, __LINE__, #proc, false); }
#define CONTROL_NOT_FORWARDED(proc)                                                                                    \
    SPErr proc() { notForwarded(__FILE__, __LINE__, #proc, true); }

// Make and Free of a descriptor or a reference.
template <class T> SPErr makeObject(T* object, int32_t request, int32_t expected, const char* condition)
{
    // The request needs no body, since the host creates an empty object. Both suites pass the name
    // "glueMake" to the assertion, so the condition text is what tells descriptor and reference
    // apart. The output is written before the error is returned, also when the host failed.
    RpcSlaveBroker::send_message(request, nullptr, 0);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == expected, "glueMake", condition);
    auto r = loaded<SuiteObjectReplyMsg>();
    *object = fromHost<T>(r.object);
    return hostError(r.result);
}

SPErr freeObject(uint64_t object, int32_t request, int32_t expected, const char* condition)
{
    // The reply is a single word with the host's error. The caller's variable is not changed, so
    // it still holds the old value afterwards and must not be used again.
    SuiteObjectMsg m;
    m.object = object;
    return hostError(exchange<SuiteWordMsg>(request, m, expected, "glueFree", condition).value);
}

// The slots that pad the tables to their sizes.
SPErr unusedSlot() { return -1; }

// ----- action descriptor -----

namespace ActionDescriptorProcs {

SPErr glueMake(PIActionDescriptor* descriptor)
{
    log_trace("> glueMake (descriptor)");
    return makeObject(descriptor, S2M_ActionDescriptorProcs_Make, M2S_ActionDescriptorProcs_MakeReply,
                      "message_code() == M2S_ActionDescriptorProcs_MakeReply");
}

SPErr glueFree(PIActionDescriptor descriptor)
{
    log_trace("> glueFree descriptor:%p", static_cast<void*>(descriptor));
    return freeObject(hostValue(descriptor), S2M_ActionDescriptorProcs_Free, M2S_ActionDescriptorProcs_FreeReply,
                      "message_code() == M2S_ActionDescriptorProcs_FreeReply");
}

// The flag comes back in the reply's object field, of which only the low byte counts: 1 gives 1,
// and 0x100 would give 0.
SPErr glueHasKey(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean* hasKey)
{
    log_trace("> glueHasKey descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteObjectReplyMsg, S2M_ActionDescriptorProcs_HasKey, m, M2S_ActionDescriptorProcs_HasKeyReply,
                      "glueHasKey");
    *hasKey = static_cast<Boolean>(r.object & 0xFF);
    return hostError(r.result);
}

// SuiteCallMsg is shared by many requests, and each request uses its own choice of fields: here
// the key goes in code16 and the value in value20. The plug-in has to read the same fields for
// this request code, so a change must be made on both sides.
SPErr gluePutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32 value)
{
    log_trace("> gluePutInteger descriptor:%p key:%d value:%d", static_cast<void*>(descriptor), int(key), int(value));
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code16 = key;
    m.value20 = value;
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionDescriptorProcs_PutInteger, m,
                              M2S_ActionDescriptorProcs_PutIntegerReply, "gluePutInteger")
                         .value);
}

SPErr gluePutFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double value)
{
    log_trace("> gluePutFloat descriptor:%p key:%d value:%f", static_cast<void*>(descriptor), int(key), value);
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code16 = key;
    m.number = value;
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionDescriptorProcs_PutDouble, m,
                              M2S_ActionDescriptorProcs_PutDoubleReply, "gluePutFloat")
                         .value);
}

// Like gluePutFloat, with the unit added in code32. The value is sent as given and is not
// converted between units.
SPErr gluePutUnitFloat(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit, double value)
{
    log_trace("> gluePutUnitFloat descriptor:%p key:%d unit:%d value:%f", static_cast<void*>(descriptor), int(key),
              int(unit), value);
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code16 = key;
    m.number = value;
    m.code32 = unit;
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionDescriptorProcs_PutUnitDouble, m,
                              M2S_ActionDescriptorProcs_PutUnitDoubleReply, "gluePutUnitFloat")
                         .value);
}

SPErr gluePutString(PIActionDescriptor descriptor, DescriptorKeyID key, char* text)
{
    // A null text counts as an empty one. The length leaves out the zero byte, so "abc" is
    // announced as 3 and three bytes follow. The limit is checked before anything is sent, so a
    // text that is too long does not leave the plug-in waiting for bytes.
    const size_t length = text ? std::strlen(text) : 0;
    log_trace("> gluePutString descriptor:%p key:%d length:%d", static_cast<void*>(descriptor), int(key), int(length));
    SLAVE_ASSERT(length <= RpcMsgPad::MaxDataStreamSize, "gluePutString", "length <= RpcMsgPad::MaxDataStreamSize");
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code32 = key;
    m.value36 = int32_t(length);
    RpcSlaveBroker::send_msg(S2M_ActionDescriptorProcs_PutString, &m);
    // With bytes to send, the first reply is only the permission to go on, and the final reply
    // arrives after the block. With length 0 there is no such round: the answer to the first
    // message is already the final one.
    if (length > 0) {
        EXPECT_REPLY(M2S_ClearToSend, "gluePutString");
        RpcSlaveBroker::send_data_block(text, length); // without the zero byte
    }
    auto r = loaded<SuiteWordMsg>();
    EXPECT_REPLY(M2S_ActionDescriptorProcs_PutStringReply, "gluePutString");
    return hostError(r.value);
}

SPErr gluePutBoolean(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean value)
{
    log_trace("> gluePutBoolean descriptor:%p key:%d value:%d", static_cast<void*>(descriptor), int(key), int(value));
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code16 = key;
    // Any nonzero Boolean is sent as 1, so a filter that passes 255 for true gives the host the
    // same value as one that passes 1.
    m.value20 = value ? 1 : 0;
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionDescriptorProcs_PutBoolean, m,
                              M2S_ActionDescriptorProcs_PutBooleanReply, "gluePutBoolean")
                         .value);
}

SPErr gluePutEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                        DescriptorEnumID value)
{
    log_trace("> gluePutEnumerated descriptor:%p key:%d type:%d value:%d", static_cast<void*>(descriptor), int(key),
              int(type), int(value));
    // The fields differ from those of the simple setters: key in code32, value in value36, type in
    // code40. The proc of the same name in the reference suite uses yet another layout, so the two
    // cannot share their packing code.
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code32 = key;
    m.value36 = int32_t(value);
    m.code40 = type;
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionDescriptorProcs_PutEnumerated, m,
                              M2S_ActionDescriptorProcs_PutEnumeratedReply, "gluePutEnumerated")
                         .value);
}

// The output is written whatever error the host reports, as in the other getters that return a
// plain value. The caller must test the returned error before using it.
SPErr glueGetInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32* value)
{
    log_trace("> glueGetInteger descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteValueReplyMsg, S2M_ActionDescriptorProcs_GetInteger, m,
                      M2S_ActionDescriptorProcs_GetIntegerReply, "glueGetInteger");
    *value = r.value20;
    return hostError(r.result);
}

SPErr glueGetFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double* value)
{
    log_trace("> glueGetFloat descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteValueReplyMsg, S2M_ActionDescriptorProcs_GetDouble, m,
                      M2S_ActionDescriptorProcs_GetDoubleReply, "glueGetFloat");
    *value = r.number;
    return hostError(r.result);
}

// The length travels in the signed value20 field and is turned back into an unsigned number here.
SPErr glueGetStringLength(PIActionDescriptor descriptor, DescriptorKeyID key, uint32* length)
{
    log_trace("> glueGetStringLength descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteValueReplyMsg, S2M_ActionDescriptorProcs_PutGetStringLength, m,
                      M2S_ActionDescriptorProcs_GetStringLengthReply, "glueGetStringLength");
    *length = uint32(r.value20);
    return hostError(r.result);
}

SPErr glueGetString(PIActionDescriptor descriptor, DescriptorKeyID key, char* text, uint32 maxLength)
{
    log_trace("> glueGetString descriptor:%p key:%d maxLength:%d", static_cast<void*>(descriptor), int(key),
              int(maxLength));
    // Two rounds: the first tells the host the key and the buffer size and brings back the error
    // and the length, the second fetches the bytes. Nothing is stored in the caller's buffer until
    // the length has passed the check.
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code16 = key;
    m.value20 = int32_t(maxLength);
    auto r = EXCHANGE(SuiteStringReplyMsg, S2M_ActionDescriptorProcs_GetString, m,
                      M2S_ActionDescriptorProcs_GetStringReply, "glueGetString");
    const SPErr error = hostError(r.result);
    // The caller's buffer holds maxLength bytes: a longer text is a
    // protocol error, and nothing is written.
    const uint32_t length = uint32_t(r.length);
    if (error == 0)
        SLAVE_ASSERT(length <= maxLength, "glueGetString", "length <= maxLength");
    // The second request asks for the bytes; sent also after a host error.
    RpcSlaveBroker::send_message(S2M_ActionDescriptorProcs_GetString, nullptr, 0);
    // After a host error, or with length 0, no block is read and the caller's buffer keeps its old
    // contents.
    if (error == 0 && length > 0)
        RpcSlaveBroker::receive_data_block(text, length); // the zero byte included
    return error;
}

SPErr glueGetEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                        DescriptorEnumID* value)
{
    log_trace("> glueGetEnumerated descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    // Two outputs from one reply: the type comes from type36 and the value from value20, and both
    // are written before the error is returned.
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteValueReplyMsg, S2M_ActionDescriptorProcs_GetEnumerated, m,
                      M2S_ActionDescriptorProcs_GetEnumeratedReply, "glueGetEnumerated");
    *type = r.type36;
    *value = DescriptorEnumID(r.value20);
    return hostError(r.result);
}

// Returns a host string object, not text. The filter can hand it back to procs that take one, such
// as glueSuspendHistory, but cannot read characters through it.
SPErr glueGetZString(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* zstring)
{
    log_trace("> glueGetZString descriptor:%p key:%d", static_cast<void*>(descriptor), int(key));
    SuiteKeyMsg m = keyMsg(descriptor, key);
    auto r = EXCHANGE(SuiteObjectReplyMsg, S2M_ActionDescriptorProcs_GetZString, m,
                      M2S_ActionDescriptorProcs_GetZStringReply, "glueGetZString");
    *zstring = fromHost<ASZString>(r.object);
    return hostError(r.result);
}

// These give the remaining slots of the descriptor table a target that reports its own name. To
// serve one of them, write a function of that name in this namespace and remove its line here; the
// table already refers to it by name.
NOT_FORWARDED(glueGetType)
NOT_FORWARDED(glueGetKey)
NOT_FORWARDED(glueGetCount)
NOT_FORWARDED(glueIsEqual)
NOT_FORWARDED(glueErase)
NOT_FORWARDED(glueClear)
NOT_FORWARDED(gluePutList)
NOT_FORWARDED(gluePutObject)
NOT_FORWARDED(gluePutGlobalObject)
NOT_FORWARDED(gluePutReference)
NOT_FORWARDED(gluePutClass)
NOT_FORWARDED(gluePutGlobalClass)
NOT_FORWARDED(gluePutAlias)
NOT_FORWARDED(glueGetUnitFloat)
NOT_FORWARDED(glueGetBoolean)
NOT_FORWARDED(glueGetList)
NOT_FORWARDED(glueGetObject)
NOT_FORWARDED(glueGetGlobalObject)
NOT_FORWARDED(glueGetReference)
NOT_FORWARDED(glueGetClass)
NOT_FORWARDED(glueGetGlobalClass)
NOT_FORWARDED(glueGetAlias)
NOT_FORWARDED(glueHasKeys)
NOT_FORWARDED(gluePutIntegers)
NOT_FORWARDED(glueGetIntegers)
NOT_FORWARDED(glueAsHandle)
NOT_FORWARDED(glueHandleToDescriptor)
NOT_FORWARDED(gluePutZString)
NOT_FORWARDED(gluePutData)
NOT_FORWARDED(glueGetDataLength)
NOT_FORWARDED(glueGetData)
NOT_FORWARDED(gluePutInteger64)
NOT_FORWARDED(glueGetInteger64)
NOT_FORWARDED(glueMakeWithClass)
NOT_FORWARDED(glueGetDescriptorClass)

} // namespace ActionDescriptorProcs

// ----- action reference -----

namespace ActionReferenceProcs {

// The names in this namespace repeat those of the descriptor suite on purpose: the table function
// at the end picks the right set through its using directive.
SPErr glueMake(PIActionReference* reference)
{
    log_trace("> glueMake (reference)");
    return makeObject(reference, S2M_ActionReferenceProcs_Make, M2S_ActionReferenceProcs_MakeReply,
                      "message_code() == M2S_ActionReferenceProcs_MakeReply");
}

SPErr glueFree(PIActionReference reference)
{
    log_trace("> glueFree reference:%p", static_cast<void*>(reference));
    return freeObject(hostValue(reference), S2M_ActionReferenceProcs_Free, M2S_ActionReferenceProcs_FreeReply,
                      "message_code() == M2S_ActionReferenceProcs_FreeReply");
}

// The index is unsigned but the field is not. An index of 3000000000 is carried as -1294967296,
// which has the same 32 bits.
SPErr gluePutIndex(PIActionReference reference, DescriptorClassID desiredClass, uint32 index)
{
    log_trace("> gluePutIndex reference:%p class:%d index:%d", static_cast<void*>(reference), int(desiredClass),
              int(index));
    SuiteCallMsg m;
    m.object = hostValue(reference);
    m.code16 = desiredClass;
    m.value20 = int32_t(index);
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionReferenceProcs_PutIndex, m,
                              M2S_ActionReferenceProcs_PutIndexReply, "gluePutIndex")
                         .value);
}

SPErr gluePutEnumerated(PIActionReference reference, DescriptorClassID desiredClass, DescriptorEnumTypeID type,
                        DescriptorEnumID value)
{
    log_trace("> gluePutEnumerated reference:%p class:%d type:%d value:%d", static_cast<void*>(reference),
              int(desiredClass), int(type), int(value));
    // Here the class is in code16, the value in value20 and the type in value36, unlike the
    // descriptor suite's proc of the same name.
    SuiteCallMsg m;
    m.object = hostValue(reference);
    m.code16 = desiredClass;
    m.value20 = int32_t(value);
    m.value36 = int32_t(type);
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionReferenceProcs_PutEnumerated, m,
                              M2S_ActionReferenceProcs_PutEnumeratedReply, "gluePutEnumerated")
                         .value);
}

SPErr gluePutProperty(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key)
{
    log_trace("> gluePutProperty reference:%p class:%d key:%d", static_cast<void*>(reference), int(desiredClass),
              int(key));
    // The key goes in value20, because code16 is already taken by the class.
    SuiteCallMsg m;
    m.object = hostValue(reference);
    m.code16 = desiredClass;
    m.value20 = int32_t(key);
    return hostError(EXCHANGE(SuiteWordMsg, S2M_ActionReferenceProcs_PutProperty, m,
                              M2S_ActionReferenceProcs_PutPropertyReply, "gluePutProperty")
                         .value);
}

// Separate functions from the descriptor suite's list, even where a name such as glueGetEnumerated
// is the same; serving one there does not serve it here.
NOT_FORWARDED(glueGetForm)
NOT_FORWARDED(glueGetDesiredClass)
NOT_FORWARDED(gluePutName)
NOT_FORWARDED(gluePutIdentifier)
NOT_FORWARDED(gluePutOffset)
NOT_FORWARDED(gluePutClass)
NOT_FORWARDED(glueGetNameLength)
NOT_FORWARDED(glueGetName)
NOT_FORWARDED(glueGetIndex)
NOT_FORWARDED(glueGetIdentifier)
NOT_FORWARDED(glueGetOffset)
NOT_FORWARDED(glueGetEnumerated)
NOT_FORWARDED(glueGetProperty)
NOT_FORWARDED(glueGetContainer)
NOT_FORWARDED(gluePutNameZString)
NOT_FORWARDED(glueGetNameZString)

} // namespace ActionReferenceProcs

// ----- action control -----

namespace ActionControlProcs {

// Runs the event in the host and returns the host's result descriptor. The result is stored even
// with an error, so the error has to be tested first. A null descriptor is sent as object 0.
SPErr gluePlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
               PIDialogPlayOptions options)
{
    log_trace("> gluePlay event:%d descriptor:%p options:%d", int(event), static_cast<void*>(descriptor), int(options));
    SuiteCallMsg m;
    m.object = hostValue(descriptor);
    m.code32 = event;
    m.value36 = options;
    auto r =
        EXCHANGE(SuiteObjectReplyMsg, S2M_ActionControlProcs_Play, m, M2S_ActionControlProcs_PlayReply, "gluePlay");
    *result = fromHost<PIActionDescriptor>(r.object);
    return hostError(r.result);
}

SPErr glueGet(PIActionDescriptor* result, PIActionReference reference)
{
    log_trace("> glueGet reference:%p", static_cast<void*>(reference));
    // The same steps as EXCHANGE, written out: the request holds just the reference, then the code
    // is checked, and only then is the reply loaded.
    sendObject(S2M_ActionControlProcs_Get, hostValue(reference));
    EXPECT_REPLY(M2S_ActionControlProcs_GetReply, "glueGet");
    auto r = loaded<SuiteObjectReplyMsg>();
    *result = fromHost<PIActionDescriptor>(r.object);
    return hostError(r.result);
}

SPErr glueStringIDToTypeID(char* stringID, DescriptorTypeID* typeID)
{
    log_trace("> glueStringIDToTypeID stringID:'%s'", stringID);
    // Unlike gluePutString, this length counts the zero byte: "layer" is announced as 6, and six
    // bytes follow. The count is thus at least 1 and the block is always sent. stringID must not
    // be null, as it is read without a test.
    const size_t length = std::strlen(stringID) + 1; // with the zero byte
    SLAVE_ASSERT(length <= (size_t)std::numeric_limits<int>::max(), "glueStringIDToTypeID",
                 "length <= (size_t)std::numeric_limits<int>::max()");
    SuiteWordMsg m;
    m.value = int32_t(length);
    RpcSlaveBroker::send_msg(S2M_ActionControlProcs_StringIDToTypeID, &m);
    // The first reply only lets the bytes go; the reply with the ID arrives after the block. The
    // broker holds one reply at a time, so each has to be checked before the next send.
    EXPECT_REPLY(M2S_Void, "glueStringIDToTypeID");
    RpcSlaveBroker::send_data_block(stringID, length);
    EXPECT_REPLY(M2S_ActionControlProcs_StringIDToTypeIDReply, "glueStringIDToTypeID");
    auto r = loaded<SuiteObjectReplyMsg>();
    *typeID = DescriptorTypeID(r.object);
    return hostError(r.result);
}

// The host calls back into the filter while it holds the history: the
// filter's proc runs here, between the two rounds.
SPErr glueSuspendHistory(PIActionReference reference, SuspendHistoryCallback proc, void* procData,
                         ASZString operationName)
{
    log_trace(" *** glueSuspendHistory called: reference:%p proc:%p procData:%p operationName:%p ",
              static_cast<void*>(reference), reinterpret_cast<void*>(proc), procData,
              static_cast<void*>(operationName));
    // The callback and its data are not sent, since they have meaning only in this process. The
    // host gets the reference and the name, and asks for the callback through its first reply.
    SuspendHistoryMsg m;
    m.reference = hostValue(reference);
    m.name = hostValue(operationName);
    RpcSlaveBroker::send_msg(S2M_ActionControlProcs_SuspendHistory, &m);
    log_trace("glueSuspendHistory: step (1) message: %d", int(RpcSlaveBroker::message_code()));
    EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryCallback, "glueSuspendHistory");
    SuiteWordMsg back;
    // The callback may use the suites itself, and those requests go through the same broker and
    // replace the message in the pad. The first reply is therefore checked before this line, and
    // nothing of it is needed afterwards. proc must not be null.
    back.value = proc(procData);
    // Hands the callback's own error to the host, which then finishes the operation. The value
    // returned to the filter is the host's final error, not the callback's directly.
    RpcSlaveBroker::send_msg(S2M_ActionControlProcs_SuspendHistoryCallbackReturn, &back);
    log_trace("glueSuspendHistory: step (2) message: %d", int(RpcSlaveBroker::message_code()));
    EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryReply, "glueSuspendHistory");
    return hostError(loaded<SuiteWordMsg>().value);
}

// These use the control form of the trace; otherwise they behave like the unserved procs of the
// other two suites.
CONTROL_NOT_FORWARDED(glueTypeIDToStringID)
CONTROL_NOT_FORWARDED(glueAddNotify)
CONTROL_NOT_FORWARDED(glueRemoveNotify)
CONTROL_NOT_FORWARDED(glueMakeStringAlias)

} // namespace ActionControlProcs

} // namespace

// The using directive selects the descriptor versions of names that the reference suite defines as
// well. Bringing both namespaces into one function would make names such as glueMake ambiguous.
PSActionDescriptorProcs* emulatedActionDescriptorProcs()
{
    using namespace ActionDescriptorProcs;
    // The entries are matched to the structure by position, so their order must follow its
    // declaration: two swapped procs of the same type would compile and then be called for each
    // other. The table is static, so the filter may keep the pointer. The three slots at the end
    // return -1 instead of ending in an assertion.
    static PSActionDescriptorProcs procs { &glueMake,
                                           &glueFree,
                                           &glueGetType,
                                           &glueGetKey,
                                           &glueHasKey,
                                           &glueGetCount,
                                           &glueIsEqual,
                                           &glueErase,
                                           &glueClear,
                                           &gluePutInteger,
                                           &gluePutFloat,
                                           &gluePutUnitFloat,
                                           &gluePutString,
                                           &gluePutBoolean,
                                           &gluePutList,
                                           &gluePutObject,
                                           &gluePutGlobalObject,
                                           &gluePutEnumerated,
                                           &gluePutReference,
                                           &gluePutClass,
                                           &gluePutGlobalClass,
                                           &gluePutAlias,
                                           &glueGetInteger,
                                           &glueGetFloat,
                                           &glueGetUnitFloat,
                                           &glueGetStringLength,
                                           &glueGetString,
                                           &glueGetBoolean,
                                           &glueGetList,
                                           &glueGetObject,
                                           &glueGetGlobalObject,
                                           &glueGetEnumerated,
                                           &glueGetReference,
                                           &glueGetClass,
                                           &glueGetGlobalClass,
                                           &glueGetAlias,
                                           &glueHasKeys,
                                           &gluePutIntegers,
                                           &glueGetIntegers,
                                           &glueAsHandle,
                                           &glueHandleToDescriptor,
                                           &gluePutZString,
                                           &glueGetZString,
                                           &gluePutData,
                                           &glueGetDataLength,
                                           &glueGetData,
                                           &gluePutInteger64,
                                           &glueGetInteger64,
                                           &glueMakeWithClass,
                                           &glueGetDescriptorClass,
                                           { &unusedSlot, &unusedSlot, &unusedSlot } };
    return &procs;
}

PSActionControlProcs* emulatedActionControlProcs()
{
    using namespace ActionControlProcs;
    // Filled by position like the descriptor table. Here seven unused slots pad the structure to
    // its size; a proc added to the structure has to take the place of one of them if the size is
    // to stay the same.
    static PSActionControlProcs procs { &gluePlay,
                                        &glueGet,
                                        &glueStringIDToTypeID,
                                        &glueTypeIDToStringID,
                                        &glueAddNotify,
                                        &glueRemoveNotify,
                                        &glueSuspendHistory,
                                        &glueMakeStringAlias,
                                        { &unusedSlot, &unusedSlot, &unusedSlot, &unusedSlot, &unusedSlot, &unusedSlot,
                                          &unusedSlot } };
    return &procs;
}

PSActionReferenceProcs* emulatedActionReferenceProcs()
{
    using namespace ActionReferenceProcs;
    // Read row by row, the entries follow the structure's order. This table has no padding slots,
    // so the last proc is also its last entry.
    static PSActionReferenceProcs procs {
        &glueMake,          &glueFree,          &glueGetForm,     &glueGetDesiredClass, &gluePutName,
        &gluePutIndex,      &gluePutIdentifier, &gluePutOffset,   &gluePutEnumerated,   &gluePutProperty,
        &gluePutClass,      &glueGetNameLength, &glueGetName,     &glueGetIndex,        &glueGetIdentifier,
        &glueGetOffset,     &glueGetEnumerated, &glueGetProperty, &glueGetContainer,    &gluePutNameZString,
        &glueGetNameZString
    };
    return &procs;
}
