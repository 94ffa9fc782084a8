/*
 * Gives the plug-in a basic suite from which it acquires function tables for descriptors,
 * references, control, handles, UI hooks and strings. The descriptors, references and strings
 * handed out are heap pointers cast to opaque types, and calls look them up in a registry of live
 * objects before using them. Settings, registries, counts and the event log are shared by the
 * whole process, so one run at a time can use them. basicSuite installs a run's settings,
 * suiteReport describes what happened, and resetSuites then frees what is left.
 */
#include "host/HostSuites.h"

#include "host/HostHandles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

// Read at each call rather than when a table is acquired, so a table the plug-in already holds
// follows the latest settings.
SuiteSettings settings;

// ----- registered objects -----

struct Value {
    // One structure serves each type of value; type decides which of the other fields mean
    // something, and get compares it before a field is read.
    DescType type = 0;
    int32 integer = 0;
    double number = 0;
    uint32 code = 0;    // unit or enumeration type
    uint32 value = 0;   // enumeration value
    std::string text;
};
Value makeValue(DescType type, int32 integer = 0, double number = 0, uint32 code = 0, uint32 value = 0,
                std::string text = {})
{
    Value v;
    v.type = type;
    v.integer = integer;
    v.number = number;
    v.code = code;
    v.value = value;
    v.text = std::move(text);
    return v;
}

struct ActionDescriptor {
    std::map<DescriptorKeyID, Value> values;
};
struct ReferenceForm {
    // form tells how to read a and b: an index or a property key uses a alone, an enumeration has
    // its type in a and its value in b.
    DescriptorClassID desiredClass;
    char form;          // 'i' index, 'p' property, 'e' enumerated
    uint32 a, b;
};
struct ActionReference {
    std::vector<ReferenceForm> forms;
};
struct ZString {
    std::string text;
    // The creator holds the first reference, so one Release frees the string.
    int references = 1;
};

long unknownObjects = 0;   // calls naming an object the stand-in never handed out

// Owns the objects of one type that the plug-in can name. Objects enter through add and are
// deleted by remove.
template <typename T>
struct Registry {
    std::set<T*> live;
    T* find(const void* p) const
    {
        auto* t = static_cast<T*>(const_cast<void*>(p));
        // Only the address is compared, so a stale or foreign pointer is refused without being
        // dereferenced. A null is refused too but not counted as unknown.
        if (!live.count(t)) {
            if (p) ++unknownObjects;
            return nullptr;
        }
        return t;
    }
    T* add(T* t)
    {
        live.insert(t);
        return t;
    }
    bool remove(const void* p)
    {
        T* t = find(p);
        if (!t) return false;
        // The address leaves the set before the object is deleted, so a second free of the same
        // pointer fails in find.
        live.erase(t);
        delete t;
        return true;
    }
};
Registry<ActionDescriptor> descriptors;
Registry<ActionReference> references;
Registry<ZString> zstrings;

struct SuiteCount {
    int acquired = 0;
    int released = 0;
};
// Keyed by name and version together, so requests for different versions of a suite are reported
// separately.
std::map<std::pair<std::string, int32>, SuiteCount> counts;
std::vector<std::string> events;   // Play, SuspendHistory and the like, in order

ASZString makeZString(const std::string& text)
{
    // Each call makes a new string with its own reference, even for equal text, and the receiver
    // has to release it.
    auto* z = zstrings.add(new ZString);
    z->text = text;
    return reinterpret_cast<ASZString>(z);
}

PIActionDescriptor makeDescriptor() { return reinterpret_cast<PIActionDescriptor>(descriptors.add(new ActionDescriptor)); }

// ----- action descriptor suite -----

SPErr adMake(PIActionDescriptor* d)
{
    if (!d) return kPIParamErr;
    // Arguments are checked before the forced failure, so a bad argument gives kPIParamErr in
    // either mode.
    if (settings.failCalls) return kSuiteCallError;
    *d = makeDescriptor();
    return 0;
}

SPErr adFree(PIActionDescriptor d)
{
    // Freeing ignores failCalls, so a plug-in can still clean up after calls that were made to
    // fail.
    return descriptors.remove(d) ? 0 : kPIParamErr;
}

SPErr adHasKey(PIActionDescriptor d, DescriptorKeyID key, Boolean* has)
{
    ActionDescriptor* ad = descriptors.find(d);
    if (!ad || !has) return kPIParamErr;
    *has = ad->values.count(key) ? 1 : 0;
    return 0;
}

