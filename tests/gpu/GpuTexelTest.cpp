// Texel conversion, mipmap levels, the single-colour test and the upload
// heap: no GL needed.

#include "gpu/GLTexture.h"
#include "gpu/TexelOps.h"
#include "gpu/TextureFormat.h"
#include "gpu/TextureHeap.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorla::GPU;

TEST(TextureFormats, Table)
{
    const int bytes[] = {1, 1, 2, 2, 2, 2, 4, 4};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(TextureFormatBytes(i), bytes[i]);
        EXPECT_EQ(TextureFormatInfo(i).bytes, bytes[i]);
        // Bit i of 0xB5 (binary 10110101) tells whether format i has alpha: formats 0, 2, 4, 5 and
        // 7 do, formats 1, 3 and 6 don't.
        EXPECT_EQ(TextureFormatHasAlpha(i), ((0xB5 >> i) & 1) != 0) << i;
    }
    // 8 is the first index past the table. The size and alpha queries answer it with 0 and false,
    // while TextureFormatInfo ends the process; EXPECT_DEATH runs that call in a child process, so
    // the test itself goes on.
    EXPECT_EQ(TextureFormatBytes(8), 0);
    EXPECT_FALSE(TextureFormatHasAlpha(8));
    EXPECT_EQ(TextureFormatInfo(3).type, GLenum(GL_UNSIGNED_SHORT_5_6_5));
    EXPECT_EQ(TextureFormatInfo(7).format, GLenum(GL_BGRA));
    EXPECT_DEATH(TextureFormatInfo(8), "unknown the texture format: 8");
}

TEST(ConvertTexels, SupportedPairs)
{
    // Format 7 bytes are in the order B, G, R, A. Format 0 turns into white with its byte as
    // alpha, format 1 into opaque grey, format 2 into grey with its own alpha, and format 6 has
    // its fourth byte replaced by 255, even when that byte is 0.
    struct Case {
        int src, dst;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {0, 7, {7, 200}, {255, 255, 255, 7, 255, 255, 255, 200}},
        {1, 7, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {2, 7, {7, 9, 200, 0}, {7, 7, 7, 9, 200, 200, 200, 0}},
        {6, 7, {1, 2, 3, 4, 5, 6, 7, 0}, {1, 2, 3, 255, 5, 6, 7, 255}},
        {1, 2, {7, 200}, {7, 255, 200, 255}},
        {0, 2, {7, 200}, {255, 7, 255, 200}},
    };
    for (const Case& c : cases) {
        // Two texels in one row, then the same texels as two rows with a
        // padded destination stride.
        std::vector<uint8_t> out(c.out.size());
        // With a single row the destination stride is simply the size of the whole output.
        ConvertTexels(out.data(), c.dst, int(out.size()), c.in.data(), 2, 1, c.src);
        EXPECT_EQ(out, c.out) << c.src << "->" << c.dst;
        const int db = TextureFormatBytes(c.dst);
        // Each row gets three spare bytes filled with 0xEE. For format 7 a row is 4 + 3 = 7 bytes,
        // so the second texel must land at byte 7, and byte 4 must still be 0xEE to show that the
        // padding was left alone.
        std::vector<uint8_t> padded(2 * (db + 3), 0xEE);
        ConvertTexels(padded.data(), c.dst, db + 3, c.in.data(), 1, 2, c.src);
        EXPECT_TRUE(std::equal(c.out.begin(), c.out.begin() + db, padded.begin())) << c.src << "->" << c.dst;
        EXPECT_TRUE(std::equal(c.out.begin() + db, c.out.end(), padded.begin() + db + 3)) << c.src << "->" << c.dst;
        EXPECT_EQ(padded[db], 0xEE);
    }
}

TEST(ConvertTexels, UnsupportedPairEndsTheProcess)
{
    // The expected text is a regular expression, so the brackets of the message are escaped.
    uint8_t in[8] = {}, out[8] = {};
    EXPECT_DEATH(ConvertTexels(out, 7, 8, in, 1, 1, 3),
                 "Unsupported convertion texture format \\(source: 3, destination: 7\\)");
    EXPECT_DEATH(ConvertTexels(out, 2, 8, in, 1, 1, 7),
                 "Unsupported convertion texture format \\(source: 7, destination: 2\\)");
}

TEST(DownsampleTexels, MeansPerByte)
{
    const uint8_t square[] = {1, 2, 3, 4};
    uint8_t out[4] = {};
    DownsampleTexels(out, 1, square, 2, 2, 1);
    EXPECT_EQ(out[0], 3); // (1 + 2 + 3 + 4 + 2) / 4
    const uint8_t column[] = {1, 2};
    DownsampleTexels(out, 1, column, 1, 2, 1);
    EXPECT_EQ(out[0], 2); // (1 + 2 + 1) / 2
    const uint8_t row[] = {10, 20, 11, 21};
    DownsampleTexels(out, 2, row, 2, 1, 2);
    // A single row is averaged in pairs, each byte of the two-byte texels on its own: (10 + 11 +
    // 1) / 2 = 11 and (20 + 21 + 1) / 2 = 21.
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 21);
    // Bytes of a texel are independent: 4 x 2 texels of format 7.
    std::vector<uint8_t> bgra(4 * 2 * 4);
    // The values run from 0 to 217 in steps of 7, so all 32 bytes differ and none wraps.
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = uint8_t(i * 7);
    uint8_t level[8] = {};
    DownsampleTexels(level, 8, bgra.data(), 4, 2, 7);
    for (int x = 0; x < 2; ++x)
        for (int b = 0; b < 4; ++b) {
            // a and c are neighbours in the first row, d and e the texels below them; a source row
            // is 4 texels of 4 bytes, hence the offset 16. For x = 0, b = 0 they are 0, 28, 112
            // and 140, and (280 + 2) / 4 gives 70.
            const int a = bgra[(2 * x) * 4 + b], c = bgra[(2 * x + 1) * 4 + b];
            const int d = bgra[16 + (2 * x) * 4 + b], e = bgra[16 + (2 * x + 1) * 4 + b];
            EXPECT_EQ(level[x * 4 + b], (a + c + d + e + 2) / 4);
        }
}

