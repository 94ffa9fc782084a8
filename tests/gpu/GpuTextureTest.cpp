// Texture objects, uploads and the single-colour cache with a GPU widget's
// context current, on Mesa under Xvfb.

#include "GpuTestSupport.h"
#include "support/LogCapture.h"
#include "gpu/GLTexture.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGL.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorla::GPU;
using TestSupport::LogCapture;
using Rect = Vorla::Detail::RectT<int>;

namespace {

// Keeps a shown window and its current context for the length of a test, so the bodies can make GL
// calls directly. SetUp needs its order: the context exists only once the window is shown, and it
// has to be current before textures are made.
class GpuTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<GpuTest::GpuWindow>();
        ASSERT_TRUE(window->show());
        ASSERT_TRUE(window->gpu()->MakeCurrent());
        // This is the object stored for the screen and not a copy, so a test that changes its
        // fields changes what its later uploads see.
        caps = GPUCaps::ForWidget(window->gpu());
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself, in which case there is no context level
        // left to give back.
        if (window)
            window->gpu()->DoneCurrent();
    }
    MonotoneCache& cache() { return window->gpu()->Context()->monotoneCache; }

    // Uploads the bytes into the whole texture.
    void upload(GLTexture& t, const std::vector<uint8_t>& bytes, bool test)
    {
        TextureLock lock;
        ASSERT_TRUE(t.LockAll(lock, test));
        // The flat copy below is right only if the locked rows follow each other without padding
        // and together are exactly as long as the input.
        ASSERT_EQ(size_t(lock.rows) * lock.rowBytes, bytes.size());
        std::copy(bytes.begin(), bytes.end(), lock.pixels);
        // The pixels are filled only now, so neither the single-colour test nor the upload can
        // happen before Unlock.
        t.Unlock(lock);
    }

    // Level `level` of the texture as B, G, R, A bytes.
    std::vector<uint8_t> readBGRA(const GLTexture& t, int level) { return GpuTest::readTextureBGRA(t.Name(), level); }

    std::unique_ptr<GpuTest::GpuWindow> window;
    GPUCaps* caps = nullptr;
};

// Reads from the texture bound at the time, so callers bind first. The start value -1 shows up in
// a failed comparison if GL gives no answer.
GLint texParam(GLenum name)
{
    GLint v = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

} // namespace

TEST_F(GpuTextureTest, SetupSizesLevelsAndReuse)
{
    GLTexture t;
    t.Setup(300, 200, 7, 1, false, 1, 1);
    // Sizes are cut down to a power of two: 300 becomes 256 and 200 becomes 128.
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 128);
    EXPECT_EQ(t.levels, 1);
    t.Setup(300, 200, 7, 1, true, 1, 1);
    // The longer side counts: 256, 128, 64, 32, 16, 8, 4, 2, 1 are 9 levels, so the highest level
    // index checked below is 8.
    EXPECT_EQ(t.levels, 9);
    upload(t, std::vector<uint8_t>(256 * 128 * 4, 0x80), false);
    ASSERT_TRUE(t.IsCreated());
    const GLuint name = t.Name();
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texParam(GL_TEXTURE_MAX_LEVEL), 8);
    t.Setup(300, 200, 7, 1, true, 2, 0);
    // Same size, format and levels: the texture keeps its name, and the filter modes passed to
    // this second Setup (2 and 0) are not taken over.
    EXPECT_EQ(t.Name(), name);
    EXPECT_EQ(t.minFilterMode, 1);
    EXPECT_EQ(t.magFilterMode, 1);

    // Filters are set on Bind only when they changed.
    t.SetMinFilterMode(2);
    t.SetMagFilterMode(0);
    // The setters only record the modes; GL sees them at this Bind.
    t.Bind();
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Another size drops the name.
    t.Setup(64, 64, 7, 1, false, 0, 0);
    EXPECT_FALSE(t.IsCreated());
    EXPECT_FALSE(glIsTexture(name));

    // One level: mode 2 is linear, mode 0 nearest.
    EXPECT_EQ(MinFilterFor(2, 1), GL_LINEAR);
    EXPECT_EQ(MinFilterFor(0, 1), GL_NEAREST);
    EXPECT_EQ(MinFilterFor(0, 3), GL_NEAREST_MIPMAP_NEAREST);
}

