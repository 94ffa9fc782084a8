// The fixed-function passes of the GPU widget, drawn inside a frame on
// Mesa under Xvfb and read back from the framebuffer.

#include "GpuTestSupport.h"
#include "gpu/CombineStage.h"
#include "gpu/GLTexture.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGL.h"

#include <QtGui/qopengl.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace Vorla::GPU;
using Vorla::ISize;
using Rect = Vorla::Detail::RectT<int>;
using Quad = std::array<FPoint, 4>;

namespace {

// The window is wide enough for 32-pixel tiles side by side and has an even split at x = 80. Tests
// that need two backgrounds put one tile at x = 20 and another at x = 100, so each lies wholly in
// its half. Moving a tile or changing a size means checking both.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A tile of 4 x 4 texels drawn at zoom 8: texel (i, j) covers the pixels
// from (x0 + 8i, y0 + 8j), and its centre pixel is 4 further.
constexpr int kZoom = 8;

// The corners run top-left, top-right, bottom-right, bottom-left with y down. Callers rely on
// index 0 being the top-left, since they pass it on as the origin of a tile.
Quad quadOf(float x0, float y0, float x1, float y1)
{
    return Quad{FPoint{x0, y0}, FPoint{x1, y0}, FPoint{x1, y1}, FPoint{x0, y1}};
}

// Covers 4 texels at zoom 8, so 32 pixels each way; the right and bottom edges lie just outside
// the tile.
Quad tileQuad(int x0, int y0)
{
    return quadOf(float(x0), float(y0), float(x0 + 4 * kZoom), float(y0 + 4 * kZoom));
}

// The sampled pixel stays clear of the texel's borders, so edge rounding can't change the result.
// For a tile at (20, 12), texel (1, 2) gives (20 + 8 + 4, 12 + 16 + 4) = (32, 32).
QPoint texelCentre(int x0, int y0, int i, int j)
{
    return QPoint(x0 + i * kZoom + kZoom / 2, y0 + j * kZoom + kZoom / 2);
}

// B, G, R, A bytes of the colours.
std::vector<uint8_t> bgra(const std::vector<QColor>& colours)
{
    // The bytes are packed without row padding, in the order of the colours, which must therefore
    // be listed row by row from the top.
    std::vector<uint8_t> out;
    for (const QColor& c : colours) {
        out.push_back(uint8_t(c.blue()));
        out.push_back(uint8_t(c.green()));
        out.push_back(uint8_t(c.red()));
        out.push_back(uint8_t(c.alpha()));
    }
    return out;
}

// A 4 x 4 tile whose four rows all hold the given texels.
std::vector<QColor> rows4(const std::vector<QColor>& row)
{
    // The result has the 16 texels that tile() needs only when the row holds exactly four.
    std::vector<QColor> out;
    for (int j = 0; j < 4; ++j)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// A 16 x 16 pattern in which every texel has a colour of its own.
QColor rampTexel(int i, int j)
{
    // Red encodes the column and green the row, in steps of 16 from 8 to 248. A pattern that is
    // off by one texel thus misses by 16, far beyond the tolerances used here. Both indices must
    // be in 0 to 15, so callers reduce them with mod() first.
    return QColor(i * 16 + 8, j * 16 + 8, 200);
}

// C++ gives a remainder the sign of the dividend, so a plain % would yield negative indices left
// of or above a pattern's origin. For example, -5 % 16 is -5, and adding 16 and reducing again
// gives 11. The modulus must be positive.
int mod(int v, int m)
{
    return ((v % m) + m) % m;
}

// Compares the three colour channels one by one with an inclusive tolerance; alpha is ignored.
bool near(const QColor& got, const QColor& want, int tolerance)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

std::string show(const QColor& c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

// A macro rather than a function, so that a failure is reported at the line of the test. The
// do/while wrapper makes it one statement that fits under a for without braces. The point and the
// wanted colour are evaluated again for a failure message, so they must be free of side effects.
#define EXPECT_PIXEL(image, point, want, tolerance)                                                            \
    do {                                                                                                       \
        const QColor got_ = QColor((image).pixel(point));                                                      \
        EXPECT_TRUE(near(got_, (want), (tolerance)))                                                           \
            << "at (" << (point).x() << ", " << (point).y() << ") got " << show(got_) << ", want " << show(want); \
    } while (0)

// Ordinary source-over blending with the alpha given apart from the colours, rounded to the
// nearest integer. Red over white at 128 / 255 gives 0 + 255 * 127 / 255 = 127 in green and blue,
// so (255, 127, 127).
QColor mix(const QColor& top, const QColor& below, double alpha)
{
    auto m = [&](int a, int b) { return int(a * alpha + b * (1.0 - alpha) + 0.5); };
    return QColor(m(top.red(), below.red()), m(top.green(), below.green()), m(top.blue(), below.blue()));
}

GLint getInt(GLenum name)
{
    // A query that fails leaves its output untouched, so the -1 remains and can't pass for one of
    // the expected values.
    GLint v = -1;
    glGetIntegerv(name, &v);
    return v;
}

// Reads the texture unit that is active at the time of the call, so callers must have selected the
// right unit first. The same holds for envInt().
std::array<GLfloat, 4> envColor()
{
    std::array<GLfloat, 4> c{};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c.data());
    return c;
}

GLint envInt(GLenum name)
{
    GLint v = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &v);
    return v;
}

// Fixture that gives each test its own window and turns a drawing function into an image. frame()
// stores the function in draw, the widget's paint signal leads to paint(), which sets up the
// projection, clears and calls it, and the picture is then read back. Tests may change the
// extension bits in caps to force other code paths; TearDown() puts them back.
class RenderPassTest : public ::testing::Test {
protected:
    // Called from SetUp(), not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual QSize windowSize() const { return QSize(kWidth, kHeight); }

    void SetUp() override
    {
        window = std::make_unique<GpuTest::GpuWindow>(windowSize());
        ASSERT_TRUE(window->show());
        gpu = window->gpu();
        caps = GPUCaps::ForWidget(gpu);
        // Tests switch code paths by clearing bits in these caps, so the driver's own set is kept
        // both for the variants and for TearDown().
        savedExtensions = caps->extensions;
        // Adds one to both counters that the signal passes by pointer; the drawing itself is done
        // by the second handler.
        QObject::connect(gpu, &GPUWidget::TestPaintGPU, [](bool, int* paints, int* present) {
            ++*paints;
            ++*present;
        });
        QObject::connect(gpu, &GPUWidget::PaintGPU, [this] { paint(); });
    }

