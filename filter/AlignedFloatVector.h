#pragma once
// A growable float array on 16-byte-aligned storage, for the blur's strip
// buffers (vector loads and stores need the alignment).

#include <cstddef>

namespace Vorla {

class AlignedFloatVector {
public:
    AlignedFloatVector() = default;
    ~AlignedFloatVector();
    AlignedFloatVector(AlignedFloatVector&& other) noexcept;
    AlignedFloatVector& operator=(AlignedFloatVector&& other) noexcept;
    AlignedFloatVector(const AlignedFloatVector&) = delete;
    AlignedFloatVector& operator=(const AlignedFloatVector&) = delete;

    // Adds n zeroed elements. When the capacity is too small, moves to a new
    // block of max(2 x capacity, size + n) floats. Throws std::bad_alloc
    // when the allocation fails and std::length_error when the size would
    // pass maxSize(); the vector is unchanged then.
    void append(size_t n);

    float* data() { return m_begin; }
    const float* data() const { return m_begin; }
    size_t size() const { return size_t(m_end - m_begin); }
    size_t capacity() const { return size_t(m_capacity - m_begin); }
    static size_t maxSize();

private:
    float* m_begin = nullptr;
    float* m_end = nullptr;
    float* m_capacity = nullptr;
};

} // namespace Vorla
