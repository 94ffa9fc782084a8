// The install step that enciphers the plain models into the bundle, and the
// key pair it keeps in the settings store.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <QSettings>
#include <boost/filesystem/operations.hpp>

#include "ModelKey.h"
#include "OnnxWriter.h"
#include "OrtLibrary.h"
#include "nn/Decrypt.h"
#include "nn/FrameworkStart.h"
#include "nn/ModelManager.h"

// Passed to the child so that it runs with the test's own environment, including the folder of the
// user settings.
extern char** environ;

using namespace Vorla::NN;
using namespace Vorla::NN::test;

namespace {

// A file that cannot be opened reads as an empty vector, so a missing output shows up as a failed
// comparison.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are written out before the install step is started.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A one-node model that returns its input. The two middle extents are left open as -1, so any
// height and width will do.
std::vector<uint8_t> identity()
{
    return onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", FLOAT, {1, -1, -1, 3}}},
                     {{"y", FLOAT, {1, -1, -1, 3}}});
}

// Folders of this test: the plain models, the bundle's Resources and the
// settings store's system scope.
struct Seal : ::testing::Test {
    std::string models = scratch("plain"), out = scratch("Resources"), system = scratch("etc-xdg");
    // Must stay declared after system: members are initialised in declaration order, and this one
    // reads it.
    std::string conf = system + "/VORLA/Calmora.conf";

    void SetUp() override
    {
        for (const auto& dir : {models, out})
            boost::filesystem::create_directories(dir);
        // Applies to settings objects opened later in this process; the child gets the same folder
        // through --system-dir.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(system));
    }

    // Exit status of the install step on the given model files.
    int seal(std::vector<std::string> files)
    {
        std::vector<std::string> args{CALMORA_MODEL_SEAL, "--system-dir", system, out};
        args.insert(args.end(), files.begin(), files.end());
        std::vector<char*> argv;
        // argv only borrows the strings in args, so args must be complete before this loop and
        // stay alive until the spawn.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Both a failed start and a child ended by a signal return -1, which no normal exit status
        // can equal.
        if (::posix_spawn(&pid, CALMORA_MODEL_SEAL, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Opens the file by path with a new object each time, so it reads what the child wrote. A
    // missing key gives an empty string.
    QString systemValue(const char* key)
    {
        QSettings s(QString::fromStdString(conf), QSettings::NativeFormat);
        return s.value(key).toString();
    }
};

TEST_F(Seal, NoModelsMeansNoKeyAndNoFiles)
{
    EXPECT_EQ(seal({}), 0);
    EXPECT_FALSE(boost::filesystem::exists(conf));
    EXPECT_TRUE(boost::filesystem::is_empty(out));
}

TEST_F(Seal, APairIsMadeOncePrivatelyAndReused)
{
    writeAll(models + "/Identity.onnx", identity());
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);

    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString key = systemValue("NN/ModelKey"), iv = systemValue("NN/ModelIV");
    // 64 hex digits are 32 bytes, and the 32 below are 16. A failure prints only the length, not
    // the value.
    EXPECT_TRUE(QRegExp("[0-9a-f]{64}").exactMatch(key)) << key.size();
    EXPECT_TRUE(QRegExp("[0-9a-f]{32}").exactMatch(iv)) << iv.size();

    const auto sealed = readAll(out + "/Identity.ox");
    // Enciphering again with the stored pair must give the same bytes, which ties the file to that
    // pair.
    EXPECT_EQ(sealed, encrypt(identity(), key.toLatin1().constData(), iv.toLatin1().constData()));

    // A later build keeps the pair and the enciphered file.
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);
    EXPECT_EQ(systemValue("NN/ModelKey"), key);
    EXPECT_EQ(systemValue("NN/ModelIV"), iv);
    EXPECT_EQ(readAll(out + "/Identity.ox"), sealed);
}

TEST_F(Seal, AConfiguredPairIsUsedAndNothingIsWritten)
{
    configureModelKey(kKeyHex, kIvHex); // the user scope of this test's own XDG_CONFIG_HOME
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(system));
    writeAll(models + "/Identity.onnx", identity());
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);
    // No system file appears, so the pair already configured was used and no second one was
    // stored.
    EXPECT_FALSE(boost::filesystem::exists(conf));
    EXPECT_EQ(readAll(out + "/Identity.ox"), encrypt(identity()));
}

TEST_F(Seal, AMissingModelFailsWithoutStoppingTheOthers)
{
    writeAll(models + "/Identity.onnx", identity());
    // The missing model comes first, so the second output proves that work goes on after a
    // failure, though the exit status is still 1.
    EXPECT_EQ(seal({models + "/Missing.onnx", models + "/Identity.onnx"}), 1);
    EXPECT_TRUE(boost::filesystem::exists(out + "/Identity.ox"));
    EXPECT_FALSE(boost::filesystem::exists(out + "/Missing.ox"));
}

TEST_F(Seal, TheManagerLoadsTheSealedModelWithTheStoredPair)
{
    SKIP_WITHOUT_ENGINE();
    writeAll(models + "/Identity.onnx", identity());
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);

    init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
    ASSERT_TRUE(waitInit());
    std::vector<float> samples(2 * 5 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) / 29.0f;
    // The tensor views samples, which must stay alive through the run.
    Tensor input(TensorInfo{DataType::Float32, {1, 2, 5, 3}}, samples.data());
    // The path is given without its extension, although the sealed file ends in .ox.
    RunResult r = ManagerCore::instance().run(RunMode::CPU, out + "/Identity", &input, 1);
    // Index 0 holds the error text and index 1 the output tensors.
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    const auto& result = std::get<1>(r);
    ASSERT_EQ(result.size(), 1u);
    // 30 floats make 120 bytes; the sizes must agree before memcmp reads both buffers.
    ASSERT_EQ(result[0].byteSize(), samples.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(result[0].data(), samples.data(), result[0].byteSize()), 0);
    release();
}

} // namespace
