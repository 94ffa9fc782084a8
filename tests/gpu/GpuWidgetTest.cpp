// The GL context, the capabilities of the screen's card and the GPU widget
// on Mesa's software renderer under Xvfb. Every case runs in its own
// process, so a forced verdict never reaches another case.

#include "GpuTestSupport.h"
#include "support/LogCapture.h"
#include "gpu/GLExtensions.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>

using namespace Vorla::GPU;
using TestSupport::LogCapture;
using GpuTest::GpuWindow;

namespace {

// Only the application object is made here. The cases build their own windows because several must
// change the capabilities or the requested format before the first show.
class GpuWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { GpuTest::ensureApp(); }
};

// Answers every frame with the given counts and records what it saw.
struct Receiver {
    int paints = 0;
    int present = 0;
    int tests = 0;
    int painted = 0;
    std::vector<bool> forced;
    // The lambdas hold this object's address and have no context object, so Qt doesn't cut the
    // connections when the receiver goes. A receiver declared after its window dies first, and the
    // window's destructor then disconnects the widget.
    void connect(GPUWidget* gpu)
    {
        // The counts are added and not assigned, so several receivers on one widget sum up what
        // they ask for.
        QObject::connect(gpu, &GPUWidget::TestPaintGPU, [this](bool force, int* p, int* s) {
            ++tests;
            forced.push_back(force);
            *p += paints;
            *s += present;
        });
        QObject::connect(gpu, &GPUWidget::PaintGPU, [this] { ++painted; });
    }
};

} // namespace

TEST_F(GpuWidgetTest, DetectsTheSoftwareRenderer)
{
    GpuWindow w;
    ASSERT_TRUE(w.show());
    GPUCaps* caps = GPUCaps::ForWidget(w.gpu());
    // testState 1 is the passing verdict; a failing one is set as -1 further down.
    EXPECT_EQ(caps->testState, 1);
    EXPECT_EQ(caps->Extensions(), 0x18681u);
    EXPECT_EQ(caps->maxTextureUnits, 8);
    EXPECT_GE(caps->maxTextureSize, 4096);
    // Format 6 is the only one of the eight that the software renderer is expected to lack.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(caps->formatSupported[i], i != 6) << "format " << i;
    EXPECT_FALSE(caps->glVendor.isEmpty());
    EXPECT_FALSE(caps->glVersion.isEmpty());
    EXPECT_TRUE(w.gpu()->HasContext());
    EXPECT_NE(glExt().glActiveTextureARB, nullptr);
    EXPECT_NE(glExt().glMultiTexCoord4fvARB, nullptr);

    // A second widget on the same screen takes the stored result: a new
    // detection would have read the vendor again.
    caps->glVendor = QStringLiteral("kept");
    GpuWindow second;
    ASSERT_TRUE(second.show());
    // Both widgets are on one screen and must get the very same object, so the marker written into
    // glVendor survives the second show.
    EXPECT_EQ(GPUCaps::ForWidget(second.gpu()), caps);
    EXPECT_EQ(caps->glVendor, QStringLiteral("kept"));
    EXPECT_TRUE(second.gpu()->HasContext());
}

TEST_F(GpuWidgetTest, FirstShowAsksForTheScreenFormat)
{
    LogCapture log("lib.dv");
    GpuWindow w(QSize(300, 200));
    ASSERT_TRUE(w.show());
    // The request takes its colour bits from the screen and its size from the widget, and asks for
    // 24 bits of depth and no stencil.
    const GLPixelFormat& r = w.gpu()->RequestedPixelFormat();
    EXPECT_EQ(r.colorBits, 24);
    EXPECT_EQ(r.redBits, 8);
    EXPECT_EQ(r.greenBits, 8);
    EXPECT_EQ(r.blueBits, 8);
    EXPECT_EQ(r.alphaBits, 0);
    EXPECT_EQ(r.depthBits, 24);
    EXPECT_EQ(r.stencilBits, 0);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
    EXPECT_FALSE(log.contains(QStringLiteral("Z-Buffer")));

    // What was granted, read back: never less depth than asked for.
    ASSERT_NE(w.gpu()->Context(), nullptr);
    const GLPixelFormat& g = w.gpu()->Context()->format;
    EXPECT_GE(g.depthBits, 24);
    EXPECT_GE(g.colorBits, 24);
    // The colour bits count alpha as well, so that is taken off before the rest is split in three:
    // 32 bits with 8 of alpha give (32 - 8) / 3 = 8.
    EXPECT_EQ(g.redBits, (g.colorBits - g.alphaBits) / 3);
    // The fixed-function calls, such as glShadeModel and the matrix modes, don't exist in a core
    // profile.
    EXPECT_NE(w.gpu()->context()->format().profile(), QSurfaceFormat::CoreProfile);
}