    void TearDown() override
    {
        caps->extensions = savedExtensions;
        // Deleting GL objects needs their context to be current, so the textures are dropped here,
        // before the window is destroyed.
        if (gpu && gpu->MakeCurrent()) {
            textures.clear();
            gpu->DoneCurrent();
        }
        window.reset();
    }

    // The viewport's projection: logical pixels, y down, z from 0 to -1.
    void paint()
    {
        // The matrices are set up afresh for each paint, and the modelview mode is left selected;
        // DrawLinesPattern is later checked for returning to that mode.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, gpu->width(), gpu->height(), 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Empty outside frame(), so a repaint that comes between two frames merely clears the
        // window.
        if (draw)
            draw();
    }

    // Runs one frame with the drawing and reads the picture back (the
    // read-back paints the same drawing once more).
    QImage frame(std::function<void()> fn)
    {
        // As the function runs more than once, it must give the same picture each time, and
        // variables it writes hold the values of its last run. An ASSERT inside it leaves just
        // that function, not the test.
        draw = std::move(fn);
        EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
        const QImage image = GpuTest::readBack(gpu);
        // The functions capture locals of the test by reference, so they must not be kept for a
        // later paint, when those locals may be gone.
        draw = nullptr;
        return image;
    }

    // Creates a texture, fills it through a lock and returns a pointer that stays valid until
    // TearDown(), because the vector owns it through a unique_ptr and its growth doesn't move the
    // texture. The context is current just for the duration of the call, so this belongs before
    // frame(), not inside a drawing function.
    GLTexture* texture(int format, int w, int h, const std::vector<uint8_t>& bytes, bool repeat, bool testUniform)
    {
        EXPECT_TRUE(gpu->MakeCurrent());
        auto t = std::make_unique<GLTexture>();
        t->Setup(w, h, format, repeat ? 0 : 1, false, 0, 0);
        TextureLock lock;
        EXPECT_TRUE(t->LockAll(lock, testUniform));
        // The copy below takes the bytes as one block, so the locked memory must have no row
        // padding and the caller must supply exactly rows * rowBytes bytes. A 4 x 4 tile takes 64
        // bytes in format 7 and 16 in format 0 or 1.
        EXPECT_EQ(size_t(lock.rows) * lock.rowBytes, bytes.size());
        std::copy(bytes.begin(), bytes.end(), lock.pixels);
        t->Unlock(lock);
        gpu->DoneCurrent();
        textures.push_back(std::move(t));
        return textures.back().get();
    }

    // Takes 16 colours in row order and doesn't repeat at its edges. Format 7 is the four-byte
    // layout that bgra() produces.
    GLTexture* tile(const std::vector<QColor>& texels) { return texture(7, 4, 4, bgra(texels), false, false); }
    // A one-channel mask tile (alpha format) whose rows hold the values.
    GLTexture* maskTile(const std::vector<uint8_t>& row, bool testUniform = false)
    {
        // One byte per texel, so the row must hold four values to make the 16 bytes of the tile.
        std::vector<uint8_t> bytes;
        for (int j = 0; j < 4; ++j)
            bytes.insert(bytes.end(), row.begin(), row.end());
        return texture(0, 4, 4, bytes, false, testUniform);
    }
    // Runs the body with the caps' squaring blend factors and with them
    // forced off.
    void withAndWithoutBlendSquare(const std::function<void()>& body)
    {
        // The first round uses the driver's own bits rather than setting the bit, so a sequence
        // that the driver lacks isn't forced on. The bit stays cleared after the second round
        // until TearDown() restores it.
        for (bool blendSquare : {true, false}) {
            SCOPED_TRACE(blendSquare ? "squaring sequence" : "without blend-square");
            caps->extensions = blendSquare ? savedExtensions : savedExtensions & ~uint32_t(kExtBlendSquare);
            body();
        }
    }
    static void blackRightHalf()
    {
        // Must be drawn before the pass under test, which inverts what is already in the
        // framebuffer. The current GL colour stays black afterwards.
        glColor4f(0, 0, 0, 1);
        glRectf(kWidth / 2, 0, kWidth, kHeight);
    }

    // The alpha channel as grey into one quad and in three levels into the
    // other.
    void drawAlphaViews(const Quad& grey, const Quad& levels, const ISize& content, GLTexture* t)
    {
        // The two views are separate passes, and the first is ended before the second begins. Each
        // takes the top-left corner of its own quad as the origin.
        ASSERT_TRUE(gpu->BeginAlphaAsGray());
        gpu->DrawAlphaAsGrayTile(grey.data(), grey[0], content, t);
        gpu->EndAlphaAsGray();
        ASSERT_TRUE(gpu->BeginAlphaThreeLevel());
        gpu->DrawAlphaThreeLevelTile(levels.data(), levels[0], content, t);
        gpu->EndAlphaThreeLevel();
    }
    GLTexture* rampPattern()
    {
        std::vector<QColor> texels;
        // The row index runs in the outer loop, to match the row order of the texture. Repeat is
        // on because the passes continue this pattern past its 16 texels.
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                texels.push_back(rampTexel(i, j));
        return texture(7, 16, 16, bgra(texels), true, false);
    }

    std::unique_ptr<GpuTest::GpuWindow> window;
    // Not owned; it comes from the window and must not be used once that is reset.
    GPUWidget* gpu = nullptr;
    GPUCaps* caps = nullptr;
    uint32_t savedExtensions = 0;
    QColor background = Qt::white;
    std::function<void()> draw;
    std::vector<std::unique_ptr<GLTexture>> textures;
};

// The size of a tile's content in texels. With the 32-pixel quads of tileQuad() it sets the zoom
// of 8 on which texelCentre() depends.
const ISize kContent(4, 4);

} // namespace

// ---------------------------------------------------------------------------
// Tile passes

