/*
 * Checks the fills that repeat a value of 1 to 16 bytes over a run, over rows with a byte stride,
 * and over spaced elements. Buffers start with a known byte, so a write outside the expected
 * places shows up. Counts of zero or below must write nothing.
 */
#include "datastorage/Fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Fill, RectWithStrides)
{
    // Contiguous block: one run; padded rows: the gap stays untouched.
    for (unsigned size : {1u, 2u, 3u, 4u, 8u, 16u}) {
        // Sixteen different bytes, of which the first size are the value, so a copy that starts at
        // the wrong offset is noticed.
        unsigned char value[16];
        for (unsigned k = 0; k < 16; ++k)
            value[k] = uint8_t(0xA0 + k);
        const unsigned w = 7;
        const int h = 3;
        for (int stride : {int(w * size), int(w * size + 5)}) {
            // The 32 extra bytes catch a fill that runs past the last row.
            std::vector<unsigned char> buf(size_t(stride) * h + 32, 0x11);
            Vorla::fillMemoryRect(buf.data(), value, size, w, h, stride);
            for (int r = 0; r < h; ++r)
                for (int b = 0; b < stride; ++b) {
                    const unsigned char got = buf[size_t(r * stride + b)];
                    // Each row starts the value afresh. With size 3 a row is 21 bytes; at stride
                    // 26, bytes 21 to 25 stay 0x11.
                    if (unsigned(b) < w * size)
                        ASSERT_EQ(got, value[unsigned(b) % size]) << size << " " << stride << " " << r << " " << b;
                    else
                        ASSERT_EQ(got, 0x11);
                }
            EXPECT_EQ(buf[size_t(stride) * h], 0x11);
        }
    }
}

TEST(Fill, StridedAndDegenerateCounts)
{
    unsigned char buf[40];
    std::memset(buf, 0, sizeof buf);
    const unsigned char v = 0xFF;
    // Five elements 4 bytes apart fill one 20-byte row, so the two rows join into a single pattern
    // with every fourth byte set.
    Vorla::fillMemoryRectStrided(buf, &v, 1, 5, 2, 4, 20);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(buf[i], (i % 4 == 0) ? 0xFF : 0) << i;

    std::memset(buf, 0, sizeof buf);
    Vorla::fillElements(buf, &v, 1, 0);
    // A negative count passed as unsigned becomes a huge number, 4294967293 here. It must count as
    // empty, or the fill would run far past the 40 bytes.
    Vorla::fillElements(buf, &v, 1, unsigned(-3));
    Vorla::fillMemoryRect(buf, &v, 1, 0, 4, 8);
    Vorla::fillMemoryRect(buf, &v, 1, unsigned(-2), 4, 8);
    Vorla::fillMemoryRect(buf, &v, 1, 4, -1, 8);
    Vorla::fillMemoryRectStrided(buf, &v, 1, -1, 3, 4, 8);
    for (unsigned char c : buf)
        EXPECT_EQ(c, 0);

    // Eight different bytes, so a swapped or partly copied element would not compare equal.
    const uint64_t big = 0x0102030405060708ull;
    uint64_t run[5] = {};
    Vorla::fillElements(run, &big, 8, 5);
    for (uint64_t x : run)
        EXPECT_EQ(x, big);
}
