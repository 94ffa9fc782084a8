// The install step for the denoising models: enciphers plain ONNX files with
// AES-256-CBC and PKCS#7 into "<name>.ox" files of the bundle's Resources.
//
//   calmora_model_seal [--system-dir DIR] OUT_DIR MODEL.onnx...
//
// The key and IV are the settings "NN/ModelKey" (64 hex digits) and
// "NN/ModelIV" (32 hex digits) as the program reads them (user scope, then
// system scope). When no valid pair is there, a new one is made once from the
// system's secure random source and written into the system scope, readable
// only by the installing user, or, when the system scope is not writable
// (a build not run as root), into the installing user's own scope, also 0600;
// later runs reuse it. --system-dir points the
// system scope at another folder (tests). Neither key nor IV is ever printed.
// An output whose bytes would not change is left alone.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace {

struct Secret {
    std::vector<unsigned char> bytes;
    ~Secret() { if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

bool fromHex(const QString& text, size_t length, Secret& out)
{
    const QByteArray ascii = text.toLatin1();
    if (static_cast<size_t>(ascii.size()) != 2 * length)
        return false;
    for (char c : ascii)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray raw = QByteArray::fromHex(ascii);
    out.bytes.assign(raw.begin(), raw.end());
    return out.bytes.size() == length;
}

std::vector<unsigned char> readFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool encipher(const Secret& key, const Secret& iv, const std::vector<unsigned char>& plain,
              std::vector<unsigned char>& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    out.resize(plain.size() + 16);
    int n = 0, last = 0;
    const bool ok = plain.size() < 0x7fffff00u
        && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.bytes.data(), iv.bytes.data()) == 1
        && EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx, out.data() + n, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? static_cast<size_t>(n + last) : 0);
    return ok;
}

// Writes beside the target and renames, so a reader never sees half a file.
bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "calmora_model_seal: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything this step creates (settings folder and file, outputs) is
    // private to the installing user.
    ::umask(077);

    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--system-dir") == 0) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromLocal8Bit(argv[arg + 1]));
        arg += 2;
    }
    if (argc - arg < 1)
        return fail("usage: calmora_model_seal [--system-dir DIR] OUT_DIR MODEL.onnx...");
    const std::string outDir = argv[arg++];
    if (arg == argc)
        return 0; // no model files: nothing to do, no key made

    Secret key, iv;
    {
        QSettings program(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORLA"),
                          QStringLiteral("Calmora"));
        const bool have = fromHex(program.value(QStringLiteral("NN/ModelKey")).toString(), 32, key)
            && fromHex(program.value(QStringLiteral("NN/ModelIV")).toString(), 16, iv);
        if (!have) {
            if (program.contains(QStringLiteral("NN/ModelKey")) || program.contains(QStringLiteral("NN/ModelIV")))
                std::fprintf(stderr, "calmora_model_seal: the configured model key pair is malformed; "
                                     "a new pair is made\n");
            key.bytes.assign(32, 0);
            iv.bytes.assign(16, 0);
            if (RAND_priv_bytes(key.bytes.data(), 32) != 1 || RAND_bytes(iv.bytes.data(), 16) != 1)
                return fail("no secure random source for the model key");
            // The system scope serves every user of the machine; a build
            // that may not write there (not run as root) keeps the pair in
            // its own user scope, as does one whose user scope holds the
            // malformed pair (it would hide a system-wide one).
            QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("VORLA"),
                             QStringLiteral("Calmora"));
            QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORLA"),
                           QStringLiteral("Calmora"));
            user.setFallbacksEnabled(false);
            const bool systemWide = system.isWritable() && !user.contains(QStringLiteral("NN/ModelKey"))
                && !user.contains(QStringLiteral("NN/ModelIV"));
            QSettings& store = systemWide ? system : user;
            QByteArray keyHex = QByteArray(reinterpret_cast<const char*>(key.bytes.data()), 32).toHex();
            store.setValue(QStringLiteral("NN/ModelKey"), QString::fromLatin1(keyHex));
            store.setValue(QStringLiteral("NN/ModelIV"),
                           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(iv.bytes.data()), 16).toHex()));
            OPENSSL_cleanse(keyHex.data(), static_cast<size_t>(keyHex.size()));
            store.sync();
            if (store.status() != QSettings::NoError)
                return fail("cannot write the model key into " + store.fileName().toStdString());
            ::chmod(QFile::encodeName(store.fileName()).constData(), 0600);
            if (systemWide)
                std::fprintf(stderr, "calmora_model_seal: a new model key pair was written to %s\n",
                             store.fileName().toLocal8Bit().constData());
            else
                std::fprintf(stderr,
                             "calmora_model_seal: %s is not writable; a new model key pair was written to %s "
                             "instead, so only this user can open the AI models of this build\n",
                             system.fileName().toLocal8Bit().constData(), store.fileName().toLocal8Bit().constData());
        }
    }

    int failures = 0;
    for (; arg < argc; ++arg) {
        const std::string source = argv[arg];
        bool ok = false;
        const std::vector<unsigned char> plain = readFile(source, ok);
        std::vector<unsigned char> sealed;
        if (!ok || plain.empty()) {
            failures += fail("cannot read " + source);
            continue;
        }
        if (!encipher(key, iv, plain, sealed)) {
            failures += fail("cannot encipher " + source);
            continue;
        }
        const std::string target =
            outDir + "/" + QFileInfo(QString::fromLocal8Bit(source.c_str())).completeBaseName().toStdString() + ".ox";
        bool had = false;
        if (readFile(target, had) == sealed && had)
            continue;
        if (!writeAtomically(target, sealed))
            failures += fail("cannot write " + target);
    }
    return failures ? 1 : 0;
}
