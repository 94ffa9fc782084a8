/*
 * Serves the child process's requests for the host's action suites. A typical handler fetches the
 * acquired function table, loads the request record, checks the objects it names against the
 * handle registry, calls the host and sends one answer. acquireOrRelease fills the suite table
 * that the other handlers depend on, so a suite must be acquired before it is used. Objects the
 * host returns are registered before the child learns of them, which is what lets later requests
 * name them. Text travels as a separate block after a handshake, and SuspendHistory alone runs a
 * nested request loop inside a host callback.
 */
#include "plugin/ActionSuites.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/SuiteMsgs.h"
#include "plugin/HandleRegistry.h"
#include "plugin/ProcessSelector.h"
#include "plugin/ThunkState.h"

#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vorla::Thunk {

namespace {

// Where a handler checks an object, the result starts with this value and keeps it when the object
// is refused, so the child gets an error without the host being called.
constexpr SPErr kParamErr = -50;
constexpr SPErr kSuiteNotFound = 0x53214664; // 'S!Fd'
// Small enough that a length plus its terminating NUL still fits in 32 bits, signed or not.
constexpr int64_t kMaxLength = int64_t(1) << 30;
constexpr DescriptorKeyID kKeyMessage = 0x4D736765; // 'Msge'
const char* const kFile = "plugin/ActionSuites";

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

// ----- the suite table -----

struct SuiteEntry {
    // Belongs to the host and is valid only while the host's own acquire is outstanding, that is
    // while count is above 0.
    const void* suite = nullptr;
    // Acquires by the child not yet released. The host sees only the first acquire and the last
    // release.
    int32_t count = 0;
};

// Keyed by name and version together, so two versions of one suite are counted apart.
std::map<std::pair<std::string, int32_t>, SuiteEntry>& suiteTable()
{
    static std::map<std::pair<std::string, int32_t>, SuiteEntry> table;
    return table;
}

// The host's basic suite, from the record of the current call.
SPBasicSuite* hostBasicSuite()
{
    ThunkState& st = thunkState();
    if (!st.record)
        return nullptr;
    // In an about call the record has another layout, so the same pointer must be read as an
    // AboutRecord to find the basic suite.
    if (st.aboutCall)
        return reinterpret_cast<AboutRecord*>(st.record)->sSPBasic;
    return st.record->sSPBasic;
}

// The result's four bytes as characters, most significant first.
std::string fourChars(int32_t result)
{
    const uint32_t v = uint32_t(result);
    const char chars[5] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v), 0};
    // The way through c_str() cuts the text at the first zero byte: kSuiteNotFound gives "S!Fd",
    // while a small code such as 5 has leading zero bytes and gives an empty string.
    return std::string(chars, 4).c_str();
}

// The cast is unchecked: Suite must be the type that belongs to this name and version. The table
// is searched on each call, so a suite released in the meantime is noticed. failRequest must not
// return, since the line after the check dereferences the entry.
template <class Suite>
const Suite& acquiredSuite(const char* name, int32_t version)
{
    auto it = suiteTable().find({name, version});
    if (it == suiteTable().end() || !it->second.suite) {
        log_always("***Fatal error*** GetSuite: '%s' version:%ld - not acquired\n", name, long(version));
        failRequest(__FILE__, __LINE__);
    }
    return *static_cast<const Suite*>(it->second.suite);
}

const PSActionDescriptorProcs& descriptorSuite()
{
    return acquiredSuite<PSActionDescriptorProcs>(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion);
}
const PSActionReferenceProcs& referenceSuite()
{
    return acquiredSuite<PSActionReferenceProcs>(kPSActionReferenceSuite, kPSActionReferenceSuiteVersion);
}
const PSActionControlProcs& controlSuite()
{
    return acquiredSuite<PSActionControlProcs>(kPSActionControlSuite, kPSActionControlSuiteVersion);
}

// Asks without failing the request, for code that can do without the suite.
bool descriptorSuiteAcquired()
{
    auto it = suiteTable().find({kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion});
    return it != suiteTable().end() && it->second.suite;
}

