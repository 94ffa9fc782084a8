#include "nn/Decrypt.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <QString>

#include "nn/Settings.h"

namespace Vorla::NN {

namespace {

constexpr char kMismatchStart[] = "the AI models could not be opened: the key in ";
constexpr char kMismatchEnd[] = " does not match these files";
constexpr char kFinalStepFailed[] = "EVP_DecryptFinal_ex failed";

constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;

// Key material that wipes itself when it goes out of scope.
struct Secret {
    uint8_t key[kKeySize];
    uint8_t iv[kIvSize];
    ~Secret() { OPENSSL_cleanse(this, sizeof(*this)); }
};

bool parseHex(const QByteArray& hex, uint8_t* out, size_t size)
{
    if (static_cast<size_t>(hex.size()) != 2 * size)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < size; ++i) {
        const int hi = nibble(hex[static_cast<int>(2 * i)]), lo = nibble(hex[static_cast<int>(2 * i + 1)]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Reads the pair from the settings store (user scope, then system scope).
// Its text never reaches a log line or an error message.
void readSecret(Secret& secret)
{
    QByteArray key = nnSetting(QStringLiteral("ModelKey")).toString().trimmed().toLatin1();
    QByteArray iv = nnSetting(QStringLiteral("ModelIV")).toString().trimmed().toLatin1();
    const bool ok = parseHex(key, secret.key, kKeySize) && parseHex(iv, secret.iv, kIvSize);
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    OPENSSL_cleanse(iv.data(), static_cast<size_t>(iv.size()));
    if (!ok)
        throw std::runtime_error("model key not configured");
}

} // namespace

int64_t decryptInPlace(uint8_t* data, size_t length)
{
    if (length > static_cast<size_t>(INT_MAX))
        throw std::runtime_error("EVP_DecryptUpdate failed");
    Secret secret;
    readSecret(secret);

    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, secret.key, secret.iv) != 1)
        throw std::runtime_error("EVP_DecryptInit_ex failed");
    // One update over the whole buffer writes at most length - 16 bytes (the
    // last block is held back for the padding check), so in place is safe.
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), data, &written, data, static_cast<int>(length)) != 1)
        throw std::runtime_error("EVP_DecryptUpdate failed");
    int last = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), data + written, &last) != 1)
        throw std::runtime_error(kFinalStepFailed);
    return static_cast<int64_t>(written) + last;
}

bool looksLikePlainModel(const uint8_t* data, size_t size)
{
    const size_t n = std::min<size_t>(size, 1024);
    size_t printable = 0;
    for (size_t i = 0; i < n; ++i)
        printable += data[i] >= 0x20 && data[i] <= 0x7E;
    return printable > 512;
}

ModelKeyMismatch::ModelKeyMismatch(const std::string& keyFile)
    : std::runtime_error(kMismatchStart + keyFile + kMismatchEnd)
{
}

bool isModelKeyMismatch(const std::string& text)
{
    return text.compare(0, sizeof kMismatchStart - 1, kMismatchStart) == 0 && text.size() >= sizeof kMismatchEnd - 1 &&
           text.compare(text.size() - (sizeof kMismatchEnd - 1), std::string::npos, kMismatchEnd) == 0;
}

void prepareModelBytes(std::vector<uint8_t>& data)
{
    if (looksLikePlainModel(data.data(), data.size()))
        return;
    int64_t length = 0;
    try {
        length = decryptInPlace(data.data(), data.size());
    } catch (const std::runtime_error& e) {
        // With a key of the right form, a failed padding check is what
        // another build's key gives.
        if (std::strcmp(e.what(), kFinalStepFailed) == 0)
            throw ModelKeyMismatch(nnSettingFile(QStringLiteral("ModelKey")).toStdString());
        throw;
    }
    data.resize(static_cast<size_t>(length));
}

} // namespace Vorla::NN
