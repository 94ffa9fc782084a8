/*
 * Tests the per-thread scratch memory and the conversion between separate channel tiles and
 * interleaved pixels. The packing tests fill 64 x 64 tiles with a known formula, pack a run of
 * elements through read cursors, and check the bytes; most of them then unpack into blank channels
 * and compare again. Cursors are matched with the format's channels in order, skipping
 * placeholders. Write cursors are closed or switched away before the channel is read back. Formats
 * or runs that cannot be handled must leave the destination as it was.
 */
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPacking.h"
#include "datastorage/ScratchBuffers.h"

#include <gtest/gtest.h>

#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

TEST(ScratchBuffers, StartGrowAndStayPerThread)
{
    // A new thread starts without scratch buffers, so the result does not depend on what earlier
    // tests requested on the main thread.
    std::thread([] {
        unsigned char* a = threadScratchBuffer(100, true);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(a[i], 0);
        std::memset(a, 0xAB, 0x10000); // the whole initial capacity is ours
        // A request for exactly the initial capacity must not move the buffer; growth starts only
        // beyond 0x10000 bytes.
        EXPECT_EQ(threadScratchBuffer(0x10000, false), a);
        EXPECT_EQ(threadScratchBuffer(50, true), a);
        EXPECT_EQ(a[49], 0);
        EXPECT_EQ(a[50], 0xAB); // only length bytes are cleared

        unsigned char* b = threadScratchBuffer2(16, false);
        EXPECT_NE(b, a);

        // This exceeds the capacity, so the buffer grows and may move. The old pointer a is not
        // used from here on.
        unsigned char* big = threadScratchBuffer(0x20000, false);
        std::memset(big, 1, 0x20000);
        EXPECT_EQ(threadScratchBuffer(0x100, false), big); // smaller requests reuse it
        EXPECT_EQ(threadScratchBuffer2(16, false), b);      // buffer 2 untouched
        unsigned char* zeroed = threadScratchBuffer(0x30000, true);
        // Checks a sample of the bytes, about 200 spread over the whole length, which includes the
        // part beyond the previous capacity.
        for (size_t i = 0; i < 0x30000; i += 997)
            ASSERT_EQ(zeroed[i], 0);
    }).join();
}

TEST(ScratchBuffers, ThreadsGetTheirOwnBuffersAndFreeThemOnExit)
{
    // Both threads hold their buffers at once.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    unsigned char* got[2] = {nullptr, nullptr};
    auto worker = [&](int i) {
        // Larger than the initial 0x10000 bytes, so both threads also go through growth.
        got[i] = threadScratchBuffer(0x18000, false);
        std::memset(got[i], i, 0x18000);
        std::unique_lock<std::mutex> lock(m);
        ++arrived;
        cv.notify_all();
        // Neither thread goes on until both have filled their buffers. If the memory were shared,
        // one of them would then find the other's number in it. The predicate also covers a
        // wake-up without cause and a notification sent before the wait began.
        cv.wait(lock, [&] { return arrived == 2; });
        for (size_t k = 0; k < 0x18000; k += 4093)
            EXPECT_EQ(got[i][k], i);
    };
    std::thread t0(worker, 0), t1(worker, 1);
    t0.join();
    t1.join();
    // The comparison means something only because both buffers were held at once; otherwise the
    // allocator could give the second thread a block the first had just freed.
    EXPECT_NE(got[0], got[1]);

    // A Qt thread too; under the address sanitizer any buffer not freed at
    // thread end would be reported as a leak.
    unsigned char* inQt = nullptr;
    QThread* t = QThread::create([&] { inQt = threadScratchBuffer2(0x40000, true); });
    t->start();
    // The wait makes the write to inQt visible here, and a QThread must have finished before it is
    // deleted.
    t->wait();
    delete t;
    EXPECT_NE(inQt, nullptr);
}

namespace {

// An 8-, 16- or 32-bit channel of 64 x 64 with distinct samples per channel.
template <typename T>
DataChannel filledTile(ChannelType type, int salt)
{
    DataChannel c(ISize(64, 64), type);
    std::vector<T> v(4096);
    for (int i = 0; i < 4096; ++i)
        v[size_t(i)] = T(i * 3 + salt * 101 + 1);
    setData(c, c.size.rect(), v.data(), unsigned(64 * sizeof(T)));
    return c;
}

template <typename T>
void roundTrip(ChannelType type, int index, int count)
{
    const ChannelId ids[4] = {4, 3, 2, 13};
    const PixelFormat format(ids, 4, type);
    DataChannel src[4] = {filledTile<T>(type, 0), filledTile<T>(type, 1), filledTile<T>(type, 2),
                          filledTile<T>(type, 3)};
    DataChannel::TileReadOnly in[4] = {{&src[0], 0}, {&src[1], 0}, {&src[2], 0}, {&src[3], 0}};
    // Eight extra bytes of 0xEE follow the run, so that a write past its end is noticed.
    std::vector<unsigned char> pixels(size_t(count) * size_t(format.pixelSize) + 8, 0xEE);
    packPixels(pixels.data(), in, format, index, count);
    for (int n = 0; n < count; ++n)
        for (int k = 0; k < 4; ++k) {
            T v;
            std::memcpy(&v, pixels.data() + size_t(n) * size_t(format.pixelSize) + k * sizeof(T), sizeof(T));
            ASSERT_EQ(v, reinterpret_cast<const T*>(in[k].data())[index + n]) << n << " " << k;
        }
    for (size_t i = size_t(count) * size_t(format.pixelSize); i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xEE); // nothing past count pixels

    DataChannel dst[4] = {DataChannel(ISize(64, 64), type), DataChannel(ISize(64, 64), type),
                          DataChannel(ISize(64, 64), type), DataChannel(ISize(64, 64), type)};
    {
        DataChannel::TileReadWrite out[4] = {{&dst[0], 0}, {&dst[1], 0}, {&dst[2], 0}, {&dst[3], 0}};
        unpackPixels(out, pixels.data(), format, index, count);
    }
    for (int k = 0; k < 4; ++k) {
        DataChannel::TileReadOnly a(&dst[k], 0);
        const T* got = reinterpret_cast<const T*>(a.data());
        const T* want = reinterpret_cast<const T*>(in[k].data());
        // Elements outside the run must still be zero as in a new channel. With index 70 and count
        // 13 only elements 70 to 82 carry source values.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(got[i], (i >= index && i < index + count) ? want[i] : T(0)) << k << " " << i;
    }
}

} // namespace