// ----- records and host values -----

template <class Record>
Record load()
{
    Record r{};
    broker().load_message(&r);
    return r;
}

template <class Record>
void answer(int32_t code, const Record& record)
{
    broker().send_msg(code, &record);
}

void answerResult(int32_t code, int32_t result)
{
    SuiteWordMsg msg;
    msg.value = result;
    answer(code, msg);
}

// `object` is not always a pointer: HasKey returns its flag in it and StringIDToTypeID the type
// ID.
void answerObject(int32_t code, uint64_t object, int32_t result)
{
    SuiteObjectReplyMsg msg;
    msg.object = object;
    msg.result = result;
    answer(code, msg);
}

// Host pointers cross the process border as 64-bit numbers and are turned back only here. The
// result has no meaning until the number has passed refused().
template <class T>
T* hostPtr(uint64_t value)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}
template <class T>
uint64_t hostValue(T* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

PIActionDescriptor asDescriptor(uint64_t v) { return hostPtr<PIActionDescriptorOpaque>(v); }
PIActionReference asReference(uint64_t v) { return hostPtr<PIActionReferenceOpaque>(v); }
ASZString asZString(uint64_t v) { return hostPtr<ASZStringOpaque>(v); }

const char* kindName(HostObject kind)
{
    switch (kind) {
    case HostObject::Descriptor: return "descriptor";
    case HostObject::Reference: return "reference";
    case HostObject::ZString: return "ZString";
    case HostObject::PluginRef: return "plug-in reference";
    }
    return "object";
}

// A value the plug-in never handed out (or already freed) is not given to
// the host: the request gets the neutral answer.
bool refused(HostObject kind, uint64_t value, const char* request)
{
    if (knownObject(kind, value))
        return false;
    log_always("%s: %s %p was not handed out by the host; not used\n", request, kindName(kind),
               hostPtr<void>(value));
    return true;
}

// Null is a valid "none" where the host's interface allows it.
bool refusedOrNull(HostObject kind, uint64_t value, const char* request)
{
    return value != 0 && refused(kind, value, request);
}

// A length from the child is refused before anything is allocated.
void checkLength(int64_t length, const char* request)
{
    if (length < 0 || length > kMaxLength) {
        log_always("%s: length %lld outside 0..1 GiB; refused\n", request, static_cast<long long>(length));
        failRequest(__FILE__, __LINE__);
    }
}

// ----- acquire and release -----

void acquireOrRelease()
{
    SuiteAcquireMsg req = load<SuiteAcquireMsg>();
    char nameText[sizeof req.name + 1];
    std::memcpy(nameText, req.name, sizeof req.name);
    nameText[sizeof req.name] = 0; // the child may fill all 256 bytes
    const std::string name = nameText;
    auto& table = suiteTable();
    auto key = std::make_pair(name, req.version);
    // Creates an entry with count 0 when there is none, so both branches must erase it again
    // unless the suite is held. `entry` dangles after the erase.
    SuiteEntry& entry = table[key];
    SPBasicSuite* basic = hostBasicSuite();
    int32_t result = 0;
    if (req.acquire) {
        if (entry.count > 0) {
            ++entry.count;
        } else {
            const void* suite = nullptr;
            // Without a basic suite, for instance when no call record is set, the answer is
            // kSuiteNotFound and the table stays unchanged.
            result = basic && basic->AcquireSuite ? basic->AcquireSuite(name.c_str(), req.version, &suite)
                                                  : kSuiteNotFound;
            if (result != 0) {
                log_trace("S2M_AcquireOrReleaseSuite: Acquire result = %s\n", fourChars(result).c_str());
            } else {
                entry.suite = suite;
                entry.count = 1;
            }
        }
        // Reached with count 0 only after a failed acquire; the empty entry must not stay behind.
        if (entry.count <= 0)
            table.erase(key);
    } else {
        // A release with no acquire before it brings a fresh entry to -1, so the host is not
        // called; the entry is erased and the answer is 0.
        if (--entry.count == 0) {
            if (basic && basic->ReleaseSuite)
                result = basic->ReleaseSuite(name.c_str(), req.version);
            if (result != 0)
                log_trace("S2M_AcquireOrReleaseSuite: Acquire result = %s\n", fourChars(result).c_str());
        }
        // The entry goes even when the host's release reports an error; the child learns of it
        // from the result, and a later acquire asks the host afresh.
        if (entry.count <= 0)
            table.erase(key);
    }
    answerResult(M2S_AcquireOrReleaseSuiteReply, result);
}

// ----- action descriptor suite -----

void descriptorMake()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    PIActionDescriptor d = nullptr;
    SPErr result = s.Make(&d);
    // Must come before the answer, because the child's very next request may name this descriptor.
    rememberObject(HostObject::Descriptor, hostValue(d));
    answerObject(M2S_ActionDescriptorProcs_MakeReply, hostValue(d), result);
}

