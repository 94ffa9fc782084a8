/*
 * Maps large buffers on 2 MB boundaries by reserving too much and trimming both ends. No size is
 * stored with a buffer: freeing works out the length, and the choice of allocator, again from the
 * caller's numbers.
 */
#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace Vorla::Platform {

namespace {
// Both sizes must be powers of two, because the rounding below uses them as bit masks.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallPage = size_t(4) << 10;
} // namespace

size_t mappedLength(size_t bytes)
{
    // 0 and 1 byte both give 4096; 4097 bytes give 8192.
    return ((bytes ? bytes : 1) + kSmallPage - 1) & ~(kSmallPage - 1);
}

void* mapHugePages(size_t bytes)
{
    const size_t length = mappedLength(bytes);
    // A huge page more than needed, then the parts before the first 2 MB
    // boundary and after the buffer go back.
    const size_t mapped = length + kHugePage;
    void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m);
    // With base 0x201000, aligned is 0x400000: 0x1FF000 bytes go back in front and 0x1000 behind.
    // An already aligned base returns the full 2 MB behind.
    const uintptr_t aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > base)
        ::munmap(m, aligned - base);
    ::munmap(reinterpret_cast<void*>(aligned + length), base + mapped - aligned - length);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void unmapPages(void* p, size_t bytes)
{
    if (p)
        ::munmap(p, mappedLength(bytes));
}

void* allocateBuffer(size_t bytes, size_t mappedFrom)
{
    // A size equal to mappedFrom is already mapped; freeBuffer must make the same comparison.
    if (bytes < mappedFrom)
        return ::operator new(bytes);
    void* p = mapHugePages(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void freeBuffer(void* p, size_t bytes, size_t mappedFrom)
{
    if (bytes < mappedFrom)
        ::operator delete(p);
    else
        unmapPages(p, bytes);
}

} // namespace Vorla::Platform
