// Pictures as decoration shapes in a fast viewport on Mesa under Xvfb: their
// geometry, the copy they keep, their textures and how each style draws.

#include "ViewportTestSupport.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/ProfileManager.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/ShapeImage.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Vorla;
using namespace Vorla::GPU;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataStorage::PixelFormat;
using Vorla::DataStorage::PixelPlane;

namespace {

// An 8-bit B, G, R, A plane of the picture, without a profile.
PixelPlane plane(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const ISize size(argb.width(), argb.height());
    PixelPlane p(PixelFormat::bgra8(), size, CMM::cProfile::ptr_t());
    DataStorage::tSetData<PixelPlane>(p, size.rect(), argb.constBits(), unsigned(argb.bytesPerLine()),
                                      PixelFormat::bgra8());
    return p;
}

QImage filled(int w, int h, const QColor& c)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

// A 64 x 64 picture, opaque only inside (16, 16)-(48, 48).
QImage square()
{
    QImage image = filled(64, 64, QColor(0, 0, 0, 0));
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            image.setPixelColor(x, y, QColor(255, 255, 255));
    return image;
}

cShapeImage* imageShape(Decoration& d, int index = 0)
{
    return static_cast<cShapeImage*>(d.shapeAt(index));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ImageShapeTest : public GpuTest::ViewportFixture {
protected:
    void TearDown() override
    {
        // Connected decorations go before the viewport, their textures with
        // the context current.
        if (vp)
            for (Decoration* d : decorations)
                if (vp->IsConnected(d))
                    vp->DisconnectDecoration(d);
        if (gpu->MakeCurrent()) {
            for (Decoration* d : decorations)
                d->releaseGPUObjects();
            gpu->DoneCurrent();
        }
        owned.clear();
        ViewportFixture::TearDown();
    }

    // A shown decoration of the style with one picture at (x, y).
    Decoration* decoration(int style, const PixelPlane& p, double x, double y, float opacity = 1.0f)
    {
        owned.push_back(std::make_unique<Decoration>());
        Decoration* d = owned.back().get();
        decorations.push_back(d);
        d->Reset(style, true, 1, opacity);
        d->AddImage(p, p.planeSize().rect(), DPoint(), true, -1);
        d->EndUpdate();
        d->SetTransform(DAffineTransform::scaling(1.0, 1.0, x, y));
        return d;
    }

    // Frames until nothing is pending (a few frames while moving ants keep
    // asking for more), then one forced frame read back.
    QImage settledFrame(bool animated = false)
    {
        if (animated)
            EXPECT_TRUE(GpuTest::pumpFrames(gpu, 3));
        else
            EXPECT_TRUE(GpuTest::pumpUntil([&] {
                gpu->update();
                QCoreApplication::processEvents();
                return vp->RepaintTimerId() == 0;
            }));
        EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
        return GpuTest::readBack(gpu);
    }

    // A black base image over the whole view.
    void blackBase()
    {
        auto p = std::make_unique<DataPyramid>(0x201Cu, ChannelType_UInt8, ISize(320, 240), CMM::cProfile::ptr_t());
        for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue})
            GpuTest::fillChannel(*p, id, IRect(0, 0, 320, 240), [](int, int) { return uint8_t(0); });
        GpuTest::fillChannel(*p, DataStorage::ChannelId_Alpha, IRect(0, 0, 320, 240),
                             [](int, int) { return uint8_t(255); });
        p->emitUpdated();
        vp->ConnectDataSource(keep(std::move(p)), DPoint(), 0);
    }

    std::vector<std::unique_ptr<Decoration>> owned;
    std::vector<Decoration*> decorations;
};

} // namespace

// ---------------------------------------------------------------------------
// Geometry and content

