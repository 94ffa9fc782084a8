#pragma once
// Whole-file reads through a read-only memory map.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vorla::NN {

class MappedFile {
public:
    MappedFile() = default;
    // Maps length bytes from offset (length 0: to the end of the file).
    // Throws std::system_error; nothing stays mapped or open on failure.
    MappedFile(const std::string& path, uint64_t offset = 0, size_t length = 0);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Replaces a previous mapping of this object only once the new one stands.
    void map(const std::string& path, uint64_t offset = 0, size_t length = 0);
    void release() noexcept;

    const uint8_t* data() const { return data_; }
    size_t length() const { return length_; }
    size_t mappedLength() const { return mappedLength_; }
    int descriptor() const { return fd_; }

private:
    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t mappedLength_ = 0;
    void* base_ = nullptr;
    int fd_ = -1;
    bool ownsFd_ = false;
};

// The file's bytes, or nothing after a level-4 log line.
std::optional<std::vector<uint8_t>> loadFile(const std::string& path);

} // namespace Vorla::NN