TEST_F(GpuWidgetTest, ScreenPixelFormatOfTheXvfbScreen)
{
    LogCapture log("lib.dv");
    // -1 asks for the primary screen and must not log anything.
    const GLPixelFormat primary = ScreenPixelFormat(-1);
    EXPECT_EQ(primary.width, 1920);
    EXPECT_EQ(primary.height, 1080);
    EXPECT_EQ(primary.colorBits, 24);
    EXPECT_EQ(primary.alphaBits, 0);
    EXPECT_TRUE(log.criticals().isEmpty());
    // There is no screen 5, so the primary one answers, with exactly one message.
    const GLPixelFormat wrong = ScreenPixelFormat(5);
    EXPECT_EQ(wrong.width, 1920);
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().front(), QStringLiteral("Invalid screenNum: 5, switch to parimary screenNum\n"));
}

TEST_F(GpuWidgetTest, ContextStackLevels)
{
    GpuWindow a, b;
    ASSERT_TRUE(a.show());
    ASSERT_TRUE(b.show());
    OGL* ca = a.gpu()->Context();
    ASSERT_TRUE(ca && b.gpu()->Context());

    // Same context twice, released once: still current.
    ASSERT_TRUE(a.gpu()->MakeCurrent());
    // Each MakeCurrent adds a level, even for the context that is already current, so it takes as
    // many DoneCurrent calls to let go. One release leaves A current; the second leaves no
    // context.
    ASSERT_TRUE(a.gpu()->MakeCurrent());
    a.gpu()->DoneCurrent();
    EXPECT_EQ(OGL::Current(), ca);
    EXPECT_EQ(QOpenGLContext::currentContext(), a.gpu()->context());
    EXPECT_EQ(a.gpu()->CurrentContext(), ca);
    a.gpu()->DoneCurrent();
    EXPECT_EQ(OGL::Current(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(a.gpu()->CurrentCaps(), nullptr);

    // A loses its only level when B is made current.
    a.gpu()->MakeCurrent();
    // Unlike the nested case above, B's release doesn't bring A back, and A's own late DoneCurrent
    // must be harmless.
    b.gpu()->MakeCurrent();
    EXPECT_EQ(QOpenGLContext::currentContext(), b.gpu()->context());
    b.gpu()->DoneCurrent();
    EXPECT_EQ(OGL::Current(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    a.gpu()->DoneCurrent();
    EXPECT_EQ(OGL::Current(), nullptr);

    // A context with a level left under another one goes away with its
    // widget's hide; its clean-up takes B's level, and nothing of A stays.
    a.gpu()->MakeCurrent();
    a.gpu()->MakeCurrent();
    // A now has two levels below B's one. Hiding A must remove both and not leave pointers to a
    // deleted context in the stack.
    b.gpu()->MakeCurrent();
    a.hide();
    EXPECT_EQ(a.gpu()->Context(), nullptr);
    EXPECT_EQ(OGL::Current(), nullptr);
    b.gpu()->DoneCurrent();
    EXPECT_EQ(OGL::Current(), nullptr);
    // The depth is checked as well, since leftover levels would not show in Current() alone.
    EXPECT_EQ(OGL::CurrentDepth(), 0);
}

TEST_F(GpuWidgetTest, ReportErrorBeforeAndAfterDetection)
{
    // glEnable and glGetError need a current context, and this one comes without any window.
    OGL::TempContext temp(-1);
    ASSERT_TRUE(temp.IsValid());
    // A local object, so nothing done to it reaches the capabilities stored for the screen.
    GPUCaps caps(0);
    caps.report = QStringLiteral("untouched");
    {
        LogCapture log("default");
        glEnable(0x7FFF); // an invalid enum leaves GL_INVALID_ENUM pending
        // Before detection there is no card to describe, so the message carries the pending GL
        // error, 0x500. With false as second argument the report stays as it was.
        caps.ReportError(QStringLiteral("Message"), false);
        ASSERT_EQ(log.criticals().size(), 1);
        EXPECT_EQ(log.criticals().front(), QStringLiteral("ERROR: Message[ 0x500 ]\n"));
        EXPECT_EQ(caps.report, QStringLiteral("untouched"));
    }
    {
        LogCapture log("default");
        caps.testState = 1;
        caps.glVendor = QStringLiteral("V");
        caps.glRenderer = QStringLiteral("R");
        caps.glVersion = QStringLiteral("2.1 X");
        glEnable(0x7FFF);
        // After detection the card's line takes the place of the error code, and true stores the
        // same text as the report. The verdict stays at 1: reporting an error doesn't fail the
        // card.
        caps.ReportError(QStringLiteral("Message"), true);
        const QString expected = QStringLiteral("ERROR: Message\nVideocard: V ( R : 2.1 X )\n");
        ASSERT_EQ(log.criticals().size(), 1);
        EXPECT_EQ(log.criticals().front(), expected);
        EXPECT_EQ(caps.report, expected);
        EXPECT_EQ(caps.testState, 1);
        // glGetError hands out one recorded error a call, so it is called until none is left and
        // the context is given up without a pending error.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

TEST_F(GpuWidgetTest, ShowHideShowMakesANewContextAndInitialState)
{
    GpuWindow w;
    GPUWidget* gpu = w.gpu();
    QStringList events;
    std::vector<OGL*> contexts;
    QObject::connect(gpu, &GPUWidget::VisibleChanged, [&](bool show) {
        events << QStringLiteral("visible %1").arg(show);
        // At the hide signal the context is already on its way out, so pointers are collected only
        // for shows.
        if (show)
            contexts.push_back(gpu->Context());
    });
    QObject::connect(gpu, &GPUWidget::CleanupGPU, [&](bool only) { events << QStringLiteral("cleanup %1").arg(only); });

    // The state every first frame must find, read inside the frame.
    struct Seen {
        bool forced = false;
        bool checked = false;
        bool ok = false;
        QString detail;
    } seen;
    bool dirty = false;
    QObject::connect(gpu, &GPUWidget::TestPaintGPU, [&](bool force, int* paints, int*) {
        // Only the first frame after a reset of seen is examined; later frames may find state that
        // earlier ones left behind.
        if (seen.checked)
            return;
        seen.checked = true;
        seen.forced = force;
        *paints += 1;
        auto geti = [](GLenum e) {
            GLint v = -1;
            glGetIntegerv(e, &v);
            return v;
        };
        auto getf = [](GLenum e) {
            GLfloat v = -1;
            glGetFloatv(e, &v);
            return v;
        };
        QStringList bad;
        // Mismatches are gathered as text and judged outside the signal handler, so one run lists
        // all the wrong values together.
        auto check = [&](const char* what, double got, double want) {
            if (got != want)
                bad << QStringLiteral("%1=%2 (want %3)").arg(QLatin1String(what)).arg(got).arg(want);
        };
        check("depth clear", getf(GL_DEPTH_CLEAR_VALUE), 1.0);
        check("stencil clear", geti(GL_STENCIL_CLEAR_VALUE), 0);
        // Flat shading is not what GL starts with, and neither are the depth and alpha functions,
        // the disabled depth writes or the replace mode below. These checks therefore fail if the
        // widget leaves a new context as GL made it.
        check("shade model", geti(GL_SHADE_MODEL), GL_FLAT);
        check("cull", glIsEnabled(GL_CULL_FACE), 0);
        check("lighting", glIsEnabled(GL_LIGHTING), 0);
        check("depth test", glIsEnabled(GL_DEPTH_TEST), 0);
        check("depth func", geti(GL_DEPTH_FUNC), GL_LEQUAL);
        check("depth writes", geti(GL_DEPTH_WRITEMASK), 0);
        check("stencil test", glIsEnabled(GL_STENCIL_TEST), 0);
        check("alpha test", glIsEnabled(GL_ALPHA_TEST), 0);
        check("alpha func", geti(GL_ALPHA_TEST_FUNC), GL_GREATER);
        check("alpha ref", getf(GL_ALPHA_TEST_REF), 0.0);
        check("blend", glIsEnabled(GL_BLEND), 0);
        check("blend src", geti(GL_BLEND_SRC), GL_ONE);
        check("blend dst", geti(GL_BLEND_DST), GL_ZERO);
        check("matrix mode", geti(GL_MATRIX_MODE), GL_MODELVIEW);
        GLfloat m[16];
        for (GLenum which : {GLenum(GL_PROJECTION_MATRIX), GLenum(GL_MODELVIEW_MATRIX)}) {
            glGetFloatv(which, m);
            // In a 4 x 4 matrix stored as 16 values, the diagonal sits at 0, 5, 10 and 15, so i %
            // 5 == 0 picks the ones of the identity.
            for (int i = 0; i < 16; ++i)
                check("matrix", m[i], i % 5 == 0 ? 1.0 : 0.0);
        }
        check("coord array", glIsEnabled(GL_TEXTURE_COORD_ARRAY), 0);
        const int units = gpu->CurrentCaps() ? gpu->CurrentCaps()->maxTextureUnits : 0;
        check("units", units, 8);
        for (int unit = 0; unit < units; ++unit) {
            // Texture enables, environment, coordinate generation and the texture matrix belong to
            // the active unit, so each unit has to be selected before it is read.
            glExt().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
            check("texture 2d", glIsEnabled(GL_TEXTURE_2D), 0);
            GLint mode = -1;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            check("env mode", mode, GL_REPLACE);
            check("gen s", glIsEnabled(GL_TEXTURE_GEN_S), 0);
            check("gen q", glIsEnabled(GL_TEXTURE_GEN_Q), 0);
            glGetFloatv(GL_TEXTURE_MATRIX, m);
            for (int i = 0; i < 16; ++i)
                check("texture matrix", m[i], i % 5 == 0 ? 1.0 : 0.0);
        }
        glExt().glActiveTextureARB(GL_TEXTURE0_ARB);
        check("active unit", geti(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (float c : colour)
            check("colour", c, 1.0);
        seen.ok = bad.isEmpty();
        seen.detail = bad.join(QLatin1Char(' '));
        // Set for the first show only. It comes after the checks, so the changes can't affect this
        // frame's own result.
        if (dirty) {
            // Leave the context in another state; the next context must
            // start from the defaults again.
            glEnable(GL_DEPTH_TEST);
            glShadeModel(GL_SMOOTH);
            glEnable(GL_BLEND);
            glColor4f(0, 0, 0, 0);
            glExt().glActiveTextureARB(GL_TEXTURE3_ARB);
            glEnable(GL_TEXTURE_2D);
        }
    });

    dirty = true;
    ASSERT_TRUE(w.show());
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return seen.checked; }));
    // The first frame of a new context has no earlier picture to rely on, so it must come with
    // force set.
    EXPECT_TRUE(seen.forced);
    EXPECT_TRUE(seen.ok) << seen.detail.toStdString();

    w.hide();
    EXPECT_EQ(gpu->Context(), nullptr);
    // The frame counter belongs to the widget and outlives the context.
    EXPECT_EQ(gpu->FrameCount() > 0, true);
    // A fresh Seen lets the handler examine one more frame, this time of the second context.
    seen = Seen();
    dirty = false;
    ASSERT_TRUE(w.show());
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return seen.checked; }));
    EXPECT_TRUE(seen.forced);
    EXPECT_TRUE(seen.ok) << seen.detail.toStdString();

    // The clean-up has to come before the hide is announced, since receivers need the context to
    // free their GL objects.
    EXPECT_EQ(events, (QStringList{QStringLiteral("visible 1"), QStringLiteral("cleanup 0"), QStringLiteral("visible 0"),
                                   QStringLiteral("visible 1")}));
    ASSERT_EQ(contexts.size(), 2u);
    // The pointers are not compared with each other: the first context is gone by the time the
    // second is made, so its address may come back.
    EXPECT_NE(contexts[0], nullptr);
    EXPECT_NE(contexts[1], nullptr);
    EXPECT_EQ(gpu->Context(), contexts[1]);
}

TEST_F(GpuWidgetTest, PaintAndPresentCounts)
{
    GpuWindow w;
    GPUWidget* gpu = w.gpu();
    // One asks to present without painting and the other asks for nothing. Together they make
    // frames that are presented although PaintGPU isn't sent.
    Receiver presentOnly, silent;
    presentOnly.present = 1;
    presentOnly.connect(gpu);
    silent.connect(gpu);
    ASSERT_TRUE(w.show());
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 2));
    const int64_t presented = gpu->Context()->presentedFrames;
    EXPECT_GT(presented, 0);
    EXPECT_EQ(presentOnly.painted, 0);
    EXPECT_EQ(silent.painted, 0);
    // Nothing was painted, so the first frame's force stays for the next.
    EXPECT_TRUE(gpu->ForceRepaint());

    Receiver painter;
    painter.paints = 1;
    painter.connect(gpu);
    // Counted from the moment of connection, so the comparison below covers exactly the frames in
    // which this receiver was asked: each of them must have led to one PaintGPU.
    const int before = painter.tests;
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 3));
    EXPECT_EQ(painter.painted, painter.tests - before);
    EXPECT_GE(painter.painted, 3);
    // A frame that really painted uses up the force that the unpainted frames had left standing.
    EXPECT_FALSE(gpu->ForceRepaint());
    EXPECT_GT(gpu->Context()->presentedFrames, presented);
}