TEST_F(ImageShapeTest, BoundsAndHitsFollowTheHotSpot)
{
    Decoration d;
    d.Reset(2, true, 1, 1.0f);
    d.AddImage(plane(filled(100, 40, Qt::red)), IRect(0, 0, 100, 40), DPoint(50, 20), true, -1);
    d.AddImage(plane(filled(100, 40, Qt::red)), IRect(0, 0, 100, 40), DPoint(50, 20), true, 2);
    d.EndUpdate();
    cShapeImage* s = imageShape(d);
    EXPECT_EQ(s->bounds(), DRect(-50, -20, 50, 20));
    EXPECT_EQ(d.shapeBounds(), DRect(-50, -20, 50, 20));
    // Only the shape with a negative id answers, inside [-50, 50) x [-20, 20).
    EXPECT_EQ(d.HitTest(DPoint(-50, -20), false), std::vector<int>{-1});
    EXPECT_EQ(d.HitTest(DPoint(49.5, 19.5), true), std::vector<int>{-1});
    EXPECT_TRUE(d.HitTest(DPoint(50, 0), false).empty());
    EXPECT_TRUE(d.HitTest(DPoint(0, 20), false).empty());

    // An empty plane takes the picture away.
    d.BeginUpdate();
    d.SetImage(-1, PixelPlane(), IRect(0, 0, 10, 10), DPoint(50, 20));
    d.EndUpdate();
    EXPECT_EQ(s->pyramid().levelCount(), 0);
    EXPECT_TRUE(s->bounds().isEmpty());
    EXPECT_TRUE(d.HitTest(DPoint(0, 0), false).empty());
    EXPECT_FALSE(s->prepare(vp.get(), IRect(-100, -100, 100, 100)));
    EXPECT_FALSE(s->isReady());
}

TEST_F(ImageShapeTest, APartIsCopiedAtItsOwnSize)
{
    QImage picture = filled(100, 40, Qt::white);
    picture.setPixelColor(12, 7, QColor(10, 20, 30));
    Decoration d;
    d.Reset(2, true, 1, 1.0f);
    // The part reaches beyond the plane and is clipped to (10, 5)-(100, 40).
    d.AddImage(plane(picture), IRect(10, 5, 120, 60), DPoint(), true, -1);
    cShapeImage* s = imageShape(d);
    EXPECT_EQ(s->imageRect(), DRect(0, 0, 90, 35));
    ASSERT_EQ(s->pyramid().size(), ISize(90, 35));
    uint8_t pixel[4] = {};
    s->pyramid().levels()[0].getPixels(IRect(2, 2, 3, 3), pixel, 4, PixelFormat::bgra8());
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10);
}

TEST_F(ImageShapeTest, PicturesWithoutAProfileTakeTheWorkingOne)
{
    auto* manager = DataStorage::cManagerCMM_Profile::instance();
    ASSERT_NE(manager, nullptr);
    struct Case {
        const char* name;
        uint32_t mask;
        QString profile; // empty: none
    };
    const Case cases[] = {
        {"red, green, blue", 0x201Cu, manager->defaultProfileName(ColorSpace_RGB)},
        {"grey", 0x2u, manager->defaultProfileName(ColorSpace_Gray)},
        {"alpha alone", 0x2000u, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelPlane p(c.mask, ChannelType_UInt8, ISize(20, 10), CMM::cProfile::ptr_t());
        Decoration d;
        d.Reset(2, true, 1, 1.0f);
        d.AddImage(p, IRect(0, 0, 20, 10), DPoint(), true, 1);
        const CMM::cProfile::ptr_t want = c.profile.isEmpty() ? CMM::cProfile::ptr_t() : manager->profile(c.profile);
        EXPECT_EQ(imageShape(d)->pyramid().profile(), want);
    }
    // A profile of the plane's own stays.
    PixelPlane own(0x201Cu, ChannelType_UInt8, ISize(20, 10), CMM::cProfile::createLab(nullptr));
    Decoration d;
    d.Reset(2, true, 1, 1.0f);
    d.AddImage(own, IRect(0, 0, 20, 10), DPoint(), true, 1);
    EXPECT_EQ(imageShape(d)->pyramid().profile(), own.profile());
}

TEST_F(ImageShapeTest, TransactionNumbersStepOverZero)
{
    cShapeImage::setTransactionCounterForTesting(-2);
    EXPECT_EQ(cShapeImage::nextTransaction(), -1);
    EXPECT_EQ(cShapeImage::nextTransaction(), 1);
    EXPECT_EQ(cShapeImage::nextTransaction(), 2);
    // A new picture reloads the grid with the next number.
    Decoration d;
    d.Reset(2, true, 1, 1.0f);
    d.AddImage(plane(filled(8, 8, Qt::red)), IRect(0, 0, 8, 8), DPoint(), true, 1);
    EXPECT_EQ(imageShape(d)->grid().transaction(), 3);
    EXPECT_TRUE(imageShape(d)->grid().reloadPending());
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(ImageShapeTest, StylesOverTheImage)
{
    blackBase();
    // Opaque red at opacity 0.5: half over the black image.
    vp->ConnectDecoration(decoration(2, plane(filled(40, 30, Qt::red)), 20, 20, 0.5f));
    // Style 0 and an unknown style draw nothing.
    vp->ConnectDecoration(decoration(0, plane(filled(40, 30, Qt::red)), 80, 20));
    vp->ConnectDecoration(decoration(12, plane(filled(40, 30, Qt::red)), 140, 20));
    // Style 3 shows the alpha as grey.
    vp->ConnectDecoration(decoration(3, plane(filled(40, 30, QColor(0, 0, 255, 128))), 200, 20));
    // Style 9 in contrast to the black below.
    vp->ConnectDecoration(decoration(9, plane(square()), 20, 120));
    const QImage picture = settledFrame();
    GpuTest::writeScreenshot(picture, QStringLiteral("image_shape_styles"));
    EXPECT_TRUE(near(QColor(picture.pixel(40, 35)), QColor(128, 0, 0), 2))
        << qPrintable(QColor(picture.pixel(40, 35)).name());
    EXPECT_TRUE(near(QColor(picture.pixel(100, 35)), QColor(0, 0, 0), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(160, 35)), QColor(0, 0, 0), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(220, 35)), QColor(128, 128, 128), 2));
    EXPECT_TRUE(near(QColor(picture.pixel(52, 152)), QColor(255, 255, 255), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(25, 125)), QColor(0, 0, 0), 1));
    for (Decoration* d : decorations)
        EXPECT_TRUE(imageShape(*d)->isReady());
}

