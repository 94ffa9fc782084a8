// A stand-in for the inference engine's library, built only for tests. It
// exports the engine's entry point and answers GetApi(20) with a table whose
// used slots hold scripted functions, so that the binding's GPU half (which
// the real Linux engine never reaches) can be driven. The script comes from
// the environment, read at each call:
//   FAKE_ORT_PROVIDERS  comma-separated provider names (default CPUExecutionProvider)
//   FAKE_ORT_APPEND     "refuse" makes the CoreML append return a failure
//   FAKE_ORT_FAIL_ENV   "1" makes the environment's creation fail
//   FAKE_ORT_FAIL_RUN   "1" makes every Run fail
// Built with FAKE_NO_COREML it lacks the CoreML append function.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nn/OrtApi.h"

using namespace Vorla::NN::Ort;

// C linkage keeps the exported names unmangled, so they can be looked up by plain name at run
// time. Default visibility exports them even if the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards gCounters, so calls on several threads can count while a test reads through
// FakeEngine_counter.
std::mutex gLock;
std::map<std::string, int> gCounters; // live objects and calls, by name

// Creations and calls add 1, releases subtract 1. An object's counter is therefore back at 0 once
// all of its kind are released, while call counters such as Run only grow. A new name starts from
// 0 because operator[] inserts a zero.
void count(const char* what, int delta)
{
    std::lock_guard<std::mutex> lock(gLock);
    gCounters[what] += delta;
}

// Maps an unset variable to an empty string, since building a std::string from getenv's null would
// be undefined. Callers can't tell unset from empty.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The object behind an OrtStatus pointer here. Every cast back from a handle must name the struct
// its creator allocated.
struct Status {
    OrtErrorCode code;
    std::string message;
};

// Copies the message and gives the caller a status to pass to ReleaseStatus. In this API a null
// status means success, so returning this pointer is what signals the failure.
OrtStatus* fail(OrtErrorCode code, const char* message)
{
    count("Status", 1);
    return reinterpret_cast<OrtStatus*>(new Status{code, message});
}

// Makes a handle for kinds that carry no state in the fake. One byte is enough for a distinct,
// non-null address; nothing may read through it, and it must go back through drop with the same
// kind.
template <typename T>
T* make(const char* kind)
{
    count(kind, 1);
    return reinterpret_cast<T*>(new char[1]);
}

// Casts back to char so that delete[] matches the new char[1] in make, which also lets T stay an
// incomplete type. Null is ignored and leaves the counter alone.
template <typename T>
void drop(T* p, const char* kind)
{
    if (p) {
        count(kind, -1);
        delete[] reinterpret_cast<char*>(p);
    }
}

// Travels as OrtTensorTypeAndShapeInfo, either borrowed from inside a TypeInfo or as a counted
// heap copy.
struct TensorInfo {
    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
    std::vector<int64_t> dims;
};
struct TypeInfo {
    TensorInfo tensor;
};
struct Value {
    TensorInfo info;
    std::vector<uint8_t> data;
};

// The fixed signature reported for every session. Run multiplies three pairs of floats into one,
// so these shapes and its arithmetic must change together.
const TensorInfo kInputs[2] = {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, {1, 1, 1, 3}},
                               {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, {3}}};
const TensorInfo kOutput = {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, {1, 1, 1}};
const char* const kInputNames[2] = {"a", "b"};

// Plain malloc and free, because strings from copyName are also malloc'd and may be released
// through this allocator's Free.
void* allocatorAlloc(OrtAllocator*, size_t size) { return std::malloc(size); }
void allocatorFree(OrtAllocator*, void* p) { std::free(p); }
const OrtMemoryInfo* allocatorInfo(const OrtAllocator*) { return nullptr; }
OrtAllocator gAllocator = {20, allocatorAlloc, allocatorFree, allocatorInfo};

// Allocates one byte more than the length for the terminating zero. The result must be released
// with std::free, directly or through the allocator.
char* copyName(const char* name)
{
    char* p = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(p, name);
    return p;
}

// --- the scripted table --------------------------------------------------

