/*
 * Describes the engine's binary interface to the compiler: opaque handles, enum values and a
 * struct whose members sit at the same offsets as the library's function table. A caller gets an
 * OrtApiBase from a GetApiBaseFn, asks its GetApi for the table and calls through the members.
 * Calls that can fail return a Status, null on success, which the receiver must read and release,
 * as check does. Objects come back through out pointers and are given up through the matching
 * Release member. A wrong signature still compiles, since the asserts see offsets alone.
 */
#pragma once
// The part of ONNX Runtime's C API (version 20) that this program uses,
// declared here because the engine ships no header we may build against.
// The OrtApi table is append-only, so every slot index below is fixed for
// version 20; the static_asserts tie each member to its slot so that a
// miscounted gap fails to compile. Calls are plain C calls.
#include <cstddef>
#include <cstdint>

namespace Vorla::NN::Ort {

extern "C" {

// The handles are left incomplete, so this program can hold pointers to them but cannot create,
// copy or delete one itself; that is left to the Create, Clone and Release members of the table.
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtRunOptions;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtThreadingOptions;
struct OrtMemoryInfo;

// The values cross the library boundary as plain numbers, so none may be inserted or reordered.
// Counting up from 0, ORT_EP_FAIL is 11, and errorCodeName indexes its text array by the same
// numbers.
enum OrtErrorCode {
    ORT_OK = 0,
    ORT_FAIL,
    ORT_INVALID_ARGUMENT,
    ORT_NO_SUCHFILE,
    ORT_NO_MODEL,
    ORT_ENGINE_ERROR,
    ORT_RUNTIME_EXCEPTION,
    ORT_INVALID_PROTOBUF,
    ORT_MODEL_LOADED,
    ORT_NOT_IMPLEMENTED,
    ORT_INVALID_GRAPH,
    ORT_EP_FAIL,
};

enum OrtLoggingLevel { ORT_LOGGING_LEVEL_VERBOSE, ORT_LOGGING_LEVEL_INFO, ORT_LOGGING_LEVEL_WARNING,
                       ORT_LOGGING_LEVEL_ERROR, ORT_LOGGING_LEVEL_FATAL };

enum ExecutionMode { ORT_SEQUENTIAL = 0, ORT_PARALLEL = 1 };

enum GraphOptimizationLevel { ORT_DISABLE_ALL = 0, ORT_ENABLE_BASIC = 1, ORT_ENABLE_EXTENDED = 2,
                              ORT_ENABLE_ALL = 99 };

// ONNX's own numbering of tensor element types (only the values used here).
enum ONNXTensorElementDataType {
    // Also the starting value in tensorTypeOf and what onnxElementType gives for a type with no
    // counterpart.
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED = 0,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT = 1,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8 = 2,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8 = 3,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16 = 4,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16 = 5,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32 = 6,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64 = 7,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING = 8,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL = 9,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16 = 10,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE = 11,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32 = 12,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64 = 13,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_COMPLEX64 = 14,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_COMPLEX128 = 15,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16 = 16,
};

// The engine knows further kinds, such as sequences and maps; endpointTypeOf tests for a tensor
// and treats the rest alike.
enum ONNXType { ONNX_TYPE_UNKNOWN = 0, ONNX_TYPE_TENSOR = 1 };

// A table of C functions rather than a class, so the allocator is passed again as self: a->Free(a,
// p). The member order must match the library's. Memory the engine took from an allocator, such as
// endpoint names, goes back through Free of that same allocator.
struct OrtAllocator {
    uint32_t version;
    void* (*Alloc)(OrtAllocator* self, size_t size);
    void (*Free)(OrtAllocator* self, void* p);
    const OrtMemoryInfo* (*Info)(const OrtAllocator* self);
};

using Status = OrtStatus*;

// Each member is made of pointer-sized slots, either a typed function or void* filler for entries
// this program does not call. To name an entry inside a gap, split the filler so that the total
// stays the same: naming slot 20 turns slots18to22[5] into [2], the new member and [2]. The struct
// ends at the last slot used, so its size says nothing about the library's table; use it only
// through the pointer from GetApi.
struct OrtApi {
    Status (*CreateStatus)(OrtErrorCode code, const char* msg);                               // 0
    OrtErrorCode (*GetErrorCode)(const OrtStatus* status);                                    // 1
    // The text lives inside the status and goes away with ReleaseStatus, so copy it first.
    const char* (*GetErrorMessage)(const OrtStatus* status);                                  // 2
    void* slots3to5[3];
    Status (*DisableTelemetryEvents)(const OrtEnv* env);                                      // 6
    void* slot7;
    Status (*CreateSessionFromArray)(const OrtEnv* env, const void* modelData, size_t modelDataLength,
                                     const OrtSessionOptions* options, OrtSession** out);     // 8
    // Names and values are parallel arrays. An output entry that is null on entry is filled with a
    // new value, which the caller must release.
    Status (*Run)(OrtSession* session, const OrtRunOptions* runOptions, const char* const* inputNames,
                  const OrtValue* const* inputs, size_t inputCount, const char* const* outputNames,
                  size_t outputCount, OrtValue** outputs);                                    // 9
    Status (*CreateSessionOptions)(OrtSessionOptions** options);                             // 10
    void* slot11;
    Status (*CloneSessionOptions)(const OrtSessionOptions* in, OrtSessionOptions** out);     // 12
    Status (*SetSessionExecutionMode)(OrtSessionOptions* options, ExecutionMode mode);       // 13
    void* slots14to16[3];
    Status (*DisableMemPattern)(OrtSessionOptions* options);                                  // 17
    void* slots18to22[5];
    Status (*SetSessionGraphOptimizationLevel)(OrtSessionOptions* options,
                                               GraphOptimizationLevel level);                 // 23
    void* slots24to29[6];
    Status (*SessionGetInputCount)(const OrtSession* session, size_t* out);                  // 30
    Status (*SessionGetOutputCount)(const OrtSession* session, size_t* out);                 // 31
    void* slot32;
    Status (*SessionGetInputTypeInfo)(const OrtSession* session, size_t index, OrtTypeInfo** out);   // 33
    Status (*SessionGetOutputTypeInfo)(const OrtSession* session, size_t index, OrtTypeInfo** out);  // 34
    void* slot35;
    // The name is allocated from the given allocator and belongs to the caller.
    Status (*SessionGetInputName)(const OrtSession* session, size_t index, OrtAllocator* allocator,
                                  char** out);                                                // 36
    Status (*SessionGetOutputName)(const OrtSession* session, size_t index, OrtAllocator* allocator,
                                   char** out);                                               // 37
    void* slot38;
    Status (*CreateRunOptions)(OrtRunOptions** out);                                          // 39
    void* slots40to47[8];
    Status (*CreateTensorAsOrtValue)(OrtAllocator* allocator, const int64_t* shape, size_t shapeLength,
                                     ONNXTensorElementDataType type, OrtValue** out);         // 48
    void* slots49to50[2];
    // Gives a pointer into the value's own buffer, good for as long as the value lives.
    Status (*GetTensorMutableData)(OrtValue* value, void** out);                              // 51
    void* slots52to54[3];
    // The result is const and part of typeInfo, so no Release call belongs to it.
    Status (*CastTypeInfoToTensorInfo)(const OrtTypeInfo* typeInfo,
                                       const OrtTensorTypeAndShapeInfo** out);                // 55
    Status (*GetOnnxTypeFromTypeInfo)(const OrtTypeInfo* typeInfo, ONNXType* out);           // 56
    void* slots57to59[3];
    Status (*GetTensorElementType)(const OrtTensorTypeAndShapeInfo* info,
                                   ONNXTensorElementDataType* out);                           // 60
    Status (*GetDimensionsCount)(const OrtTensorTypeAndShapeInfo* info, size_t* out);        // 61
    // count is the room in dims, so ask GetDimensionsCount first.
    Status (*GetDimensions)(const OrtTensorTypeAndShapeInfo* info, int64_t* dims, size_t count); // 62
    void* slots63to64[2];
    // Unlike the cast at slot 55 this creates an object, which ReleaseTensorTypeAndShapeInfo must
    // free.
    Status (*GetTensorTypeAndShape)(const OrtValue* value, OrtTensorTypeAndShapeInfo** out); // 65
    void* slots66to77[12];
    // Gives the engine's shared default allocator, which the caller does not release.
    Status (*GetAllocatorWithDefaultOptions)(OrtAllocator** out);                             // 78
    void* slots79to91[13];
    void (*ReleaseEnv)(OrtEnv* env);                                                          // 92
    void (*ReleaseStatus)(OrtStatus* status);                                                 // 93
    void* slot94;
    void (*ReleaseSession)(OrtSession* session);                                              // 95
    void (*ReleaseValue)(OrtValue* value);                                                    // 96
    void (*ReleaseRunOptions)(OrtRunOptions* options);                                        // 97
    void (*ReleaseTypeInfo)(OrtTypeInfo* info);                                               // 98
    void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo* info);                   // 99
    void (*ReleaseSessionOptions)(OrtSessionOptions* options);                                // 100
    void* slots101to118[18];
    Status (*CreateEnvWithGlobalThreadPools)(OrtLoggingLevel level, const char* logId,
                                             const OrtThreadingOptions* threading, OrtEnv** out); // 119
    // A session uses the environment's global thread pools only when its options have been through
    // this call.
    Status (*DisablePerSessionThreads)(OrtSessionOptions* options);                           // 120
    Status (*CreateThreadingOptions)(OrtThreadingOptions** out);                              // 121
    void (*ReleaseThreadingOptions)(OrtThreadingOptions* options);                            // 122
    void* slots123to124[2];
    Status (*GetAvailableProviders)(char*** providers, int* count);                           // 125
    // Takes the count that GetAvailableProviders gave, and unlike the other Release members here
    // returns a Status.
    Status (*ReleaseAvailableProviders)(char** providers, int count);                         // 126
    void* slots127to146[20];
    Status (*SetGlobalIntraOpNumThreads)(OrtThreadingOptions* options, int count);            // 147
    Status (*SetGlobalInterOpNumThreads)(OrtThreadingOptions* options, int count);            // 148
    void* slots149to164[16];
    Status (*AddRunConfigEntry)(OrtRunOptions* options, const char* key, const char* value);  // 165
};

struct OrtApiBase {
    // Gives null when the library does not support the requested version.
    const OrtApi* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)();
};