void descriptorFree()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteObjectMsg req = load<SuiteObjectMsg>();
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_Free")) {
        result = s.Free(asDescriptor(req.object));
        // Forgotten whatever the host answered, so a second Free of the same value is refused
        // instead of reaching the host.
        forgetObject(HostObject::Descriptor, req.object);
    }
    answerResult(M2S_ActionDescriptorProcs_FreeReply, result);
}

void descriptorHasKey()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteKeyMsg req = load<SuiteKeyMsg>();
    Boolean has = 0;
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_HasKey"))
        result = s.HasKey(asDescriptor(req.object), req.key, &has);
    // The flag travels in the object field; 0 with kParamErr means that the descriptor was
    // refused, not that the key is absent.
    answerObject(M2S_ActionDescriptorProcs_HasKeyReply, has ? 1 : 0, result);
}

// PutInteger, PutDouble, PutUnitDouble, PutBoolean.
void descriptorPut(int32_t replyCode, const char* request)
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, request)) {
        PIActionDescriptor d = asDescriptor(req.object);
        switch (replyCode) {
        case M2S_ActionDescriptorProcs_PutIntegerReply:
            log_trace("PutInteger key:%d (%X) value:%d (%X)\n", req.code16, req.code16, req.value20, req.value20);
            result = s.PutInteger(d, req.code16, req.value20);
            break;
        case M2S_ActionDescriptorProcs_PutDoubleReply:
            result = s.PutFloat(d, req.code16, req.number);
            break;
        case M2S_ActionDescriptorProcs_PutUnitDoubleReply:
            result = s.PutUnitFloat(d, req.code16, req.code32, req.number);
            break;
        default: {
            // Only the low byte counts: 256 becomes 0 and 257 becomes 1. Other values are passed
            // on as they are, not reduced to 0 or 1.
            const uint8_t value = uint8_t(req.value20 & 0xFF);
            log_trace("PutBoolean key:%d (%X) value:%d\n", req.code16, req.code16, value);
            result = s.PutBoolean(d, req.code16, value);
            break;
        }
        }
    }
    answerResult(replyCode, result);
}

void putInteger() { descriptorPut(M2S_ActionDescriptorProcs_PutIntegerReply, "S2M_ActionDescriptorProcs_PutInteger"); }
void putDouble() { descriptorPut(M2S_ActionDescriptorProcs_PutDoubleReply, "S2M_ActionDescriptorProcs_PutDouble"); }
void putUnitDouble()
{
    descriptorPut(M2S_ActionDescriptorProcs_PutUnitDoubleReply, "S2M_ActionDescriptorProcs_PutUnitDouble");
}
void putBoolean() { descriptorPut(M2S_ActionDescriptorProcs_PutBooleanReply, "S2M_ActionDescriptorProcs_PutBoolean"); }

// Kept apart from descriptorPut because the record is filled differently: here the key is in
// code32, the type in code40 and the value in value36.
void putEnumerated()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_PutEnumerated"))
        result = s.PutEnumerated(asDescriptor(req.object), req.code32, req.code40, uint32_t(req.value36));
    answerResult(M2S_ActionDescriptorProcs_PutEnumeratedReply, result);
}