TEST_F(GpuTextureTest, ProcessorMipmapsWithoutTheExtension)
{
    // Taking the extension bit away has to happen before the upload, which then fills the smaller
    // levels by averaging in main memory.
    caps->extensions &= ~uint32_t(kExtGenerateMipmap);
    GLTexture t;
    t.Setup(4, 4, 1, 1, true, 0, 0);
    ASSERT_EQ(t.levels, 3);
    std::vector<uint8_t> grey(16);
    for (int i = 0; i < 16; ++i)
        grey[i] = uint8_t(i * 10);
    upload(t, grey, false);
    // Read as RGBA, a grey texel is (grey, 0, 0, 1): red is byte 2.
    const std::vector<uint8_t> l0 = readBGRA(t, 0), l1 = readBGRA(t, 1), l2 = readBGRA(t, 2);
    // Read back with four bytes a texel, the levels of 4 x 4, 2 x 2 and 1 x 1 are 64, 16 and 4
    // bytes.
    ASSERT_EQ(l0.size(), 64u);
    ASSERT_EQ(l1.size(), 16u);
    ASSERT_EQ(l2.size(), 4u);
    EXPECT_EQ(l0[5 * 4 + 2], 50);
    // Level 1: (0 + 10 + 40 + 50 + 2) / 4 = 25, ...
    const uint8_t want1[] = {25, 45, 105, 125};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l1[i * 4 + 2], want1[i]) << i;
    // Level 2 is made from the rounded values of level 1 and not from level 0: 302 / 4 = 75.
    EXPECT_EQ(l2[2], (25 + 45 + 105 + 125 + 2) / 4);
}

TEST_F(GpuTextureTest, TransparentTilesShareOneTexture)
{
    // All bytes are 0, which the uniform test reports as state -1, the same code that
    // DetectUniform returns.
    const std::vector<uint8_t> clear(128 * 128 * 4, 0);
    GLTexture a, b;
    a.Setup(128, 128, 7, 1, false, 0, 0);
    b.Setup(128, 128, 7, 1, false, 0, 0);
    upload(a, clear, true);
    upload(b, clear, true);
    EXPECT_EQ(a.state, -1);
    EXPECT_EQ(b.state, -1);
    ASSERT_TRUE(a.IsCreated());
    EXPECT_EQ(a.Name(), b.Name());
    // The second upload found the entry that the first one made, so two textures hold one name and
    // the cache still counts one.
    EXPECT_EQ(cache().Size(), 1u);
    const GLuint shared = a.Name();
    EXPECT_EQ(readBGRA(a, 0), clear);

    // An opaque tile of its own, then flat: another cache entry.
    std::vector<uint8_t> red(128 * 128 * 4);
    // The remaining bytes stay 0, so each texel is B 0, G 0, R 255, A 255: one visible colour,
    // which gives state 1.
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i + 2] = 255;
        red[i + 3] = 255;
    }
    GLTexture c;
    c.Setup(128, 128, 7, 1, false, 0, 0);
    upload(c, red, true);
    EXPECT_EQ(c.state, 1);
    EXPECT_NE(c.Name(), shared);
    EXPECT_EQ(cache().Size(), 2u);

    // Clear deletes the shared GL textures, so the objects that use their names let go of them
    // first.
    a.ReleaseName();
    b.ReleaseName();
    c.ReleaseName();
    cache().Clear();
    EXPECT_TRUE(cache().IsEmpty());
    EXPECT_FALSE(glIsTexture(shared));
    // The next transparent upload has to make a fresh entry, which shows that Clear left no stale
    // name behind.
    GLTexture d;
    d.Setup(128, 128, 7, 1, false, 0, 0);
    upload(d, clear, true);
    EXPECT_EQ(d.state, -1);
    EXPECT_EQ(cache().Size(), 1u);
}

TEST_F(GpuTextureTest, FormatFallBacks)
{
    // A card without the one- and two-channel formats.
    caps->formatSupported[0] = caps->formatSupported[1] = caps->formatSupported[2] = false;
    // With its own format refused, the grey texture is stored as RGBA: 0x40 comes back as 0x40,
    // 0x40, 0x40 with alpha 255, the same result as converting format 1 to 7.
    GLTexture grey;
    grey.Setup(4, 4, 1, 1, false, 0, 0);
    upload(grey, std::vector<uint8_t>(16, 0x40), false);
    glBindTexture(GL_TEXTURE_2D, grey.Name());
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_RGBA8);
    const std::vector<uint8_t> back = readBGRA(grey, 0);
    for (size_t i = 0; i < back.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>(back.begin() + i, back.begin() + i + 4)),
                  (std::vector<uint8_t>{0x40, 0x40, 0x40, 255}));

    // No 16-bit colour and no conversion for it: an empty shared texture.
    caps->formatSupported[3] = false;
    LogCapture log("lib.dv");
    GLTexture rgb;
    rgb.Setup(4, 4, 3, 1, false, 0, 0);
    // 4 x 4 texels of two bytes are 32 bytes. They are dropped, the state becomes -2, and the
    // texture reads back as 64 zero bytes.
    upload(rgb, std::vector<uint8_t>(32, 0x55), false);
    EXPECT_TRUE(log.criticals().contains(QStringLiteral("Convertion not found for texture format: 3\n")));
    EXPECT_EQ(rgb.state, -2);
    ASSERT_TRUE(rgb.IsCreated());
    EXPECT_EQ(readBGRA(rgb, 0), std::vector<uint8_t>(64, 0));
}