TEST_F(RenderPassTest, CheckerUnderlayShowsThePatternThroughTransparentTexels)
{
    GLTexture* pattern = rampPattern();
    const QColor blue(0, 0, 255);
    // The transparent texels keep the blue colour, so a pass that ignored alpha would show blue
    // there instead of the pattern.
    QColor clear = blue;
    clear.setAlpha(0);
    QColor half = blue;
    half.setAlpha(128);
    GLTexture* t = tile(rows4({clear, blue, half, clear}));
    const int x0 = 20, y0 = 12;
    // An origin off the tile's corner proves that the pattern is anchored to the origin and not to
    // the tile. Here it is (15, 9), so the tile's first pixel (20, 12) must show pattern texel (5,
    // 3).
    const FPoint origin{float(x0 - 5), float(y0 - 3)};
    const Quad q = tileQuad(x0, y0);
    auto expectedPattern = [&](int x, int y) { return rampTexel(mod(x - (x0 - 5), 16), mod(y - (y0 - 3), 16)); };

    // Both names of the combine extension give the same picture.
    for (bool arb : {true, false}) {
        SCOPED_TRACE(arb ? "ARB combine" : "EXT combine");
        caps->extensions = arb ? savedExtensions : savedExtensions & ~uint32_t(kExtARBCombine);
        const QImage image = frame([&] {
            ASSERT_TRUE(gpu->BeginCheckerUnderlay(pattern));
            // The pattern is registered with the widget between begin and end, and end must clear
            // it again.
            EXPECT_EQ(gpu->PassPattern(), pattern);
            gpu->DrawCheckerUnderlayTile(q.data(), origin, kContent, t);
            gpu->EndCheckerUnderlay();
            EXPECT_EQ(gpu->PassPattern(), nullptr);
        });
        // Every pixel of a transparent texel shows the pattern anchored to
        // the origin.
        for (int y = y0; y < y0 + kZoom; ++y)
            for (int x = x0; x < x0 + kZoom; ++x)
                EXPECT_PIXEL(image, QPoint(x, y), expectedPattern(x, y), 0);
        EXPECT_PIXEL(image, texelCentre(x0, y0, 1, 2), blue, 0);
        // This is pixel (40, 24), whose offset from the origin is (25, 15), so pattern texel (9,
        // 15) with colour (152, 248, 200). Blue at 128 / 255 over it gives (76, 124, 228).
        const QPoint p = texelCentre(x0, y0, 2, 1);
        EXPECT_PIXEL(image, p, mix(blue, expectedPattern(p.x(), p.y()), 128 / 255.0), 2);
    }
}

