// Texture uploads on the current GL renderer (run under Xvfb by hand:
// xvfb-run -a -s '-screen 0 1920x1080x24' with LP_NUM_THREADS 2 and 8).
// Goals: a 128 x 128 tile through LockRect/Unlock within 1.15x of a bare
// glTexSubImage2D of the same bytes; a single-colour tile through the
// uniform test (shared, no upload) at least 10x faster than an upload.

#include "bench/GpuBenchSupport.h"
#include "gpu/GLTexture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Vorla::GPU;

namespace {

using GpuBench::sharedWidget;

// Measures texture uploads in batches of 64 and ends each batch with glFinish, so the time covers
// the GL work and not just the queuing of commands. The same noise tile goes through the texture
// class's lock and unlock and through plain GL calls, which gives a like-for-like pair; a third
// benchmark fills the lock with one value instead. Each benchmark needs the shared widget's GL
// context before it creates a texture.
constexpr int kTile = 128;

// A linear congruential generator on wrapping 32-bit arithmetic. The top byte is taken because the
// low bits of such a generator repeat after few steps, and the fixed seed gives the same 65536
// bytes on each run.
std::vector<uint8_t> noiseTile()
{
    std::vector<uint8_t> bytes(kTile * kTile * 4);
    uint32_t s = 12345;
    for (auto& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    return bytes;
}

void BM_LockRectUnlock(benchmark::State& state)
{
    if (!sharedWidget()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<uint8_t> tile = noiseTile();
    GLTexture t;
    t.Setup(kTile, kTile, 7, 1, false, 0, 0);
    TextureLock lock;
    t.LockAll(lock, false);
    // One straight copy fits only while locked rows are packed at 128 x 4 = 512 bytes, as they are
    // in the tile.
    std::copy(tile.begin(), tile.end(), lock.pixels);
    t.Unlock(lock);
    const Vorla::Detail::RectT<int> whole(0, 0, kTile, kTile);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            t.LockRect(lock, &whole, false);
            std::copy(tile.begin(), tile.end(), lock.pixels);
            t.Unlock(lock);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.SetBytesProcessed(state.iterations() * 64 * int64_t(tile.size()));
}
BENCHMARK(BM_LockRectUnlock)->Unit(benchmark::kMicrosecond);

void BM_BareTexSubImage(benchmark::State& state)
{
    if (!sharedWidget()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<uint8_t> tile = noiseTile();
    std::vector<uint8_t> copy(tile.size());
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTile, kTile, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, tile.data());
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            // This copy stands for the one into the lock's pixels, so the two benchmarks differ in
            // the upload path and not in memory traffic.
            std::copy(tile.begin(), tile.end(), copy.begin());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTile, kTile, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, copy.data());
        }
        glFinish();
    }
    glDeleteTextures(1, &name);
    state.SetItemsProcessed(state.iterations() * 64);
    state.SetBytesProcessed(state.iterations() * 64 * int64_t(tile.size()));
}
BENCHMARK(BM_BareTexSubImage)->Unit(benchmark::kMicrosecond);

void BM_SingleColourTile(benchmark::State& state)
{
    if (!sharedWidget()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLTexture t;
    t.Setup(kTile, kTile, 7, 1, false, 0, 0);
    TextureLock lock;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            t.LockAll(lock, true);
            // The fill spans rows x rowBytes, so any padding at the row ends is zeroed too.
            std::fill(lock.pixels, lock.pixels + size_t(lock.rows) * lock.rowBytes, uint8_t(0));
            t.Unlock(lock);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_SingleColourTile)->Unit(benchmark::kMicrosecond);

} // namespace
