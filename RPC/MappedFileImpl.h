#pragma once
// The shared file of one run, mapped into this process. The master creates
// it (and removes it again); the child opens the file the master made.

#include <cstddef>
#include <string>

class MappedFileImpl {
public:
    // Master: creates the file fresh (never through a link or over another
    // user's file), writes a zero byte at `length` and maps `length` bytes.
    // Throws std::runtime_error "master open failed" / "master mmap failed".
    MappedFileImpl(const char* path, size_t length);
    // Child: opens the master's file and maps all of it. Throws
    // "slave open failed" / "slave mmap failed".
    explicit MappedFileImpl(const char* path);
    ~MappedFileImpl();

    MappedFileImpl(const MappedFileImpl&) = delete;
    MappedFileImpl& operator=(const MappedFileImpl&) = delete;

    void* address() const { return address_; }
    size_t length() const { return length_; }
    const std::string& path() const { return path_; }
    bool owner() const { return owner_; }

    // Undoes a partial set-up and throws std::runtime_error(message).
    [[noreturn]] void throwError(const char* message);

private:
    void release();

    std::string path_;
    int fd_ = -1;
    size_t length_ = 0;
    void* address_ = nullptr;
    bool owner_ = false;
};

// Removes what lies at `path` when it is a regular file of this user (a
// leftover of an earlier run); true when nothing is there afterwards.
// Anything else (a link, a folder, another user's file) is left alone.
bool removeOwnLeftover(const char* path);