SPErr put(PIActionDescriptor d, DescriptorKeyID key, const Value& v)
{
    // Shared by the adPut functions, so the object check and the forced failure are the same for
    // each type.
    ActionDescriptor* ad = descriptors.find(d);
    if (!ad) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    // An existing value under the key is replaced whole, its type included.
    ad->values[key] = v;
    return 0;
}

// The value of a key when it has the type asked for; null otherwise.
const Value* get(PIActionDescriptor d, DescriptorKeyID key, DescType type, SPErr& err)
{
    ActionDescriptor* ad = descriptors.find(d);
    err = ad ? 0 : kPIParamErr;
    if (err) return nullptr;
    auto it = ad->values.find(key);
    // The type must match exactly, with no conversion: an integer asked for as a float fails just
    // like a missing key.
    if (it == ad->values.end() || it->second.type != type) {
        err = kPIParamErr;
        return nullptr;
    }
    return &it->second;
}

SPErr adPutInteger(PIActionDescriptor d, DescriptorKeyID key, int32 value)
{
    return put(d, key, makeValue(kDescTypeInteger, value));
}

SPErr adPutFloat(PIActionDescriptor d, DescriptorKeyID key, double value)
{
    return put(d, key, makeValue(kDescTypeFloat, 0, value));
}

SPErr adPutUnitFloat(PIActionDescriptor d, DescriptorKeyID key, DescriptorUnitID unit, double value)
{
    return put(d, key, makeValue(kDescTypeUnitFloat, 0, value, unit));
}

SPErr adPutString(PIActionDescriptor d, DescriptorKeyID key, char* cstr)
{
    // Null is refused here because building a std::string from it is undefined. The text is
    // copied, so the caller may reuse its buffer.
    if (!cstr) return kPIParamErr;
    return put(d, key, makeValue(kDescTypeText, 0, 0, 0, 0, cstr));
}

SPErr adPutBoolean(PIActionDescriptor d, DescriptorKeyID key, Boolean value)
{
    return put(d, key, makeValue(kDescTypeBoolean, value ? 1 : 0));
}

SPErr adPutEnumerated(PIActionDescriptor d, DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value)
{
    return put(d, key, makeValue(kDescTypeEnum, 0, 0, type, value));
}

// Reads one field of a key's value into *out.
template <typename T, typename F>
SPErr getField(PIActionDescriptor d, DescriptorKeyID key, DescType type, T* out, F field)
{
    SPErr err;
    const Value* v = get(d, key, type, err);
    // get has already set err to the reason, so it is passed on as it is.
    if (!v) return err;
    if (!out) return kPIParamErr;
    *out = T(field(*v));
    return 0;
}

SPErr adGetInteger(PIActionDescriptor d, DescriptorKeyID key, int32* value)
{
    return getField(d, key, kDescTypeInteger, value, [](const Value& v) { return v.integer; });
}

SPErr adGetFloat(PIActionDescriptor d, DescriptorKeyID key, double* value)
{
    return getField(d, key, kDescTypeFloat, value, [](const Value& v) { return v.number; });
}

SPErr adGetStringLength(PIActionDescriptor d, DescriptorKeyID key, uint32* length)
{
    // The length excludes the terminating NUL, so a buffer for adGetString needs one more byte.
    return getField(d, key, kDescTypeText, length, [](const Value& v) { return v.text.size(); });
}

// Copies at most maxLength - 1 characters and a terminating NUL.
SPErr adGetString(PIActionDescriptor d, DescriptorKeyID key, char* cstr, uint32 maxLength)
{
    SPErr err;
    const Value* v = get(d, key, kDescTypeText, err);
    if (!v) return err;
    // A maxLength of 0 must be refused before the subtraction below, which would wrap to a huge
    // count.
    if (!cstr || maxLength == 0) return kPIParamErr;
    // Text that does not fit is cut without an error: ten characters with a maxLength of 5 give
    // four characters and the NUL.
    const size_t n = std::min<size_t>(v->text.size(), maxLength - 1);
    std::memcpy(cstr, v->text.data(), n);
    cstr[n] = '\0';
    return 0;
}

SPErr adGetEnumerated(PIActionDescriptor d, DescriptorKeyID key, DescriptorEnumTypeID* type, DescriptorEnumID* value)
{
    SPErr err;
    const Value* v = get(d, key, kDescTypeEnum, err);
    if (!v) return err;
    // Either output may be null when the caller wants only the other.
    if (type) *type = v->code;
    if (value) *value = v->value;
    return 0;
}

