// Proves every declaration of the engine's C API that the binding uses, by
// calling each one on the real library in the order the binding does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OnnxWriter.h"
#include "OrtLibrary.h"
#include "kernel/SharedLibrary.h"
#include "nn/OnnxTestModel.h"
#include "nn/OrtApi.h"

using namespace Vorla::NN::Ort;
using Vorla::SharedLibrary;

namespace {

// Opens the engine and fetches its function table for each test. The tests call the table directly
// and pass each returned status through ok or take, which also release it.
class OrtContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_ENGINE();
        // Loaded once and never unloaded: the engine keeps data that only its
        // own globals reach, which the leak checker would report as lost
        // once the library is gone.
        static const SharedLibrary* library = new SharedLibrary(Vorla::NN::test::realEnginePath());
        ASSERT_TRUE(library->isOpen());
        // The one symbol looked up by name; all other functions are reached through the table it
        // leads to.
        auto getBase = reinterpret_cast<GetApiBaseFn>(library->symbol("OrtGetApiBase"));
        ASSERT_NE(getBase, nullptr);
        base = getBase();
        ASSERT_NE(base, nullptr);
        // The engine returns null for an API version it does not support, and the table's layout
        // is tied to the version asked for.
        api = base->GetApi(kApiVersion);
        ASSERT_NE(api, nullptr);
    }

    // Code and message of a status, which is released.
    std::pair<int, std::string> take(OrtStatus* status)
    {
        // The engine reports success as a null status, so there is nothing to read or release.
        if (!status)
            return {0, ""};
        // The message belongs to the status, so it is copied into a string before the release
        // below.
        std::pair<int, std::string> r{api->GetErrorCode(status), api->GetErrorMessage(status)};
        api->ReleaseStatus(status);
        return r;
    }
    void ok(OrtStatus* status)
    {
        auto r = take(status);
        // A fatal assertion leaves only this helper, not the calling test, which is why the tests
        // check important pointers again themselves.
        ASSERT_EQ(r.first, 0) << r.second;
    }

    // Both point into the loaded library and are not owned; they stay valid because it is never
    // unloaded.
    const OrtApiBase* base = nullptr;
    const OrtApi* api = nullptr;
};

} // namespace

TEST_F(OrtContract, VersionStatusAndProviders)
{
    EXPECT_STREQ(base->GetVersionString(), "1.20.1");

    OrtStatus* status = api->CreateStatus(ORT_INVALID_PROTOBUF, "x");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(api->GetErrorCode(status), ORT_INVALID_PROTOBUF);
    EXPECT_STREQ(api->GetErrorMessage(status), "x");
    api->ReleaseStatus(status);

    char** providers = nullptr;
    int count = 0;
    ok(api->GetAvailableProviders(&providers, &count));
    // Copied into strings because the next call frees the engine's list.
    std::vector<std::string> names(providers, providers + count);
    ok(api->ReleaseAvailableProviders(providers, count));
    EXPECT_NE(std::find(names.begin(), names.end(), "CPUExecutionProvider"), names.end());
}

