/*
 * Checks how model bytes are told apart as plain or enciphered, deciphered in place, and reported
 * when that fails. The tests encrypt known bytes, set a key pair with configureModelKey and call
 * prepareModelBytes, or decryptInPlace for the bare cipher step. The configured pair is shared by
 * the whole process, so each test sets its own before it starts. With no pair set, the error about
 * a missing key doubles as proof that deciphering was attempted.
 */
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>

#include <QSettings>

#include "ErrorOf.h"
#include "support/ChildProcess.h"
#include "support/NnLogCapture.h"
#include "ModelKey.h"
#include "nn/Decrypt.h"
#include "support/TestFiles.h"

using namespace Vorla::NN;
using namespace Vorla::NN::test;


namespace {

// Gives the same bytes on every run. The i / 7 term keeps the pattern from simply repeating every
// 256 bytes; byte 7 is 917 + 1 = 918, which is 150 after the mask.
std::vector<uint8_t> modelLikeBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 131 + i / 7) & 0xFF);
    return v;
}

} // namespace

TEST(Decrypt, PlainBytesAreLeftAlone)
{
    configureModelKey(nullptr, nullptr); // a decryption attempt would throw
    std::vector<uint8_t> letters(600, 'A');
    EXPECT_NO_THROW(prepareModelBytes(letters));
    EXPECT_EQ(letters, std::vector<uint8_t>(600, 'A'));

    std::vector<uint8_t> headed(2000, 0x01);
    std::fill_n(headed.begin(), 1024, 'x');
    const auto copy = headed;
    EXPECT_NO_THROW(prepareModelBytes(headed));
    EXPECT_EQ(headed, copy);

    // 512 printable bytes are not more than 512.
    std::vector<uint8_t> half(1024, 0x00);
    std::fill_n(half.begin(), 512, 'x');
    EXPECT_FALSE(looksLikePlainModel(half.data(), half.size()));
    // This is the 513th printable byte, the first count above the limit.
    half[600] = 'y';
    EXPECT_TRUE(looksLikePlainModel(half.data(), half.size()));
}

TEST(Decrypt, EverythingElseIsDeciphered)
{
    configureModelKey(nullptr, nullptr);
    // The threshold does not scale with the size: 500 printable bytes are
    // taken as enciphered.
    std::vector<uint8_t> short500(500, 'A');
    EXPECT_EQ(errorOf([&] { prepareModelBytes(short500); }), "model key not configured");

    // High bytes are never printable, whatever the locale says.
    std::setlocale(LC_ALL, "en_US.ISO-8859-1") || std::setlocale(LC_ALL, "de_DE.ISO-8859-1") ||
        std::setlocale(LC_ALL, "C.UTF-8");
    // Fills the buffer with 0xA0 to 0xFF, which a Latin-1 locale counts as printable. If none of
    // the locales above is installed, the check runs in the current one.
    std::vector<uint8_t> high(1024);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<uint8_t>(0xA0 + i % 0x60);
    EXPECT_FALSE(looksLikePlainModel(high.data(), high.size()));
    EXPECT_EQ(errorOf([&] { prepareModelBytes(high); }), "model key not configured");
    // The locale belongs to the whole process, so it is put back for later tests.
    std::setlocale(LC_ALL, "C");

    // An empty vector is handed on and fails at the final step, as bytes
    // that the configured key does not decipher.
    configureModelKey(kKeyHex, kIvHex);
    std::vector<uint8_t> empty;
    EXPECT_TRUE(isModelKeyMismatch(errorOf([&] { prepareModelBytes(empty); })));
    // The bare function names the failed step, where prepareModelBytes turns the same failure into
    // the key mismatch text.
    EXPECT_EQ(errorOf([&] { decryptInPlace(empty.data(), 0); }), "EVP_DecryptFinal_ex failed");
}

TEST(Decrypt, RoundTripsWithTheConfiguredPair)
{
    configureModelKey(kKeyHex, kIvHex);
    const auto plain = modelLikeBytes(3001);
    std::vector<uint8_t> bytes = encrypt(plain, kKeyHex, kIvHex);
    // Padding fills the last 16-byte block: 3001 bytes need 7 more to reach 188 blocks, or 3008.
    EXPECT_EQ(bytes.size(), 3008u);
    const uint8_t* before = bytes.data();
    prepareModelBytes(bytes);
    EXPECT_EQ(bytes, plain);
    EXPECT_EQ(bytes.data(), before); // in place

    std::vector<uint8_t> again = encrypt(plain, kKeyHex, kIvHex);
    // It gets only a pointer and a size and cannot shorten the buffer, so it returns the plain
    // length for the caller to cut to.
    EXPECT_EQ(decryptInPlace(again.data(), again.size()), 3001);
}

