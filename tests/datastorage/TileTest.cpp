#include "datastorage/Tile.h"
#include "datastorage/UniformTilePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;

namespace {

Tile* filledTile(int size, const void* value)
{
    Tile* t = new Tile(size);
    t->addOwner();
    for (int i = 0; i < Tile::Elements; ++i)
        std::memcpy(t->data + size_t(i) * size_t(size), value, size_t(size));
    t->setState(Tile::StateUnchecked);
    return t;
}

UniformTilePool& pool() { return *UniformTilePool::instance(); }

// A slot as a channel holds it: one owner count.
struct Slot {
    Tile* tile = nullptr;
    ~Slot()
    {
        if (tile)
            tile->dropOwner();
    }
};

} // namespace

TEST(Tile, FullUniformityTest)
{
    const uint8_t b0 = 0;
    const uint16_t w = 0x1234;
    const float one = 1.0f;
    const unsigned char three[3] = {1, 2, 3};
    const double eight = 0.75;
    struct Case {
        int size;
        const void* value;
    } cases[] = {{1, &b0}, {2, &w}, {4, &one}, {3, three}, {8, &eight}};
    for (const Case& c : cases) {
        Tile* t = filledTile(c.size, c.value);
        EXPECT_TRUE(t->checkUniform(c.size)) << c.size;
        EXPECT_EQ(t->stateNow(), Tile::StateUniform);
        unsigned char out[8] = {};
        t->uniformValue(out);
        EXPECT_EQ(std::memcmp(out, c.value, size_t(c.size)), 0) << c.size;
        t->dropOwner();
        // Any single element changed, the last one included, fails.
        for (int index : {0, 1, 2, 3, 1000, Tile::Elements - 1}) {
            Tile* u = filledTile(c.size, c.value);
            u->data[size_t(index) * size_t(c.size) + size_t(c.size) - 1] ^= 0x40;
            EXPECT_FALSE(u->checkUniform(c.size)) << c.size << " at " << index;
            EXPECT_EQ(u->stateNow(), Tile::StateUnchecked);
            EXPECT_EQ(u->refreshState(), Tile::StateData);
            u->dropOwner();
        }
    }
    Tile* t = filledTile(2, &w);
    EXPECT_EQ(t->refreshState(), Tile::JustUniform);
    EXPECT_EQ(t->refreshState(), Tile::StateUniform);
    EXPECT_EQ(t->inlineValue.load() & 0xFFFF, 0x1234u);
    t->dropOwner();
}

TEST(Tile, UniformityOverAPart)
{
    const uint16_t w = 7;
    Tile* t = filledTile(2, &w);
    t->setState(Tile::StateData);
    const uint16_t other = 9;
    std::memcpy(t->data + (10 * 64 + 20) * 2, &other, 2);
    EXPECT_TRUE(t->isUniformIn(2, IRect(5, 5, 5, 9))) << "empty part";
    EXPECT_TRUE(t->isUniformIn(2, IRect(20, 10, 21, 11))) << "one element";
    EXPECT_TRUE(t->isUniformIn(2, IRect(64 * 3 + 21, 0, 64 * 3 + 64, 64))) << "only the low six bits locate it";
    EXPECT_FALSE(t->isUniformIn(2, IRect(128, 0, 192, 64)));
    EXPECT_FALSE(t->isUniformIn(2, IRect(19, 10, 21, 11)));
    EXPECT_EQ(t->stateNow(), Tile::StateData);
    t->dropOwner();
}