TEST_F(RenderPassTest, TileOpacity)
{
    const QColor red(255, 0, 0);
    QColor halfRed = red;
    halfRed.setAlpha(128);
    GLTexture* translucent = tile(rows4({halfRed, halfRed, halfRed, halfRed}));
    GLTexture* opaque = tile(rows4({red, red, red, red}));
    GLTexture* grey = texture(1, 4, 4, std::vector<uint8_t>(16, 0), false, false); // no alpha, black
    GLTexture* skipped = tile(rows4({red, red, red, red}));
    // The state is set by hand although the texels are red, so if the pass failed to skip the
    // tile, red would show on the white background.
    skipped->state = -1;

    struct Case {
        const char* name;
        GLTexture* texture;
        int format;
        float opacity;
        QColor want;
    };
    // Opacity and texel alpha multiply: 0.5 * 128 / 255 is about 0.251, which turns white into
    // (255, 191, 191). The value 0.999995 lies so near 1 that the pass treats it as full opacity,
    // and 7.0 must not make the half-transparent texels more opaque than their own alpha.
    const Case cases[] = {
        {"opacity just below 1 is ignored", translucent, 7, 0.999995f, mix(red, Qt::white, 128 / 255.0)},
        {"half on a format without alpha", grey, 1, 0.5f, mix(Qt::black, Qt::white, 0.5)},
        {"half on a format with alpha", opaque, 7, 0.5f, mix(red, Qt::white, 0.5)},
        {"half times the texel alpha", translucent, 7, 0.5f, mix(red, Qt::white, 0.5 * 128 / 255.0)},
        {"above 1 is clamped", translucent, 7, 7.0f, mix(red, Qt::white, 128 / 255.0)},
        {"a uniform tile that needs no drawing", skipped, 7, 1.0f, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLint alphaFunction = -1;
        const QImage image = frame([&] {
            ASSERT_TRUE(gpu->BeginTileOpacity(c.format, c.opacity));
            // Has to be read between begin and end, while the state of the pass is in force.
            alphaFunction = envInt(GL_COMBINE_ALPHA);
            const Quad q = tileQuad(10, 10);
            gpu->DrawTileOpacityTile(q.data(), q[0], kContent, c.texture);
            gpu->EndTileOpacity();
        });
        // At full opacity the texel alpha is to be taken as it is. Three of the cases come here:
        // 0.999995, 7.0 and 1.0.
        if (c.opacity > 0.99999f) {
            EXPECT_EQ(alphaFunction, GL_REPLACE);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_PIXEL(image, texelCentre(10, 10, i, i), c.want, 1);
    }

    // Too faint to draw.
    frame([&] {
        // When begin returns false, end isn't called, so the refused call must leave blending and
        // texturing off by itself.
        EXPECT_FALSE(gpu->BeginTileOpacity(7, 0.000009f));
        EXPECT_FALSE(gpu->BeginTileOpacity(7, -1.0f));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    });
}

TEST_F(RenderPassTest, PatternByAlphaShowsThePatternWhereTheImageHasAlpha)
{
    GLTexture* pattern = rampPattern();
    QColor clear(Qt::red);
    clear.setAlpha(0);
    GLTexture* t = tile(rows4({QColor(Qt::red), clear, QColor(Qt::red), clear}));
    GLTexture* skipped = tile(rows4({QColor(Qt::red), QColor(Qt::red), QColor(Qt::red), QColor(Qt::red)}));
    // Another non-drawing state than the -1 used for the opacity pass; this tile must be left out
    // as well, although its texels are opaque red.
    skipped->state = -2;
    const int x0 = 40, y0 = 30;
    const Quad q = tileQuad(x0, y0);
    const Quad q2 = tileQuad(x0 + 40, y0);
    const FPoint origin{0.0f, 0.0f};

    for (float opacity : {1.0f, 0.5f}) {
        SCOPED_TRACE(opacity);
        std::array<GLfloat, 4> env{};
        const QImage image = frame([&] {
            // A colour the pass must leave alone at full opacity.
            SelectTextureUnit(1);
            // Set on unit 1 before the pass begins. The values are exact binary fractions, so they
            // can be compared for equality later.
            SetEnvColor(0.25f, 0.5f, 0.75f, 0.125f);
            SelectTextureUnit(0);
            ASSERT_TRUE(gpu->BeginPatternByAlpha(pattern, opacity));
            // Begin leaves unit 1 active, which is why envColor() on the next line reads the
            // colour of that unit.
            EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
            env = envColor();
            gpu->DrawPatternByAlphaTile(q.data(), origin, kContent, t);
            gpu->DrawPatternByAlphaTile(q2.data(), origin, kContent, skipped);
            gpu->EndPatternByAlpha();
        });
        // At full opacity the colour set beforehand must survive; at 0.5 the pass stores its
        // opacity in the alpha of the environment colour, with white in the other channels.
        const std::array<GLfloat, 4> want =
            opacity == 1.0f ? std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 0.125f} : std::array<GLfloat, 4>{1, 1, 1, 0.5f};
        EXPECT_EQ(env, want);
        // With the origin at (0, 0) the pattern index is simply the pixel modulo 16. This pixel is
        // (44, 42), so texel (12, 10) with colour (200, 168, 200), and at opacity 0.5 over white
        // it becomes (228, 212, 228).
        const QPoint opaque = texelCentre(x0, y0, 0, 1);
        EXPECT_PIXEL(image, opaque, mix(rampTexel(mod(opaque.x(), 16), mod(opaque.y(), 16)), Qt::white, opacity), 1);
        EXPECT_PIXEL(image, texelCentre(x0, y0, 1, 1), Qt::white, 0);
        EXPECT_PIXEL(image, texelCentre(x0 + 40, y0, 0, 0), Qt::white, 0);
    }
    frame([&] { EXPECT_FALSE(gpu->BeginPatternByAlpha(pattern, 0.0f)); });
}

TEST_F(RenderPassTest, AlphaAsGrayAndThreeLevels)
{
    auto red = [](int alpha) {
        QColor c(Qt::red);
        c.setAlpha(alpha);
        return c;
    };
    // The texels are red, so any of their colour leaking into the views would break the grey. The
    // tinted background chosen below likewise shows a pixel that wasn't drawn, even where alpha is
    // 0 and black is expected.
    GLTexture* t = tile(rows4({red(128), red(0), red(255), red(64)}));
    const Quad grayQuad = tileQuad(10, 10);
    const Quad levelQuad = tileQuad(60, 10);
    background = QColor(40, 90, 140);
    const QImage image = frame([&] { drawAlphaViews(grayQuad, levelQuad, kContent, t); });
    const int alphas[4] = {128, 0, 255, 64};
    // Alpha 0 gives black and 255 gives white, while 64 and 128 both give the same middle grey of
    // 128.
    const QColor levels[4] = {QColor(Qt::darkGray), QColor(Qt::black), QColor(Qt::white), QColor(Qt::darkGray)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(alphas[i]);
        EXPECT_PIXEL(image, texelCentre(10, 10, i, 0), QColor(alphas[i], alphas[i], alphas[i]), 0);
        EXPECT_PIXEL(image, texelCentre(60, 10, i, 3), levels[i], 0);
    }
}

TEST_F(RenderPassTest, MaskTint)
{
    GLTexture* pattern = rampPattern();
    GLTexture* mask = maskTile({255, 0, 255, 0});
    GLTexture* empty = maskTile({0, 0, 0, 0}, true);
    // The last case relies on this tile being marked uniform by the test in LockAll(); without the
    // mark it wouldn't show that the tint draws such tiles too.
    ASSERT_EQ(empty->state, -1);
    const QColor effect(255, 0, 0, 128);
    const QColor tinted = mix(QColor(255, 0, 0), Qt::white, 128 / 255.0);
    QColor transparent(Qt::red);
    transparent.setAlpha(0);
    const FPoint origin{0.0f, 0.0f};

    struct Case {
        const char* name;
        QColor colour;
        bool direct;
        GLTexture* texture;
        QColor high;  // where the mask is set
        QColor low;   // where it is clear; invalid: the pattern
    };
    // A direct tint colours the texels where the mask is set, an inverse one those where it is
    // clear. When the colour is fully transparent, the pattern takes its place. An invalid
    // QColor() in the table stands for that pattern, whose colour depends on the pixel and is
    // looked up below.
    const Case cases[] = {
        {"direct", effect, true, mask, tinted, Qt::white},
        {"inverse", effect, false, mask, Qt::white, tinted},
        {"transparent colour, direct", transparent, true, mask, QColor(), Qt::white},
        {"transparent colour, inverse", transparent, false, mask, Qt::white, QColor()},
        // A uniform empty mask is drawn all the same.
        {"inverse over an empty tile", QColor(0, 0, 255), false, empty, QColor(0, 0, 255), QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x0 = 24, y0 = 40;
        const Quad q = tileQuad(x0, y0);
        const QImage image = frame([&] {
            ASSERT_TRUE(gpu->BeginMaskTint(pattern, c.colour, c.direct));
            EXPECT_EQ(gpu->PassColor(), c.colour);
            gpu->DrawMaskTintTile(q.data(), origin, kContent, c.texture);
            gpu->EndMaskTint();
            EXPECT_EQ(gpu->PassPattern(), nullptr);
        });
        for (int i = 0; i < 4; ++i) {
            const QPoint p = texelCentre(x0, y0, i, 2);
            // The mask is set in columns 0 and 2. For the empty tile this is false in all four
            // columns, so just its low colour is used.
            const bool set = c.texture == mask && i % 2 == 0;
            const QColor want = set ? c.high : c.low;
            // Column 0 is sampled at (28, 60), so where the pattern is expected there it is texel
            // (12, 12), with colour (200, 200, 200).
            EXPECT_PIXEL(image, p, want.isValid() ? want : rampTexel(mod(p.x(), 16), mod(p.y(), 16)), 1);
        }
    }
    // With a transparent colour and no pattern there is nothing to draw, so begin must refuse.
    frame([&] { EXPECT_FALSE(gpu->BeginMaskTint(nullptr, transparent, true)); });
}

TEST_F(RenderPassTest, ContrastMaskInvertsUnderTheMask)
{
    GLTexture* mask = maskTile({255, 0, 255, 0});
    GLTexture* skipped = maskTile({255, 255, 255, 255});
    // The mask values are all 255, so the white expected at this tile proves that it was skipped:
    // a drawn one would turn black.
    skipped->state = -1;
    // White on the left, black on the right; one tile over each.
    const Quad overWhite = tileQuad(20, 20);
    const Quad overBlack = tileQuad(100, 20);
    const Quad skippedQuad = tileQuad(20, 70);
    withAndWithoutBlendSquare([&] {
        const QImage image = frame([&] {
            blackRightHalf();
            ASSERT_TRUE(gpu->BeginContrastMask());
            for (const Quad* q : {&overWhite, &overBlack})
                gpu->DrawContrastMaskTile(q->data(), (*q)[0], kContent, mask);
            gpu->DrawContrastMaskTile(skippedQuad.data(), skippedQuad[0], kContent, skipped);
            gpu->EndContrastMask();
        });
        for (int i = 0; i < 4; ++i) {
            const bool set = i % 2 == 0;
            // Columns 0 and 2 turn white to black and black to white, and the columns between them
            // keep the background.
            EXPECT_PIXEL(image, texelCentre(20, 20, i, 1), set ? Qt::black : Qt::white, 0);
            EXPECT_PIXEL(image, texelCentre(100, 20, i, 1), set ? Qt::white : Qt::black, 0);
            EXPECT_PIXEL(image, texelCentre(20, 70, i, 1), Qt::white, 0);
        }
    });
}

// Two tiles far from the origin, where the pattern's period wraps inside the
// first one in both directions: the pattern runs on across both unbroken.
TEST_F(RenderPassTest, PatternStaysContinuousAcrossTheWrap)
{
    GLTexture* pattern = rampPattern();
    QColor clear(Qt::red);
    clear.setAlpha(0);
    GLTexture* t = tile(std::vector<QColor>(16, clear));
    // (x - originX) / 16 is a multiple of 16 at x = 16, and likewise at y = 8.
    const FPoint origin{16.0f - 256.0f * 1000.0f, 8.0f - 256.0f * 500.0f};
    const Quad a = quadOf(0, 0, 32, 32);
    const Quad b = quadOf(32, 0, 64, 32);
    const QImage image = frame([&] {
        ASSERT_TRUE(gpu->BeginCheckerUnderlay(pattern));
        gpu->DrawCheckerUnderlayTile(a.data(), origin, kContent, t);
        gpu->DrawCheckerUnderlayTile(b.data(), origin, kContent, t);
        gpu->EndCheckerUnderlay();
    });
    // Written before the check, so there is a picture to look at when the count is wrong.
    EXPECT_FALSE(GpuTest::writeScreenshot(image, QStringLiteral("render_pass_pattern_wrap")).isEmpty());
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (QColor(image.pixel(x, y)) != rampTexel(mod(x - 16, 16), mod(y - 8, 16)))
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

// After every tile pass the units, blending and the alpha test are back to
// the defaults of a new context, with either name of the combine extension.
TEST_F(RenderPassTest, TilePassesRestoreTheirState)
{
    GLTexture* pattern = rampPattern();
    GLTexture* t = tile(rows4({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::white)}));
    const Quad q = tileQuad(10, 10);
    const FPoint o = q[0];
    using TileOp = void (GPUWidget::*)(const FPoint*, const FPoint&, const ISize&, GLTexture*);
    using EndOp = void (GPUWidget::*)();
    struct Pass {
        const char* name;
        // The begin methods take different arguments, so they are wrapped in functions, while the
        // tile and end methods share their signatures and fit member pointers.
        std::function<bool()> begin;
        TileOp tile;
        EndOp end;
    };
    GPUWidget* g = gpu;
    const Pass passes[] = {
        {"CheckerUnderlay", [&] { return g->BeginCheckerUnderlay(pattern); }, &GPUWidget::DrawCheckerUnderlayTile,
         &GPUWidget::EndCheckerUnderlay},
        {"PatternByAlpha", [&] { return g->BeginPatternByAlpha(pattern, 0.5f); },
         &GPUWidget::DrawPatternByAlphaTile, &GPUWidget::EndPatternByAlpha},
        {"TileOpacity", [&] { return g->BeginTileOpacity(7, 0.5f); }, &GPUWidget::DrawTileOpacityTile,
         &GPUWidget::EndTileOpacity},
        {"AlphaAsGray", [&] { return g->BeginAlphaAsGray(); }, &GPUWidget::DrawAlphaAsGrayTile,
         &GPUWidget::EndAlphaAsGray},
        {"AlphaThreeLevel", [&] { return g->BeginAlphaThreeLevel(); }, &GPUWidget::DrawAlphaThreeLevelTile,
         &GPUWidget::EndAlphaThreeLevel},
        {"MaskTint", [&] { return g->BeginMaskTint(pattern, QColor(255, 0, 0, 128), true); },
         &GPUWidget::DrawMaskTintTile, &GPUWidget::EndMaskTint},
        {"MaskTint transparent", [&] { return g->BeginMaskTint(pattern, QColor(255, 0, 0, 0), false); },
         &GPUWidget::DrawMaskTintTile, &GPUWidget::EndMaskTint},
        {"ContrastMask", [&] { return g->BeginContrastMask(); }, &GPUWidget::DrawContrastMaskTile,
         &GPUWidget::EndContrastMask},
    };
    for (bool arb : {true, false}) {
        // The second round turns off blend-square along with the ARB name, so the alternative
        // sequence is checked for leftovers too.
        caps->extensions = arb ? savedExtensions : savedExtensions & ~uint32_t(kExtARBCombine | kExtBlendSquare);
        for (const Pass& pass : passes) {
            SCOPED_TRACE(std::string(pass.name) + (arb ? ", ARB" : ", EXT"));
            frame([&] {
                ASSERT_TRUE(pass.begin());
                (g->*pass.tile)(q.data(), o, kContent, t);
                (g->*pass.end)();
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                // Must be read before the unit is switched below, which would hide a pass that
                // ended on the wrong unit.
                EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
                EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
                SelectTextureUnit(1);
                EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
                // The remaining checks and whatever draws next in the frame expect unit 0 to be
                // active.
                SelectTextureUnit(0);
                EXPECT_FALSE(glIsEnabled(GL_BLEND));
                EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
                EXPECT_EQ(getInt(GL_BLEND_DST), GL_ZERO);
                EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
                // The expected resting state is GL_GREATER with reference 0, even though the test
                // is disabled; GL itself would start with GL_ALWAYS. Code that enables the alpha
                // test can thus count on texels with alpha 0 being dropped.
                EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), GL_GREATER);
                GLfloat ref = -1.0f;
                glGetFloatv(GL_ALPHA_TEST_REF, &ref);
                EXPECT_EQ(ref, 0.0f);
                EXPECT_EQ(gpu->PassPattern(), nullptr);
            });
        }
    }
}