OrtStatus* CreateStatus(OrtErrorCode code, const char* msg) { return fail(code, msg); }
OrtErrorCode GetErrorCode(const OrtStatus* s) { return reinterpret_cast<const Status*>(s)->code; }
// The text belongs to the status, so the pointer is valid only until ReleaseStatus.
const char* GetErrorMessage(const OrtStatus* s) { return reinterpret_cast<const Status*>(s)->message.c_str(); }
void ReleaseStatus(OrtStatus* s)
{
    if (s) {
        count("Status", -1);
        delete reinterpret_cast<Status*>(s);
    }
}

OrtStatus* CreateThreadingOptions(OrtThreadingOptions** out)
{
    *out = make<OrtThreadingOptions>("ThreadingOptions");
    return nullptr;
}
void ReleaseThreadingOptions(OrtThreadingOptions* p) { drop(p, "ThreadingOptions"); }
// Accepts any thread count without recording it; the null return reports success.
OrtStatus* SetGlobalIntraOpNumThreads(OrtThreadingOptions*, int) { return nullptr; }
OrtStatus* SetGlobalInterOpNumThreads(OrtThreadingOptions*, int) { return nullptr; }
OrtStatus* CreateEnvWithGlobalThreadPools(OrtLoggingLevel, const char*, const OrtThreadingOptions*, OrtEnv** out)
{
    // Refuses before anything is made, so the Env counter and the caller's pointer stay as they
    // were and only Status goes up.
    if (env("FAKE_ORT_FAIL_ENV") == "1")
        return fail(ORT_RUNTIME_EXCEPTION, "fake environment refused");
    *out = make<OrtEnv>("Env");
    return nullptr;
}
void ReleaseEnv(OrtEnv* p) { drop(p, "Env"); }
OrtStatus* DisableTelemetryEvents(const OrtEnv*) { return nullptr; }
// Hands out one shared static allocator, so it is not counted and has no release.
OrtStatus* GetAllocatorWithDefaultOptions(OrtAllocator** out)
{
    *out = &gAllocator;
    return nullptr;
}

OrtStatus* CreateSessionOptions(OrtSessionOptions** out)
{
    *out = make<OrtSessionOptions>("SessionOptions");
    return nullptr;
}
// Raises two counters: its own for the call, and SessionOptions for the new object. The source
// options are not looked at, so nothing is carried over from them.
OrtStatus* CloneSessionOptions(const OrtSessionOptions*, OrtSessionOptions** out)
{
    count("CloneSessionOptions", 1);
    return CreateSessionOptions(out);
}
void ReleaseSessionOptions(OrtSessionOptions* p) { drop(p, "SessionOptions"); }
OrtStatus* DisablePerSessionThreads(OrtSessionOptions*) { return nullptr; }
OrtStatus* SetSessionExecutionMode(OrtSessionOptions*, ExecutionMode) { return nullptr; }
OrtStatus* SetSessionGraphOptimizationLevel(OrtSessionOptions*, GraphOptimizationLevel) { return nullptr; }
OrtStatus* DisableMemPattern(OrtSessionOptions*) { return nullptr; }

