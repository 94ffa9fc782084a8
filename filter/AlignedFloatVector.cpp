/*
 * Keeps a block of floats as three pointers: its start, the end of the used part and the end of
 * the block. Memory is obtained only in append, through posix_memalign, whose blocks std::free
 * accepts, so the destructor and move assignment free m_begin directly. A moved-from vector holds
 * three nulls, the same as a new one, and can be appended to again.
 */
#include "filter/AlignedFloatVector.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace Vorla {

AlignedFloatVector::~AlignedFloatVector() { std::free(m_begin); }

AlignedFloatVector::AlignedFloatVector(AlignedFloatVector&& other) noexcept
    : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)),
      m_capacity(std::exchange(other.m_capacity, nullptr))
{
}

AlignedFloatVector& AlignedFloatVector::operator=(AlignedFloatVector&& other) noexcept
{
    if (this != &other) {
        std::free(m_begin);
        m_begin = std::exchange(other.m_begin, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_capacity = std::exchange(other.m_capacity, nullptr);
    }
    return *this;
}

size_t AlignedFloatVector::maxSize() { return std::numeric_limits<ptrdiff_t>::max() / sizeof(float); }

void AlignedFloatVector::append(size_t n)
{
    const size_t used = size();
    // Written as a subtraction because used + n could wrap around.
    if (n > maxSize() - used)
        throw std::length_error("AlignedFloatVector::append");
    if (n > size_t(m_capacity - m_end)) {
        const size_t cap = capacity();
        // With capacity 100, 90 used and n = 200, doubling gives 200, but 290 are needed, so want
        // becomes 290.
        size_t want = cap > maxSize() / 2 ? maxSize() : 2 * cap;
        if (want < used + n)
            want = used + n;
        void* block = nullptr;
        if (posix_memalign(&block, 16, want * sizeof(float)) != 0 || !block)
            throw std::bad_alloc();
        if (used)
            std::memcpy(block, m_begin, used * sizeof(float));
        // The old block goes only after its samples are copied; a throw above leaves it in place.
        std::free(m_begin);
        m_begin = static_cast<float*>(block);
        m_end = m_begin + used;
        m_capacity = m_begin + want;
    }
    std::memset(m_end, 0, n * sizeof(float));
    m_end += n;
}

} // namespace Vorla