TEST(UniformTilePool, KeysAndLookups)
{
    EXPECT_EQ(UniformTilePool::keyOf(1, "\x05"), 5u * 256 + 1);
    const uint16_t w = 0xABCD;
    EXPECT_EQ(UniformTilePool::keyOf(2, &w), 0xABCDu * 256 + 2);
    const uint32_t a = 1u << 24, b = 2u << 24;
    EXPECT_EQ(UniformTilePool::keyOf(4, &a), UniformTilePool::keyOf(4, &b));
    const unsigned char raw[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(UniformTilePool::keyOf(6, raw), 6u | (0x04030201u << 8));
    EXPECT_EQ(UniformTilePool::keyOf(3, raw), 3u | (0x030201u << 8));

    Slot sa, sb, sa2;
    pool().uniformTile(&sa.tile, 4, &a);
    pool().uniformTile(&sb.tile, 4, &b);
    pool().uniformTile(&sa2.tile, 4, &a);
    EXPECT_NE(sa.tile, sb.tile) << "two entries under one key";
    EXPECT_EQ(sa.tile, sa2.tile);
    uint32_t va = 0, vb = 0;
    sa.tile->uniformValue(&va);
    sb.tile->uniformValue(&vb);
    EXPECT_EQ(va, a);
    EXPECT_EQ(vb, b);

    Slot z1, z4, z4b, z8;
    pool().uniformTile(&z1.tile, 1, nullptr);
    pool().uniformTile(&z4.tile, 4, nullptr);
    const uint32_t zero = 0;
    pool().uniformTile(&z4b.tile, 4, &zero);
    pool().uniformTile(&z8.tile, 8, nullptr);
    EXPECT_EQ(z4.tile, z4b.tile);
    EXPECT_NE(z1.tile, z4.tile);
    EXPECT_NE(z4.tile, z8.tile);
    for (int i = 0; i < Tile::Elements * 8; ++i)
        ASSERT_EQ(z8.tile->data[i], 0);
    EXPECT_EQ(z8.tile->stateNow(), Tile::StateUniform);

    const float pz = 0.0f, nz = -0.0f;
    Slot fp, fn;
    pool().uniformTile(&fp.tile, 4, &pz);
    pool().uniformTile(&fn.tile, 4, &nz);
    EXPECT_NE(fp.tile, fn.tile) << "values compare bit for bit";

    // Switching a slot drops its previous tile's owner count.
    const int before = sa.tile->ownerCount();
    Tile* prev = sa2.tile;
    pool().uniformTile(&sa2.tile, 4, &b);
    EXPECT_EQ(prev->ownerCount(), before - 1);
    EXPECT_EQ(sa2.tile, sb.tile);
}

TEST(UniformTilePool, ReplaceUniformJoinsOrSwitchesAndPurges)
{
    pool().purge();
    const size_t existing = pool().entryCount();
    ASSERT_LE(existing, 71u);
    // 101 entries: 30 unused, the rest held by slots.
    std::vector<Slot> held(71 - existing);
    uint16_t v = 1000;
    for (Slot& s : held)
        pool().uniformTile(&s.tile, 2, &++v);
    for (int i = 0; i < 30; ++i) {
        Slot s;
        pool().uniformTile(&s.tile, 2, &++v);
    }
    ASSERT_EQ(pool().entryCount(), 101u);

    // A tile that has just turned uniform with a value the pool knows is
    // switched to the pool's tile.
    const uint16_t known = 1001;
    Slot s1;
    s1.tile = filledTile(2, &known);
    ASSERT_EQ(s1.tile->refreshState(), Tile::JustUniform);
    pool().replaceUniform(&s1.tile, 2);
    EXPECT_EQ(s1.tile, held[0].tile);
    EXPECT_EQ(pool().entryCount(), 101u) << "a hit neither purges nor adds";

    // A new value purges the unused entries and joins the pool.
    const uint16_t fresh = 60000;
    Slot s2;
    s2.tile = filledTile(2, &fresh);
    Tile* own = s2.tile;
    ASSERT_EQ(s2.tile->refreshState(), Tile::JustUniform);
    pool().replaceUniform(&s2.tile, 2);
    EXPECT_EQ(s2.tile, own);
    EXPECT_EQ(own->ownerCount(), 2);
    EXPECT_EQ(pool().entryCount(), 72u);
}

TEST(Tile, LastOwnerDropWhileReaderHolds)
{
    const uint8_t v = 42;
    Tile* t = filledTile(1, &v);
    t->lock(0);
    t->dropOwner();
    // Still readable (ASan would report a use after free otherwise).
    EXPECT_EQ(t->data[4095], 42);
    t->unlock(0); // frees it (LeakSanitizer would report it otherwise)
}

TEST(Tile, ConcurrentLastDropsFreeExactlyOnce)
{
    // Owners and readers of many tiles drop their last counts at the same
    // moment on different threads: every tile is freed, none twice.
    constexpr int N = 2000;
    const int64_t before = Tile::alive();
    for (int round = 0; round < 5; ++round) {
        std::vector<Tile*> tiles(N);
        const uint8_t v = 1;
        for (Tile*& t : tiles) {
            t = filledTile(1, &v);
            t->lock(0);
            t->lock(1);
        }
        std::atomic<int> go{0};
        auto worker = [&](int kind) {
            while (!go.load())
                std::this_thread::yield();
            for (Tile* t : tiles) {
                if (kind == 0)
                    t->dropOwner();
                else if (kind == 1)
                    t->unlock(0);
                else
                    t->unlock(1);
            }
        };
        EXPECT_EQ(Tile::alive(), before + N);
        std::thread a(worker, 0), b(worker, 1), c(worker, 2);
        go = 1;
        a.join();
        b.join();
        c.join();
        ASSERT_EQ(Tile::alive(), before) << "round " << round;
    }
}

// Tile memory emptied by one plane serves the next plane's tiles, of any
// size, without going back to the system in between; what is kept goes back
// at the end of a run, and tiles made after that still work. Sizes no other
// test uses (12 and 24 bytes), so that no slab of theirs is open or spare.
TEST(Tile, EmptiedMemoryServesTilesOfAnotherSize)
{
    constexpr uintptr_t kSlab = uintptr_t(2) << 20;
    const auto slabOf = [&](const Tile* t) { return reinterpret_cast<uintptr_t>(t->data) & ~(kSlab - 1); };
    Tile::releaseStoredMemory();
    // Three slabs' worth of 48 KB tiles (41 to a slab beside its record).
    const unsigned char twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<Tile*> plane;
    for (int i = 0; i < 3 * 41; ++i)
        plane.push_back(filledTile(12, twelve));
    std::vector<uintptr_t> slabs;
    for (const Tile* t : plane)
        if (std::find(slabs.begin(), slabs.end(), slabOf(t)) == slabs.end())
            slabs.push_back(slabOf(t));
    ASSERT_EQ(slabs.size(), 3u);
    for (Tile* t : plane)
        t->dropOwner();

    // One of them stays the 12-byte size's spare; the other two serve 96 KB
    // tiles (20 to a slab), each starting where a 12-byte tile started and
    // still holding its samples past the free list's link in the first eight
    // bytes (fresh memory would be zeros).
    std::vector<Tile*> next;
    size_t reused = 0, old = 0;
    for (int i = 0; i < 2 * 20; ++i) {
        Tile* t = new Tile(24);
        t->addOwner();
        next.push_back(t);
        reused += std::find(slabs.begin(), slabs.end(), slabOf(t)) != slabs.end();
        old += std::memcmp(t->data + 12, twelve, 12) == 0;
    }
    EXPECT_EQ(reused, next.size()) << "the new tiles lie in the emptied slabs";
    EXPECT_EQ(old, next.size()) << "kept memory comes back as it was, not cleared by the system";
    for (Tile* t : next)
        t->dropOwner();

    Tile::releaseStoredMemory();
    Tile* after = filledTile(12, twelve);
    EXPECT_EQ(std::memcmp(after->data + 4095 * 12, twelve, 12), 0);
    after->dropOwner();
}

TEST(UniformTilePool, ExitTeardownWithTilesStillOwned)
{
    // A process that still owns tiles (pool tiles and its own) at exit ends
    // cleanly; those tiles are released after the pool is gone.
    EXPECT_EXIT(
        {
            static Slot* late = nullptr;
            static Slot* latePrivate = nullptr;
            std::atexit([] {
                EXPECT_EQ(UniformTilePool::instance(), nullptr);
                delete late;
                delete latePrivate;
            });
            late = new Slot;
            latePrivate = new Slot;
            const uint32_t v = 77;
            UniformTilePool::instance()->uniformTile(&late->tile, 4, &v);
            latePrivate->tile = filledTile(4, &v);
            std::exit(UniformTilePool::instance() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_NE(UniformTilePool::instance(), nullptr);
    UniformTilePool::teardownForTesting();
    EXPECT_EQ(UniformTilePool::instance(), nullptr);
}