TEST_F(ImageShapeTest, AShapeOutsideTheViewIsNeitherReadyNorUploading)
{
    Decoration* d = decoration(2, plane(filled(40, 30, Qt::red)), 1000, 1000);
    vp->ConnectDecoration(d);
    ASSERT_TRUE(gpu->MakeCurrent());
    Detail::RectList region;
    int pending = 0;
    EXPECT_FALSE(d->prepare(*vp, region, IRect(0, 0, 320, 240), false, &pending));
    gpu->DoneCurrent();
    EXPECT_FALSE(imageShape(*d)->isReady());
    EXPECT_FALSE(imageShape(*d)->grid().isValid());
    EXPECT_EQ(pending, 0);
}

TEST_F(ImageShapeTest, ALargePictureUploadsOverSeveralFrames)
{
    // Every conversion seems slow: after the first, measuring pass the grid
    // converts five tiles a frame.
    static int64_t slow = 0;
    cTextureGrid::setClockForTesting([] { return slow += 1000000; });
    vp->SetViewportRect(IRect(0, 0, 640, 480));
    Decoration* d = decoration(2, plane(filled(2000, 1600, Qt::blue)), 0, 0);
    vp->ConnectDecoration(d);
    cShapeImage* s = imageShape(*d);
    Detail::RectList region;
    ASSERT_TRUE(gpu->MakeCurrent());
    d->prepare(*vp, region, IRect(0, 0, 640, 480), false, nullptr);
    gpu->DoneCurrent();
    ASSERT_EQ(s->grid().budget(), 5);

    // Moved to its middle: 5 x 4 tiles not shown before wait.
    d->SetTransform(DAffineTransform::scaling(1.0, 1.0, -1024.0, -768.0));
    const int before = vp->PendingRequests();
    ASSERT_TRUE(gpu->MakeCurrent());
    EXPECT_TRUE(d->prepare(*vp, region, IRect(0, 0, 640, 480), false, nullptr));
    gpu->DoneCurrent();
    // The shapes stay to be prepared and a frame 1 ms later is asked for.
    EXPECT_FALSE(s->grid().pending().empty());
    EXPECT_TRUE(d->flags() & Decoration::ShapesStale);
    EXPECT_EQ(vp->PendingRequests(), before + 1);
    EXPECT_NE(vp->RepaintTimerId(), 0);

    const int64_t uploads = s->grid().uploadCount();
    const int64_t frames = gpu->FrameCount();
    ASSERT_TRUE(GpuTest::pumpUntil(
        [&] { return s->grid().pending().empty() && !(d->flags() & Decoration::ShapesStale); }, 20000));
    EXPECT_EQ(s->grid().uploadCount() - uploads, 15);
    EXPECT_EQ(s->grid().tileWindow(), IRect(8, 6, 13, 10));
    EXPECT_GE(gpu->FrameCount() - frames, 3);
}

