// Planes interleaved into pixels, as reads through the channel ports hand
// them to the child.

#include "plugin/Interleave.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Vorla::Thunk::interleavePlanes;
using Vorla::Thunk::interleavePlanesPlain;

TEST(Interleave, EveryLayoutMatchesTheSampleBySampleCopy)
{
    // The vector forms (2 to 4 planes of 1, 2 and 4 bytes) and the rest, over
    // counts below, at and past a vector's group, from unaligned planes.
    std::mt19937 rng(7);
    for (int planes : {1, 2, 3, 4, 5}) {
        for (int b : {1, 2, 4, 3}) {
            for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(8), size_t(15), size_t(16),
                                 size_t(17), size_t(1001)}) {
                SCOPED_TRACE(testing::Message() << planes << " planes of " << b << " bytes, " << count << " pixels");
                std::vector<std::vector<unsigned char>> data(static_cast<size_t>(planes));
                std::vector<const unsigned char*> ptrs;
                for (auto& d : data) {
                    d.resize(count * size_t(b) + 1);
                    for (unsigned char& v : d)
                        v = static_cast<unsigned char>(rng());
                    ptrs.push_back(d.data() + 1);
                }
                const size_t bytes = count * size_t(planes * b);
                std::vector<unsigned char> got(bytes + 2, 0xEE), want(bytes + 2, 0xEE);
                interleavePlanes(got.data() + 1, ptrs.data(), planes, b, count);
                interleavePlanesPlain(want.data() + 1, ptrs.data(), planes, b, count);
                ASSERT_EQ(got, want);
                if (count > 0) {
                    // Pixel i's sample k is plane k's sample i.
                    const size_t i = count - 1;
                    for (int k = 0; k < planes; ++k) {
                        const size_t at = 1 + (i * size_t(planes) + size_t(k)) * size_t(b);
                        ASSERT_EQ(got[at], ptrs[size_t(k)][i * size_t(b)]);
                    }
                }
            }
        }
    }
}