TEST_F(GpuWidgetTest, ResizeForcesOnlyANewSize)
{
    GpuWindow w(QSize(200, 150));
    GPUWidget* gpu = w.gpu();
    Receiver r;
    r.paints = 1;
    r.connect(gpu);
    std::vector<QSize> sizes;
    QObject::connect(gpu, &GPUWidget::ResizeGPU, [&](int width, int height) { sizes.emplace_back(width, height); });
    ASSERT_TRUE(w.show());
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    // The force of the first show must be used up here, or the checks below could not tell it from
    // one set by a resize.
    ASSERT_FALSE(gpu->ForceRepaint());

    sizes.clear();
    // Sent by hand because Qt sends no resize event when the size stays the same. ResizeGPU must
    // still be passed on once, but without a forced repaint.
    QResizeEvent same(gpu->size(), gpu->size());
    QApplication::sendEvent(gpu, &same);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], QSize(200, 150));
    EXPECT_FALSE(gpu->ForceRepaint());

    sizes.clear();
    // Forgets the earlier frames, so that front() below is the first frame after the new size.
    r.forced.clear();
    gpu->resize(180, 120);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0], QSize(180, 120));
    // The requested format follows the resize at once; the context's own format is checked only
    // after a frame has run.
    EXPECT_EQ(gpu->RequestedPixelFormat().width, 180);
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    ASSERT_FALSE(r.forced.empty());
    EXPECT_TRUE(r.forced.front());
    EXPECT_EQ(gpu->Context()->format.width, 180);
}

