/*
 * Maps one shared file into the process: one constructor creates it, the other opens what exists.
 * Both go from descriptor to checks to mapping, and a failure from the open onwards goes through
 * throwError, which calls release because no destructor runs for an object whose constructor
 * throws.
 */
#include "RPC/MappedFileImpl.h"

#include "RPC/RpcLog.h"
#include "RPC/RpcMsgPad.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool removeOwnLeftover(const char* path)
{
    // lstat looks at a link itself, so a link fails the regular-file test below instead of being
    // followed.
    struct stat st{};
    if (::lstat(path, &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(path) == 0 || errno == ENOENT;
}

MappedFileImpl::MappedFileImpl(const char* path, size_t length) : path_(path ? path : "")
{
    if (!removeOwnLeftover(path_.c_str()))
        throw std::runtime_error("master open failed"); // not ours: left untouched
    // O_EXCL makes this fail if the name has reappeared since the removal above.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throwError("master open failed");
    // Set only after the exclusive open succeeded, so release never unlinks a file this object did
    // not create.
    owner_ = true;
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        throwError("master open failed");
    ::fchmod(fd_, 0600); // the umask may only have taken bits away
    if (::access(path_.c_str(), F_OK) != 0)
        log_trace("[MappedFileImpl] master: file not created!");
    // Writing at offset length grows the file to length + 1 bytes, so the mapping has file behind
    // it. With length 4096 the file has 4097 bytes, and an end that maps all of it reports 4097.
    const char zero = 0;
    if (::pwrite(fd_, &zero, 1, static_cast<off_t>(length)) != 1)
        throwError("master mmap failed");
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        throwError("master mmap failed");
    address_ = p;
    length_ = length;
    log_trace("[MappedFileImpl] master file created\n");
}

MappedFileImpl::MappedFileImpl(const char* path) : path_(path ? path : "")
{
    log_trace("[MappedFileImpl] name=%s\n", path_.c_str());
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0)
        throwError("slave open failed");
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throwError("slave open failed");
    // In a shorter file, touching a page of the pad beyond the end would raise SIGBUS.
    if (st.st_size < static_cast<off_t>(RpcMsgPad::MappedSize))
        throwError("slave mmap failed");
    size_t length = static_cast<size_t>(st.st_size);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        throwError("slave mmap failed");
    address_ = p;
    length_ = length;
    log_trace("[MappedFileImpl] slave file created\n");
}

MappedFileImpl::~MappedFileImpl() { release(); }

// Each field is reset once its resource is gone, so a second call does nothing.
void MappedFileImpl::release()
{
    if (address_) {
        ::munmap(address_, length_);
        address_ = nullptr;
        length_ = 0;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (owner_) {
        ::unlink(path_.c_str());
        owner_ = false;
    }
}

void MappedFileImpl::throwError(const char* message)
{
    release();
    throw std::runtime_error(message);
}