// ---------------------------------------------------------------------------
// Depth mask

TEST_F(RenderPassTest, DepthMaskLimitsDrawingToTheMarkedRectangles)
{
    const std::vector<Rect> marked = {Rect(10, 10, 30, 40), Rect(80, 50, 120, 70)};
    const Quad everything = quadOf(0, 0, kWidth, kHeight);
    // The order matters: begin clears the depth to the given value, the rectangles mark their
    // area, UseDepthMask() switches from marking to limited drawing, and end releases the mask.
    auto sequence = [&] {
        gpu->BeginDepthMask(true, 1.0f);
        gpu->DrawMaskRects(marked);
        gpu->UseDepthMask();
        gpu->FillQuadColored(everything.data(), Qt::red);
        gpu->EndDepthMask();
    };
    // Without depth bits the mask has no effect, and the first half of the test would check
    // nothing.
    ASSERT_GT(gpu->Context()->format.depthBits, 0);
    const QImage masked = frame(sequence);
    // These are the first and last pixels of each rectangle. The right and bottom edges are
    // exclusive, so (29, 39) is inside while (30, 20) and (100, 70) are outside.
    for (const QPoint& p : {QPoint(10, 10), QPoint(29, 39), QPoint(80, 50), QPoint(119, 69)})
        EXPECT_PIXEL(masked, p, Qt::red, 0);
    for (const QPoint& p : {QPoint(9, 10), QPoint(30, 20), QPoint(50, 45), QPoint(120, 69), QPoint(100, 70)})
        EXPECT_PIXEL(masked, p, Qt::white, 0);

    // A clear to 0.0 gives the shapes of the mask the far depth; drawing
    // goes back to depth 0.
    frame([&] {
        gpu->BeginDepthMask(true, 0.0f);
        // With the projection of paint(), z = -1 maps to depth 1 and z = 0 to depth 0, so the mask
        // shapes lie on the side opposite the cleared value.
        EXPECT_EQ(gpu->ShapeDepth(), -1.0f);
        gpu->UseDepthMask();
        EXPECT_EQ(gpu->ShapeDepth(), 0.0f);
        gpu->EndDepthMask();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    });

    // A context without depth bits draws unmasked and keeps its state.
    gpu->Context()->format.depthBits = 0;
    const QImage unmasked = frame([&] {
        gpu->BeginDepthMask(true, 0.0f);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLboolean writes[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, writes);
        EXPECT_TRUE(writes[0] && writes[1] && writes[2] && writes[3]);
        EXPECT_EQ(getInt(GL_DEPTH_WRITEMASK), GL_FALSE);
        EXPECT_EQ(gpu->ShapeDepth(), 0.0f);
        // The rectangles are meant for the depth buffer alone, so they must not show up as colour
        // even when there is no mask.
        gpu->DrawMaskRects(marked);
        gpu->EndDepthMask();
    });
    EXPECT_PIXEL(unmasked, QPoint(15, 15), Qt::white, 0);
    const QImage plain = frame(sequence);
    // The last two points lie outside the marked rectangles; they are red now because the fill
    // isn't limited.
    for (const QPoint& p : {QPoint(15, 15), QPoint(50, 45), QPoint(159, 119)})
        EXPECT_PIXEL(plain, p, Qt::red, 0);
}

