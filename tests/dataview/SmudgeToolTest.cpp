// The smudge brush on a real image window under Xvfb: whole strokes through
// the job thread into the target and the view, the brush history, a size
// change in the middle of a stroke, its settings panel and its defaults.

#include "BrushWindowFixture.h"

#include "dataview/SmudgeTool.h"
#include "datastorage/PlaneTransfer.h"
#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorla;
using namespace BrushTest;

namespace {

// The smudge brush with its stroke state in reach.
class Smudge : public SmudgeTool {
public:
    Smudge() : SmudgeTool(0) {}
    using BrushTool::mask;
    using BrushTool::strokeRegion;
    using BrushTool::working;
};

// Red on the left, blue on the right of x = 128, with a green band across.
const uint8_t Left[3] = {220, 40, 40};
const uint8_t Right[3] = {40, 60, 210};
const int ColourIds[3] = {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue};

// The whole plane's pixels, for exact comparisons.
std::vector<uint8_t> pixelsOf(const PixelPlane& plane)
{
    const DataStorage::PixelFormat f(RGB, DataStorage::ChannelType_UInt8);
    std::vector<uint8_t> v(size_t(plane.planeSize().width) * size_t(plane.planeSize().height) * 3);
    DataStorage::tGetData<PixelPlane>(plane, plane.planeSize().rect(), v.data(), 0, f);
    return v;
}

QColor colourAt(const PixelPlane& plane, int x, int y)
{
    uint8_t v[3];
    DataStorage::tGetData<PixelPlane>(plane, IRect(x, y, x + 1, y + 1), v, 0,
                                      DataStorage::PixelFormat(RGB, DataStorage::ChannelType_UInt8));
    return QColor(v[0], v[1], v[2]);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class SmudgeToolTest : public BrushWindowFixture {
protected:
    void SetUp() override
    {
        BrushWindowFixture::SetUp();
        PixelPlane edge(RGB, DataStorage::ChannelType_UInt8, ISize{256, 192}, CMM::cProfile::ptr_t());
        for (int c = 0; c < 3; ++c)
            fill(edge, ColourIds[c], [c](int x, int y) {
                if (y >= 120 && y < 136)
                    return uint8_t(c == 1 ? 200 : 30);
                return x < 128 ? Left[c] : Right[c];
            });
        showImage(edge);
        brush = std::make_unique<Smudge>();
        link(*brush);
    }
    void releaseBrushes() override { brush.reset(); }

    // The image point the brush receives for a view point.
    DPoint imageOf(const QPoint& p) const { return master()->MapViewportToImage(DPoint(p.x(), p.y()), nullptr); }

    // The stroke through the brush, each move its own batch; returns the
    // image points the brush received.
    std::vector<DPoint> stroke(const std::vector<DPoint>& points, const std::function<void(size_t)>& between = {})
    {
        std::vector<DPoint> received;
        const QPoint first = at(points[0].x, points[0].y);
        press(*brush, first);
        received.push_back(imageOf(first));
        brush->waitIdle();
        for (size_t i = 1; i < points.size(); ++i) {
            const QPoint p = at(points[i].x, points[i].y);
            move(*brush, p);
            received.push_back(imageOf(p));
            if (between)
                between(i);
            brush->waitIdle();
        }
        release(*brush, at(points.back().x, points.back().y));
        brush->waitIdle();
        return received;
    }

    // The same stroke painted on a copy of the original image straight
    // through the smudge painting, with the brush's mask.
    PixelPlane paintedDirectly(const std::vector<DPoint>& points, int size, float strength)
    {
        PixelPlane copy(RGB, DataStorage::ChannelType_UInt8, original.planeSize(), CMM::cProfile::ptr_t());
        copy.copyChannels(original, DataStorage::ChannelMask_All, original.planeSize().rect(), IPoint{0, 0});
        SmudgeStroke smudge;
        smudge.pickUp(float(points[0].x), float(points[0].y), size, copy, copy);
        Detail::RectList batch;
        for (size_t i = 1; i < points.size(); ++i)
            smudge.smudgeSegment(float(points[i - 1].x), float(points[i - 1].y), float(points[i].x),
                                 float(points[i].y), strength, brush->mask, copy, batch, nullptr);
        return copy;
    }

    std::unique_ptr<Smudge> brush;
};

} // namespace

TEST_F(SmudgeToolTest, ClickPicksUpButChangesNothing)
{
    window->SetTool(brush.get());
    brush->setEnabled(false);
    EXPECT_TRUE(press(*brush, at(100, 70)));
    EXPECT_TRUE(release(*brush, at(100, 70)));
    brush->setEnabled(true);
    brush->waitIdle();

    EXPECT_TRUE(brush->smudgeStroke().ready);
    EXPECT_EQ(brush->smudgeStroke().squareSize, 100);
    EXPECT_EQ(brush->smudgeStroke().carried.size(), size_t(100 * 100 * 6));
    EXPECT_FALSE(brush->isStrokeOpen());
    EXPECT_TRUE(brush->strokeRegion.isEmpty());
    EXPECT_TRUE(history.steps().empty());
    EXPECT_TRUE(pixelsOf(target) == pixelsOf(original));
}

TEST_F(SmudgeToolTest, StrokeAcrossAnEdgeUndoAndScreenshot)
{
    brush->setBrushSize(40);
    brush->setInnerSize(60);
    brush->setStrength(90);
    window->SetTool(brush.get());
    // From the red side across the edge into the blue, then down through
    // the green band, in sub-pixel and whole-pixel moves.
    std::vector<DPoint> points;
    for (int i = 0; i <= 12; ++i)
        points.push_back(DPoint(90 + i * 6, 60 + i * 2));
    for (int i = 1; i <= 8; ++i)
        points.push_back(DPoint(162 + i * 3, 84 + i * 8));
    const std::vector<DPoint> received = stroke(points);

    EXPECT_FALSE(brush->isStrokeOpen());
    ASSERT_EQ(history.steps().size(), 1u);
    // Red has been dragged over the edge into the blue.
    const QColor smudged = colourAt(target, 140, 80);
    EXPECT_GT(smudged.red(), Right[0] + 30);
    // Exactly what the painting gives on its own with the stroke's points.
    const PixelPlane expected = paintedDirectly(received, 40, 0.9f);
    EXPECT_TRUE(pixelsOf(target) == pixelsOf(expected));
    EXPECT_TRUE(pixelsOf(brush->working) == pixelsOf(expected));
    // Only the stroke's tiles were touched.
    for (const IRect& r : brush->strokeRegion) {
        EXPECT_EQ(r.x0 % 64, 0);
        EXPECT_EQ(r.y0 % 64, 0);
    }

    // The view shows it.
    QImage shot = settle();
    EXPECT_TRUE(near(viewColour(shot, 140, 80), smudged));
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("smudge_stroke")).isEmpty());

    // Undo restores the image exactly; redo brings the smudge back.
    Detail::RectList changed;
    ASSERT_TRUE(history.undo(target, changed));
    post.updateRegion(changed);
    EXPECT_TRUE(pixelsOf(target) == pixelsOf(original));
    shot = settle();
    EXPECT_TRUE(near(viewColour(shot, 140, 80), QColor(Right[0], Right[1], Right[2])));
    ASSERT_TRUE(history.redo(target, changed));
    EXPECT_TRUE(pixelsOf(target) == pixelsOf(expected));
}