SPErr adGetZString(PIActionDescriptor d, DescriptorKeyID key, ASZString* z)
{
    SPErr err;
    const Value* v = get(d, key, kDescTypeText, err);
    if (!v) return err;
    // Checked before the string is made, so no object is left without an owner. The caller
    // releases the one it gets.
    if (!z) return kPIParamErr;
    *z = makeZString(v->text);
    return 0;
}

// Stands in for table entries that have no implementation, so calling one returns an error instead
// of jumping to an indeterminate address.
SPErr unserved() { return kPIParamErr; }

PSActionDescriptorProcs descriptorProcs = [] {
    PSActionDescriptorProcs p;
    // Viewing the table as an array of slots relies on its holding nothing but function pointers
    // of the slot's size.
    PISuiteSlot* slots = reinterpret_cast<PISuiteSlot*>(&p);
    // Each slot is filled before the served ones are set; the other way round would overwrite
    // them.
    for (size_t i = 0; i < sizeof p / sizeof(PISuiteSlot); ++i) slots[i] = unserved;
    p.Make = adMake;
    p.Free = adFree;
    p.HasKey = adHasKey;
    p.PutInteger = adPutInteger;
    p.PutFloat = adPutFloat;
    p.PutUnitFloat = adPutUnitFloat;
    p.PutString = adPutString;
    p.PutBoolean = adPutBoolean;
    p.PutEnumerated = adPutEnumerated;
    p.GetInteger = adGetInteger;
    p.GetFloat = adGetFloat;
    p.GetStringLength = adGetStringLength;
    p.GetString = adGetString;
    p.GetEnumerated = adGetEnumerated;
    p.GetZString = adGetZString;
    return p;
}();

// ----- action reference suite -----

SPErr arMake(PIActionReference* r)
{
    if (!r) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    *r = reinterpret_cast<PIActionReference>(references.add(new ActionReference));
    return 0;
}

SPErr arFree(PIActionReference r)
{
    return references.remove(r) ? 0 : kPIParamErr;
}

SPErr addForm(PIActionReference r, const ReferenceForm& form)
{
    // Forms are kept in the order they were added, and duplicates are kept too. In this document
    // only their number is read, by acGet.
    ActionReference* ar = references.find(r);
    if (!ar) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    ar->forms.push_back(form);
    return 0;
}

SPErr arPutIndex(PIActionReference r, DescriptorClassID desiredClass, uint32 index)
{
    return addForm(r, ReferenceForm{desiredClass, 'i', index, 0});
}
SPErr arPutProperty(PIActionReference r, DescriptorClassID desiredClass, DescriptorKeyID key)
{
    return addForm(r, ReferenceForm{desiredClass, 'p', key, 0});
}
SPErr arPutEnumerated(PIActionReference r, DescriptorClassID desiredClass, DescriptorEnumTypeID type,
                      DescriptorEnumID value)
{
    return addForm(r, ReferenceForm{desiredClass, 'e', type, value});
}

PSActionReferenceProcs referenceProcs = [] {
    PSActionReferenceProcs p;
    PISuiteSlot* slots = reinterpret_cast<PISuiteSlot*>(&p);
    // As with the descriptor table, the default goes in first and the served entries replace it.
    for (size_t i = 0; i < sizeof p / sizeof(PISuiteSlot); ++i) slots[i] = unserved;
    p.Make = arMake;
    p.Free = arFree;
    p.PutIndex = arPutIndex;
    p.PutProperty = arPutProperty;
    p.PutEnumerated = arPutEnumerated;
    return p;
}();

// ----- action control suite -----

std::string code(uint32 c)
{
    std::string s(4, ' ');
    // The highest byte comes first, so 0x41424344 becomes ABCD.
    for (int i = 0; i < 4; ++i) s[i] = char(c >> (24 - 8 * i));
    return s;
}

SPErr acPlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
             PIDialogPlayOptions options)
{
    // The descriptor is optional, but one that is given must be alive.
    if (!result || (descriptor && !descriptors.find(descriptor))) return kPIParamErr;
    const size_t keys = descriptor ? descriptors.find(descriptor)->values.size() : 0;
    // Logged before the forced failure, so the report shows failed Play calls as well.
    events.push_back("Play " + code(event) + " keys " + std::to_string(keys) + " options " + std::to_string(options));
    *result = makeDescriptor();
    // Unlike the other calls, a failing Play still hands back a descriptor, holding a message
    // under kKeyMessage. The caller must free it in both cases.
    if (settings.failCalls) {
        Value message;
        message.type = kDescTypeText;
        message.text = "the host stand-in was told to fail";
        descriptors.find(*result)->values[kKeyMessage] = message;
        return kSuiteCallError;
    }
    return 0;
}

