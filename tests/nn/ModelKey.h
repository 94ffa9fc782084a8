#pragma once
// Enciphered model files for tests: a throw-away key pair set in the test's
// own settings, and AES-256-CBC enciphering with it.
#include "support/TestFiles.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include <QSettings>
#include <QString>

namespace Vorla::NN::test {

// A throw-away pair made for these tests only.
inline const char* const kKeyHex = "7d1c0e5a9b3f42d8a6e1c4b7f05a2d9e3c8b6f1a4e7d0c2b5a8f3e6d9c1b4a70";
inline const char* const kIvHex = "c3a91e5f07b2d64a8e1f3c5b7d9a0e2f";
inline const char* const kOtherKeyHex = "0000000000000000000000000000000000000000000000000000000000000001";

// A path inside the test's own temporary root.
using TestSupport::inTestRoot;

// The pair is set (or removed) in the user scope. The system scope, where an
// installation keeps its own pair, is pointed at an empty folder of the test.
inline void configureModelKey(const char* key, const char* iv)
{
    static const bool isolated = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           QString::fromStdString(inTestRoot("system-settings")));
        return true;
    }();
    (void)isolated;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
    if (key)
        settings.setValue("NN/ModelKey", key);
    else
        settings.remove("NN/ModelKey");
    if (iv)
        settings.setValue("NN/ModelIV", iv);
    else
        settings.remove("NN/ModelIV");
    settings.sync();
}

inline std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain, const char* keyHex = kKeyHex,
                                    const char* ivHex = kIvHex)
{
    const auto key = fromHex(keyHex), iv = fromHex(ivHex);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    std::vector<uint8_t> out(plain.size() + 16);
    int n = 0, last = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + last));
    return out;
}

} // namespace Vorla::NN::test