// GetInteger, GetDouble, the string length, GetEnumerated.
void descriptorGet(int32_t replyCode, const char* request)
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteKeyMsg req = load<SuiteKeyMsg>();
    SuiteValueReplyMsg reply;
    reply.result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, request)) {
        PIActionDescriptor d = asDescriptor(req.object);
        switch (replyCode) {
        case M2S_ActionDescriptorProcs_GetIntegerReply: {
            int32 value = 0;
            reply.result = s.GetInteger(d, req.key, &value);
            reply.value20 = value;
            break;
        }
        case M2S_ActionDescriptorProcs_GetDoubleReply: {
            double value = 0;
            reply.result = s.GetFloat(d, req.key, &value);
            reply.number = value;
            break;
        }
        case M2S_ActionDescriptorProcs_GetStringLengthReply: {
            uint32 length = 0;
            reply.result = s.GetStringLength(d, req.key, &length);
            reply.value20 = int32_t(length);
            break;
        }
        default: {
            DescriptorEnumTypeID type = 0;
            DescriptorEnumID value = 0;
            reply.result = s.GetEnumerated(d, req.key, &type, &value);
            reply.value20 = int32_t(value);
            // The only case with two outputs: the type goes here, next to the value in value20.
            reply.type36 = type;
            break;
        }
        }
    }
    answer(replyCode, reply);
}

void getInteger() { descriptorGet(M2S_ActionDescriptorProcs_GetIntegerReply, "S2M_ActionDescriptorProcs_GetInteger"); }
void getDouble() { descriptorGet(M2S_ActionDescriptorProcs_GetDoubleReply, "S2M_ActionDescriptorProcs_GetDouble"); }
void getStringLength()
{
    descriptorGet(M2S_ActionDescriptorProcs_GetStringLengthReply, "S2M_ActionDescriptorProcs_PutGetStringLength");
}
void getEnumerated()
{
    descriptorGet(M2S_ActionDescriptorProcs_GetEnumeratedReply, "S2M_ActionDescriptorProcs_GetEnumerated");
}

// The answer, the child's empty acknowledgement, then the text with its NUL
// as a stream. After a failure the acknowledgement is answered with M2S_Void
// and no stream follows.
void getString()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    checkLength(req.value20, "S2M_ActionDescriptorProcs_GetString");
    // This is the limit given to the host. The buffer is one byte longer, so the NUL set at
    // text[maxLength] stays inside it even when the host fills the whole limit.
    const uint32_t maxLength = uint32_t(req.value20);
    std::vector<char> text;
    SuiteStringReplyMsg reply;
    reply.result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_GetString")) {
        // Allocated only once the descriptor is accepted. After a refusal the vector is empty,
        // which is harmless because strlen below runs only on success.
        text.assign(size_t(maxLength) + 1, 0);
        reply.result = s.GetString(asDescriptor(req.object), req.code16, text.data(), maxLength);
        text[maxLength] = 0;
    }
    // Counts the NUL, so "abc" gives 4 and an empty string gives 1. Zero is thus free to mean
    // failure.
    reply.length = reply.result == 0 ? int32_t(std::strlen(text.data()) + 1) : 0;
    answer(M2S_ActionDescriptorProcs_GetStringReply, reply);
    // The acknowledgement carries the same code as the request. Any other code means that the two
    // sides are out of step, and a stream sent now would be misread.
    RPC_CHECK(broker().message_code() == S2M_ActionDescriptorProcs_GetString, kFile, "getString",
              "message_code() == S2M_ActionDescriptorProcs_GetString");
    if (reply.length > 0)
        broker().send_data_block(text.data(), uint32_t(reply.length));
    else
        broker().send_message(M2S_Void, nullptr, 0);
}

// Unlike Make, only a successful call registers the string, and the answer carries 0 otherwise.
// The value stays usable until releaseZString forgets it.
void getZString()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteKeyMsg req = load<SuiteKeyMsg>();
    ASZString z = nullptr;
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_GetZString")) {
        result = s.GetZString(asDescriptor(req.object), req.key, &z);
        if (result == 0)
            rememberObject(HostObject::ZString, hostValue(z));
    }
    answerObject(M2S_ActionDescriptorProcs_GetZStringReply, result == 0 ? hostValue(z) : 0, result);
}

