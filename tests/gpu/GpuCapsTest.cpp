// The pure parts of the GL layer: extension tokens, depth and stencil
// choice, the pixel-format attribute list and the verdict on a card.

#include "support/LogCapture.h"
#include "gpu/GLExtensions.h"
#include "gpu/GPUCaps.h"
#include "gpu/OGL.h"
#include "kernel/Product.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vorla::GPU;
using TestSupport::LogCapture;

// Feeds made-up strings, numbers and capability records to the GL layer's decisions and compares
// results and log texts word for word. Tables drive the extension lookup, the depth and stencil
// correction and the verdict on a card. The verdict tables start from a card that passes and spoil
// chosen fields, so a failure points to the rule behind them. Renderer limits are applied to a
// card before it is judged, because they change the format flags the verdict reads.
TEST(HasExtension, MatchesWholeTokensOnly)
{
    // The lookup must step over this 600-character token and still find GL_B behind it, yet asking
    // for the long token itself gives false although it is present. Both strings must outlive the
    // table, which keeps only their c_str() pointers.
    const std::string longToken(600, 'x');
    const std::string withLong = "GL_A " + longToken + " GL_B";
    struct Case {
        const char* name;
        const char* string;
        bool expected;
    } cases[] = {
        {"GL_ARB_multitexture", "GL_EXT_a GL_ARB_multitexture GL_EXT_b", true},
        {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture", "  GL_ARB_multitexture  ", true},
        // A token that only begins with the name is another extension.
        {"GL_ARB_multitexture", "GL_ARB_multitexture_extra", false},
        {"GL_ARB_multitexture", "GL_ARB_multi", false},
        {"GL_ARB_multitexture", "gl_arb_multitexture", false},
        {"GL_ARB_multitexture", nullptr, false},
        {"GL_B", withLong.c_str(), true},
        {longToken.c_str(), withLong.c_str(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.name, c.string, true), c.expected) << c.name << " in " << (c.string ? c.string : "(null)");
}

TEST(HasExtension, LogsAMissUnlessQuiet)
{
    LogCapture log("lib.dv");
    // The quiet call comes first because the capture accumulates: one critical at the end then
    // proves that only the second call logged.
    EXPECT_FALSE(HasExtension("GL_X", "GL_Y", true));
    EXPECT_TRUE(log.criticals().isEmpty());
    EXPECT_FALSE(HasExtension("GL_X", "GL_Y", false));
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().front(), QStringLiteral("OGL extention 'GL_X' not found\n"));
}

TEST(PixelFormat, NormalizeDepthStencil)
{
    struct Case {
        // In these rows fewer than 24 colour bits force a depth of 16, so 23 with depth 32 ends at
        // 16, while 32 keeps 32. A value of -1 picks the default without a warning: depth 16 or 24
        // by colour, and stencil 0. Larger stencils are cut to 8.
        int color, depth, stencil;
        int wantDepth, wantStencil;
        QStringList warnings;
    } cases[] = {
        {16, 24, 0, 16, 0, {QStringLiteral("Change Z-Buffer from 24 to 16 depth\n")}},
        {24, 24, 12, 24, 8, {QStringLiteral("Change S-Buffer from 12 to 8 depth\n")}},
        {16, -1, -1, 16, 0, {}},
        {24, -1, -1, 24, 0, {}},
        {23, 32, 9, 16, 8,
         {QStringLiteral("Change Z-Buffer from 32 to 16 depth\n"), QStringLiteral("Change S-Buffer from 9 to 8 depth\n")}},
        {32, 32, 8, 32, 8, {}},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps one row's warnings out of the next.
        LogCapture log("lib.dv");
        GLPixelFormat f;
        f.colorBits = c.color;
        f.depthBits = c.depth;
        f.stencilBits = c.stencil;
        NormalizeDepthStencil(f);
        EXPECT_EQ(f.depthBits, c.wantDepth) << c.color << " " << c.depth;
        EXPECT_EQ(f.stencilBits, c.wantStencil) << c.color << " " << c.stencil;
        // Order matters in this comparison: when both values change, the depth warning precedes
        // the stencil one.
        QStringList warnings;
        for (const auto& m : log.messages())
            if (m.type == QtWarningMsg)
                warnings << m.text;
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(PixelFormat, AttributeList)
{
    GLPixelFormat f;
    f.colorBits = 32;
    f.depthBits = 24;
    f.stencilBits = 0;
    f.doubleBuffer = true;
    // Sizes are written as a key and its value: 8, 32 for colour and 12, 24 for depth. The lone 5
    // is there only with double buffering, a size of 0 drops its key as well, and a final 0 ends
    // the list.
    EXPECT_EQ(PixelFormatAttributes(f), (std::vector<int32_t>{76, 72, 8, 32, 5, 12, 24, 0}));
    f.doubleBuffer = false;
    f.stencilBits = 8;
    f.depthBits = 0;
    EXPECT_EQ(PixelFormatAttributes(f), (std::vector<int32_t>{76, 72, 8, 32, 13, 8, 0}));

    // The Qt format of a list: always a 2.1 compatibility context.
    const QSurfaceFormat q = SurfaceFormatFromAttributes({76, 72, 8, 24, 5, 12, 24, 0}, 0);
    EXPECT_EQ(q.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(q.majorVersion(), 2);
    EXPECT_EQ(q.minorVersion(), 1);
    EXPECT_EQ(q.depthBufferSize(), 24);
    // The list has no key 13, and that must give an explicit 0, not Qt's unset value of -1.
    EXPECT_EQ(q.stencilBufferSize(), 0);
    // The 24 colour bits become 8 for red, with nothing left for alpha.
    EXPECT_EQ(q.redBufferSize(), 8);
    EXPECT_EQ(q.alphaBufferSize(), 0);
    EXPECT_EQ(q.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    // An interval of 0 means buffer swaps do not wait for the vertical refresh.
    EXPECT_EQ(q.swapInterval(), 0);
}

namespace {

// A card that has everything the renderer needs.
void fillGoodCard(GPUCaps& caps)
{
    caps.testState = 1;
    caps.glVendor = QStringLiteral("Vendor");
    caps.glRenderer = QStringLiteral("Renderer");
    caps.glVersion = QStringLiteral("2.1");
    caps.maxTextureSize = 4096;
    caps.maxTextureUnits = 8;
    for (bool& s : caps.formatSupported)
        s = true;
    // With all the requested bits set, a case only has to clear or replace what it tests.
    caps.extensions = kRequestedExtensions;
}

// Builds the closing text expected in the report but not in the log. The address is read from the
// product, so changing it there does not break these comparisons.
QString hint()
{
    return QStringLiteral("\nPlease send us the log file \"VORLA.log\" to ") + Vorla::Product::supportEmail() +
           QStringLiteral("\n");
}

} // namespace

TEST(RequiredCaps, Verdicts)
{
    const QString head = QStringLiteral("Videocard < Vendor ( Renderer : 2.1 ) > not supported required caps:\n");
    struct Case {
        const char* title;
        // Edits a fresh good card. The "one combine is enough" row passes with neither the texture
        // range nor the blend square bit, so those two are not required.
        std::function<void(GPUCaps&)> change;
        bool pass;
        QString log;
        // Whether the report ends with the support hint. The failing rows that lack an extension
        // have it; the row where only the sizes fall short does not.
        bool hinted;
    } cases[] = {
        {"everything", [](GPUCaps&) {}, true, QString(), false},
        {"no combine", [](GPUCaps& c) { c.extensions = kExtMultitexture | kExtTextureRange | kExtBlendSquare; }, false,
         head + QStringLiteral(" XXX_texture_env_combine\n"), true},
        {"one combine is enough", [](GPUCaps& c) { c.extensions = kExtMultitexture | kExtEXTCombine; }, true, QString(),
         false},
        {"small textures and one unit, all extensions",
         [](GPUCaps& c) {
             // Both limits are broken at once to show that judging goes on after the first failure
             // and lists each one.
             c.maxTextureSize = 64;
             c.maxTextureUnits = 1;
         },
         false, head + QStringLiteral(" Too small texture size: 64x64\n Not enough blend stages: 1\n"), false},
        {"no BGRA, no multitexturing",
         [](GPUCaps& c) {
             // Index 7 is the format that the log names 32BGRA.
             c.formatSupported[7] = false;
             c.extensions &= ~uint32_t(kExtMultitexture);
         },
         false, head + QStringLiteral(" Not supported texture format: 32BGRA\n ARB_multitexture\n"), true},
        {"no version string: no card text",
         [](GPUCaps& c) {
             // An empty version blanks the whole card text, even though vendor and renderer are
             // still filled in.
             c.glVersion.clear();
             c.extensions = 0;
         },
         false,
         QStringLiteral("Videocard <> not supported required caps:\n ARB_multitexture\n XXX_texture_env_combine\n"), true},
    };
    for (const Case& c : cases) {
        GPUCaps caps(0);
        fillGoodCard(caps);
        c.change(caps);
        // The placeholder shows that a failing verdict overwrites both texts; if either were left
        // alone, the comparisons below would fail.
        QString log = QStringLiteral("unset");
        QString report = QStringLiteral("unset");
        EXPECT_EQ(JudgeRequiredCaps(caps, true, &log, &report), c.pass) << c.title;
        // Texts are not compared for a passing card, so log and hinted have no effect in those
        // rows.
        if (c.pass)
            continue;
        EXPECT_EQ(log, c.log) << c.title;
        EXPECT_EQ(report, c.hinted ? c.log + hint() : c.log) << c.title;
        EXPECT_FALSE(log.contains(QStringLiteral("VORLA.log"))) << c.title;
    }
}

TEST(RequiredCaps, DetectionFailure)
{
    GPUCaps caps(0);
    // A failed detection gives its own message with no card text or list of missing features, and
    // the report still carries the hint.
    caps.testState = -1;
    QString log, report;
    EXPECT_FALSE(JudgeRequiredCaps(caps, false, &log, &report));
    EXPECT_EQ(log, QStringLiteral("No graphic 3d accelerator has been found.\n"));
    EXPECT_EQ(report, QStringLiteral("No graphic 3d accelerator has been found.\n") + hint());
    EXPECT_TRUE(Vorla::Product::supportEmail().endsWith(QStringLiteral("vorla.example")));
}

TEST(RequiredCaps, GenericRendererLosesSmallFormats)
{
    // The renderer name is matched without regard to case.
    for (const char* name : {"Generic", "GENERIC", "generic"}) {
        GPUCaps caps(0);
        fillGoodCard(caps);
        caps.glRenderer = QString::fromLatin1(name);
        ApplyRendererLimits(caps);
        // Formats 0 to 2 are switched off and 3 to 7 stay. Index 7, which the verdict needs,
        // survives, so the card still passes below.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(caps.formatSupported[i], i > 2) << name << " format " << i;
        EXPECT_TRUE(JudgeRequiredCaps(caps, true, nullptr, nullptr)) << name;
    }
    GPUCaps other(0);
    fillGoodCard(other);
    // Only the whole name counts: a longer name that begins with the word keeps its small formats.
    other.glRenderer = QStringLiteral("Generic renderer");
    ApplyRendererLimits(other);
    EXPECT_TRUE(other.formatSupported[0]);
}