TEST_F(OrtContract, SelfTestFlow)
{
    OrtThreadingOptions* threading = nullptr;
    ok(api->CreateThreadingOptions(&threading));
    ok(api->SetGlobalIntraOpNumThreads(threading, 3));
    ok(api->SetGlobalInterOpNumThreads(threading, 1));
    OrtEnv* env = nullptr;
    // Counted right before the environment is made, since that call starts the global pools;
    // setting the options starts no thread.
    const int before = Vorla::NN::test::processThreads();
    ok(api->CreateEnvWithGlobalThreadPools(ORT_LOGGING_LEVEL_ERROR, "NN", threading, &env));
    // Three intra-op threads are the caller and two of the pool's own; one
    // inter-op thread is the caller alone.
    EXPECT_EQ(Vorla::NN::test::processThreads() - before, 2);
    ok(api->DisableTelemetryEvents(env));
    OrtAllocator* allocator = nullptr;
    // The default allocator belongs to the engine, so it does not appear among the releases at the
    // end.
    ok(api->GetAllocatorWithDefaultOptions(&allocator));
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator->version, 20u);

    OrtSessionOptions* options = nullptr;
    ok(api->CreateSessionOptions(&options));
    // Without this the session would make thread pools of its own instead of using the
    // environment's global ones.
    ok(api->DisablePerSessionThreads(options));
    ok(api->SetSessionExecutionMode(options, ORT_SEQUENTIAL));
    ok(api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
    OrtSessionOptions* clone = nullptr;
    // The clone is a separate object: turning the memory pattern off on it leaves the original
    // options as they were, and both need their own release.
    ok(api->CloneSessionOptions(options, &clone));
    ok(api->DisableMemPattern(clone));
    OrtRunOptions* run = nullptr;
    ok(api->CreateRunOptions(&run));
    ok(api->AddRunConfigEntry(run, "memory.enable_memory_arena_shrinkage", "cpu:0"));

    OrtSession* session = nullptr;
    using Vorla::NN::Onnxruntime::test_onnx;
    using Vorla::NN::Onnxruntime::test_onnx_size;
    ok(api->CreateSessionFromArray(env, test_onnx, test_onnx_size, clone, &session));
    ASSERT_NE(session, nullptr);

    struct Expected {
        const char* name;
        std::vector<int64_t> dims;
    };
    // One body serves inputs and outputs, with the flag choosing the matching call of each pair.
    auto checkEndpoints = [&](bool outputs, const std::vector<Expected>& expected) {
        size_t count = 0;
        ok(outputs ? api->SessionGetOutputCount(session, &count) : api->SessionGetInputCount(session, &count));
        ASSERT_EQ(count, expected.size());
        for (size_t i = 0; i < count; ++i) {
            char* name = nullptr;
            ok(outputs ? api->SessionGetOutputName(session, i, allocator, &name)
                       : api->SessionGetInputName(session, i, allocator, &name));
            EXPECT_STREQ(name, expected[i].name);
            // The engine allocated the name with the allocator passed in, so the same one has to
            // free it.
            allocator->Free(allocator, name);
            OrtTypeInfo* info = nullptr;
            ok(outputs ? api->SessionGetOutputTypeInfo(session, i, &info)
                       : api->SessionGetInputTypeInfo(session, i, &info));
            ONNXType kind = ONNX_TYPE_UNKNOWN;
            ok(api->GetOnnxTypeFromTypeInfo(info, &kind));
            EXPECT_EQ(kind, ONNX_TYPE_TENSOR);
            const OrtTensorTypeAndShapeInfo* tensor = nullptr;
            // This is a view into info, with no release of its own; it must not be used after
            // ReleaseTypeInfo below.
            ok(api->CastTypeInfoToTensorInfo(info, &tensor));
            ONNXTensorElementDataType elem = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
            ok(api->GetTensorElementType(tensor, &elem));
            EXPECT_EQ(elem, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
            size_t dimCount = 0;
            ok(api->GetDimensionsCount(tensor, &dimCount));
            // The count is asked for first because the engine fills a buffer that the caller has
            // already sized.
            std::vector<int64_t> dims(dimCount);
            ok(api->GetDimensions(tensor, dims.data(), dimCount));
            EXPECT_EQ(dims, expected[i].dims);
            api->ReleaseTypeInfo(info);
        }
    };
    checkEndpoints(false, {{"a", {1, 1, 1, 3}}, {"b", {3}}});
    checkEndpoints(true, {{"c", {1, 1, 1}}});

    // The engine allocates the tensor and the values are copied into its memory, so they must
    // number as many as the shape holds. The caller owns the returned value and releases it.
    auto makeValue = [&](std::vector<int64_t> shape, std::vector<float> values) {
        OrtValue* value = nullptr;
        ok(api->CreateTensorAsOrtValue(allocator, shape.data(), shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
                                       &value));
        void* data = nullptr;
        ok(api->GetTensorMutableData(value, &data));
        std::memcpy(data, values.data(), values.size() * sizeof(float));
        return value;
    };
    OrtValue* inputs[2] = {makeValue({1, 1, 1, 3}, {1, 2, 3}), makeValue({3}, {4, 5, 6})};
    const char* inNames[2] = {"a", "b"};
    const char* outNames[1] = {"c"};
    // Null asks Run to allocate the output itself; the caller then owns it.
    OrtValue* output = nullptr;
    ok(api->Run(session, run, inNames, inputs, 2, outNames, 1, &output));
    ASSERT_NE(output, nullptr);
    OrtTensorTypeAndShapeInfo* shape = nullptr;
    ok(api->GetTensorTypeAndShape(output, &shape));
    size_t dimCount = 0;
    ok(api->GetDimensionsCount(shape, &dimCount));
    EXPECT_EQ(dimCount, 3u);
    // Unlike the view cast from a type info, this object was created for the caller and needs its
    // own release.
    api->ReleaseTensorTypeAndShapeInfo(shape);
    void* result = nullptr;
    ok(api->GetTensorMutableData(output, &result));
    // The dot product of the two inputs: 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(*static_cast<float*>(result), 32.0f);
    api->ReleaseValue(output);

    // A wrong input shape fails at Run with an invalid argument.
    OrtValue* wrong = makeValue({1, 1, 1, 2}, {1, 2});
    OrtValue* badInputs[2] = {wrong, inputs[1]};
    // The earlier output has been released. Left in place, its pointer would be taken by Run as an
    // existing value to write into.
    output = nullptr;
    EXPECT_EQ(take(api->Run(session, run, inNames, badInputs, 2, outNames, 1, &output)).first,
              ORT_INVALID_ARGUMENT);
    EXPECT_EQ(output, nullptr);
    api->ReleaseValue(wrong);

    // Garbage bytes are refused while parsing.
    OrtSession* garbage = nullptr;
    const char junk[] = "this is no model at all";
    auto refused = take(api->CreateSessionFromArray(env, junk, sizeof(junk), options, &garbage));
    EXPECT_EQ(refused.first, ORT_INVALID_PROTOBUF);
    EXPECT_EQ(refused.second, "Failed to load model because protobuf parsing failed.");
    EXPECT_EQ(garbage, nullptr);

    api->ReleaseValue(inputs[0]);
    api->ReleaseValue(inputs[1]);
    // The session goes before the environment it was created in, and both sets of options are
    // released separately.
    api->ReleaseSession(session);
    api->ReleaseRunOptions(run);
    api->ReleaseSessionOptions(clone);
    api->ReleaseSessionOptions(options);
    api->ReleaseEnv(env);
    api->ReleaseThreadingOptions(threading);
}

TEST(OnnxTestModel, IsTheDescribedMatMul)
{
    using namespace Vorla::NN;
    // Compares byte for byte, so the embedded model and the test writer must change together; even
    // another order of fields would fail here.
    EXPECT_EQ(std::vector<uint8_t>(Onnxruntime::test_onnx, Onnxruntime::test_onnx + Onnxruntime::test_onnx_size),
              test::matMulModel());
}