// The text is received before the descriptor is checked. If a refusal came first, the child would
// still be waiting to send its block and the exchange would lose step.
void putString()
{
    const PSActionDescriptorProcs& s = descriptorSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    checkLength(req.value36, "S2M_ActionDescriptorProcs_PutString");
    const uint32_t length = uint32_t(req.value36);
    // The extra zero byte ends the text, which arrives without a NUL being required. The host gets
    // no length, so a NUL inside the text ends the string for it.
    std::vector<char> text(size_t(length) + 1, 0);
    // An empty string has no handshake and no block; the child must skip both as well, or each
    // side would wait for the other.
    if (length > 0) {
        broker().send_message(M2S_ClearToSend, nullptr, 0);
        broker().receive_data_block(text.data(), length);
    }
    log_trace("received string: %s (length: %d)\n", text.data(), int(length));
    SPErr result = kParamErr;
    if (!refused(HostObject::Descriptor, req.object, "S2M_ActionDescriptorProcs_PutString"))
        result = s.PutString(asDescriptor(req.object), req.code32, text.data());
    answerResult(M2S_ActionDescriptorProcs_PutStringReply, result);
}

// ----- UIHooks and ZString -----

void getPluginName()
{
    SuiteObjectMsg req = load<SuiteObjectMsg>();
    const PSUIHooksSuite1& s = acquiredSuite<PSUIHooksSuite1>(kPSUIHooksSuite, kPSUIHooksSuiteVersion);
    ASZString name = nullptr;
    SPErr result = kParamErr;
    // No handler here registers a plug-in reference, so it must already be in the registry when
    // this request arrives.
    if (!refused(HostObject::PluginRef, req.object, "S2M_UIHooksSuite_GetPluginName")) {
        result = s.GetPluginName(hostPtr<SPPluginOpaque>(req.object), &name);
        if (result != 0)
            log_trace("S2M_UIHooksSuite_GetPluginName: [in] pluginRef: %p [out] pluginName: %s (%p) Error: %d\n",
                      hostPtr<void>(req.object), "", static_cast<void*>(name), int(result));
        else
            rememberObject(HostObject::ZString, hostValue(name));
    }
    answerObject(M2S_UIHooksSuite_GetPluginNameReply, result == 0 ? hostValue(name) : 0, result);
}

void releaseZString()
{
    SuiteObjectMsg req = load<SuiteObjectMsg>();
    const ASZStringSuite1& s = acquiredSuite<ASZStringSuite1>(kASZStringSuite, kASZStringSuiteVersion);
    SPErr result = kParamErr;
    if (!refused(HostObject::ZString, req.object, "S2M_ASZStringSuite_Release")) {
        result = s.Release(asZString(req.object));
        // As with descriptors, the value is dropped whatever the host's result, and a second
        // release is refused.
        forgetObject(HostObject::ZString, req.object);
    }
    answerResult(M2S_ASZStringSuite_ReleaseReply, result);
}

// ----- action reference suite -----

void referenceMake()
{
    const PSActionReferenceProcs& s = referenceSuite();
    PIActionReference r = nullptr;
    SPErr result = s.Make(&r);
    // Registered as a Reference, so it is accepted by the reference handlers, Get and
    // SuspendHistory, but not where a descriptor is expected.
    rememberObject(HostObject::Reference, hostValue(r));
    answerObject(M2S_ActionReferenceProcs_MakeReply, hostValue(r), result);
}

void referenceFree()
{
    const PSActionReferenceProcs& s = referenceSuite();
    SuiteObjectMsg req = load<SuiteObjectMsg>();
    SPErr result = kParamErr;
    if (!refused(HostObject::Reference, req.object, "S2M_ActionReferenceProcs_Free")) {
        result = s.Free(asReference(req.object));
        forgetObject(HostObject::Reference, req.object);
    }
    answerResult(M2S_ActionReferenceProcs_FreeReply, result);
}