// Returns a malloc'd array of malloc'd names that the caller gives back with
// ReleaseAvailableProviders. One counter records the calls, and ProviderList the lists still held.
OrtStatus* GetAvailableProviders(char*** out, int* n)
{
    count("GetAvailableProviders", 1);
    std::string list = env("FAKE_ORT_PROVIDERS");
    if (list.empty())
        list = "CPUExecutionProvider";
    std::vector<std::string> names;
    size_t start = 0;
    // For "A,B" the first pass stores "A" and moves start to 2; the second finds no comma, and
    // substr cuts the oversized length at the end of the string, giving "B". Storing before the
    // break keeps the last name. Spaces are not trimmed.
    for (;;) {
        const size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    char** array = static_cast<char**>(std::malloc(names.size() * sizeof(char*)));
    for (size_t i = 0; i < names.size(); ++i)
        array[i] = copyName(names[i].c_str());
    *out = array;
    *n = static_cast<int>(names.size());
    count("ProviderList", 1);
    return nullptr;
}
// n must be the count returned with the list, since it alone decides how many names are freed.
OrtStatus* ReleaseAvailableProviders(char** list, int n)
{
    for (int i = 0; i < n; ++i)
        std::free(list[i]);
    std::free(list);
    count("ProviderList", -1);
    return nullptr;
}

OrtStatus* CreateRunOptions(OrtRunOptions** out)
{
    *out = make<OrtRunOptions>("RunOptions");
    return nullptr;
}
void ReleaseRunOptions(OrtRunOptions* p) { drop(p, "RunOptions"); }
OrtStatus* AddRunConfigEntry(OrtRunOptions*, const char*, const char*) { return nullptr; }

// Ignores the model bytes, so any buffer gives a session with the same two inputs and one output.
// Null options are refused before a Session is counted.
OrtStatus* CreateSessionFromArray(const OrtEnv*, const void*, size_t, const OrtSessionOptions* options,
                                  OrtSession** out)
{
    if (!options)
        return fail(ORT_INVALID_ARGUMENT, "no session options");
    *out = make<OrtSession>("Session");
    return nullptr;
}
void ReleaseSession(OrtSession* p) { drop(p, "Session"); }

OrtStatus* SessionGetInputCount(const OrtSession*, size_t* out)
{
    *out = 2;
    return nullptr;
}
OrtStatus* SessionGetOutputCount(const OrtSession*, size_t* out)
{
    *out = 1;
    return nullptr;
}
// i indexes the names directly and must be 0 or 1. The caller frees the returned copy.
OrtStatus* SessionGetInputName(const OrtSession*, size_t i, OrtAllocator*, char** out)
{
    *out = copyName(kInputNames[i]);
    return nullptr;
}
OrtStatus* SessionGetOutputName(const OrtSession*, size_t, OrtAllocator*, char** out)
{
    *out = copyName("c");
    return nullptr;
}
// Copies the description to the heap for both type queries; the caller owns it until
// ReleaseTypeInfo.
OrtStatus* typeInfo(const TensorInfo& info, OrtTypeInfo** out)
{
    count("TypeInfo", 1);
    *out = reinterpret_cast<OrtTypeInfo*>(new TypeInfo{info});
    return nullptr;
}
OrtStatus* SessionGetInputTypeInfo(const OrtSession*, size_t i, OrtTypeInfo** out) { return typeInfo(kInputs[i], out); }
OrtStatus* SessionGetOutputTypeInfo(const OrtSession*, size_t, OrtTypeInfo** out) { return typeInfo(kOutput, out); }
void ReleaseTypeInfo(OrtTypeInfo* p)
{
    if (p) {
        count("TypeInfo", -1);
        delete reinterpret_cast<TypeInfo*>(p);
    }
}
OrtStatus* GetOnnxTypeFromTypeInfo(const OrtTypeInfo*, ONNXType* out)
{
    *out = ONNX_TYPE_TENSOR;
    return nullptr;
}
// Returns a pointer into the TypeInfo, not a new object. It is not counted, must not be released
// by itself, and ends with the TypeInfo.
OrtStatus* CastTypeInfoToTensorInfo(const OrtTypeInfo* info, const OrtTensorTypeAndShapeInfo** out)
{
    *out = reinterpret_cast<const OrtTensorTypeAndShapeInfo*>(&reinterpret_cast<const TypeInfo*>(info)->tensor);
    return nullptr;
}
const TensorInfo& tensorInfo(const OrtTensorTypeAndShapeInfo* p) { return *reinterpret_cast<const TensorInfo*>(p); }
OrtStatus* GetTensorElementType(const OrtTensorTypeAndShapeInfo* p, ONNXTensorElementDataType* out)
{
    *out = tensorInfo(p).type;
    return nullptr;
}
OrtStatus* GetDimensionsCount(const OrtTensorTypeAndShapeInfo* p, size_t* out)
{
    *out = tensorInfo(p).dims.size();
    return nullptr;
}
// Copies no more than the smaller of n and the rank: for shape [3] with n = 4, only dims[0] is
// written.
OrtStatus* GetDimensions(const OrtTensorTypeAndShapeInfo* p, int64_t* dims, size_t n)
{
    for (size_t i = 0; i < n && i < tensorInfo(p).dims.size(); ++i)
        dims[i] = tensorInfo(p).dims[i];
    return nullptr;
}
// Takes only the heap copies made by GetTensorTypeAndShape, never the borrowed pointer from
// CastTypeInfoToTensorInfo.
void ReleaseTensorTypeAndShapeInfo(OrtTensorTypeAndShapeInfo* p)
{
    if (p) {
        count("TensorInfo", -1);
        delete reinterpret_cast<TensorInfo*>(p);
    }
}

// Multiplies the extents and reserves 4 zeroed bytes for each float: [1, 1, 1, 3] gives 3 elements
// and 12 bytes. No extents at all gives one element.
OrtValue* newValue(const TensorInfo& info)
{
    size_t n = 1;
    for (int64_t d : info.dims)
        n *= static_cast<size_t>(d);
    count("Value", 1);
    return reinterpret_cast<OrtValue*>(new Value{info, std::vector<uint8_t>(n * 4)});
}
OrtStatus* CreateTensorAsOrtValue(OrtAllocator*, const int64_t* shape, size_t n, ONNXTensorElementDataType type,
                                  OrtValue** out)
{
    // Counted before the type check, so refused requests show up here too, while Value rises only
    // on success.
    count("CreateTensorAsOrtValue", 1);
    if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return fail(ORT_NOT_IMPLEMENTED, "the fake engine holds floats only");
    *out = newValue(TensorInfo{type, std::vector<int64_t>(shape, shape + n)});
    return nullptr;
}
// Points at the value's own bytes, which are never resized, so the pointer holds until
// ReleaseValue.
OrtStatus* GetTensorMutableData(OrtValue* v, void** out)
{
    *out = reinterpret_cast<Value*>(v)->data.data();
    return nullptr;
}
// Gives the caller a separate copy that stays usable after the value is released and needs its own
// release.
OrtStatus* GetTensorTypeAndShape(const OrtValue* v, OrtTensorTypeAndShapeInfo** out)
{
    count("TensorInfo", 1);
    *out = reinterpret_cast<OrtTensorTypeAndShapeInfo*>(new TensorInfo(reinterpret_cast<const Value*>(v)->info));
    return nullptr;
}
void ReleaseValue(OrtValue* v)
{
    if (v) {
        count("Value", -1);
        delete reinterpret_cast<Value*>(v);
    }
}

// c = a . b over three floats.
OrtStatus* Run(OrtSession*, const OrtRunOptions*, const char* const*, const OrtValue* const* inputs, size_t nIn,
               const char* const*, size_t nOut, OrtValue** outputs)
{
    // Counting comes first, so a scripted failure still registers as a call.
    count("Run", 1);
    if (env("FAKE_ORT_FAIL_RUN") == "1")
        return fail(ORT_FAIL, "fake run refused");
    if (nIn != 2 || nOut != 1)
        return fail(ORT_INVALID_ARGUMENT, "fake run wants two inputs and one output");
    // Both inputs must hold at least three floats, as their sizes are not checked here.
    const float* a = reinterpret_cast<const float*>(reinterpret_cast<const Value*>(inputs[0])->data.data());
    const float* b = reinterpret_cast<const float*>(reinterpret_cast<const Value*>(inputs[1])->data.data());
    // The output is created here and becomes the caller's to release; whatever the slot held
    // before is overwritten.
    outputs[0] = newValue(kOutput);
    // With a = {1, 2, 3} and b = {4, 5, 6} this gives 4 + 10 + 18 = 32.
    const float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    std::memcpy(reinterpret_cast<Value*>(outputs[0])->data.data(), &c, 4);
    return nullptr;
}

OrtApi makeTable()
{
    OrtApi t;
    // Clears every slot, so a function the fake does not provide is a null pointer and not an
    // indeterminate one. A new function needs both its definition and an assignment below.
    std::memset(&t, 0, sizeof(t));
    t.CreateStatus = CreateStatus;
    t.GetErrorCode = GetErrorCode;
    t.GetErrorMessage = GetErrorMessage;
    t.DisableTelemetryEvents = DisableTelemetryEvents;
    t.CreateSessionFromArray = CreateSessionFromArray;
    t.Run = Run;
    t.CreateSessionOptions = CreateSessionOptions;
    t.CloneSessionOptions = CloneSessionOptions;
    t.SetSessionExecutionMode = SetSessionExecutionMode;
    t.DisableMemPattern = DisableMemPattern;
    t.SetSessionGraphOptimizationLevel = SetSessionGraphOptimizationLevel;
    t.SessionGetInputCount = SessionGetInputCount;
    t.SessionGetOutputCount = SessionGetOutputCount;
    t.SessionGetInputTypeInfo = SessionGetInputTypeInfo;
    t.SessionGetOutputTypeInfo = SessionGetOutputTypeInfo;
    t.SessionGetInputName = SessionGetInputName;
    t.SessionGetOutputName = SessionGetOutputName;
    t.CreateRunOptions = CreateRunOptions;
    t.CreateTensorAsOrtValue = CreateTensorAsOrtValue;
    t.GetTensorMutableData = GetTensorMutableData;
    t.CastTypeInfoToTensorInfo = CastTypeInfoToTensorInfo;
    t.GetOnnxTypeFromTypeInfo = GetOnnxTypeFromTypeInfo;
    t.GetTensorElementType = GetTensorElementType;
    t.GetDimensionsCount = GetDimensionsCount;
    t.GetDimensions = GetDimensions;
    t.GetTensorTypeAndShape = GetTensorTypeAndShape;
    t.GetAllocatorWithDefaultOptions = GetAllocatorWithDefaultOptions;
    t.ReleaseEnv = ReleaseEnv;
    t.ReleaseStatus = ReleaseStatus;
    t.ReleaseSession = ReleaseSession;
    t.ReleaseValue = ReleaseValue;
    t.ReleaseRunOptions = ReleaseRunOptions;
    t.ReleaseTypeInfo = ReleaseTypeInfo;
    t.ReleaseTensorTypeAndShapeInfo = ReleaseTensorTypeAndShapeInfo;
    t.ReleaseSessionOptions = ReleaseSessionOptions;
    t.CreateEnvWithGlobalThreadPools = CreateEnvWithGlobalThreadPools;
    t.DisablePerSessionThreads = DisablePerSessionThreads;
    t.CreateThreadingOptions = CreateThreadingOptions;
    t.ReleaseThreadingOptions = ReleaseThreadingOptions;
    t.GetAvailableProviders = GetAvailableProviders;
    t.ReleaseAvailableProviders = ReleaseAvailableProviders;
    t.SetGlobalIntraOpNumThreads = SetGlobalIntraOpNumThreads;
    t.SetGlobalInterOpNumThreads = SetGlobalInterOpNumThreads;
    t.AddRunConfigEntry = AddRunConfigEntry;
    return t;
}

// Filled during the library's static initialisation, then constant, so GetApi can share it without
// locking.
const OrtApi gApi = makeTable();

// Any version but 20 gets null, as from an engine that does not support the one asked for.
const OrtApi* GetApi(uint32_t version) { return version == 20 ? &gApi : nullptr; }
const char* GetVersionString() { return "fake"; }
const OrtApiBase gBase = {GetApi, GetVersionString};

} // namespace

FAKE_EXPORT const OrtApiBase* OrtGetApiBase() { return &gBase; }

#ifndef FAKE_NO_COREML
FAKE_EXPORT OrtStatus* OrtSessionOptionsAppendExecutionProvider_CoreML(OrtSessionOptions*, uint32_t flags)
{
    // Counts attempts, including refused ones. The flags are checked before the script, so wrong
    // flags give the argument error even when a refusal is scripted.
    count("AppendCoreML", 1);
    if (flags != kCoreMLOnlyWithNeuralEngine)
        return fail(ORT_INVALID_ARGUMENT, "unexpected CoreML flags");
    if (env("FAKE_ORT_APPEND") == "refuse")
        return fail(ORT_EP_FAIL, "no Neural Engine here");
    return nullptr;
}
#endif

// For the tests: a counter of live objects or calls by name.
FAKE_EXPORT int FakeEngine_counter(const char* name)
{
    std::lock_guard<std::mutex> lock(gLock);
    // Uses find so that asking about an unknown name reads as 0 without adding it to the map.
    auto it = gCounters.find(name);
    return it == gCounters.end() ? 0 : it->second;
}