TEST_F(ImageShapeTest, MonitorProfileChangeReloadsOnlyPictures)
{
    auto* manager = DataStorage::cManagerCMM_Profile::instance();
    ASSERT_NE(manager, nullptr);
    Decoration* picture = decoration(2, plane(filled(40, 30, Qt::red)), 10, 10);
    Decoration* ants = decoration(8, plane(square()), 100, 10);
    vp->ConnectDecoration(picture);
    vp->ConnectDecoration(ants);
    settledFrame(true);
    ASSERT_FALSE(imageShape(*picture)->grid().isProfileIndependent());
    const int32_t before = imageShape(*picture)->grid().transaction();

    manager->addProfile(manager->screenProfileName(gpu), CMM::cProfile::createSRGB());
    EXPECT_TRUE(imageShape(*picture)->grid().reloadPending());
    EXPECT_NE(imageShape(*picture)->grid().transaction(), before);
    EXPECT_TRUE(picture->flags() & Decoration::ShapesStale);
    EXPECT_FALSE(ants->flags() & Decoration::ShapesStale);
}

TEST_F(ImageShapeTest, StyleEightDrawsTheMaskOutlineAsMovingAnts)
{
    blackBase();
    Decoration* d = decoration(8, plane(square()), 100, 60);
    vp->ConnectDecoration(d);
    cShapeImage* s = imageShape(*d);
    // No pixels are kept; the bounds are the picture's.
    EXPECT_EQ(s->pyramid().levelCount(), 0);
    EXPECT_EQ(s->bounds(), DRect(0, 0, 64, 64));
    EXPECT_FALSE(s->outline().polylines().empty());

    const QImage first = settledFrame(true);
    GpuTest::writeScreenshot(first, QStringLiteral("image_shape_ants"));
    // The outline runs along the square's edge at x 116 and 148.
    int light = 0;
    for (int y = 76; y < 108; ++y)
        light += QColor(first.pixel(116, y)).lightness() > 128 ? 1 : 0;
    EXPECT_GT(light, 0);
    EXPECT_LT(light, 32);
    EXPECT_TRUE(near(QColor(first.pixel(132, 92)), QColor(0, 0, 0), 1));
    // The hatch moves on in later frames.
    const uint64_t stamp = gpu->AnimationStamp();
    // The hatch moves slowly (one pattern width in 10 s) and its stripes
    // repeat: wait for later frames until one has moved it by a pixel.
    const auto moved = [&] {
        const QImage now = GpuTest::readBack(gpu);
        for (int y = 76; y < 108; ++y)
            if (first.pixel(116, y) != now.pixel(116, y))
                return true;
        return false;
    };
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return gpu->AnimationStamp() >= stamp + 64 && moved(); }));
    const QImage second = GpuTest::readBack(gpu);
    int differ = 0;
    for (int y = 76; y < 108; ++y)
        differ += first.pixel(116, y) != second.pixel(116, y) ? 1 : 0;
    EXPECT_GT(differ, 0);

    // A mask without a polyline leaves nothing to draw.
    d->BeginUpdate();
    d->SetImage(-1, plane(filled(64, 64, QColor(0, 0, 0, 0))), IRect(0, 0, 64, 64), DPoint());
    d->EndUpdate();
    EXPECT_TRUE(s->outline().polylines().empty());
    EXPECT_TRUE(s->bounds().isEmpty());
    const QImage none = settledFrame(true);
    for (int y = 76; y < 108; ++y)
        ASSERT_TRUE(near(QColor(none.pixel(116, y)), QColor(0, 0, 0), 1)) << y;
}