// Works like descriptorPut with references: the reply code selects the call and PutEnumerated is
// the default. The desired class is in code16 throughout. The casts to unsigned keep the bits of
// the 32-bit fields unchanged.
void referencePut(int32_t replyCode, const char* request)
{
    const PSActionReferenceProcs& s = referenceSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    SPErr result = kParamErr;
    if (!refused(HostObject::Reference, req.object, request)) {
        PIActionReference r = asReference(req.object);
        switch (replyCode) {
        case M2S_ActionReferenceProcs_PutIndexReply:
            result = s.PutIndex(r, req.code16, uint32_t(req.value20));
            break;
        case M2S_ActionReferenceProcs_PutPropertyReply:
            result = s.PutProperty(r, req.code16, uint32_t(req.value20));
            break;
        default:
            // The order differs from the record's: the type comes from value36 and the value from
            // value20.
            result = s.PutEnumerated(r, req.code16, uint32_t(req.value36), uint32_t(req.value20));
            if (result != 0)
                log_trace("S2M_ActionReferenceProcs_PutEnumerated: [in] ref:%p desiredClass:%lu type:%lu value:%lu "
                          "[out] err:%lu\n",
                          static_cast<void*>(r), static_cast<unsigned long>(req.code16),
                          static_cast<unsigned long>(uint32_t(req.value36)),
                          static_cast<unsigned long>(uint32_t(req.value20)), static_cast<unsigned long>(result));
            break;
        }
    }
    answerResult(replyCode, result);
}

void putIndex() { referencePut(M2S_ActionReferenceProcs_PutIndexReply, "S2M_ActionReferenceProcs_PutIndex"); }
void putProperty() { referencePut(M2S_ActionReferenceProcs_PutPropertyReply, "S2M_ActionReferenceProcs_PutProperty"); }
void referencePutEnumerated()
{
    referencePut(M2S_ActionReferenceProcs_PutEnumeratedReply, "S2M_ActionReferenceProcs_PutEnumerated");
}

// ----- action control suite -----

void play()
{
    const PSActionControlProcs& s = controlSuite();
    SuiteCallMsg req = load<SuiteCallMsg>();
    PIActionDescriptor resultDescriptor = nullptr;
    SPErr result = kParamErr;
    if (!refusedOrNull(HostObject::Descriptor, req.object, "S2M_ActionControlProcs_Play")) {
        result = s.Play(&resultDescriptor, req.code32, asDescriptor(req.object), req.value36);
        // Done before the result is looked at, because the child receives the descriptor in either
        // case and must be able to name it.
        rememberObject(HostObject::Descriptor, hostValue(resultDescriptor));
        // Serves the log only. descriptorSuite() would fail the whole request if the child had not
        // acquired that suite, so this is asked first.
        if (result != 0 && resultDescriptor && descriptorSuiteAcquired()) {
            const PSActionDescriptorProcs& d = descriptorSuite();
            uint32 length = 0;
            // The length is checked before it sizes a buffer. Here the limit passed to GetString
            // includes the NUL: a 5-character message gets a 6-byte buffer and a limit of 6.
            if (d.GetStringLength(resultDescriptor, kKeyMessage, &length) == 0 && length < kMaxLength) {
                std::vector<char> text(size_t(length) + 1, 0);
                d.GetString(resultDescriptor, kKeyMessage, text.data(), length + 1);
                text[length] = 0;
                log_trace("S2M_ActionControlProcs_Play - Error: %s\n", text.data());
            }
        }
    }
    answerObject(M2S_ActionControlProcs_PlayReply, hostValue(resultDescriptor), result);
}

// Takes a reference and yields a descriptor, which is registered under its own kind so that the
// descriptor handlers accept it.
void get()
{
    const PSActionControlProcs& s = controlSuite();
    SuiteObjectMsg req = load<SuiteObjectMsg>();
    PIActionDescriptor d = nullptr;
    SPErr result = kParamErr;
    if (!refused(HostObject::Reference, req.object, "S2M_ActionControlProcs_Get")) {
        result = s.Get(&d, asReference(req.object));
        rememberObject(HostObject::Descriptor, hostValue(d));
    }
    answerObject(M2S_ActionControlProcs_GetReply, hostValue(d), result);
}