using GetApiBaseFn = const OrtApiBase* (*)();
using AppendCoreMLFn = Status (*)(OrtSessionOptions* options, uint32_t flags);

} // extern "C"

constexpr uint32_t kApiVersion = 20;
// The CoreML provider's flag: use it only on devices with a Neural Engine.
constexpr uint32_t kCoreMLOnlyWithNeuralEngine = 4;

// Multiplying by the pointer size turns a slot into a byte offset: with 8-byte pointers Run must
// sit at 9 * 8 = 72. The message is built from the arguments, as in "Run is not at slot 9".
#define VORLA_ORT_SLOT(member, slot) \
    static_assert(offsetof(OrtApi, member) == (slot) * sizeof(void*), #member " is not at slot " #slot)
// A gap of the wrong length shifts every member after it, so the first assert to fail marks the
// gap to recount. A newly named member needs its own line here.
VORLA_ORT_SLOT(CreateStatus, 0);
VORLA_ORT_SLOT(GetErrorCode, 1);
VORLA_ORT_SLOT(GetErrorMessage, 2);
VORLA_ORT_SLOT(DisableTelemetryEvents, 6);
VORLA_ORT_SLOT(CreateSessionFromArray, 8);
VORLA_ORT_SLOT(Run, 9);
VORLA_ORT_SLOT(CreateSessionOptions, 10);
VORLA_ORT_SLOT(CloneSessionOptions, 12);
VORLA_ORT_SLOT(SetSessionExecutionMode, 13);
VORLA_ORT_SLOT(DisableMemPattern, 17);
VORLA_ORT_SLOT(SetSessionGraphOptimizationLevel, 23);
VORLA_ORT_SLOT(SessionGetInputCount, 30);
VORLA_ORT_SLOT(SessionGetOutputCount, 31);
VORLA_ORT_SLOT(SessionGetInputTypeInfo, 33);
VORLA_ORT_SLOT(SessionGetOutputTypeInfo, 34);
VORLA_ORT_SLOT(SessionGetInputName, 36);
VORLA_ORT_SLOT(SessionGetOutputName, 37);
VORLA_ORT_SLOT(CreateRunOptions, 39);
VORLA_ORT_SLOT(CreateTensorAsOrtValue, 48);
VORLA_ORT_SLOT(GetTensorMutableData, 51);
VORLA_ORT_SLOT(CastTypeInfoToTensorInfo, 55);
VORLA_ORT_SLOT(GetOnnxTypeFromTypeInfo, 56);
VORLA_ORT_SLOT(GetTensorElementType, 60);
VORLA_ORT_SLOT(GetDimensionsCount, 61);
VORLA_ORT_SLOT(GetDimensions, 62);
VORLA_ORT_SLOT(GetTensorTypeAndShape, 65);
VORLA_ORT_SLOT(GetAllocatorWithDefaultOptions, 78);
VORLA_ORT_SLOT(ReleaseEnv, 92);
VORLA_ORT_SLOT(ReleaseStatus, 93);
VORLA_ORT_SLOT(ReleaseSession, 95);
VORLA_ORT_SLOT(ReleaseValue, 96);
VORLA_ORT_SLOT(ReleaseRunOptions, 97);
VORLA_ORT_SLOT(ReleaseTypeInfo, 98);
VORLA_ORT_SLOT(ReleaseTensorTypeAndShapeInfo, 99);
VORLA_ORT_SLOT(ReleaseSessionOptions, 100);
VORLA_ORT_SLOT(CreateEnvWithGlobalThreadPools, 119);
VORLA_ORT_SLOT(DisablePerSessionThreads, 120);
VORLA_ORT_SLOT(CreateThreadingOptions, 121);
VORLA_ORT_SLOT(ReleaseThreadingOptions, 122);
VORLA_ORT_SLOT(GetAvailableProviders, 125);
VORLA_ORT_SLOT(ReleaseAvailableProviders, 126);
VORLA_ORT_SLOT(SetGlobalIntraOpNumThreads, 147);
VORLA_ORT_SLOT(SetGlobalInterOpNumThreads, 148);
VORLA_ORT_SLOT(AddRunConfigEntry, 165);
#undef VORLA_ORT_SLOT

} // namespace Vorla::NN::Ort