TEST(PixelPacking, RoundTripsForEveryHandledType)
{
    // The long run starts at 7 and ends exactly on the tile's last element, 4095. The others start
    // at 70, inside the second row, and a count of 0 must change nothing on either side.
    for (int count : {13, 8, 1, 0, 4096 - 7}) {
        const int index = count == 4096 - 7 ? 7 : 70;
        roundTrip<uint8_t>(ChannelType_UInt8, index, count);
        roundTrip<uint16_t>(ChannelType_UInt16, index, count);
        roundTrip<float>(ChannelType_Float, index, count);
    }
}

TEST(PixelPacking, Bgra8Interleaves)
{
    DataChannel b = filledTile<uint8_t>(-1, 0), g = filledTile<uint8_t>(-1, 1), r = filledTile<uint8_t>(-1, 2),
                a = filledTile<uint8_t>(-1, 3);
    DataChannel::TileReadOnly in[4] = {{&b, 0}, {&g, 0}, {&r, 0}, {&a, 0}};
    uint8_t px[13 * 4];
    // For the first pixel, element 64 gives 64 * 3 + 1 = 193 in the first byte and 193 + 101 =
    // 294, wrapped to 38, in the second.
    packPixels(px, in, PixelFormat::bgra8(), 64, 13);
    // Element 64 + n of channel salt s holds (64 + n) * 3 + 101 s + 1.
    for (int n = 0; n < 13; ++n)
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(px[n * 4 + s], uint8_t((64 + n) * 3 + 101 * s + 1));
}

TEST(PixelPacking, PlaceholdersMixedTypesAndBadRuns)
{
    DataChannel red = filledTile<uint8_t>(-1, 0), green = filledTile<uint8_t>(-1, 1);
    DataChannel::TileReadOnly in[2] = {{&red, 0}, {&green, 0}};
    // Id 0 is the placeholder: it takes a byte in the pixel but no cursor, so three entries go
    // with only two tiles.
    const ChannelId ids[3] = {2, 0, 3};
    const PixelFormat withHole(ids, 3, ChannelType_UInt8);
    uint8_t px[9];
    std::memset(px, 0x5A, sizeof px);
    packPixels(px, in, withHole, 0, 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(px[n * 3], uint8_t(n * 3 + 1));
        EXPECT_EQ(px[n * 3 + 1], 0x5A); // placeholder byte kept
        EXPECT_EQ(px[n * 3 + 2], uint8_t(n * 3 + 102)); // second cursor
    }

    // Unpacking leaves the placeholder's source bytes unused.
    DataChannel r2(ISize(64, 64), -1), g2(ISize(64, 64), -1);
    {
        DataChannel::TileReadWrite out[2] = {{&r2, 0}, {&g2, 0}};
        unpackPixels(out, px, withHole, 10, 3);
    }
    uint8_t back[3];
    // The run was unpacked at element 10, so back[n] is the third byte of pixel n: 102 for the
    // first and 2 * 3 + 102 = 108 for the last.
    getData(g2, IRect(10, 0, 13, 1), back, 3);
    EXPECT_EQ(back[0], 102);
    EXPECT_EQ(back[2], 108);

    // Large enough for the biggest of the three refused calls, had it written: 4 pixels of two
    // doubles are 64 bytes.
    uint8_t untouched[64];
    std::memset(untouched, 0x77, sizeof untouched);
    const PixelFormat::Entry mixedPairs[] = {{2, -1}, {3, -2}, {-1, 0}};
    const PixelFormat mixed(mixedPairs);
    packPixels(untouched, in, mixed, 0, 8);
    const ChannelId two[2] = {2, 3};
    packPixels(untouched, in, PixelFormat(two, 2, ChannelType_Double), 0, 4);
    packPixels(untouched, in, PixelFormat(two, 2, ChannelType_UInt8), 4090, 7); // past the tile
    for (uint8_t v : untouched)
        ASSERT_EQ(v, 0x77);

    DataChannel::TileReadWrite out[2] = {{&r2, 0}, {&g2, 0}};
    // Element 0 lies outside the earlier run at 10 to 12, so it is still 0, and a write from this
    // call would leave 0x77 there.
    unpackPixels(out, untouched, mixed, 0, 8);
    out[0].switchTo(-1);
    out[1].switchTo(-1);
    // Starts at 1 so that the 0 expected below has to come from the channel.
    uint8_t first = 1;
    getData(r2, IRect(0, 0, 1, 1), &first, 1);
    EXPECT_EQ(first, 0);
}