void stringIDToTypeID()
{
    const PSActionControlProcs& s = controlSuite();
    SuiteWordMsg req = load<SuiteWordMsg>();
    // Zero is an error here, unlike in putString, because the go-ahead and the block always
    // follow.
    RPC_CHECK(req.value > 0, kFile, "stringIDToTypeID", "length > 0");
    checkLength(req.value, "S2M_ActionControlProcs_StringIDToTypeID");
    std::vector<char> text(size_t(req.value) + 1, 0);
    // The child sends its block only after this, so the length must be checked and the buffer
    // allocated by now.
    broker().send_message(M2S_Void, nullptr, 0); // the go-ahead
    broker().receive_data_block(text.data(), uint32_t(req.value));
    text[size_t(req.value)] = 0;
    DescriptorTypeID type = 0;
    SPErr result = s.StringIDToTypeID(text.data(), &type);
    // The type ID is a plain number sent in the object field; it is not registered and needs no
    // release.
    answerObject(M2S_ActionControlProcs_StringIDToTypeIDReply, type, result);
}

// The nesting of SuspendHistory callbacks and what went wrong inside one:
// nothing may leave the callback into the host's frames, so a failure is
// kept and raised again when the host's SuspendHistory has returned.
int suspendDepth = 0;
std::exception_ptr callbackFailure;

// The host calls Dummy_SuspendHistory before its own function returns, so the child's work happens
// within the call below. The answer to this request is sent only after that, behind all the
// messages of the nested loop.
void suspendHistory()
{
    const PSActionControlProcs& s = controlSuite();
    SuspendHistoryMsg req = load<SuspendHistoryMsg>();
    SPErr result = kParamErr;
    if (!refusedOrNull(HostObject::Reference, req.reference, "S2M_ActionControlProcs_SuspendHistory") &&
        !refusedOrNull(HostObject::ZString, req.name, "S2M_ActionControlProcs_SuspendHistory")) {
        // Otherwise a failure kept from an earlier call could be taken for one of this call.
        callbackFailure = nullptr;
        result = s.SuspendHistory(asReference(req.reference), &Dummy_SuspendHistory, nullptr, asZString(req.name));
        if (callbackFailure) {
            // Moved out of the global first, so that the next call starts without it. Throwing
            // here skips the answer below. In a nested SuspendHistory the exception can travel on
            // into the outer callback, which keeps it again for its own caller.
            std::exception_ptr failure = callbackFailure;
            callbackFailure = nullptr;
            std::rethrow_exception(failure);
        }
        if (result != 0)
            log_trace("S2M_ActionControlProcs_SuspendHistory: result = %d (%s)\n", int(result),
                      fourChars(result).c_str());
    }
    answerResult(M2S_ActionControlProcs_SuspendHistoryReply, result);
}

// The record is loaded by the callback once the nested loop has ended; the
// code never ends the outer loop.
void suspendHistoryCallbackReturn()
{
    // No callback is waiting for this message, so the two sides disagree about where they are and
    // the request fails.
    if (suspendDepth == 0) {
        log_error("Vorla::Thunk::processSelector(): Unexpected message ID = %d",
                  int(S2M_ActionControlProcs_SuspendHistoryCallbackReturn));
        failRequest(__FILE__, __LINE__);
    }
}

} // namespace

// Uses find, not the index operator, so that asking about a suite does not create an entry for it.
int32_t suiteAcquireCount(const char* name, int32_t version)
{
    auto it = suiteTable().find({name, version});
    return it == suiteTable().end() ? 0 : it->second.count;
}