TEST_F(GpuTextureTest, RectUploadAndLockFailures)
{
    GLTexture t;
    {
        LogCapture log("lib.dv");
        TextureLock lock;
        EXPECT_FALSE(t.LockAll(lock, false));
        EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Texture not initialized\n")});
        EXPECT_EQ(lock.pixels, nullptr);
    }
    t.Setup(8, 8, 7, 1, false, 0, 0);
    // The right and bottom edges are exclusive, so this covers columns 2 to 5 and rows 2 and 3.
    const Rect inside(2, 2, 6, 4);
    {
        LogCapture log("lib.dv");
        TextureLock lock;
        // Setup only records the size and format. A partial lock needs a GL texture to update, and
        // that exists only after a whole upload.
        EXPECT_FALSE(t.LockRect(lock, &inside, false));
        EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Updated texture don't created\n")});
    }
    upload(t, std::vector<uint8_t>(8 * 8 * 4, 0x11), false);
    const GLuint name = t.Name();
    {
        LogCapture log("lib.dv");
        TextureLock lock;
        // The right edge 9 lies past the width 8. The lock is refused, and the texture keeps its
        // name.
        const Rect outside(4, 4, 9, 6);
        EXPECT_FALSE(t.LockRect(lock, &outside, false));
        EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Invalid locked rectange\n")});
        EXPECT_EQ(t.Name(), name);
    }
    TextureLock lock;
    ASSERT_TRUE(t.LockRect(lock, &inside, true));
    EXPECT_EQ(lock.mode, 0); // the test only covers whole textures
    EXPECT_EQ(lock.rows, 2);
    // Four texels of 4 bytes make a row of 16, so the two rows filled below are 32 bytes.
    EXPECT_EQ(lock.rowBytes, 16);
    std::fill(lock.pixels, lock.pixels + 32, 0x99);
    t.Unlock(lock);
    EXPECT_EQ(t.Name(), name);
    const std::vector<uint8_t> back = readBGRA(t, 0);
    // Comparing the first byte of each texel is enough, since both fills use one value for all
    // four bytes.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(back[(y * 8 + x) * 4], inside.x0 <= x && x < inside.x1 && inside.y0 <= y && y < inside.y1 ? 0x99 : 0x11)
                << x << "," << y;
}

// A whole-texture rectangle locked with the uniform test lets go of the
// name; content that is not one colour then defines a new texture in full.
TEST_F(GpuTextureTest, WholeRectWithTheUniformTestRedefinesTheTexture)
{
    GLTexture t;
    t.Setup(8, 8, 7, 1, false, 0, 0);
    upload(t, std::vector<uint8_t>(8 * 8 * 4, 0x11), false);
    const Rect whole(0, 0, 8, 8);
    TextureLock lock;
    ASSERT_TRUE(t.LockRect(lock, &whole, true));
    EXPECT_EQ(lock.mode, 1);
    // The 256 bytes take each value from 0 to 255 once, so no two texels are equal and the uniform
    // test must answer 0.
    for (int i = 0; i < 8 * 8 * 4; ++i)
        lock.pixels[i] = uint8_t(i);
    t.Unlock(lock);
    ASSERT_TRUE(t.IsCreated());
    EXPECT_EQ(t.state, 0);
    const std::vector<uint8_t> back = readBGRA(t, 0);
    ASSERT_EQ(back.size(), 256u);
    // Mismatches are counted, so a bad upload gives one failure and not up to 256.
    int wrong = 0;
    for (int i = 0; i < 256; ++i)
        wrong += back[size_t(i)] != uint8_t(i);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GpuTextureTest, HideClearsTheCacheBeforeCleanup)
{
    GLTexture t;
    t.Setup(16, 16, 7, 1, false, 0, 0);
    upload(t, std::vector<uint8_t>(16 * 16 * 4, 0), true);
    ASSERT_FALSE(cache().IsEmpty());
    // The cache still holds the entry after this; it is the hide that has to empty it.
    t.ReleaseName();
    window->gpu()->DoneCurrent();
    bool emptyAtCleanup = false;
    // The handler runs while the context still exists, which is the last moment at which the
    // cache's textures can be deleted.
    QObject::connect(window->gpu(), &GPUWidget::CleanupGPU, [&](bool) {
        emptyAtCleanup = window->gpu()->Context() && window->gpu()->Context()->monotoneCache.IsEmpty();
    });
    LogCapture log("default");
    window->hide();
    EXPECT_TRUE(emptyAtCleanup);
    EXPECT_FALSE(log.contains(QStringLiteral("MonotoneCache has texture object")));
    // The window goes while the log capture and the flag used by the handler are still alive;
    // TearDown then finds no window and does nothing.
    window.reset();
}