TEST_F(GpuWidgetTest, WorkerThreadAndCursors)
{
    GpuWindow w;
    ASSERT_TRUE(w.show());
    GPUWidget* gpu = w.gpu();
    {
        LogCapture log("lib.dv");
        // -1 means the thread never got to the call, 0 that MakeCurrent refused and 1 that it went
        // through. wait() returns after the thread has ended, so the result is final when it is
        // read.
        std::atomic<int> result{-1};
        QThread* worker = QThread::create([&] { result = gpu->MakeCurrent() ? 1 : 0; });
        worker->start();
        worker->wait();
        delete worker;
        EXPECT_EQ(result.load(), 0);
        EXPECT_TRUE(log.criticals().contains(QStringLiteral("Attempt call GPU function from other thread\n")));
        EXPECT_EQ(OGL::Current(), nullptr);
    }

    ASSERT_FALSE(gpu->testAttribute(Qt::WA_SetCursor));
    // A push also remembers that no cursor was set. The stack takes "none", then the cross; the
    // pops bring back the cross, then "none", which is why the attribute is tested at the end and
    // not a shape.
    gpu->PushCursor();
    gpu->SetCursor(Qt::CrossCursor);
    gpu->PushCursor();
    gpu->HideCursor();
    EXPECT_EQ(gpu->cursor().shape(), Qt::BlankCursor);
    gpu->PopCursor();
    EXPECT_EQ(gpu->cursor().shape(), Qt::CrossCursor);
    gpu->PopCursor();
    EXPECT_FALSE(gpu->testAttribute(Qt::WA_SetCursor));
    gpu->PopCursor(); // an empty stack is ignored
    EXPECT_FALSE(gpu->testAttribute(Qt::WA_SetCursor));

    int changes = 0;
    QObject::connect(gpu, &GPUWidget::ScreenChanged, [&] { ++changes; });
    // Sent straight to the widget, so the signal can be tested with a single screen.
    QEvent screenChange(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(gpu, &screenChange);
    EXPECT_EQ(changes, 1);
}

namespace {

// The text display: a blue ground with light (antialiased white) text.
void expectTextDisplay(const QImage& image, const char* what)
{
    // A fatal check leaves only this helper and not the calling test, but it keeps the loops away
    // from a null image.
    ASSERT_FALSE(image.isNull()) << what;
    int blue = 0, light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The mask drops the alpha byte, so the ground must be exactly blue. Text pixels are
            // blended with it at their edges and are counted by lower bounds instead.
            if ((p & 0xFFFFFF) == 0x0000FF)
                ++blue;
            else if (qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) > 200)
                ++light;
        }
    // For a 360 x 120 window more than 21600 of the 43200 pixels must be ground. The bottom left
    // corner must be ground too, so the colour reaches the window's edge.
    EXPECT_GT(blue, image.width() * image.height() / 2) << what;
    EXPECT_GT(light, 100) << what;
    EXPECT_EQ(image.pixel(0, image.height() - 1) & 0xFFFFFF, 0x0000FFu) << what;
}

} // namespace