TEST(Decrypt, FileMadeByTheOpensslTool)
{
    const char* tool = "/usr/bin/openssl";
    if (::access(tool, X_OK) != 0)
        GTEST_SKIP() << "no " << tool;
    configureModelKey(kKeyHex, kIvHex);
    const auto plain = modelLikeBytes(1500);
    const std::string in = inTestRoot("plain.bin"), out = inTestRoot("model.ox");
    // The temporary stream closes with this statement, so the file is complete before the tool
    // reads it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), plain.size());
    ASSERT_EQ(TestSupport::run({tool, "enc", "-aes-256-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in", in, "-out", out})
                  .status,
              0);

    std::vector<uint8_t> bytes = TestSupport::readBytes(out);
    // 1500 bytes and 4 of padding make 94 blocks.
    EXPECT_EQ(bytes.size(), 1504u);
    prepareModelBytes(bytes);
    EXPECT_EQ(bytes, plain);
}

TEST(Decrypt, FailuresNameTheStepAndNeverTheKey)
{
    // Must start before the first attempt, so that the check at the end covers the log of every
    // step.
    TestSupport::NnLogCapture log;
    std::vector<std::string> errors;
    const auto plain = modelLikeBytes(2048);

    // Sealed with another key (another build's): the text names the file
    // the configured key comes from.
    configureModelKey(kOtherKeyHex, kIvHex);
    std::vector<uint8_t> bytes = encrypt(plain, kKeyHex, kIvHex);
    errors.push_back(errorOf([&] { prepareModelBytes(bytes); }));
    // Asks Qt for the path, since it depends on the user's home and configuration directory.
    const QString userFile = QSettings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora").fileName();
    EXPECT_EQ(errors.back(), "the AI models could not be opened: the key in " + userFile.toStdString() +
                                 " does not match these files");
    EXPECT_TRUE(isModelKeyMismatch(errors.back()));
    // A fresh copy is needed because the attempt above worked in place on the first one. A wrong
    // key normally shows only in the padding at the final step; about one in 256 would pass by
    // chance, but key and data are fixed here, so the result is the same on every run.
    std::vector<uint8_t> again = encrypt(plain, kKeyHex, kIvHex);
    errors.push_back(errorOf([&] { decryptInPlace(again.data(), again.size()); }));
    EXPECT_EQ(errors.back(), "EVP_DecryptFinal_ex failed");
    EXPECT_FALSE(isModelKeyMismatch(errors.back()));

    // Refused before a byte is touched.
    configureModelKey(kKeyHex, kIvHex);
    std::vector<uint8_t> small = encrypt(plain, kKeyHex, kIvHex);
    const auto untouched = small;
    // OpenSSL takes lengths as int, so this is the first size that does not fit. The buffer really
    // holds 2064 bytes, so the refusal has to come before any reading.
    errors.push_back(errorOf([&] { decryptInPlace(small.data(), static_cast<size_t>(INT_MAX) + 1); }));
    EXPECT_EQ(errors.back(), "EVP_DecryptUpdate failed");
    EXPECT_EQ(small, untouched);

    // The pairs have a part that is missing, too short or not hexadecimal. All give the same text,
    // which does not say which part was wrong.
    for (const auto& [key, iv] : std::vector<std::pair<const char*, const char*>>{
             {nullptr, kIvHex}, {kKeyHex, nullptr}, {"7d1c", kIvHex}, {kKeyHex, "zz"},
             {"g d1c0e5a9b3f42d8a6e1c4b7f05a2d9e3c8b6f1a4e7d0c2b5a8f3e6d9c1b4a70", kIvHex}}) {
        configureModelKey(key, iv);
        // Enciphered with a good pair, so that only the configured one can be the cause.
        std::vector<uint8_t> b = encrypt(plain, kKeyHex, kIvHex);
        errors.push_back(errorOf([&] { prepareModelBytes(b); }));
        EXPECT_EQ(errors.back(), "model key not configured");
    }

    // Looks for each secret in all the errors gathered above and in the log, so a new failure case
    // must also add its text to errors.
    for (const char* secret : {kKeyHex, kIvHex, kOtherKeyHex}) {
        for (const auto& e : errors)
            EXPECT_EQ(e.find(secret), std::string::npos);
        for (const auto& [level, text] : log.lines())
            EXPECT_EQ(text.find(secret), std::string::npos);
    }
    EXPECT_TRUE(log.lines().empty());
}
