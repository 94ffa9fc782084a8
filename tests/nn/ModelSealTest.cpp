// The install step that enciphers the plain models into the bundle, and the
// key pair it keeps in the settings store.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>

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
#include "support/ChildProcess.h"
#include "support/TestFiles.h"


using namespace Vorla::NN;
using namespace Vorla::NN::test;

namespace {

using TestSupport::readBytes;

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> identity()
{
    return onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", FLOAT, {1, -1, -1, 3}}},
                     {{"y", FLOAT, {1, -1, -1, 3}}});
}

// Folders of this test: the plain models, the bundle's Resources and the
// settings store's system scope.
struct Seal : ::testing::Test {
    std::string models = inTestRoot("plain"), out = inTestRoot("Resources"), system = inTestRoot("etc-xdg");
    std::string conf = system + "/VORLA/Calmora.conf";

    void SetUp() override
    {
        for (const auto& dir : {models, out})
            boost::filesystem::create_directories(dir);
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(system));
    }

    // Exit status of the install step on the given model files.
    int seal(std::vector<std::string> files)
    {
        std::vector<std::string> args{CALMORA_MODEL_SEAL, "--system-dir", system, out};
        args.insert(args.end(), files.begin(), files.end());
        return TestSupport::run(args).exitCode;
    }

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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString key = systemValue("NN/ModelKey"), iv = systemValue("NN/ModelIV");
    EXPECT_TRUE(QRegExp("[0-9a-f]{64}").exactMatch(key)) << key.size();
    EXPECT_TRUE(QRegExp("[0-9a-f]{32}").exactMatch(iv)) << iv.size();

    const auto sealed = readBytes(out + "/Identity.ox");
    EXPECT_EQ(sealed, encrypt(identity(), key.toLatin1().constData(), iv.toLatin1().constData()));

    // A later build keeps the pair and the enciphered file.
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);
    EXPECT_EQ(systemValue("NN/ModelKey"), key);
    EXPECT_EQ(systemValue("NN/ModelIV"), iv);
    EXPECT_EQ(readBytes(out + "/Identity.ox"), sealed);
}

TEST_F(Seal, AConfiguredPairIsUsedAndNothingIsWritten)
{
    configureModelKey(kKeyHex, kIvHex); // the user scope of this test's own XDG_CONFIG_HOME
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(system));
    writeAll(models + "/Identity.onnx", identity());
    ASSERT_EQ(seal({models + "/Identity.onnx"}), 0);
    EXPECT_FALSE(boost::filesystem::exists(conf));
    EXPECT_EQ(readBytes(out + "/Identity.ox"), encrypt(identity()));
}

TEST_F(Seal, AMissingModelFailsWithoutStoppingTheOthers)
{
    writeAll(models + "/Identity.onnx", identity());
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
    Tensor input(TensorInfo{DataType::Float32, {1, 2, 5, 3}}, samples.data());
    RunResult r = ManagerCore::instance().run(RunMode::CPU, out + "/Identity", &input, 1);
    ASSERT_EQ(r.index(), 1u) << std::get<0>(r);
    const auto& result = std::get<1>(r);
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].byteSize(), samples.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(result[0].data(), samples.data(), result[0].byteSize()), 0);
    release();
}

// A build that is not run as root cannot write the system scope: the pair
// goes into the building user's own scope, private to that user, and the
// models are sealed with it. Run as the user "nobody" when this test is root.
TEST(SealAsAnOrdinaryUser, ThePairGoesIntoTheUserScope)
{
    const bool root = ::geteuid() == 0;
    struct passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && (!nobody || ::access("/usr/sbin/runuser", X_OK) != 0))
        GTEST_SKIP() << "no user \"nobody\" or no runuser to build as an ordinary user";
    // Outside the test's private root, which the other user cannot enter.
    char base[] = "/tmp/calmora-seal-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    struct Cleanup {
        std::string dir;
        ~Cleanup() { boost::filesystem::remove_all(dir); }
    } cleanup{base};
    ::chmod(base, 0755);
    const std::string system = std::string(base) + "/etc-xdg", home = std::string(base) + "/home",
                      models = std::string(base) + "/plain", out = std::string(base) + "/Resources";
    for (const auto& dir : {system, home, models, out})
        boost::filesystem::create_directories(dir);
    writeAll(models + "/Identity.onnx", identity());
    ::chmod(models.c_str(), 0755);
    ::chmod((models + "/Identity.onnx").c_str(), 0644);
    if (root) {
        for (const auto& dir : {home, out})
            ASSERT_EQ(::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ::chmod(system.c_str(), 0755); // root's: not writable for nobody
    } else {
        ::chmod(system.c_str(), 0555);
    }

    // The build tree may lie in a folder the other user cannot enter: the
    // seal step runs from a copy beside the test's files.
    const std::string seal = std::string(base) + "/calmora_model_seal";
    boost::filesystem::copy_file(CALMORA_MODEL_SEAL, seal);
    ::chmod(seal.c_str(), 0755);
    std::vector<std::string> args;
    if (root)
        args = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    args.insert(args.end(), {"/usr/bin/env", "-i", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                             seal, "--system-dir", system, out, models + "/Identity.onnx"});
    const TestSupport::RunResult sealed = TestSupport::run(args);
    ASSERT_EQ(sealed.status, 0) << sealed.status;

    EXPECT_FALSE(boost::filesystem::exists(system + "/VORLA/Calmora.conf"));
    const std::string conf = home + "/.config/VORLA/Calmora.conf";
    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, root ? nobody->pw_uid : ::geteuid());
    QSettings user(QString::fromStdString(conf), QSettings::NativeFormat);
    const QString key = user.value("NN/ModelKey").toString(), iv = user.value("NN/ModelIV").toString();
    ASSERT_TRUE(QRegExp("[0-9a-f]{64}").exactMatch(key)) << key.size();
    ASSERT_TRUE(QRegExp("[0-9a-f]{32}").exactMatch(iv)) << iv.size();
    EXPECT_EQ(readBytes(out + "/Identity.ox"), encrypt(identity(), key.toLatin1().constData(), iv.toLatin1().constData()));
}

} // namespace