// A handler can be reached only through its line here. Handlers take no arguments, which is why
// the shared put and get functions have small wrappers that supply the reply code and the name for
// the log. The request code and the reply code inside the wrapper must belong together.
void registerActionSuiteRequests()
{
    registerRequestHandler(S2M_AcquireOrReleaseSuite, acquireOrRelease);
    registerRequestHandler(S2M_ActionDescriptorProcs_Make, descriptorMake);
    registerRequestHandler(S2M_ActionDescriptorProcs_Free, descriptorFree);
    registerRequestHandler(S2M_ActionDescriptorProcs_HasKey, descriptorHasKey);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutInteger, putInteger);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutDouble, putDouble);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutUnitDouble, putUnitDouble);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutEnumerated, putEnumerated);
    registerRequestHandler(S2M_ActionDescriptorProcs_GetInteger, getInteger);
    registerRequestHandler(S2M_ActionDescriptorProcs_GetDouble, getDouble);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutGetStringLength, getStringLength);
    registerRequestHandler(S2M_ActionDescriptorProcs_GetString, getString);
    registerRequestHandler(S2M_ActionDescriptorProcs_GetEnumerated, getEnumerated);
    registerRequestHandler(S2M_ActionDescriptorProcs_GetZString, getZString);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutString, putString);
    registerRequestHandler(S2M_ActionDescriptorProcs_PutBoolean, putBoolean);
    registerRequestHandler(S2M_UIHooksSuite_GetPluginName, getPluginName);
    registerRequestHandler(S2M_ASZStringSuite_Release, releaseZString);
    registerRequestHandler(S2M_ActionReferenceProcs_Make, referenceMake);
    registerRequestHandler(S2M_ActionReferenceProcs_Free, referenceFree);
    registerRequestHandler(S2M_ActionReferenceProcs_PutIndex, putIndex);
    registerRequestHandler(S2M_ActionReferenceProcs_PutProperty, putProperty);
    registerRequestHandler(S2M_ActionReferenceProcs_PutEnumerated, referencePutEnumerated);
    registerRequestHandler(S2M_ActionControlProcs_Play, play);
    registerRequestHandler(S2M_ActionControlProcs_Get, get);
    registerRequestHandler(S2M_ActionControlProcs_StringIDToTypeID, stringIDToTypeID);
    registerRequestHandler(S2M_ActionControlProcs_SuspendHistory, suspendHistory);
    registerRequestHandler(S2M_ActionControlProcs_SuspendHistoryCallbackReturn, suspendHistoryCallbackReturn);
}

} // namespace Vorla::Thunk

// Called by the host inside its SuspendHistory: the child does the
// callback's work, served by a nested loop, and reports its result.
extern "C" SPErr Dummy_SuspendHistory(void* parameter)
{
    using namespace Vorla::Thunk;
    log_trace("Dummy_SuspendHistory. Parameter: %p\n", parameter);
    // Raised before the child is told to start, so that its return message is accepted when the
    // nested loop handles it.
    ++suspendDepth;
    // This is what the host gets when the callback fails. The true cause waits in callbackFailure
    // until suspendHistory raises it.
    SPErr result = kParamErr;
    try {
        RpcMasterBroker& b = RpcMasterBroker::instance();
        b.send_message(M2S_ActionControlProcs_SuspendHistoryCallback, nullptr, 0);
        // Serves the child's requests on this same stack, so the callback's work can use the other
        // handlers. It comes back when the loop ends, normally on the callback's return message.
        processSelector();
        // The loop may also end on another code, whose record would not be a SuiteWordMsg; hence
        // the check before loading.
        RPC_CHECK(b.message_code() == S2M_ActionControlProcs_SuspendHistoryCallbackReturn, kFile,
                  "Dummy_SuspendHistory", "message_code() == S2M_ActionControlProcs_SuspendHistoryCallbackReturn");
        SuiteWordMsg msg;
        b.load_message(&msg);
        result = msg.value;
    } catch (...) {
        // Catches everything, since an exception must not unwind through the host's frames.
        callbackFailure = std::current_exception();
    }
    // Reached on both paths because the catch lets nothing through, so the depth always returns to
    // its earlier value.
    --suspendDepth;
    return result;
}