TEST_F(SmudgeToolTest, SizeChangeMidStrokeKeepsTheSquare)
{
    brush->setBrushSize(30);
    window->SetTool(brush.get());
    std::vector<DPoint> points;
    for (int i = 0; i <= 20; ++i)
        points.push_back(DPoint(110 + i * 3, 40 + i * 4));
    // The bracket keys' way, between the moves: smaller, far larger, the
    // smallest.
    const int sizes[] = {26, 300, 1, 150};
    const std::vector<DPoint> received = stroke(points, [&](size_t i) {
        brush->setBrushSize(sizes[i % 4]);
        EXPECT_EQ(brush->smudgeStroke().squareSize, 30);
    });
    EXPECT_EQ(brush->smudgeStroke().squareSize, 30);
    EXPECT_EQ(brush->smudgeStroke().carried.size(), size_t(30 * 30 * 6));
    EXPECT_EQ(brush->smudgeStroke().valid.size(), size_t(30 * 30));
    EXPECT_FLOAT_EQ(brush->mask.outerRadius, 15.0f);
    EXPECT_TRUE(pixelsOf(target) == pixelsOf(paintedDirectly(received, 30, 0.5f)));

    // The next stroke takes the new size.
    const int now = brush->brushSize();
    stroke({DPoint(40, 150), DPoint(60, 150)});
    EXPECT_EQ(brush->smudgeStroke().squareSize, now);
}

