/*
 * Mirrors the function tables that a host hands out by name, so that code can call host services
 * that have no field in the filter record. A caller starts from SPBasicSuite, acquires a table by
 * name and version, casts the returned pointer to the matching struct and releases the suite when
 * done. The actions work on opaque descriptors, which carry keyed values, and references, which
 * say what an action applies to; the control suite takes both. A slot is found purely by its
 * position, so the assertions check table sizes and a few key offsets.
 */
#pragma once
// Suites the host hands out by name through its basic suite: the action
// descriptor, reference and control suites, the handle suite, the UIHooks
// suite and the AS ZString suite. Tables keep the host's slot order; slots
// nothing here calls are typed as PISuiteSlot.

#include "platform/PIDescriptors.h"

// Four bytes wide, unlike the one-byte Boolean of PITypes.h. An output parameter must be given a
// variable of the exact type, or the callee writes too many or too few bytes.
typedef int32 SPBoolean;
typedef int32 ASErr;
// The handle types here point to structs that are only declared, which keeps the compiler from
// accepting one kind in place of another.
typedef struct SPPluginOpaque* SPPluginRef;
typedef struct ASZStringOpaque* ASZString;
typedef struct PIActionDescriptorOpaque* PIActionDescriptor;
typedef struct PIActionReferenceOpaque* PIActionReference;
typedef uint32 DescriptorEventID;
typedef uint32 DescriptorTypeID;
typedef int32 PIDialogPlayOptions;

// A slot of a suite table that this system neither serves nor calls.
typedef SPErr (*PISuiteSlot)(void);

// ----- basic suite -----

struct SPBasicSuite {
    // The table comes back as an untyped pointer, so name, version and the struct it is cast to
    // must belong together. Balance a successful call with ReleaseSuite, using the same name and
    // version.
    SPErr (*AcquireSuite)(const char* name, int32 version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32 version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newBlock);
    SPErr (*Undefined)(void);
};
static_assert(sizeof(SPBasicSuite) == 7 * 8, "basic suite: 7 procs");

// ----- suite names and versions -----

constexpr const char* kPSActionDescriptorSuite = "df135115-c769-11d0-8079-00c04fd7ec47";
// The version selects the layout of the table, so it must change together with the struct below.
constexpr int32 kPSActionDescriptorSuiteVersion = 2;
constexpr const char* kPSActionControlSuite = "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee";
constexpr int32 kPSActionControlSuiteVersion = 2;
constexpr const char* kPSActionReferenceSuite = "df135117-c769-11d0-8079-00c04fd7ec47";
constexpr int32 kPSActionReferenceSuiteVersion = 2;
constexpr const char* kPSHandleSuite = "Photoshop Handle Suite for Plug-ins";
constexpr int32 kPSHandleSuiteVersion = 2;
constexpr const char* kPSUIHooksSuite = "Photoshop UIHooks Suite for Plug-ins";
constexpr int32 kPSUIHooksSuiteVersion = 1;
constexpr const char* kASZStringSuite = "AS ZString Suite";
constexpr int32 kASZStringSuiteVersion = 1;

// ----- action descriptor suite (53 slots) -----

