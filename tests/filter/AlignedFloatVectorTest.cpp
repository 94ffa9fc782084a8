/*
 * Checks how the vector's storage grows, zeroes new elements and moves, and that a failing append
 * changes nothing.
 */
#include "filter/AlignedFloatVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>

using Vorla::AlignedFloatVector;

TEST(AlignedFloatVector, AppendGrowsZeroedAndAligned)
{
    AlignedFloatVector v;
    EXPECT_EQ(v.size(), 0u);
    v.append(5);
    EXPECT_EQ(v.capacity(), 5u) << "max(2 x 0, 0 + 5)";
    for (size_t i = 0; i < 5; ++i)
        v.data()[i] = float(i + 1);
    // Doubling wins here: max(2 x 5, 5 + 1) = 10, while the next append needs more than that,
    // max(2 x 10, 6 + 100) = 106.
    v.append(1);
    EXPECT_EQ(v.capacity(), 10u) << "twice the capacity";
    v.append(100);
    EXPECT_EQ(v.capacity(), 106u) << "size + n when more than twice";
    EXPECT_EQ(v.size(), 106u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 16, 0u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(v.data()[i], float(i + 1)) << "old elements kept";
    for (size_t i = 5; i < v.size(); ++i)
        ASSERT_EQ(v.data()[i], 0.0f) << "new elements zeroed at " << i;

    AlignedFloatVector moved(std::move(v));
    EXPECT_EQ(moved.size(), 106u);
    // The moved-from vector is read on purpose: it must report itself empty.
    EXPECT_EQ(v.size(), 0u);
}

TEST(AlignedFloatVector, FailuresLeaveTheVectorUnchanged)
{
    AlignedFloatVector v;
    v.append(8);
    v.data()[7] = 3.0f;
    // With 8 elements present, adding maxSize() passes the limit, so the length check must throw
    // before memory is requested.
    EXPECT_THROW(v.append(AlignedFloatVector::maxSize()), std::length_error);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (Sanitizer allocators end the process on such a request by default.)
    EXPECT_THROW(v.append(AlignedFloatVector::maxSize() - 8), std::bad_alloc);
#endif
    EXPECT_EQ(v.size(), 8u);
    EXPECT_EQ(v.data()[7], 3.0f);
}