TEST_F(SmudgeToolTest, DetachReleasesTheBuffers)
{
    window->SetTool(brush.get());
    stroke({DPoint(60, 60), DPoint(90, 70)});
    EXPECT_GT(brush->smudgeStroke().carried.capacity(), 0u);
    EXPECT_GT(brush->smudgeStroke().segment.capacity(), 0u);
    window->SetTool(nullptr);
    EXPECT_EQ(brush->smudgeStroke().carried.capacity(), 0u);
    EXPECT_EQ(brush->smudgeStroke().valid.capacity(), 0u);
    EXPECT_EQ(brush->smudgeStroke().segment.capacity(), 0u);
    // Attached again it smudges as before.
    window->SetTool(brush.get());
    stroke({DPoint(60, 160), DPoint(200, 160)});
    EXPECT_EQ(history.steps().size(), 2u);
}

TEST_F(SmudgeToolTest, ParametersAndPanel)
{
    // The brush's ranges and the strength's steps.
    EXPECT_EQ(brush->minBrushSize(), 1);
    EXPECT_EQ(brush->maxBrushSize(), 300);
    EXPECT_EQ(brush->brushSize(), 100);
    EXPECT_FLOAT_EQ(brush->brushStrength(), 0.5f);
    struct Case {
        int in;
        float strength;
    };
    for (const Case& c : {Case{0, 0.01f}, Case{1, 0.01f}, Case{37, 0.37f}, Case{100, 1.0f}, Case{250, 1.0f}}) {
        brush->setStrength(c.in);
        EXPECT_FLOAT_EQ(brush->brushStrength(), c.strength) << c.in;
    }
    brush->setBrushSize(0);
    EXPECT_EQ(brush->brushSize(), 1);
    brush->setBrushSize(900);
    EXPECT_EQ(brush->brushSize(), 300);
    brush->setBrushSize(100);
    brush->setStrength(50);

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/translate/Translations/vorlalib_en.qm")));
    QCoreApplication::installTranslator(&english);
    window->SetTool(brush.get());
    QCursor::setPos(global(at(60, 60)));
    QMetaObject::invokeMethod(brush.get(), "ExecContextUI");
    QWidget* panel = brush->contextPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    auto* size = panel->findChild<PowerParam*>();
    const QList<VorlaParam*> rows = panel->findChildren<VorlaParam*>();
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(rows.size(), 2);
    VorlaParam* hardness = rows[0];
    VorlaParam* strength = rows[1];
    EXPECT_EQ(size->value(), 100);
    EXPECT_EQ(size->spinBox()->maximum(), 300);
    EXPECT_EQ(hardness->value(), 50);
    EXPECT_EQ(strength->value(), 50);
    EXPECT_EQ(strength->spinBox()->minimum(), 1);
    EXPECT_EQ(strength->spinBox()->maximum(), 100);
    EXPECT_EQ(size->caption()->text(), QStringLiteral("Brush size"));
    EXPECT_EQ(hardness->caption()->text(), QStringLiteral("Hardness"));
    EXPECT_EQ(strength->caption()->text(), QStringLiteral("Strength"));
    EXPECT_TRUE(strength->statusTip().contains(QStringLiteral(">Strength<")));
    EXPECT_TRUE(size->statusTip().contains(QStringLiteral(">Brush size<")));
    EXPECT_TRUE(hardness->statusTip().contains(QStringLiteral(">Hardness<")));
    EXPECT_FALSE(GpuTest::writeScreenshot(panel->grab().toImage(), QStringLiteral("smudge_panel")).isEmpty());

    // A committed strength reaches the brush; Escape brings back the
    // values the panel opened with.
    strength->spinBox()->setValue(80);
    strength->ParamBoxEndEditing();
    EXPECT_FLOAT_EQ(brush->brushStrength(), 0.8f);
    size->spinBox()->setValue(40);
    size->ParamBoxEndEditing();
    EXPECT_EQ(brush->brushSize(), 40);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FLOAT_EQ(brush->brushStrength(), 0.5f);
    EXPECT_EQ(brush->brushSize(), 100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Default: 100, 50 and 0.5, shown in the rows.
    brush->setStrength(20);
    brush->setInnerSize(90);
    brush->setBrushSize(7);
    QMetaObject::invokeMethod(brush.get(), "ExecContextUI");
    panel = brush->contextPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChildren<VorlaParam*>()[1]->value(), 20);
    panel->findChild<QPushButton*>()->click();
    EXPECT_EQ(brush->brushSize(), 100);
    EXPECT_EQ(brush->innerBrushSize(), 50);
    EXPECT_FLOAT_EQ(brush->brushStrength(), 0.5f);
    EXPECT_EQ(panel->findChild<PowerParam*>()->value(), 100);
    EXPECT_EQ(panel->findChildren<VorlaParam*>()[0]->value(), 50);
    EXPECT_EQ(panel->findChildren<VorlaParam*>()[1]->value(), 50);
    QTest::keyClick(panel, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removeTranslator(&english);
}