struct PSActionDescriptorProcs {
    // A descriptor obtained here belongs to the caller, who gives it back through Free.
    SPErr (*Make)(PIActionDescriptor* descriptor);
    SPErr (*Free)(PIActionDescriptor descriptor);
    // PISuiteSlot only holds the place. Before calling such a slot, replace its type with the real
    // signature and leave its position alone, since a shift of one would make later calls reach
    // the wrong function.
    PISuiteSlot GetType;
    PISuiteSlot GetKey;
    // The answer is written through hasKey, while the return value only reports whether the query
    // itself worked; both have to be looked at.
    SPErr (*HasKey)(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean* hasKey);
    PISuiteSlot GetCount;
    PISuiteSlot IsEqual;
    PISuiteSlot Erase;
    PISuiteSlot Clear;
    SPErr (*PutInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32 value);
    SPErr (*PutFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
    SPErr (*PutUnitFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit, double value);
    SPErr (*PutString)(PIActionDescriptor descriptor, DescriptorKeyID key, char* cstr);
    SPErr (*PutBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, Boolean value);
    PISuiteSlot PutList;
    PISuiteSlot PutObject;
    PISuiteSlot PutGlobalObject;
    SPErr (*PutEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                           DescriptorEnumID value);
    PISuiteSlot PutReference;
    PISuiteSlot PutClass;
    PISuiteSlot PutGlobalClass;
    PISuiteSlot PutAlias;
    SPErr (*GetInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32* value);
    SPErr (*GetFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
    PISuiteSlot GetUnitFloat;
    // Called before GetString to size the buffer, whose capacity then goes into maxLength.
    SPErr (*GetStringLength)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32* length);
    SPErr (*GetString)(PIActionDescriptor descriptor, DescriptorKeyID key, char* cstr, uint32 maxLength);
    PISuiteSlot GetBoolean;
    PISuiteSlot GetList;
    PISuiteSlot GetObject;
    PISuiteSlot GetGlobalObject;
    SPErr (*GetEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                           DescriptorEnumID* value);
    PISuiteSlot GetReference;
    PISuiteSlot GetClass;
    PISuiteSlot GetGlobalClass;
    PISuiteSlot GetAlias;
    PISuiteSlot HasKeys;
    PISuiteSlot PutIntegers;
    PISuiteSlot GetIntegers;
    PISuiteSlot AsHandle;
    PISuiteSlot HandleToDescriptor;
    PISuiteSlot PutZString;
    // Hands out a ZString object instead of copying characters; the caller gives it up through
    // Release of the AS ZString suite.
    SPErr (*GetZString)(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* zstring);
    PISuiteSlot PutData;
    PISuiteSlot GetDataLength;
    PISuiteSlot GetData;
    PISuiteSlot PutInteger64;
    PISuiteSlot GetInteger64;
    PISuiteSlot MakeWithClass;
    PISuiteSlot GetDescriptorClass;
    PISuiteSlot reserved[3];
};
static_assert(sizeof(PSActionDescriptorProcs) == 53 * 8, "action descriptor suite: 53 slots");
// Slots are counted from 1 but offsets from 0: slot 43 has 42 pointers of 8 bytes before it and
// starts at byte 336.
static_assert(offsetof(PSActionDescriptorProcs, GetZString) == 42 * 8, "GetZString is slot 43");

// ----- action reference suite (21 slots) -----

struct PSActionReferenceProcs {
    // References follow the same ownership as descriptors: what Make creates, the caller passes to
    // Free.
    SPErr (*Make)(PIActionReference* reference);
    SPErr (*Free)(PIActionReference reference);
    PISuiteSlot GetForm;
    PISuiteSlot GetDesiredClass;
    PISuiteSlot PutName;
    SPErr (*PutIndex)(PIActionReference reference, DescriptorClassID desiredClass, uint32 index);
    PISuiteSlot PutIdentifier;
    PISuiteSlot PutOffset;
    // Each Put call adds one element to the reference, naming the class it applies to and what to
    // pick within it.
    SPErr (*PutEnumerated)(PIActionReference reference, DescriptorClassID desiredClass, DescriptorEnumTypeID type,
                           DescriptorEnumID value);
    SPErr (*PutProperty)(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key);
    PISuiteSlot PutClass;
    PISuiteSlot GetNameLength;
    PISuiteSlot GetName;
    PISuiteSlot GetIndex;
    PISuiteSlot GetIdentifier;
    PISuiteSlot GetOffset;
    PISuiteSlot GetEnumerated;
    PISuiteSlot GetProperty;
    PISuiteSlot GetContainer;
    PISuiteSlot PutNameZString;
    PISuiteSlot GetNameZString;
};
static_assert(sizeof(PSActionReferenceProcs) == 21 * 8, "action reference suite: 21 slots");

// ----- action control suite (15 slots) -----

typedef SPErr (*SuspendHistoryCallback)(void* procData);

struct PSActionControlProcs {
    // result receives a descriptor through a pointer, separate from the error code, and is a
    // different object from the descriptor passed in as the action's arguments.
    SPErr (*Play)(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
                  PIDialogPlayOptions options);
    SPErr (*Get)(PIActionDescriptor* result, PIActionReference reference);
    // Turns a textual id into the number used as a key, type or event. The parameter is a
    // non-const char*, so a string literal needs a writable copy or a cast.
    SPErr (*StringIDToTypeID)(char* stringID, DescriptorTypeID* typeID);
    PISuiteSlot TypeIDToStringID;
    PISuiteSlot AddNotify;
    PISuiteSlot RemoveNotify;
    // The host calls proc with procData, so whatever procData points to has to live until that
    // callback has finished.
    SPErr (*SuspendHistory)(PIActionReference documentReference, SuspendHistoryCallback proc, void* procData,
                            ASZString operationName);
    PISuiteSlot MakeStringAlias;
    // Eight named slots and these seven make the fifteen asserted below.
    PISuiteSlot reserved[7];
};
static_assert(sizeof(PSActionControlProcs) == 15 * 8, "action control suite: 15 slots");
static_assert(offsetof(PSActionControlProcs, SuspendHistory) == 6 * 8, "SuspendHistory is slot 7");

// ----- handle suite (7 procs) -----

struct PSHandleSuite2 {
    Handle (*New)(int32 size);
    void (*Dispose)(Handle h);
    void (*DisposeRegularHandle)(Handle h);
    // Locks or unlocks according to the lock argument, where HandleProcs has two separate procs.
    // The address and the earlier lock state come back through the last two parameters.
    void (*SetLock)(Handle h, Boolean lock, Ptr* address, Boolean* oldLock);
    int32 (*GetSize)(Handle h);
    OSErr (*SetSize)(Handle h, int32 newSize);
    void (*RecoverSpace)(int32 size);
};
static_assert(sizeof(PSHandleSuite2) == 7 * 8, "handle suite: 7 procs");

// ----- UIHooks suite (8 slots; GetPluginName is the last) -----

struct PSUIHooksSuite1 {
    // Seven pointers put GetPluginName at byte 56. The array must keep its length even if one of
    // its slots is given a name.
    PISuiteSlot slots[7];
    SPErr (*GetPluginName)(SPPluginRef pluginRef, ASZString* pluginName);
};
static_assert(sizeof(PSUIHooksSuite1) == 8 * 8, "UIHooks suite: 8 slots");

// ----- AS ZString suite (14 slots; Release is the last) -----

struct ASZStringSuite1 {
    // Thirteen pointers put Release at byte 104.
    PISuiteSlot slots[13];
    ASErr (*Release)(ASZString zstring);
};
static_assert(sizeof(ASZStringSuite1) == 14 * 8, "AS ZString suite: 14 slots");