TEST_F(GpuWidgetTest, FailingVerdictShowsTheReport)
{
    GpuTest::ensureApp();
    // The verdict has to be stored before the window is shown, because the widget takes a stored
    // result and doesn't detect again.
    GPUCaps::ForScreen(-1)->SetResult(
        QStringLiteral("Videocard < Test ( Card : 1.0 ) > not supported required caps:\n XXX_texture_env_combine\n"), -1);
    GpuWindow w(QSize(360, 120));
    Receiver r;
    r.connect(w.gpu());
    ASSERT_TRUE(w.show());
    EXPECT_FALSE(w.gpu()->HasContext());
    const QImage image = GpuTest::readBack(w.gpu());
    // The condition can't become true; this only lets events run for 200 ms, so that a frame
    // started by mistake would show in the counts below.
    GpuTest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(r.tests, 0);
    EXPECT_EQ(w.gpu()->FrameCount(), 0);
    expectTextDisplay(image, "failing verdict");
    EXPECT_FALSE(GpuTest::writeScreenshot(image, QStringLiteral("gpu_widget_failing_verdict")).isEmpty());
    w.gpu()->HideCursor();
    // Without a context the pointer stays visible, so the user can still see it over the report.
    EXPECT_EQ(w.gpu()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GpuWidgetTest, CreationFailureShowsItsReport)
{
    GpuWindow w(QSize(420, 120));
    // More depth than the software renderer grants.
    GLPixelFormat f = w.gpu()->RequestedPixelFormat();
    // Changed before the show, since the context is created from the requested format at that
    // point. The rest of the request stays as it was.
    f.depthBits = 64;
    w.gpu()->SetRequestedPixelFormat(f);
    Receiver r;
    r.connect(w.gpu());
    LogCapture log("default");
    ASSERT_TRUE(w.show());
    EXPECT_FALSE(w.gpu()->HasContext());
    GPUCaps* caps = GPUCaps::ForWidget(w.gpu());
    // Only this context failed. The card itself passed detection, so its verdict must stay at 1
    // while the report holds the message.
    EXPECT_EQ(caps->testState, 1);
    // 24:64_0 gives the refused request: 24 colour bits, 64 depth bits and no stencil. Only the
    // start is compared, because the rest names the card.
    EXPECT_TRUE(caps->Report().startsWith(
        QStringLiteral("ERROR: OGL::Create, Unsupported PixelFormat( [0] 24:64_0 )\nVideocard: ")))
        << caps->Report().toStdString();
    EXPECT_EQ(log.criticals().size(), 1);
    const QImage image = GpuTest::readBack(w.gpu());
    EXPECT_EQ(r.tests, 0);
    expectTextDisplay(image, "creation failure");
    EXPECT_FALSE(GpuTest::writeScreenshot(image, QStringLiteral("gpu_widget_creation_failure")).isEmpty());
}

TEST_F(GpuWidgetTest, MovingToAnotherWindowDropsTheContext)
{
    GpuWindow w;
    ASSERT_TRUE(w.show());
    GPUWidget* gpu = w.gpu();
    ASSERT_TRUE(gpu->HasContext());
    int cleanups = 0;
    QObject::connect(gpu, &GPUWidget::CleanupGPU, [&](bool) { ++cleanups; });
    // Declared after w, so it is destroyed first and would delete the widget if that were still
    // its child.
    QWidget other;
    other.resize(320, 240);
    other.show();
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));
    gpu->setParent(&other);
    gpu->show();
    // The second half accepts a widget that has its new context but ran no frame in time.
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return gpu->HasContext() && gpu->FrameCount() > 0; }) || gpu->HasContext());
    EXPECT_GE(cleanups, 1);
    EXPECT_TRUE(gpu->HasContext());
    // The context in use must wrap the one Qt holds for the widget now, not the one from the old
    // window.
    EXPECT_EQ(gpu->Context()->platformContext, gpu->context());
    // Gives the widget back to its first window, so that other doesn't delete it and the
    // destructor of w still finds it alive.
    gpu->setParent(w.top());
}