// The document's description: its title, whatever the reference names.
SPErr acGet(PIActionDescriptor* result, PIActionReference reference)
{
    // The reference must be alive, but its forms do not affect the answer; only their number is
    // logged.
    if (!result || !references.find(reference)) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    events.push_back("Get forms " + std::to_string(references.find(reference)->forms.size()));
    *result = makeDescriptor();
    Value title;
    title.type = kDescTypeText;
    title.text = settings.documentTitle;
    descriptors.find(*result)->values[kPropertyTitle] = title;
    return 0;
}

// A four-character string is its own code; any other string a stable hash
// with the top bit set, so that it never looks like a code.
SPErr acStringIDToTypeID(char* stringID, DescriptorTypeID* typeID)
{
    if (!stringID || !typeID) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    // The length is in bytes, so the test for four characters counts a multi-byte character as
    // several.
    const size_t n = std::strlen(stringID);
    if (n == 4) {
        *typeID = piFourCC(stringID[0], stringID[1], stringID[2], stringID[3]);
    } else {
        uint32 h = 2166136261u;
        // The cast to uint8 keeps bytes above 127 from being sign-extended, which would change the
        // hash where char is signed. The result depends only on the bytes, so a name gets the same
        // identifier in each run.
        for (size_t i = 0; i < n; ++i) h = (h ^ uint8(stringID[i])) * 16777619u;
        *typeID = h | 0x80000000u;
    }
    return 0;
}

SPErr acSuspendHistory(PIActionReference reference, SuspendHistoryCallback proc, void* procData, ASZString name)
{
    // The callback is required; the reference and the name may be null, but must be alive when
    // given.
    if (!proc || (reference && !references.find(reference)) || (name && !zstrings.find(name))) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    events.push_back("SuspendHistory begin " + std::string(name ? zstrings.find(name)->text : ""));
    // The callback runs before this function returns, so events it causes are logged between begin
    // and end. Its result becomes the result of the call.
    const SPErr result = proc(procData);
    events.push_back("SuspendHistory end " + std::to_string(result));
    return result;
}

PSActionControlProcs controlProcs = [] {
    PSActionControlProcs p;
    PISuiteSlot* slots = reinterpret_cast<PISuiteSlot*>(&p);
    for (size_t i = 0; i < sizeof p / sizeof(PISuiteSlot); ++i) slots[i] = unserved;
    p.Play = acPlay;
    p.Get = acGet;
    p.StringIDToTypeID = acStringIDToTypeID;
    p.SuspendHistory = acSuspendHistory;
    return p;
}();

// ----- handle suite -----

void hsSetLock(Handle h, Boolean lock, Ptr* address, Boolean* oldLock)
{
    HandleProcs* procs = handleProcs();
    // The earlier lock state is not tracked, so the old state is reported as unlocked each time.
    if (oldLock) *oldLock = 0;
    if (lock) {
        Ptr p = procs->lockProc(h, false);
        // The address is written only when locking; an unlock leaves the caller's variable alone.
        if (address) *address = p;
    } else {
        procs->unlockProc(h);
    }
}

PSHandleSuite2 handleSuite = [] {
    // This runs while static objects are being set up, so handleProcs must not depend on statics
    // of its own file that are initialised at run time. The suite shares the record's handle
    // procedures, so handles from either can be used with both.
    HandleProcs* procs = handleProcs();
    PSHandleSuite2 s;
    s.New = procs->newProc;
    s.Dispose = procs->disposeProc;
    s.DisposeRegularHandle = procs->disposeRegularHandleProc;
    s.SetLock = hsSetLock;
    s.GetSize = procs->getSizeProc;
    s.SetSize = procs->setSizeProc;
    s.RecoverSpace = procs->recoverSpaceProc;
    return s;
}();

// ----- UIHooks and ZString -----

SPErr uiGetPluginName(SPPluginRef pluginRef, ASZString* name)
{
    // Only the reference passed to the plug-in in its record is accepted.
    if (!name || pluginRef != settings.pluginRef) return kPIParamErr;
    if (settings.failCalls) return kSuiteCallError;
    *name = makeZString(settings.pluginName);
    return 0;
}

ASErr zsRelease(ASZString z)
{
    ZString* s = zstrings.find(z);
    if (!s) return kPIParamErr;
    // Removing the string at zero means a further Release no longer finds it, returns an error and
    // is counted as an unknown object.
    if (--s->references <= 0) zstrings.remove(z);
    return 0;
}