TEST(DetectUniform, KeysAndResults)
{
    // Only the size is set, and no GL name is made: each case is one row of two texels.
    GLTexture t;
    t.width = 2;
    t.height = 1;
    // Result 1 stands for one visible colour, -1 for equal texels with alpha 0, -2 for differing
    // texels that all have alpha 0, and 0 for anything else. The key packs a colour as 0xAARRGGBB:
    // grey 0x40 gives 0xFF404040, and the BGRA bytes 1, 2, 3, 4 give 0x04030201. Format 6 keeps
    // its fourth byte in the key.
    struct Case {
        const char* title;
        int format;
        std::vector<uint8_t> texels;
        int result;
        uint32_t key;
    } cases[] = {
        {"alpha 0 flat", 0, {9, 9}, 1, 0x09000000u},
        {"alpha 0 empty", 0, {0, 0}, -1, 0},
        {"alpha mixed", 0, {9, 8}, 0, 0},
        {"grey flat", 1, {0x40, 0x40}, 1, 0xFF404040u},
        {"grey mixed", 1, {0x40, 0x41}, 0, 0},
        {"grey-alpha flat", 2, {0x40, 0x80, 0x40, 0x80}, 1, 0x80404040u},
        {"grey-alpha transparent equal", 2, {0x40, 0, 0x40, 0}, -1, 0x00404040u},
        {"grey-alpha transparent mixed", 2, {0x40, 0, 0x50, 0}, -2, 0x00505040u},
        {"grey-alpha one opaque", 2, {0x40, 0, 0x40, 1}, 0, 0},
        {"16-bit never", 3, {1, 2, 1, 2}, 0, 0},
        {"bgra flat", 7, {1, 2, 3, 4, 1, 2, 3, 4}, 1, 0x04030201u},
        {"bgra clear equal", 7, {0, 0, 0, 0, 0, 0, 0, 0}, -1, 0},
        {"bgra clear mixed", 7, {1, 0, 0, 0, 0, 2, 0, 0}, -2, 0x00FFFFFFu},
        {"bgra clear then opaque", 7, {0, 0, 0, 0, 0, 0, 0, 9}, 0, 0},
        {"bgra mixed", 7, {1, 2, 3, 4, 1, 2, 3, 5}, 0, 0},
        {"bgrx flat", 6, {1, 2, 3, 4, 1, 2, 3, 4}, 1, 0x04030201u},
    };
    for (const Case& c : cases) {
        uint32_t key = 0xDEADBEEF;
        const int result = DetectUniform(&key, c.texels.data(), t, c.format);
        EXPECT_EQ(result, c.result) << c.title;
        // With result 0 there is no colour to look up, so the key is not compared.
        if (result != 0) {
            EXPECT_EQ(key, c.key) << c.title;
        }
    }
}

TEST(TextureHeap, ReusesAndGrows)
{
    TextureHeap heap;
    uint8_t* a = heap.Alloc(100);
    heap.Free(a);
    // A freed buffer serves any request it can hold.
    EXPECT_EQ(heap.Alloc(80), a);
    // The first slot is taken again by the request for 80 bytes, so this one has to open slot 1.
    uint8_t* b = heap.Alloc(200);
    EXPECT_NE(b, a);
    EXPECT_EQ(heap.SlotAt(1).size, 200u);
    heap.Free(a);
    heap.Free(b);
    // Too big for both: an empty slot grows first, with exactly the size.
    uint8_t* c = heap.Alloc(300);
    EXPECT_EQ(heap.SlotAt(2).buffer, c);
    EXPECT_EQ(heap.SlotAt(2).size, 300u);
    uint8_t* d = heap.Alloc(400);
    EXPECT_EQ(heap.SlotAt(3).buffer, d);
    // No empty slot left: the smallest free buffer (slot 0) is replaced.
    uint8_t* e = heap.Alloc(500);
    // Slots 0 and 1 are free with 100 and 200 bytes, and slots 2 and 3 are in use. Slot 0 grows to
    // 500, and slot 1 must keep its buffer and stay free.
    EXPECT_EQ(heap.SlotAt(0).buffer, e);
    EXPECT_EQ(heap.SlotAt(0).size, 500u);
    EXPECT_EQ(heap.SlotAt(1).buffer, b);
    EXPECT_FALSE(heap.SlotAt(1).inUse);
}

TEST(TextureHeap, FifthBufferAndForeignPointerEndTheProcess)
{
    // Four slots are all there is, so the fifth live buffer ends the process. Each heap is built
    // inside the death statement, so it exists only in the child process.
    EXPECT_DEATH(
        {
            TextureHeap heap;
            for (int i = 0; i < 5; ++i)
                heap.Alloc(16);
        },
        "Heap is full");
    EXPECT_DEATH(
        {
            TextureHeap heap;
            uint8_t foreign[4];
            heap.Alloc(16);
            heap.Free(foreign);
        },
        "Invalid heap pointer");
}
