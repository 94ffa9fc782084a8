/*
 * Checks how loadCursor turns an image name and a hot spot into a cursor, and what it falls back
 * to when there is no such image. The cursor images built into the program are then read pixel by
 * pixel, because a hot spot is only right if the drawing has its tip or centre there. Each test
 * calls app() first: pixmaps and cursors need a running QGuiApplication, and all tests share one.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "gpu/ZoomSteps.h"
#include "support/LogCapture.h"

using namespace Vorla::DataView;

namespace {

// QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// globals and not locals of app(). The name is a writable array because argv takes plain char
// pointers.
int argc = 1;
char arg0[] = "gpu_cursors";
char* argv[] = {arg0, nullptr};

QGuiApplication& app()
{
    // Created on the first call and deliberately not deleted, so it stays valid for every later
    // test; Qt allows only one application object at a time.
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

TEST(LoadCursor, BuildsCursorsWithTheirHotSpots)
{
    app();
    const QCursor zoomIn = loadCursor("ZoomIn.png", 6, 6);
    EXPECT_EQ(zoomIn.shape(), Qt::BitmapCursor);
    EXPECT_EQ(zoomIn.hotSpot(), QPoint(6, 6));
    // QImage comparison also fails on differing formats, so the file's image is first converted to
    // the format the pixmap gives back.
    EXPECT_EQ(zoomIn.pixmap().toImage(), QImage(":/cursors/ZoomIn.png").convertToFormat(zoomIn.pixmap().toImage().format()));

    // A hot spot of (-1, -1) means the centre of the image, with halves rounded down.
    const QCursor hand = loadCursor("HandOpen.png", -1, -1);
    const QSize size = hand.pixmap().size();
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(hand.hotSpot(), QPoint(size.width() / 2, size.height() / 2));

    // A name found only in the second folder.
    const QCursor fallback = loadCursor("TestOnlyCursor.png", 1, 2);
    EXPECT_EQ(fallback.shape(), Qt::BitmapCursor);
    EXPECT_EQ(fallback.pixmap().size(), QSize(4, 4));
    EXPECT_EQ(fallback.hotSpot(), QPoint(1, 2));
}

TEST(LoadCursor, MissingImageLogsOneCriticalLineAndGivesTheArrow)
{
    app();
    QCursor cursor;
    {
        TestSupport::LogCapture log;
        cursor = loadCursor("NoSuchCursor.png", 3, 3);
        // The messages are read before any further load, so the count of one belongs to this call
        // alone.
        const std::vector<TestSupport::LoggedMessage> messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        const TestSupport::LoggedMessage& m = messages.front();
        EXPECT_EQ(m.type, QtCriticalMsg);
        EXPECT_EQ(m.category, QStringLiteral("default"));
        EXPECT_EQ(m.text, QStringLiteral(
            "Resource 'NoSuchCursor.png' not found (searched: :/cursors and :/cursors/Resources)\n"));
    }
    EXPECT_EQ(cursor.shape(), Qt::ArrowCursor);
    EXPECT_EQ(loadCursor(nullptr, 0, 0).shape(), Qt::ArrowCursor);
}

TEST(LoadCursor, ProgramCarriesTheSixCursorImages)
{
    app();
    const QStringList names = {"HandOpen.png", "HandClose.png", "ZoomIn.png",
                               "ZoomOut.png",  "ZoomNone.png",  "move_select_16x16.png"};
    for (const QString& name : names) {
        const QImage image(":/cursors/" + name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
    }
    // The move arrow is 16 x 16 with its tip, drawn, at (1, 1) and nothing
    // above or left of it.
    const QImage arrow(":/cursors/move_select_16x16.png");
    EXPECT_EQ(arrow.size(), QSize(16, 16));
    EXPECT_EQ(alphaAt(arrow, 1, 1), 255);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(alphaAt(arrow, i, 0), 0);
        EXPECT_EQ(alphaAt(arrow, 0, i), 0);
    }
    // The lenses' ring is centred on (6, 6): the same ink five pixels away
    // in each direction, and glass (not ink) there on the empty lens.
    for (const char* name : {"ZoomIn.png", "ZoomOut.png", "ZoomNone.png"}) {
        const QImage lens(QString(":/cursors/") + name);
        for (QPoint p : {QPoint(11, 6), QPoint(1, 6), QPoint(6, 11), QPoint(6, 1)})
            EXPECT_EQ(lens.pixel(p), qRgba(0, 0, 0, 255)) << name << " at " << p.x() << "," << p.y();
    }
    const QImage none(":/cursors/ZoomNone.png");
    EXPECT_LT(alphaAt(none, 6, 6), 255);
    // The zoom-in sign is centred there too.
    const QImage in(":/cursors/ZoomIn.png");
    // The centre and the points two pixels from it on both axes must be solid black, which takes
    // both bars of the plus.
    for (QPoint p : {QPoint(6, 6), QPoint(4, 6), QPoint(8, 6), QPoint(6, 4), QPoint(6, 8)})
        EXPECT_EQ(in.pixel(p), qRgba(0, 0, 0, 255));
    // Both hands are drawn around the image centre (the hot spot).
    for (const char* name : {"HandOpen.png", "HandClose.png"}) {
        const QImage h(QString(":/cursors/") + name);
        EXPECT_EQ(alphaAt(h, h.width() / 2, h.height() / 2), 255) << name;
    }
}