PSUIHooksSuite1 uiHooks = [] {
    PSUIHooksSuite1 s;
    // The default goes into each slot before GetPluginName is set, which would otherwise be
    // overwritten.
    for (auto& slot : s.slots) slot = unserved;
    s.GetPluginName = uiGetPluginName;
    return s;
}();

ASZStringSuite1 zstringSuite = [] {
    ASZStringSuite1 s;
    for (auto& slot : s.slots) slot = unserved;
    s.Release = zsRelease;
    return s;
}();

// ----- basic suite -----

struct KnownSuite {
    // A suite is found by name and exact version. The table is a static object, so the pointer
    // stays valid after the suite is released.
    const char* name;
    int32 version;
    const void* table;
};
const KnownSuite known[] = {
    {kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion, &descriptorProcs},
    {kPSActionControlSuite, kPSActionControlSuiteVersion, &controlProcs},
    {kPSActionReferenceSuite, kPSActionReferenceSuiteVersion, &referenceProcs},
    {kPSHandleSuite, kPSHandleSuiteVersion, &handleSuite},
    {kPSUIHooksSuite, kPSUIHooksSuiteVersion, &uiHooks},
    {kASZStringSuite, kASZStringSuiteVersion, &zstringSuite},
};

SPErr acquireSuite(const char* name, int32 version, const void** suite)
{
    if (!name || !suite) return kPIParamErr;
    // Counted before the search, so acquired includes requests that were refused or named an
    // unknown suite.
    ++counts[{name, version}].acquired;
    if (settings.failAcquire) return kSPSuiteNotFoundError;
    for (const KnownSuite& k : known) {
        if (std::strcmp(k.name, name) == 0 && k.version == version) {
            *suite = k.table;
            return 0;
        }
    }
    return kSPSuiteNotFoundError;
}

SPErr releaseSuite(const char* name, int32 version)
{
    if (!name) return kPIParamErr;
    // Nothing is freed and no earlier acquire is required; the report shows both numbers, so an
    // imbalance can be seen there.
    ++counts[{name, version}].released;
    return 0;
}

// A null is equal to nothing, not even to another null.
SPBoolean isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

SPErr allocateBlock(size_t size, void** block)
{
    if (!block) return kPIParamErr;
    // A size of 0 gets one byte, so that a null from malloc can only mean failure.
    void* p = std::malloc(size ? size : 1);
    if (!p) return kPIBlockAllocErr;
    *block = p;
    return 0;
}

SPErr freeBlock(void* block)
{
    std::free(block);
    return 0;
}

SPErr reallocateBlock(void* block, size_t size, void** newBlock)
{
    if (!newBlock) return kPIParamErr;
    // A null block makes this a plain allocation. If it fails, the old block is still valid and
    // the caller's pointer is not written.
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return kPIBlockAllocErr;
    *newBlock = p;
    return 0;
}

SPBasicSuite basic = {acquireSuite, releaseSuite, isEqual, allocateBlock, freeBlock, reallocateBlock, unserved};

}  // namespace

SPBasicSuite* basicSuite(const SuiteSettings& s)
{
    // The settings are copied, so the caller's structure may go out of scope. The same table is
    // returned each time.
    settings = s;
    return &basic;
}

std::string suiteReport()
{
    std::string out;
    // The map is sorted, so suites appear by name and then version, not in the order they were
    // acquired.
    for (const auto& [key, count] : counts)
        out += "suite " + key.first + " version " + std::to_string(key.second) + ": acquired " +
               std::to_string(count.acquired) + ", released " + std::to_string(count.released) + "\n";
    for (const std::string& e : events) out += "suite event: " + e + "\n";
    if (unknownObjects)
        out += "suite calls with unknown objects: " + std::to_string(unknownObjects) + "\n";
    // The numbers of live objects show what the plug-in did not free. They are left out when no
    // suite was used.
    if (!counts.empty() || !events.empty())
        out += "suite objects alive: descriptors " + std::to_string(descriptors.live.size()) + ", references " +
               std::to_string(references.live.size()) + ", zstrings " + std::to_string(zstrings.live.size()) + "\n";
    return out;
}

void resetSuites()
{
    // The settings are not cleared here; the next basicSuite call replaces them. The loops below
    // delete each remaining object, so pointers the plug-in still holds are no longer valid.
    unknownObjects = 0;
    counts.clear();
    events.clear();
    while (!descriptors.live.empty()) descriptors.remove(*descriptors.live.begin());
    while (!references.live.empty()) references.remove(*references.live.begin());
    while (!zstrings.live.empty()) zstrings.remove(*zstrings.live.begin());
}

}  // namespace host
