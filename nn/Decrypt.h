#pragma once
// Model files are enciphered with AES-256-CBC. The key and the
// initialisation vector are settings (group "NN", keys "ModelKey" and
// "ModelIV", in hex), never part of the program.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorla::NN {

// The sealed model files were enciphered with another key than the one in
// the settings store: the key is made for each build, so the files of one
// build open only where that build's key is. The text names the settings
// file the key came from:
// "the AI models could not be opened: the key in <file> does not match these files".
class ModelKeyMismatch : public std::runtime_error {
public:
    explicit ModelKeyMismatch(const std::string& keyFile);
};

// Whether an error text is ModelKeyMismatch's (error texts travel as strings
// through the model manager).
bool isModelKeyMismatch(const std::string& text);

// Deciphers length bytes in place and returns the plaintext length. Throws
// std::runtime_error "model key not configured", "EVP_DecryptInit_ex failed",
// "EVP_DecryptUpdate failed" or "EVP_DecryptFinal_ex failed"; a length above
// INT_MAX is refused before any byte is touched.
int64_t decryptInPlace(uint8_t* data, size_t length);

// Bytes 0x20..0x7E among the first min(size, 1024): more than 512 of them
// mean a plain model file. The count ignores the process's locale.
bool looksLikePlainModel(const uint8_t* data, size_t size);

// Turns the bytes of a model file into model bytes in place: plain bytes stay
// as they are, anything else is deciphered and cut to its plaintext length.
// Throws what decryptInPlace throws, except that bytes the configured key
// does not decipher (the padding check fails) throw ModelKeyMismatch.
void prepareModelBytes(std::vector<uint8_t>& data);

} // namespace Vorla::NN
