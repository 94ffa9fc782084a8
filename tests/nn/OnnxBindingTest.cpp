/*
 * Drives the engine binding end to end: small ONNX models are built in memory, opened through
 * API::fw and createModel, run on tensors, and judged by the values returned and the lines logged.
 * Only one binding may live at a time, and API::instance() points to it, so each case has to drop
 * its own before the next can open one. The Binding fixture does this around each of its tests and
 * hands them a log emptied of the loading messages. Cases that need the real engine are skipped
 * when its library is not in the bundle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <unistd.h>

#include "ErrorOf.h"
#include "support/NnLogCapture.h"
#include "OnnxWriter.h"
#include "OrtLibrary.h"
#include "kernel/JobsPool.h"
#include "nn/OnnxApi.h"
#include "support/TestFiles.h"

using namespace Vorla::NN;
using namespace Vorla::NN::test;
using Onnxruntime::API;

namespace {

// Engine-free models for the cases below.
std::vector<uint8_t> identityModel(std::vector<Dim> shape, int elem = FLOAT)
{
    // Input and output share one element type and shape, and Identity passes values through, so a
    // run must return exactly what it was given.
    return onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", elem, shape}}, {{"y", elem, shape}});
}

std::vector<uint8_t> fiveOutputModel()
{
    // All five nodes read the same x, so a single input yields y1 to y5, one output more than the
    // four endpoints a run accepts.
    std::vector<Node> nodes;
    std::vector<Value> outputs;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "y" + std::to_string(i);
        nodes.push_back({"Identity", {"x"}, {name}, {}});
        outputs.push_back({name, FLOAT, {2}});
    }
    return onnxModel(9, 19, nodes, {{"x", FLOAT, {2}}}, outputs);
}

std::vector<uint8_t> stringOutputModel()
{
    // The Cast target and the declared type of y are both STRING; the two have to agree for the
    // engine to accept the graph.
    return onnxModel(9, 19, {{"Cast", {"x"}, {"y"}, {{"to", STRING}}}}, {{"x", FLOAT, {2}}}, {{"y", STRING, {2}}});
}

class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_ENGINE();
        framework = API::fw(realEnginePath(), "");
        ASSERT_NE(framework, nullptr);
        // Loading runs a self-test that logs its result. Dropping those lines lets the tests
        // assert an empty log or an exact number of lines.
        log.clear();
    }
    // Models made in a test body are locals, so they are gone before the framework is released
    // here.
    void TearDown() override { framework.reset(); }

    std::unique_ptr<IModel> make(const std::vector<uint8_t>& bytes, std::vector<const char*> in = {},
                                 std::vector<const char*> out = {}, RunMode mode = RunMode::CPU)
    {
        // Empty lists leave the model's own names and order in force. Lists that are given must
        // match the model's names, though the inputs may come in another order.
        NamesList inputs(in.data(), in.size()), outputs(out.data(), out.size());
        return framework->createModel(mode, ByteView{bytes.data(), bytes.size()}, inputs, outputs, "test");
    }

    // Declared before framework, so it is destroyed after it and still captures what the framework
    // logs on its way out.
    TestSupport::NnLogCapture log;
    std::unique_ptr<FrameworkApi> framework;
};

Tensor floats(DataShape shape, std::vector<float> values)
{
    Tensor t(TensorInfo{DataType::Float32, shape});
    // The length comes from values alone, so the caller must pass exactly as many as the shape has
    // elements: {1, 1, 1, 3} takes 3.
    std::memcpy(t.data_rw(), values.data(), values.size() * sizeof(float));
    return t;
}

std::vector<float> valuesOf(const Tensor& t)
{
    // Reads the storage as floats without checking the type, so it is meant for Float32 tensors
    // that have data, not for the untyped outputs whose data() is null.
    const float* p = static_cast<const float*>(t.data());
    return std::vector<float>(p, p + t.shape.elementCount());
}

} // namespace

// A tile runs on the engine's shared intra-op pool: as wide as the program's
// worker pool (the caller and one thread less), made with the environment
// and joined when the binding goes. Left at the engine's default the pool
// was never made and every tile ran on one core.
TEST(BindingLoad, TilesRunOnThePoolsWidth)
{
    SKIP_WITHOUT_ENGINE();
    TestSupport::NnLogCapture log;
    // Must come before the load, because the engine's pool gets its width when the environment is
    // made.
    JobsPool::overrideMaxThreads(4);
    const int before = processThreads();
    auto fw = API::fw(realEnginePath(), "");
    ASSERT_NE(fw, nullptr);
    // A width of 4 is the calling thread plus 3 threads that the engine starts.
    EXPECT_EQ(processThreads() - before, 3);
    fw.reset();
    EXPECT_EQ(processThreads(), before);
    JobsPool::clearMaxThreadsOverride();
}

TEST(BindingLoad, LoadsChecksItselfAndUnloads)
{
    SKIP_WITHOUT_ENGINE();
    TestSupport::NnLogCapture log;
    auto fw = API::fw(realEnginePath(), "");
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw->kind(), FrameworkKind::Onxxruntime);
    EXPECT_STREQ(fw->modelExtension(), ".ox");
    EXPECT_EQ(fw->gpuProviderText(), "");
    EXPECT_FALSE(gpuUsable(*fw));
    EXPECT_EQ(API::instance(), fw.get());

    // The elapsed time differs from run to run, so the whole line is fetched by its fixed
    // beginning, matched against a pattern, and then reused to check its log level.
    const std::string passed = log.find("test_onnx passed [CPU] ");
    EXPECT_TRUE(::testing::internal::RE::FullMatch(passed, "test_onnx passed \\[CPU\\] [0-9]+ms\n")) << passed;
    EXPECT_TRUE(log.contains(2, passed));
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: false\n"));
    EXPECT_EQ(log.find("Unexpected ExecutionProvider"), "");
    EXPECT_EQ(log.find("test_onnx passed [GPU]"), "");
    EXPECT_EQ(log.find("Error"), "");

    EXPECT_EQ(errorOf([] { API::fw(realEnginePath(), ""); }), "API already exists");
    // The refused second load leaves the first binding registered.
    EXPECT_EQ(API::instance(), fw.get());

    // Emptied first so that the line count below covers the release alone.
    log.clear();
    fw.reset();
    EXPECT_EQ(API::instance(), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(1, "~FrameworkApi\n"));

    // The engine can be opened again once the first binding is gone, here by
    // the name without ".so".
    auto again = API::fw(engineFolder() + "/libonnxruntime", "");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(log.find("test_onnx passed [CPU]"), "");
}

TEST(BindingLoad, MissingOrWrongLibrariesGiveNullQuietly)
{
    // No skip here: none of these paths needs the engine, so the case also runs where it is not
    // bundled.
    TestSupport::NnLogCapture log;
    const std::string root = TestSupport::testRoot();
    EXPECT_EQ(API::fw(root + "/nowhere/libonnxruntime", ""), nullptr);
    EXPECT_EQ(API::fw("", ""), nullptr);
    // A library without the engine's entry point.
    EXPECT_EQ(API::fw("libm.so.6", ""), nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(API::instance(), nullptr);
}

TEST_F(Binding, EndpointsKeepOrFollowTheNames)
{
    const auto matMul = matMulModel();
    auto plain = make(matMul);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->inputs().size(), 2u);
    EXPECT_EQ(plain->inputs()[0].name, "a");
    EXPECT_EQ(plain->inputs()[0].info.shape, (DataShape{1, 1, 1, 3}));
    EXPECT_EQ(plain->inputs()[1].name, "b");
    EXPECT_EQ(plain->inputs()[1].info.type, DataType::Float32);
    ASSERT_EQ(plain->outputs().size(), 1u);
    EXPECT_EQ(plain->outputs()[0].name, "c");
    EXPECT_EQ(plain->outputs()[0].info.shape, (DataShape{1, 1, 1}));

    auto swapped = make(matMul, {"b", "a"}, {"c"});
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->inputs()[0].name, "b");
    EXPECT_EQ(swapped->inputs()[0].info.shape, (DataShape{3}));
    EXPECT_EQ(swapped->inputs()[1].name, "a");
    EXPECT_EQ(swapped->inputs()[1].info.shape, (DataShape{1, 1, 1, 3}));
    // Runs take the inputs in the names' order.
    Tensor in[2] = {floats({3}, {4, 5, 6}), floats({1, 1, 1, 3}, {1, 2, 3})};
    // Both orders would give 4*1 + 5*2 + 6*3 = 32, so the value alone can't show a mix-up. The
    // shapes can: a [3] tensor fed to "a", which expects [1, 1, 1, 3], would fail the run.
    RunResult r = swapped->run(in, 2);
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    EXPECT_EQ(valuesOf(std::get<1>(r)[0]), std::vector<float>{32});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Binding, RefusedModelsAreLoggedAndNull)
{
    const auto matMul = matMulModel();
    EXPECT_EQ(make(matMul, {"a", "x"}, {"c"}), nullptr);
    EXPECT_TRUE(log.contains(4, "NamesList mismatch. model: [a, b => c], parameters: [a, x => c]\n"));
    log.clear();
    // The first two names are right, but a third one for a model with two inputs is still a
    // mismatch.
    EXPECT_EQ(make(matMul, {"a", "b", "c"}, {}), nullptr);
    EXPECT_TRUE(log.contains(4, "NamesList mismatch. model: [a, b => c], parameters: [a, b, c => ]\n"));
    log.clear();
    EXPECT_EQ(make(matMul, {}, {"d"}), nullptr);
    EXPECT_NE(log.find("NamesList mismatch. model: [a, b => c], parameters: [ => d]"), "");

    log.clear();
    const std::vector<uint8_t> junk(100, 0xAB);
    EXPECT_EQ(make(junk), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].first, 4);
    // rfind with position 0 tests for a prefix; the text after it is the engine's own wording and
    // is left open.
    EXPECT_EQ(log.lines()[0].second.rfind("ONNX error ORT_INVALID_PROTOBUF (7): ", 0), 0u) << log.lines()[0].second;

    log.clear();
    // Six extents are one more than a shape can hold. The exception this raises is caught inside
    // createModel, so the caller sees only null and a log line.
    EXPECT_EQ(make(identityModel({1, 1, 1, 1, 1, 1})), nullptr);
    EXPECT_TRUE(log.contains(4, "Exception caught: GetDimensionsCount() = 6, MaxDims = 5\n"));

    log.clear();
    // A GPU request is refused outright instead of falling back to the CPU.
    EXPECT_EQ(make(matMul, {}, {}, RunMode::GPU), nullptr);
    EXPECT_TRUE(log.contains(4, "GPU session requested, but GPU is not usable\n"));
}

TEST_F(Binding, RunChecksConvertsAndCopies)
{
    auto identity = make(identityModel({2, 3}));
    ASSERT_NE(identity, nullptr);

    Tensor two[2] = {floats({2, 3}, {1, 2, 3, 4, 5, 6}), floats({2, 3}, {1, 2, 3, 4, 5, 6})};
    RunResult r = identity->run(two, 2);
    ASSERT_EQ(r.index(), 0u);
    EXPECT_EQ(std::get<0>(r), "Model inputs count: 1, passed on run: 2");
    EXPECT_EQ(std::get<0>(API::run(API::instance(), nullptr, two, 1)), "Model is nullptr!");

    // A UInt8 tensor is converted to the endpoint's Float32 first.
    const uint8_t bytes[6] = {0, 51, 102, 153, 204, 255};
    Tensor u8(TensorInfo{DataType::UInt8, {2, 3}}, bytes);
    r = identity->run(&u8, 1);
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    const Tensor expected(u8, DataType::Float32);
    // Refers into r, so it is valid only until r is assigned again for the failing run.
    const Tensor& out = std::get<1>(r).at(0);
    EXPECT_EQ(out.type, DataType::Float32);
    EXPECT_EQ(out.shape, (DataShape{2, 3}));
    // The result holds its own memory and does not borrow the engine's output buffer.
    EXPECT_TRUE(out.owns());
    EXPECT_EQ(valuesOf(out), valuesOf(expected));
    EXPECT_EQ(valuesOf(out)[5], 1.0f);
    EXPECT_TRUE(log.lines().empty());

    // A shape the engine rejects fails the run, which is logged; the model
    // stays usable.
    Tensor wrong = floats({3, 2, 1}, {1, 2, 3, 4, 5, 6});
    r = identity->run(&wrong, 1);
    ASSERT_EQ(r.index(), 0u);
    const std::string& error = std::get<0>(r);
    EXPECT_EQ(error.rfind("API::run failed: ONNX error ORT_INVALID_ARGUMENT (2): ", 0), 0u) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_TRUE(log.contains(4, error));
    EXPECT_TRUE(static_cast<Onnxruntime::Model&>(*identity).discardOptions());
    Tensor right = floats({2, 3}, {6, 5, 4, 3, 2, 1});
    r = identity->run(&right, 1);
    ASSERT_EQ(r.index(), 1u);
    EXPECT_EQ(valuesOf(std::get<1>(r)[0]), (std::vector<float>{6, 5, 4, 3, 2, 1}));
}

TEST_F(Binding, EndpointLimitsAndUntypedOutputs)
{
    auto five = make(fiveOutputModel());
    ASSERT_NE(five, nullptr);
    // The limit of four does not apply when the model is created; it is met only when a run builds
    // its name lists.
    EXPECT_EQ(five->outputs().size(), 5u);
    // An input of an invalid type would fail its conversion first if any
    // input value were made before the name lists.
    uint8_t junk[8] = {};
    Tensor bad(TensorInfo{DataType(13), {2}}, junk);
    EXPECT_EQ(errorOf([&] { five->run(&bad, 1); }), "to_list(): endpoints count = 5, MaxEndpoints = 4");

    auto strings = make(stringOutputModel());
    ASSERT_NE(strings, nullptr);
    // A string element has no matching DataType and is reported as Error. The run still succeeds,
    // but its output carries only the shape, with no data.
    EXPECT_EQ(strings->outputs()[0].info.type, DataType::Error);
    Tensor in = floats({2}, {1.5f, 2});
    RunResult r = strings->run(&in, 1);
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    const Tensor& out = std::get<1>(r).at(0);
    EXPECT_EQ(out.type, DataType::Error);
    EXPECT_EQ(out.shape, (DataShape{2}));
    EXPECT_EQ(out.data(), nullptr);
}

TEST_F(Binding, SelfTestModelAndDynamicShapes)
{
    auto matMul = make(matMulModel(), {"a", "b"}, {"c"});
    ASSERT_NE(matMul, nullptr);
    Tensor in[2] = {floats({1, 1, 1, 3}, {1, 2, 3}), floats({3}, {4, 5, 6})};
    RunResult r = matMul->run(in, 2);
    ASSERT_EQ(r.index(), 1u);
    ASSERT_EQ(std::get<1>(r).size(), 1u);
    EXPECT_EQ(describe(std::get<1>(r)[0]), "Float32 [1, 1, 1]");
    EXPECT_EQ(valuesOf(std::get<1>(r)[0]), std::vector<float>{32});

    auto dynamic = make(identityModel({1, "h", "w", 3}));
    ASSERT_NE(dynamic, nullptr);
    // Named extents are reported as -1, and a run may then put any size there.
    EXPECT_EQ(dynamic->inputs()[0].info.shape, (DataShape{1, -1, -1, 3}));
    std::vector<float> image(192 * 192 * 3);
    // Each value is distinct and, with 192 * 192 * 3 = 110592 of them, small enough for a float to
    // hold exactly, so a misplaced element would show in the comparison.
    std::iota(image.begin(), image.end(), 0.0f);
    Tensor tile = floats({1, 192, 192, 3}, image);
    r = dynamic->run(&tile, 1);
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    EXPECT_EQ(describe(std::get<1>(r)[0]), "Float32 [1, 192, 192, 3]");
    EXPECT_EQ(valuesOf(std::get<1>(r)[0]), image);
}
