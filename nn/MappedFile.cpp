/*
 * Maps a byte range of a file read-only and copies whole files out of such a map. map() does its
 * checks and the mmap in local variables and touches the members only at the end, so a failure
 * leaves an earlier mapping in place. release() undoes whatever the members hold.
 */
#include "nn/MappedFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nn/Log.h"

namespace Vorla::NN {

namespace {

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

uint64_t pageSize()
{
    static const uint64_t size = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

MappedFile::MappedFile(const std::string& path, uint64_t offset, size_t length)
{
    map(path, offset, length);
}

MappedFile::~MappedFile() { release(); }

void MappedFile::map(const std::string& path, uint64_t offset, size_t length)
{
    if (path.empty())
        fail(EINVAL);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    // The error arrives by value, so closing the descriptor cannot overwrite the errno being
    // reported.
    auto closeAndFail = [fd](int error) {
        ::close(fd);
        fail(error);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        closeAndFail(errno);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Subtracting avoids the wrap-round that offset + length could have: with size 100, offset 60
    // allows a length up to 40.
    if (offset > size || length > size - offset)
        closeAndFail(EINVAL);
    if (length == 0)
        length = static_cast<size_t>(size - offset);
    // mmap needs a page-aligned offset: with 4096-byte pages, offset 5000 maps from 4096 and data_
    // points 904 bytes in.
    const uint64_t aligned = offset - offset % pageSize();
    const size_t total = length + static_cast<size_t>(offset - aligned);
    void* base = ::mmap(nullptr, total, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(aligned));
    if (base == MAP_FAILED)
        closeAndFail(errno);

    release();
    base_ = base;
    mappedLength_ = total;
    data_ = static_cast<const uint8_t*>(base) + (offset - aligned);
    length_ = length;
    fd_ = fd;
    ownsFd_ = true;
}

void MappedFile::release() noexcept
{
    if (base_)
        ::munmap(base_, mappedLength_);
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
    // Resetting the members makes a repeated call do nothing.
    base_ = nullptr;
    data_ = nullptr;
    length_ = mappedLength_ = 0;
    fd_ = -1;
    ownsFd_ = false;
}

std::optional<std::vector<uint8_t>> loadFile(const std::string& path)
{
    try {
        MappedFile file(path, 0, 0);
        return std::vector<uint8_t>(file.data(), file.data() + file.length());
    } catch (const std::exception& e) {
        logf(4, "Failed to load \"{:s}\": {:s}\n", path, e.what());
    } catch (...) {
        logf(4, "Failed to load \"{:s}\"\n", path);
    }
    return std::nullopt;
}

} // namespace Vorla::NN