// ---------------------------------------------------------------------------
// Lines and fills

namespace {

// The lengths of the runs of pixels of row y, from x0 on, that differ from
// the background.
std::vector<int> runs(const QImage& image, int y, int x0, int x1, const QColor& background)
{
    std::vector<int> out;
    int run = 0;
    for (int x = x0; x < x1; ++x) {
        if (QColor(image.pixel(x, y)) != background) {
            ++run;
        } else if (run) {
            out.push_back(run);
            run = 0;
        }
    }
    // A run that reaches the end of the range has no background pixel to close it. Without this, a
    // solid line would give an empty list instead of {96}.
    if (run)
        out.push_back(run);
    return out;
}

} // namespace

TEST_F(RenderPassTest, DrawLinesColored)
{
    const std::array<FPoint, 2> line{FPoint{0.0f, 20.0f}, FPoint{float(kWidth), 20.0f}};
    struct Case {
        const char* name;
        int32_t stipple;
        QColor colour;
        std::vector<int> runs;  // within pixels 0 .. 95
    };
    // The low 16 bits are the dash pattern and the bits above them its repeat factor. 0x000F draws
    // 4 pixels and leaves 12 blank, so 96 pixels hold six runs. With factor 3 each bit lasts 3
    // pixels, giving 12 drawn and 36 blank, hence two runs.
    const Case cases[] = {
        {"solid", 0x1FFFF, Qt::black, {96}},
        {"no pattern", 0, Qt::black, {}},
        {"dashes", 0x1000F, Qt::black, {4, 4, 4, 4, 4, 4}},
        {"dashes, factor 0 counts as 1", 0x0000F, Qt::black, {4, 4, 4, 4, 4, 4}},
        {"dashes three times as long", 0x3000F, Qt::black, {12, 12}},
        {"transparent", 0x1FFFF, QColor(0, 0, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = frame([&] {
            gpu->DrawLinesColored(line.data(), 2, false, c.colour, c.stipple, 1.0f);
            EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
        });
        EXPECT_EQ(runs(image, 20, 0, 96, Qt::white), c.runs);
        // The row above must stay untouched, which shows that a line of width 1 on a whole
        // coordinate covers a single row there.
        EXPECT_EQ(runs(image, 19, 0, 96, Qt::white), std::vector<int>{});
    }

    // A half-transparent colour blends; a wide strip; state comes back.
    const std::array<FPoint, 3> strip{FPoint{10.0f, 60.0f}, FPoint{100.0f, 60.0f}, FPoint{100.0f, 100.0f}};
    const QImage image = frame([&] {
        gpu->DrawLinesColored(line.data(), 2, false, QColor(255, 0, 0, 128), 0x1FFFF, 1.0f);
        gpu->DrawLinesColored(strip.data(), 3, true, Qt::blue, 0x1FFFF, 3.0f);
        GLfloat width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 1.0f);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    });
    EXPECT_PIXEL(image, QPoint(50, 20), mix(Qt::red, Qt::white, 128 / 255.0), 1);
    // Width 3 covers rows 59 to 61 around y = 60.
    for (const QPoint& p : {QPoint(50, 59), QPoint(50, 60), QPoint(50, 61), QPoint(100, 80)})
        EXPECT_PIXEL(image, p, Qt::blue, 0);
    EXPECT_PIXEL(image, QPoint(50, 63), Qt::white, 0);
}

TEST_F(RenderPassTest, DrawLinesPatternMovesWithTheAnimationStamp)
{
    GLTexture* pattern = rampPattern();
    const std::array<FPoint, 2> line{FPoint{0.0f, 40.0f}, FPoint{float(kWidth), 40.0f}};
    struct Case {
        const char* name;
        uint64_t stamp;
        QColor colour;
        double shift;   // in texels of the 16-texel pattern
        bool tinted;
    };
    // The pattern moves by its full length for every 10000 units of the stamp. So 12345 shifts it
    // by 0.2345 * 16 = 3.752 texels, and 20000 is back at the start. White and black both show the
    // pattern as it is, while green multiplies it.
    const Case cases[] = {
        {"white", 0, Qt::white, 0.0, false},
        {"black shows the pattern too", 0, Qt::black, 0.0, false},
        {"stamp 12345", 12345, Qt::white, 0.2345 * 16, false},
        {"a colour modulates", 20000, QColor(0, 255, 0), 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu->SetAnimationStamp(c.stamp);
        const QImage image = frame([&] {
            // The method draws with the line width its caller has set and must leave it alone, so
            // the test sets 2 and returns to 1 itself.
            glLineWidth(2.0f);
            gpu->DrawLinesPattern(line.data(), 2, false, pattern, c.colour);
            GLfloat width = 0.0f;
            glGetFloatv(GL_LINE_WIDTH, &width);
            EXPECT_EQ(width, 2.0f);
            glLineWidth(1.0f);
            EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
            GLfloat m[16];
            glGetFloatv(GL_TEXTURE_MATRIX, m);
            // Element 12 is the x translation of the column-major matrix. A leftover shift would
            // displace the textures of whatever is drawn later.
            EXPECT_EQ(m[12], 0.0f);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        });
        // The pixel centre lies 1/8 pixel past the line's vertex.
        for (int x = 8; x < 120; ++x) {
            // For pixel 8 and a shift of 3.752 this is floor(8.125 - 3.752) = 4, so the expected
            // red is 4 * 16 + 8 = 72. The lines use row 0 of the pattern.
            const int texel = mod(int(std::floor(x + 0.125 - c.shift)), 16);
            QColor want = rampTexel(texel, 0);
            if (c.tinted)
                want = QColor(0, want.green(), 0);
            const QColor got(image.pixel(x, 40));
            EXPECT_EQ(got.red(), want.red()) << x;
            EXPECT_EQ(got.blue(), want.blue()) << x;
        }
    }
    gpu->SetAnimationStamp(0);
}

TEST_F(RenderPassTest, DrawLinesContrastInvertsWhatLiesBelow)
{
    const std::array<FPoint, 2> line{FPoint{0.0f, 30.0f}, FPoint{float(kWidth), 30.0f}};
    withAndWithoutBlendSquare([&] {
        const QImage image = frame([&] {
            blackRightHalf();
            gpu->DrawLinesContrast(line.data(), 2, false, 0x1FFFF, 1.0f);
            // If this call drew, it would invert the line a second time and bring back the
            // background, and the checks at y = 30 would fail.
            gpu->DrawLinesContrast(line.data(), 2, false, 0, 1.0f); // draws nothing
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_EQ(getInt(GL_BLEND_DST), GL_ZERO);
        });
        EXPECT_PIXEL(image, QPoint(20, 30), Qt::black, 0);
        EXPECT_PIXEL(image, QPoint(120, 30), Qt::white, 0);
        EXPECT_PIXEL(image, QPoint(20, 31), Qt::white, 0);
        EXPECT_PIXEL(image, QPoint(120, 31), Qt::black, 0);
    });
}

TEST_F(RenderPassTest, FillsCoverTheirShapes)
{
    const Quad quad = quadOf(10, 10, 50, 30);
    const FPoint centre{100.0f, 60.0f};
    // With the centre these make two triangles, and the fan isn't closed, so nothing may appear
    // below y = 60. The slanted edges are x - y = 80 on the right and x + y = 120 on the left:
    // (130, 55) lies just inside, (70, 30) outside.
    const std::array<FPoint, 3> fan{FPoint{140.0f, 60.0f}, FPoint{100.0f, 20.0f}, FPoint{60.0f, 60.0f}};
    const Quad translucent = quadOf(10, 80, 50, 100);
    const QImage image = frame([&] {
        gpu->FillQuadColored(quad.data(), Qt::blue);
        gpu->FillFanColored(centre, fan.data(), 3, Qt::green);
        gpu->FillQuadColored(translucent.data(), QColor(255, 0, 0, 128));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    });
    EXPECT_FALSE(GpuTest::writeScreenshot(image, QStringLiteral("render_pass_fills")).isEmpty());
    EXPECT_PIXEL(image, QPoint(10, 10), Qt::blue, 0);
    EXPECT_PIXEL(image, QPoint(49, 29), Qt::blue, 0);
    // The right edge is exclusive: 49 is the last blue column.
    EXPECT_PIXEL(image, QPoint(50, 20), Qt::white, 0);
    EXPECT_PIXEL(image, QPoint(100, 50), Qt::green, 0);
    EXPECT_PIXEL(image, QPoint(130, 55), Qt::green, 0);
    EXPECT_PIXEL(image, QPoint(100, 62), Qt::white, 0);
    EXPECT_PIXEL(image, QPoint(70, 30), Qt::white, 0);
    EXPECT_PIXEL(image, QPoint(30, 90), mix(Qt::red, Qt::white, 128 / 255.0), 1);
}

// ---------------------------------------------------------------------------
// A view as the user sees it

namespace {

// The same fixture with a larger window, since the gallery's 128-pixel views wouldn't fit into the
// usual one.
class RenderPassGallery : public RenderPassTest {
protected:
    QSize windowSize() const override { return QSize(320, 240); }
};

} // namespace

// An image with an alpha ramp over the checker pattern, a round mask tinted
// outside and outlined with moving hatch lines, the alpha views, a dashed
// frame, a contrast line and a pie. Written as a screenshot to look at.
TEST_F(RenderPassGallery, AViewOfEveryPass)
{
    std::vector<QColor> checker, image, disc, hatch;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            // Blocks of 8 x 8 texels alternate between white and light grey, with grey at the top
            // left.
            checker.push_back(((i / 8) + (j / 8)) % 2 ? QColor(255, 255, 255) : QColor(214, 214, 214));
            // Alpha grows by 20 a row and is capped at 255 from row 13 on, so the top row is fully
            // transparent and the bottom one opaque.
            image.push_back(QColor(40 + i * 13, 120, 230 - i * 12, qMin(255, j * 20)));
            // Doubling keeps the circle's centre, which lies between texels 7 and 8, in whole
            // numbers. The limit of 160 corresponds to a radius of about 6.3 texels.
            const int dx = 2 * i - 15, dy = 2 * j - 15;
            disc.push_back(QColor(0, 0, 0, dx * dx + dy * dy < 160 ? 255 : 0));
        }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            hatch.push_back((i + j) % 4 < 2 ? QColor(Qt::white) : QColor(Qt::black));
    GLTexture* checkerA = texture(7, 16, 16, bgra(checker), true, false);
    GLTexture* picture = texture(7, 16, 16, bgra(image), false, false);
    GLTexture* mask = texture(7, 16, 16, bgra(disc), false, false);
    GLTexture* hatchPattern = texture(7, 4, 4, bgra(hatch), true, false);
    const ISize content(16, 16);
    background = QColor(90, 90, 90);
    gpu->SetAnimationStamp(2500);

    const QImage shot = frame([&] {
        const Quad left = quadOf(8, 8, 136, 136);
        const Quad right = quadOf(152, 8, 280, 136);
        ASSERT_TRUE(gpu->BeginCheckerUnderlay(checkerA));
        gpu->DrawCheckerUnderlayTile(left.data(), left[0], content, picture);
        gpu->DrawCheckerUnderlayTile(right.data(), right[0], content, picture);
        gpu->EndCheckerUnderlay();
        // With the inverse tint the red falls outside the disc, where the mask's alpha is 0.
        ASSERT_TRUE(gpu->BeginMaskTint(checkerA, QColor(255, 0, 0, 128), false));
        gpu->DrawMaskTintTile(right.data(), right[0], content, mask);
        gpu->EndMaskTint();
        const std::array<FPoint, 5> outline{FPoint{168, 24}, FPoint{264, 24}, FPoint{264, 120}, FPoint{168, 120},
                                            FPoint{168, 24}};
        gpu->DrawLinesPattern(outline.data(), 5, true, hatchPattern, Qt::white);

        const Quad grey = quadOf(8, 152, 72, 216);
        const Quad levels = quadOf(80, 152, 144, 216);
        drawAlphaViews(grey, levels, content, picture);
        const std::array<FPoint, 5> frameLines{FPoint{7, 151}, FPoint{144, 151}, FPoint{144, 216}, FPoint{7, 216},
                                               FPoint{7, 151}};
        // The factor is 2 and the pattern alternates 4 set and 4 clear bits, so the dashes and
        // gaps are 8 pixels long.
        gpu->DrawLinesColored(frameLines.data(), 5, true, Qt::yellow, 0x20F0F, 1.0f);
        const std::array<FPoint, 2> diagonal{FPoint{0, 0}, FPoint{319, 239}};
        // Inverts what is already there, so it must come after the views it crosses.
        gpu->DrawLinesContrast(diagonal.data(), 2, false, 0x1FFFF, 2.0f);
        std::vector<FPoint> arc;
        for (int k = 0; k <= 24; ++k) {
            // Twenty-five points cover 0 to 270 degrees in steps of 11.25. The sine is subtracted
            // because y points down, which makes the pie run anticlockwise and leaves its lower
            // right quarter open.
            const double a = k * 3.14159265 * 1.5 / 24;
            arc.push_back(FPoint{float(240 + 50 * std::cos(a)), float(190 - 40 * std::sin(a))});
        }
        gpu->FillFanColored(FPoint{240, 190}, arc.data(), int(arc.size()), QColor(0, 200, 80, 160));
    });
    gpu->SetAnimationStamp(0);
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("render_passes")).isEmpty());
    // The checker shows through the transparent top row, the image is
    // opaque at the bottom.
    EXPECT_PIXEL(shot, QPoint(12, 12), QColor(214, 214, 214), 0);
    // At zoom 8 this pixel falls in row (132 - 8) / 8 = 15 and column 0, where alpha is capped at
    // 255, so the image colour must arrive unchanged.
    EXPECT_PIXEL(shot, QPoint(12, 132), QColor(40, 120, 230), 0);
}
