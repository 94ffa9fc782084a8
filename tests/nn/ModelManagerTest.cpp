/*
 * Checks how models are found, cached, turned into sessions, run and torn down, and how library
 * messages reach Qt. Most tests use the Manager fixture, whose fake framework makes models from
 * plain bytes, while a shared Probe steers that framework and records what it did. A run goes from
 * ManagerCore through the file cache to createModel and then to the fake model, and the tests read
 * the result, the captured log and the Probe. Tests that need real inference start the engine
 * instead and are skipped without it. The manager must go before the framework, which several
 * tests and both fixtures' teardown depend on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <thread>

#include <QLoggingCategory>
#include <boost/filesystem/operations.hpp>

#include "ErrorOf.h"
#include "support/NnLogCapture.h"
#include "ModelKey.h"
#include "OnnxWriter.h"
#include "OrtLibrary.h"
#include "kernel/Locations.h"
#include "nn/Decrypt.h"
#include "nn/Framework.h"
#include "nn/FrameworkSlot.h"
#include "nn/FrameworkStart.h"
#include "nn/LogToQt.h"
#include "nn/ModelCache.h"
#include "nn/ModelManager.h"
#include "support/LogCapture.h"

using namespace Vorla::NN;
using namespace Vorla::NN::test;

namespace {

// What the test framework and its models share with the test.
struct Probe {
    // Counted up inside createModel, possibly on another thread, and read by the tests to tell a
    // reused model from a new one.
    std::atomic<int> creations{0};
    bool decryptOk = true;
    std::string runThrows;
    // Holding a creation: createModel waits inside until released, then
    // copies the bytes it was given.
    std::mutex mutex;
    std::condition_variable cv;
    // The test sets hold, createModel answers with entered, and the test ends the wait with
    // released. createModel reads and writes all three under the mutex.
    bool hold = false, entered = false, released = false;
    // The bytes createModel was given, copied after the wait so that memory freed in the meantime
    // would show up as wrong content.
    std::vector<uint8_t> seen;
    // Overlapping runs.
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};

    // The count of active runs is not reset: a run lowers it again before returning, and the
    // throwing path leaves before raising it.
    void reset()
    {
        creations = 0;
        decryptOk = true;
        runThrows.clear();
        hold = entered = released = false;
        seen.clear();
        overlapped = false;
    }
};

Probe& probe()
{
    static Probe* p = new Probe; // outlives a framework destroyed at exit
    return *p;
}

// Stands in for a network: it ignores its input tensors and returns one Int64 value, the input
// count, so a test can tell that its call got through.
class RecordingModel : public IModel {
public:
    const std::vector<Endpoint>& inputs() const override { return none_; }
    const std::vector<Endpoint>& outputs() const override { return none_; }
    RunResult run(const Tensor*, uint64_t count) override
    {
        Probe& p = probe();
        if (!p.runThrows.empty())
            throw std::runtime_error(p.runThrows);
        // fetch_add gives the count before this run joined, so anything but 0 means another run is
        // still inside. The short sleep below keeps the window open long enough for an overlap to
        // happen.
        if (p.active.fetch_add(1) != 0)
            p.overlapped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p.active.fetch_sub(1);
        std::vector<Tensor> out;
        out.emplace_back(TensorInfo{DataType::Int64, {1}});
        *static_cast<int64_t*>(out.back().data_rw()) = static_cast<int64_t>(count);
        return out;
    }

private:
    std::vector<Endpoint> none_;
};

// A framework without an engine: model files are taken as they are, and a
// model is made from any non-empty bytes.
class CountingFramework : public FrameworkApi {
public:
    std::unique_ptr<IModel> createModel(RunMode, ByteView bytes, NamesList&, NamesList&, std::string_view) override
    {
        Probe& p = probe();
        ++p.creations;
        {
            std::unique_lock<std::mutex> lock(p.mutex);
            if (p.hold) {
                p.entered = true;
                p.cv.notify_all();
                // Waiting gives up the mutex, so the test can set released meanwhile. The
                // predicate also covers a release that came before the wait and spurious wake-ups.
                p.cv.wait(lock, [&] { return p.released; });
            }
            p.seen.assign(bytes.data, bytes.data + bytes.size);
        }
        // Empty bytes, as a failed load leaves them, give no model. The manager then reports the
        // model as empty.
        return bytes.size ? std::make_unique<RecordingModel>() : nullptr;
    }
    const std::string& gpuProviderText() const override { return provider_; }
    const char* modelExtension() const override { return ".ox"; }
    // Leaves the bytes as they are; the Probe alone decides whether the file counts as refused.
    bool decrypt(std::vector<uint8_t>&) override { return probe().decryptOk; }
    FrameworkKind kind() const override { return FrameworkKind::Onxxruntime; }

private:
    std::string provider_;
};

// Names built on this folder contain a slash, so they are taken as paths and not looked up in the
// resources folder.
std::string modelDir()
{
    const std::string dir = inTestRoot("models");
    boost::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Alternative 0 of a RunResult is the error text and alternative 1 the outputs. The placeholder
// makes an unexpected success readable in a failed comparison.
std::string resultError(const RunResult& r) { return r.index() == 0 ? std::get<0>(r) : "<outputs>"; }

// The single Int64 output of a RecordingModel run: the input count.
int64_t recordedCount(const RunResult& r)
{
    // -1 cannot be a real input count here, so an error or a wrong number of outputs fails the
    // comparison instead of throwing.
    if (r.index() != 1 || std::get<1>(r).size() != 1)
        return -1;
    return *static_cast<const int64_t*>(std::get<1>(r)[0].data());
}

// Gives each test a fresh fake framework and a reset Probe. release() afterwards drops the manager
// and the framework, so that sessions do not carry over into the next test.
class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe().reset();
        detail::setCurrentFramework(std::make_unique<CountingFramework>());
    }
    void TearDown() override
    {
        {
            // Lets go a creation that a test left held, for instance after failing early, so that
            // it does not stay parked in createModel during the release.
            std::lock_guard<std::mutex> lock(probe().mutex);
            probe().released = true;
            probe().cv.notify_all();
        }
        release();
    }

    RunResult run(RunMode mode, const std::string& name)
    {
        // Passes no inputs, so a successful run of the fake model returns 0.
        return ManagerCore::instance().run(mode, name, nullptr, 0);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it also hears the
    // messages of the release.
    TestSupport::NnLogCapture log;
};

} // namespace

// --------------------------------------------------------------------------
// Model names and files.

TEST_F(Manager, ModelNamesBecomeFilePaths)
{
    const std::string res = Locations::resourcesDir().toStdString();
    struct Case {
        const char* name;
        std::string path;
        bool searched;
    } cases[] = {
        {"LowNoise_v2", res + "/LowNoise_v2.ox", true},
        {"LowNoise_v2.bin", res + "/LowNoise_v2.bin", true},
        {"sub/LowNoise_v2", "sub/LowNoise_v2.ox", false},
        {"/abs/dir.d/LowNoise_v2", "/abs/dir.d/LowNoise_v2.ox", false},
        {"sub/..", "sub/...ox", false},
    };
    // A bare name is looked up in the resources folder and logged; one with a slash is used as it
    // stands, silently. The extension is added only where the last path component has none: the
    // dot in "dir.d" does not count, and ".." does not pass for an extension, which gives
    // "sub/...ox".
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(modelFilePath(c.name), c.path) << c.name;
        const std::string line = "locate_model(\"" + std::string(c.name) + "\") -> \"" + c.path + "\"\n";
        EXPECT_EQ(log.contains(1, line), c.searched) << c.name;
        EXPECT_EQ(log.lines().size(), c.searched ? 1u : 0u) << c.name;
    }
}

TEST_F(Manager, TheSearchFindsAFileInTheModelFolder)
{
    // The test program is its own bundle: its NN folder is its Contents/Resources.
    const std::string res = Locations::resourcesDir().toStdString();
    boost::filesystem::create_directories(res);
    const std::string path = res + "/ManagerSearchProbe.ox";
    writeFile(path, {1, 2, 3});
    EXPECT_EQ(locate_model("ManagerSearchProbe"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(log.contains(1, "locate_model(\"ManagerSearchProbe\") -> \"" + path + "\"\n"));
    // This folder belongs to the test program and lies outside the temporary root, so the file has
    // to be removed by hand.
    boost::filesystem::remove(path);
}

TEST_F(Manager, UnreadableOrRefusedFilesThrow)
{
    const std::string dir = modelDir();
    writeFile(dir + "/empty.ox", {});
    writeFile(dir + "/refused.ox", {7});
    EXPECT_EQ(errorOf([&] { locate_model(dir + "/missing"); }), "Error loading " + dir + "/missing.ox");
    // An empty file is reported like a missing one, as a loading error, and does not get as far as
    // decryption.
    EXPECT_EQ(errorOf([&] { locate_model(dir + "/empty"); }), "Error loading " + dir + "/empty.ox");
    probe().decryptOk = false;
    EXPECT_EQ(errorOf([&] { locate_model(dir + "/refused"); }), "Error decrypting " + dir + "/refused.ox");
    // Without a framework nothing is read.
    detail::takeCurrentFramework().reset();
    // The file is present, so this message shows that the framework is asked for before the file
    // is.
    EXPECT_EQ(errorOf([&] { locate_model(dir + "/refused"); }), "FrameworkApi not inited!");
}

// --------------------------------------------------------------------------
// The cache of model files.

TEST_F(Manager, TheEntryUsedLeastRecentlyMakesRoom)
{
    LoadedModelsCache& cache = LoadedModelsCache::instance();
    const std::string dir = modelDir();
    std::vector<std::string> names;
    // Eleven names, m0 to m10, for a cache that holds ten.
    for (int i = 0; i <= 10; ++i)
        names.push_back(dir + "/m" + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        cache.prefetch(names[i]);
    log.clear();
    // Using m0 again leaves m1 as the entry unused for longest, so m1 and not m0 has to go when
    // m10 arrives.
    cache.prefetch(names[0]); // only refreshed
    EXPECT_EQ(log.find("LoadedModel( "), "");
    EXPECT_EQ(cache.names().size(), 10u);

    cache.prefetch(names[10]);
    EXPECT_TRUE(log.contains(1, "~LoadedModel \"" + names[1] + "\"\n"));
    EXPECT_EQ(log.count("~LoadedModel \"" + names[1] + "\"\n"), 1u);
    // m10 takes the slot of m1, so the expected order is m0, m10, m2 and so on up to m9. Dropping
    // the last element removes the second m10.
    std::vector<std::string> expected = names;
    expected[1] = names[10];
    expected.pop_back();
    EXPECT_EQ(cache.names(), expected); // replaced in place

    cache.clear();
    EXPECT_TRUE(cache.names().empty());
}

TEST_F(Manager, AFailedLoadIsReportedOnceAndNotRetried)
{
    LoadedModelsCache& cache = LoadedModelsCache::instance();
    const std::string name = modelDir() + "/absent";
    // The first request throws the load error. The entry stays behind with empty bytes, which
    // later requests get without another look at the disk, until clear() drops it.
    EXPECT_EQ(errorOf([&] { cache.get_data(name); }), "Error loading " + name + ".ox");
    writeFile(name + ".ox", {1, 2, 3}); // too late for the failed entry
    EXPECT_TRUE(cache.get_data(name)->empty());
    cache.clear();
    EXPECT_EQ(cache.get_data(name)->size(), 3u);
}

TEST_F(Manager, EvictionDuringCreationKeepsTheBytesAlive)
{
    const std::string dir = modelDir();
    // One mebibyte with a varying pattern, so that freed or reused memory is unlikely to compare
    // equal.
    std::vector<uint8_t> content(1 << 20);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + 3);
    writeFile(dir + "/victim.ox", content);

    Probe& p = probe();
    // Must be set before prepare, or the creation could pass the check and finish before the cache
    // is filled.
    p.hold = true;
    const std::string victimName = dir + "/victim";
    const std::string_view names[] = {victimName};
    ManagerCore::instance().prepare(RunMode::CPU, names, 1);
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        // Goes on only once createModel is inside with its bytes in hand; evicting earlier would
        // not test their lifetime.
        p.cv.wait(lock, [&] { return p.entered; });
    }
    // Ten newer names: the tenth evicts the victim while its model is made.
    for (int i = 0; i < 10; ++i)
        LoadedModelsCache::instance().prefetch(dir + "/other" + std::to_string(i));
    EXPECT_TRUE(log.contains(1, "~LoadedModel \"" + victimName + "\"\n"));
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.released = true;
        p.cv.notify_all();
    }
    // The run waits for the held creation to finish, so the copied bytes can be compared after it
    // without the lock.
    EXPECT_EQ(recordedCount(run(RunMode::CPU, victimName)), 0);
    EXPECT_TRUE(p.seen == content);
}

// --------------------------------------------------------------------------
// Sessions.

TEST_F(Manager, PreparingTheSameNamesAgainChangesNothing)
{
    ManagerCore& m = ManagerCore::instance();
    const std::string_view names[] = {"/m/HardNoise_v2", "/m/JpegNoise_v2", "/m/LowNoise_v2"};
    m.prepare(RunMode::CPU, names, 3);
    EXPECT_EQ(log.count("ModelSession ctor( CPU, \"/m/JpegNoise_v2\" )\n"), 1u);
    EXPECT_EQ(log.find("ManagerCore::prepare"), ""); // nothing to rebuild
    // The creations log from their own threads: wait for them (a run waits
    // for its model) before listening for what a second prepare says.
    for (const std::string_view name : names)
        run(RunMode::CPU, std::string(name));
    log.clear();
    m.prepare(RunMode::CPU, names, 3);
    // Neither a subset nor an empty list of prepared names shrinks the session list, so three
    // sessions remain at the end.
    m.prepare(RunMode::CPU, names + 1, 1); // a subset keeps the others
    m.prepare(RunMode::CPU, names, 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(m.sessions().size(), 3u);
}

TEST_F(Manager, ASessionListIsRebuiltForANewNameOrRunMode)
{
    ManagerCore& m = ManagerCore::instance();
    const std::string_view two[] = {"/m/a", "/m/b"};
    m.prepare(RunMode::CPU, two, 2);
    log.clear();
    // A name outside the prepared list replaces the whole list: a and b are dropped and c stands
    // alone, rather than being added as a third session.
    run(RunMode::CPU, "/m/c");
    EXPECT_TRUE(log.contains(1, "ManagerCore::prepare, rebuild list\n"));
    using List = std::vector<std::pair<RunMode, std::string>>;
    EXPECT_EQ(m.sessions(), (List{{RunMode::CPU, "/m/c"}}));

    m.prepare(RunMode::CPU, two, 2);
    // The name is in the prepared list but with another run mode, which is enough to rebuild it.
    run(RunMode::GPU, "/m/a");
    EXPECT_EQ(m.sessions(), (List{{RunMode::GPU, "/m/a"}}));
    EXPECT_TRUE(log.contains(1, "ModelSession ctor( GPU, \"/m/a\" )\n"));
}

TEST_F(Manager, RunsReportFailuresAsText)
{
    const std::string dir = modelDir();
    const std::string name = dir + "/LowNoise_v2";
    // Missing file: the load's error once, then the empty model.
    EXPECT_EQ(resultError(run(RunMode::CPU, name)), "Error loading " + name + ".ox");
    EXPECT_TRUE(log.contains(4, "ManagerCore::run, exception caught: Error loading " + name + ".ox\n"));
    const std::string empty = "model " + name + " for CPU is empty (error loading?)";
    EXPECT_EQ(resultError(run(RunMode::CPU, name)), empty);
    EXPECT_TRUE(log.contains(4, empty + "\n"));
    EXPECT_EQ(resultError(run(RunMode::CPU, name)), empty);

    // A model whose run throws.
    writeFile(dir + "/thrower.ox", {1});
    // The model is made without trouble and throws from run itself, so this takes a different path
    // from the load errors above.
    probe().runThrows = "boom";
    EXPECT_EQ(resultError(run(RunMode::CPU, dir + "/thrower")), "boom");
    EXPECT_TRUE(log.contains(4, "ManagerCore::run, exception caught: boom\n"));
    probe().runThrows.clear();

    // A good run is traced with the run mode's name; a mode above 2 has none.
    log.clear();
    const Tensor* noInputs = nullptr;
    // A null pointer with count 3 works because the fake model never touches the tensors; the 3
    // that comes back shows the count is handed through unchanged.
    EXPECT_EQ(recordedCount(ManagerCore::instance().run(RunMode::CPU, dir + "/thrower", noInputs, 3)), 3);
    EXPECT_TRUE(log.contains(1, "ManagerCore::run( CPU, \"" + dir + "/thrower\" )\n"));
    // The run still succeeds with such a mode; just the name in the trace line is left blank.
    EXPECT_EQ(recordedCount(run(RunMode(3), dir + "/thrower")), 0);
    EXPECT_TRUE(log.contains(1, "ManagerCore::run( , \"" + dir + "/thrower\" )\n"));
}

TEST_F(Manager, ARunAfterClearMakesItsModelAgain)
{
    const std::string name = modelDir() + "/again";
    writeFile(name + ".ox", {1, 2});
    ManagerCore& m = ManagerCore::instance();
    EXPECT_EQ(recordedCount(run(RunMode::CPU, name)), 0);
    EXPECT_EQ(probe().creations, 1);
    // Drops the sessions and the cached files alike, so the next run loads and creates again
    // (count 2), while the run after that reuses the model and the count stays at 2.
    m.clear();
    EXPECT_TRUE(m.sessions().empty());
    EXPECT_TRUE(LoadedModelsCache::instance().names().empty());
    EXPECT_EQ(recordedCount(run(RunMode::CPU, name)), 0);
    EXPECT_EQ(probe().creations, 2);
    EXPECT_EQ(recordedCount(run(RunMode::CPU, name)), 0);
    EXPECT_EQ(probe().creations, 2);
}

TEST_F(Manager, RunsFromTwoThreadsNeverOverlap)
{
    const std::string name = modelDir() + "/serial";
    writeFile(name + ".ox", {1});
    auto worker = [&] {
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(recordedCount(run(RunMode::CPU, name)), 0);
    };
    // Creates the manager before the threads start, so they compete over runs and not over its
    // construction.
    ManagerCore::instance();
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_FALSE(probe().overlapped);
}

// --------------------------------------------------------------------------
// The singleton and the release.

TEST_F(Manager, OneManagerAtATime)
{
    ManagerCore& m = ManagerCore::instance();
    EXPECT_TRUE(log.contains(1, "ManagerCore ctor\n"));
    EXPECT_EQ(&ManagerCore::instance(), &m);
    EXPECT_EQ(log.count("ManagerCore ctor\n"), 1u);
    // Constructing another manager directly, past instance(), throws while one exists. Once
    // destroyInstance has removed it, a new one may be made.
    EXPECT_EQ(errorOf([] { ManagerCore second; }), "NN::ManagerCore already created");
    ManagerCore::destroyInstance();
    EXPECT_TRUE(log.contains(1, "~ManagerCore\n"));
    EXPECT_NO_THROW(ManagerCore::instance());
}

TEST_F(Manager, ReleaseDestroysTheManagerBeforeTheFramework)
{
    const std::string_view names[] = {"/m/a"};
    ManagerCore::instance().prepare(RunMode::CPU, names, 1);
    log.clear();
    release();
    const auto lines = log.lines();
    // Position of the first log line equal to the text, or -1 if there is none.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].second == text)
                return static_cast<int>(i);
        return -1;
    };
    // Without this check a missing manager line, at -1, would pass as coming before the
    // framework's. A missing framework line fails the next comparison by itself.
    ASSERT_GE(at("~ManagerCore\n"), 0);
    EXPECT_LT(at("~ManagerCore\n"), at("~FrameworkApi\n"));
    EXPECT_FALSE(ManagerCore::exists());
    EXPECT_EQ(detail::currentFramework(), nullptr);

    // Asking for the instance after the release builds a new manager, although no framework is
    // set. The second release then has no framework to act on and must leave that manager alone.
    EXPECT_TRUE(ManagerCore::instance().sessions().empty()); // a new, empty manager
    log.clear();
    release(); // no framework: the manager stays
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(ManagerCore::exists());
}

TEST(ManagerRelease, APendingStartStaysPending)
{
    SKIP_WITHOUT_ENGINE();
    init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
    ManagerCore::instance();
    // The start has not been collected by waitInit yet, so this release must touch neither the
    // start nor the manager. The same call after waitInit removes the manager.
    release();
    EXPECT_TRUE(detail::slot().pending.valid());
    EXPECT_TRUE(ManagerCore::exists());
    EXPECT_TRUE(waitInit());
    release();
    EXPECT_FALSE(ManagerCore::exists());
}

TEST(ManagerRelease, ExitTearsDownTheManagerFirst)
{
    SKIP_WITHOUT_ENGINE();
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork, which matters where threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        // A death test matches its pattern against stderr, so the child sends its log there.
        logCallback = [](int32_t, std::string_view text) { fwrite(text.data(), 1, text.size(), stderr); };
        init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
        waitInit();
        const std::string_view names[] = {"/nowhere/a", "/nowhere/b"};
        ManagerCore::instance().prepare(RunMode::CPU, names, 2);
        // Ends without calling release(), which leaves the teardown to the exit handlers and
        // static destructors. The pattern then demands the manager's message ahead of the
        // framework's.
        std::exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "~ManagerCore\n.*~FrameworkApi\n");
}

// --------------------------------------------------------------------------
// Real model files with the engine.

class EngineManager : public ::testing::Test {
protected:
    // The key pair is stored before the engine starts, so it is in place for the first model file
    // that is read.
    void SetUp() override
    {
        SKIP_WITHOUT_ENGINE();
        configureModelKey(kKeyHex, kIvHex);
        init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
        ASSERT_TRUE(waitInit());
    }
    void TearDown() override { release(); }

    // A model that hands its input through unchanged, on a fixed shape of 1 x 4 x 4 x 3 floats, so
    // a correct run can be checked without reference data.
    static std::vector<uint8_t> identity()
    {
        return onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", FLOAT, {1, 4, 4, 3}}},
                         {{"y", FLOAT, {1, 4, 4, 3}}});
    }

    // The name's result: the output equal to the input, or the error text.
    std::string runIdentity(const std::string& name)
    {
        // 4 * 4 * 3 = 48 samples, running from 0 to 1 in steps of 1/47, so that moved or swapped
        // values are noticed.
        std::vector<float> samples(48);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(i) / 47.0f;
        Tensor input(TensorInfo{DataType::Float32, {1, 4, 4, 3}}, samples.data());
        RunResult r = ManagerCore::instance().run(RunMode::CPU, name, &input, 1);
        if (r.index() == 0)
            return std::get<0>(r);
        const auto& out = std::get<1>(r);
        if (out.size() != 1 || out[0].type != DataType::Float32 || out[0].byteSize() != 48 * 4)
            return "unexpected outputs";
        // Compared bit for bit, without tolerance, since passing values through involves no
        // arithmetic.
        return std::memcmp(out[0].data(), samples.data(), 48 * 4) == 0 ? "same" : "different";
    }

    TestSupport::NnLogCapture log;
};

TEST_F(EngineManager, EncipheredAndPlainModelsRun)
{
    const std::string dir = modelDir();
    writeFile(dir + "/enciphered.ox", encrypt(identity()));
    EXPECT_EQ(runIdentity(dir + "/enciphered"), "same");

    // A long document text ahead of the graph makes the file plain.
    const std::vector<uint8_t> doc = Proto().bytes(6, std::string(1000, 'd')).data();
    std::vector<uint8_t> plain = doc;
    const auto model = identity();
    // Protobuf accepts the fields of a message in any order, so the text followed by the model's
    // bytes still parses as one model.
    plain.insert(plain.end(), model.begin(), model.end());
    writeFile(dir + "/plain.ox", plain);
    EXPECT_EQ(runIdentity(dir + "/plain"), "same");

    // A small plain file is taken for ciphertext, which the key does not
    // decipher.
    writeFile(dir + "/small.ox", identity());
    EXPECT_TRUE(isModelKeyMismatch(runIdentity(dir + "/small")));
}

TEST_F(EngineManager, LoadFailuresComeBackAsText)
{
    const std::string dir = modelDir();
    const std::string name = dir + "/LowNoise_v2";
    EXPECT_EQ(runIdentity(name), "Error loading " + name + ".ox");
    // The second run meets the failed entry left in the cache, so the text changes from the load
    // error to the empty model.
    EXPECT_EQ(runIdentity(name), "model " + name + " for CPU is empty (error loading?)");

    // Sealed with another build's key.
    writeFile(dir + "/otherkey.ox", encrypt(identity(), kOtherKeyHex));
    // The file is enciphered with one key while the settings hold another, so it is readable on
    // disk but cannot be deciphered.
    const std::string text = runIdentity(dir + "/otherkey");
    EXPECT_TRUE(isModelKeyMismatch(text)) << text;
    // The text has to point at the settings file. The search starts at "/VORLA" because the
    // folders ahead of it depend on the machine.
    EXPECT_NE(text.find("/VORLA/Calmora.conf does not match these files"), std::string::npos) << text;
}

// --------------------------------------------------------------------------
// The Qt log bridge.

TEST(LogToQt, LevelsMapToMessageTypes)
{
    QLoggingCategory::setFilterRules("lib.nn.*=true");
    TestSupport::LogCapture log;
    // The two escaped bytes are one UTF-8 character; together with the final newline they show
    // that the text passes through QString unchanged.
    const std::string text = "ManagerCore::run( CPU, \"x\" ) \xc3\xa4\n";
    // Indexed by level: 0 and 1 both become debug messages, then 2 is info, 3 warning and 4
    // critical.
    const QtMsgType expected[] = {QtDebugMsg, QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};
    for (int level = 0; level <= 4; ++level) {
        log.clear();
        logToQt(level, text);
        const std::vector<TestSupport::LoggedMessage> lines = log.messages();
        ASSERT_EQ(lines.size(), 1u) << level;
        EXPECT_EQ(lines[0].type, expected[level]) << level;
        EXPECT_EQ(lines[0].category, "lib.nn");
        EXPECT_EQ(lines[0].text.toStdString(), text);
    }
    log.clear();
    // Levels outside the known range are dropped silently. Level 5 is left out here because it
    // ends the process, and has its own test below.
    logToQt(7, text);
    logToQt(-1, text);
    EXPECT_TRUE(log.messages().empty());

    // The bridge must respect Qt's category filters: with debug and warning switched off, levels 1
    // and 3 vanish and just the critical message arrives.
    QLoggingCategory::setFilterRules("lib.nn.debug=false\nlib.nn.warning=false");
    logToQt(1, "a\n");
    logToQt(3, "b\n");
    logToQt(4, "c\n");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.texts()[0], "c\n");
}

TEST(LogToQt, FatalEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Level 5 is fatal, so the call runs in a child process, which has to die with the text on
    // stderr.
    EXPECT_DEATH(logToQt(5, "the end\n"), "the end");
}
