// The denoise and history brushes on a real image window under Xvfb:
// whole strokes on the job thread into the target, the smoothing cache,
// the sources of the history brush and its blends, undo, the settings
// panels, and screenshots of both brushes' strokes.

#include "BrushWindowFixture.h"

#include "dataview/BilateralSmooth.h"
#include "dataview/DenoiseTool.h"
#include "dataview/HistoryTool.h"
#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <memory>
#include <random>
#include <vector>

using namespace Vorla;
using namespace BrushTest;
using Vorla::DataStorage::ChannelId;
using Vorla::DataStorage::ChannelId_Alpha;
using Vorla::DataStorage::ChannelId_Blue;
using Vorla::DataStorage::ChannelId_Green;
using Vorla::DataStorage::ChannelId_Red;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataChannel;

namespace {

constexpr uint32_t RGBA = RGB | (1u << ChannelId_Alpha);
const ChannelId Colours[3] = {ChannelId_Red, ChannelId_Green, ChannelId_Blue};

// The brushes with their stroke state in reach.
class Denoise : public DenoiseTool {
public:
    Denoise() : DenoiseTool(0) {}
    using DenoiseTool::coverage;
    using DenoiseTool::ExecContextUI;
    using DenoiseTool::smoothed;
    using DenoiseTool::working;
};

class History : public HistoryTool {
public:
    History() : HistoryTool(0) {}
    using HistoryTool::coverage;
    using HistoryTool::ExecContextUI;
    using HistoryTool::working;
};

std::vector<uint8_t> channelBytes(const PixelPlane& p, ChannelId id, const IRect& r)
{
    std::vector<uint8_t> v(size_t(r.width()) * size_t(r.height()));
    getData(*p.channel(id), r, v.data(), unsigned(r.width()));
    return v;
}

std::vector<uint16_t> coverageOf(const DataChannel& c, const IRect& r)
{
    std::vector<uint16_t> v(size_t(r.width()) * size_t(r.height()));
    getData(c, r, v.data(), unsigned(r.width()) * 2u);
    return v;
}

bool sameChannels(const PixelPlane& a, const PixelPlane& b, uint32_t ids, const IRect& r)
{
    for (ChannelId id = 1; id < 31; ++id)
        if ((ids >> id & 1u) && channelBytes(a, id, r) != channelBytes(b, id, r))
            return false;
    return true;
}

// An 8-bit plane of the size with the channels of mask, f(id, x, y).
PixelPlane makePlane(uint32_t mask, ISize size, const std::function<uint8_t(ChannelId, int, int)>& f)
{
    PixelPlane p(mask, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    for (ChannelId id = 1; id < 31; ++id)
        if (mask >> id & 1u)
            BrushWindowFixture::fill(p, id, [&](int x, int y) { return f(id, x, y); });
    return p;
}

// Grey 128 with noise of +-20 inside a patch, smooth gradient outside.
uint8_t noisy(ChannelId id, int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(id) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    if (x >= 32 && x < 224 && y >= 32 && y < 160)
        return uint8_t(108 + h % 41);
    return uint8_t(60 + x / 4 + id * 10);
}

class RetouchBrushTest : public BrushWindowFixture {
protected:
    void releaseBrushes() override
    {
        denoise.reset();
        historyBrush.reset();
    }

    Denoise& makeDenoise()
    {
        denoise = std::make_unique<Denoise>();
        link(*denoise);
        return *denoise;
    }
    History& makeHistory()
    {
        historyBrush = std::make_unique<History>();
        link(*historyBrush);
        return *historyBrush;
    }

    // One batch: the events' jobs queue while the context is off, then run
    // together and end with one commit.
    static void batch(BrushTool& b, const std::function<void()>& events)
    {
        b.setEnabled(false);
        events();
        b.setEnabled(true);
        b.waitIdle();
    }
    // A stroke through the points, one batch per point.
    void stroke(BrushTool& b, const std::vector<QPoint>& points)
    {
        batch(b, [&] { press(b, points.front()); });
        for (size_t i = 1; i < points.size(); ++i)
            batch(b, [&] { move(b, points[i]); });
        batch(b, [&] { release(b, points.back()); });
    }

    // The green of the view over an image rectangle: its standard deviation
    // and its mean.
    std::vector<int> viewGreens(const QImage& shot, const IRect& r)
    {
        std::vector<int> v;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                v.push_back(viewColour(shot, x, y).green());
        return v;
    }
    double viewDeviation(const QImage& shot, const IRect& r)
    {
        const std::vector<int> v = viewGreens(shot, r);
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        double sum = 0;
        for (int g : v)
            sum += (g - mean) * (g - mean);
        return std::sqrt(sum / double(v.size()));
    }
    double viewMean(const QImage& shot, const IRect& r)
    {
        const std::vector<int> v = viewGreens(shot, r);
        return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    }
    static double planeMean(const PixelPlane& p, const IRect& r)
    {
        const std::vector<uint8_t> v = channelBytes(p, ChannelId_Green, r);
        return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    }

    std::unique_ptr<Denoise> denoise;
    std::unique_ptr<History> historyBrush;
};

} // namespace

// ---------------------------------------------------------------------------
// Parameters

TEST_F(RetouchBrushTest, SlotsClampTheirValues)
{
    Denoise& d = makeDenoise();
    History& h = makeHistory();
    EXPECT_FLOAT_EQ(d.brushStrength(), 0.5f);
    EXPECT_FLOAT_EQ(h.brushStrength(), 1.0f);
    EXPECT_TRUE(h.isSourceOne());
    for (BrushTool* b : {static_cast<BrushTool*>(&d), static_cast<BrushTool*>(&h)}) {
        b->setStrength(0);
        EXPECT_FLOAT_EQ(b->brushStrength(), 0.01f);
        b->setStrength(1);
        EXPECT_FLOAT_EQ(b->brushStrength(), 0.01f);
        b->setStrength(250);
        EXPECT_FLOAT_EQ(b->brushStrength(), 1.0f);
    }
    d.setBrushSize(5);
    EXPECT_EQ(d.brushSize(), 10);
    d.setBrushSize(600);
    EXPECT_EQ(d.brushSize(), 500);
    h.setBrushSize(5000);
    EXPECT_EQ(h.brushSize(), 1000);
    h.setBrushSize(0);
    EXPECT_EQ(h.brushSize(), 1);
    d.setAspect(0);
    EXPECT_FLOAT_EQ(d.aspectY(), 0.01f);
    h.setAspect(150);
    EXPECT_FLOAT_EQ(h.aspectY(), 1.0f);
    h.setAspect(40);
    EXPECT_FLOAT_EQ(h.aspectY(), 0.4f);
}

// ---------------------------------------------------------------------------
// Denoise brush

// A stroke that stays in one tile smooths it once however many commits it
// has; full coverage at strength 1 gives the smoothed pixels exactly, no
// coverage the pixels as they were; alpha is neither smoothed nor blended.
TEST_F(RetouchBrushTest, DenoiseSmoothsEachTileOnceAndBlendsByCoverage)
{
    showImage(makePlane(RGBA, ISize{256, 192}, [](ChannelId id, int x, int y) {
        return id == ChannelId_Alpha ? uint8_t(100 + (x * 7 + y) % 150) : noisy(id, x, y);
    }));
    Denoise& d = makeDenoise();
    d.setBrushSize(20);
    d.setInnerSize(100);
    d.setStrength(100);
    window->SetTool(&d);

    std::vector<QPoint> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(at(84 + (i % 4) * 3, 84 + (i / 4) * 5));
    stroke(d, points);
    EXPECT_EQ(d.smoothingCount(), 1);
    EXPECT_TRUE(d.coverage.dirtyRegion.isEmpty());
    ASSERT_EQ(history.steps().size(), 1u);

    // The tile smoothed as the filter smooths it.
    PixelPlane expected = original;
    const IRect tile(64, 64, 128, 128);
    denoiseRect(original, expected, tile);
    const std::vector<uint16_t> cover = coverageOf(*d.coverage.coverage, tile);
    int full = 0, none = 0;
    for (ChannelId id : Colours) {
        const std::vector<uint8_t> got = channelBytes(target, id, tile);
        const std::vector<uint8_t> smooth = channelBytes(expected, id, tile);
        const std::vector<uint8_t> before = channelBytes(original, id, tile);
        for (size_t i = 0; i < cover.size(); ++i) {
            if (cover[i] == 65535) {
                ASSERT_EQ(got[i], smooth[i]) << i;
                ++full;
            } else if (cover[i] == 0) {
                ASSERT_EQ(got[i], before[i]) << i;
                ++none;
            }
        }
    }
    EXPECT_GT(full, 300);
    EXPECT_GT(none, 300);
    EXPECT_TRUE(sameChannels(target, original, 1u << ChannelId_Alpha, target.planeSize().rect()));
    EXPECT_TRUE(sameChannels(d.smoothed, original, 1u << ChannelId_Alpha, target.planeSize().rect()));
    EXPECT_TRUE(sameChannels(target, original, RGB, IRect(0, 0, 256, 64)));

    // The next stroke starts afresh: it smooths its tile again; a stroke
    // across three tiles smooths the first range once and then only the
    // tiles it newly reaches.
    stroke(d, {at(90, 90), at(95, 92)});
    EXPECT_EQ(d.smoothingCount(), 2);
    stroke(d, {at(100, 100), at(110, 100), at(150, 100), at(200, 100), at(210, 100)});
    EXPECT_EQ(d.smoothingCount(), 2 + 1 + 2);
}

TEST_F(RetouchBrushTest, UndoAfterADenoiseStrokeRestoresTheTarget)
{
    showImage(makePlane(RGB, ISize{256, 192}, noisy));
    Denoise& d = makeDenoise();
    window->SetTool(&d);
    stroke(d, {at(40, 40), at(120, 90), at(200, 150)});
    EXPECT_FALSE(sameChannels(target, original, RGB, target.planeSize().rect()));
    Detail::RectList changed;
    ASSERT_TRUE(history.undo(target, changed));
    EXPECT_TRUE(sameChannels(target, original, RGB, target.planeSize().rect()));
}

// ---------------------------------------------------------------------------
// History brush

namespace {

// The unfiltered image and the filter's result for the history tests.
uint8_t unfiltered(ChannelId id, int x, int y) { return noisy(id, x, y); }
uint8_t filtered(ChannelId id, int x, int y) { return uint8_t(90 + id * 20 + (x + y) / 16); }

} // namespace

class HistoryBrushTest : public RetouchBrushTest {
protected:
    // Shows the filter result as the target, with the unfiltered image in
    // a pyramid and the result before brush work in a plane.
    void setUpSources(uint32_t mask, const std::function<uint8_t(ChannelId, int, int)>& alphaOfSource,
                      const std::function<uint8_t(ChannelId, int, int)>& alphaOfResult)
    {
        const ISize size{256, 192};
        auto pick = [](const std::function<uint8_t(ChannelId, int, int)>& colour,
                       const std::function<uint8_t(ChannelId, int, int)>& alpha) {
            return [=](ChannelId id, int x, int y) { return id == ChannelId_Alpha ? alpha(id, x, y) : colour(id, x, y); };
        };
        sourcePlane = makePlane(mask, size, pick(unfiltered, alphaOfSource));
        sourcePyramid = std::make_unique<DataPyramid>(sourcePlane);
        resultPlane = makePlane(mask, size, pick(filtered, alphaOfResult));
        showImage(resultPlane);
        History& h = makeHistory();
        h.sourceImage = sourcePyramid.get();
        h.result = &resultPlane;
        h.setInnerSize(100);
        h.setBrushSize(60);
        window->SetTool(&h);
    }

    // Pixels of r where the last stroke's coverage is full, equal in the
    // channels of ids between target and want.
    bool fullCoverageShows(const PixelPlane& want, uint32_t ids, const IRect& r, int* count = nullptr)
    {
        const std::vector<uint16_t> cover = coverageOf(*historyBrush->coverage.coverage, r);
        int n = 0;
        for (ChannelId id = 1; id < 31; ++id) {
            if (!(ids >> id & 1u))
                continue;
            const std::vector<uint8_t> got = channelBytes(target, id, r);
            const std::vector<uint8_t> expected = channelBytes(want, id, r);
            for (size_t i = 0; i < cover.size(); ++i)
                if (cover[i] == 65535) {
                    if (got[i] != expected[i])
                        return false;
                    ++n;
                }
        }
        if (count)
            *count = n;
        return n > 0;
    }

    static uint8_t opaque(ChannelId, int, int) { return 255; }

    PixelPlane sourcePlane;
    std::unique_ptr<DataPyramid> sourcePyramid;
    PixelPlane resultPlane;
};

// Default state (source one, strength 1): full coverage brings back the
// unfiltered pixels exactly; no coverage leaves the result; undo restores.
TEST_F(HistoryBrushTest, DefaultStrokeRestoresTheOriginal)
{
    setUpSources(RGB, opaque, opaque);
    History& h = *historyBrush;
    stroke(h, {at(60, 60), at(120, 70), at(180, 120)});
    EXPECT_FALSE(h.isPartialAlpha());
    const IRect all = target.planeSize().rect();
    int full = 0;
    EXPECT_TRUE(fullCoverageShows(sourcePlane, RGB, all, &full));
    EXPECT_GT(full, 3 * 2000);
    EXPECT_TRUE(sameChannels(target, resultPlane, RGB, IRect(0, 150, 256, 192)));
    Detail::RectList changed;
    ASSERT_TRUE(history.undo(target, changed));
    EXPECT_TRUE(sameChannels(target, resultPlane, RGB, all));
}

// With source one off, painting over another brush's work brings back the
// plain filter result.
TEST_F(HistoryBrushTest, SourceTwoTakesOtherBrushWorkAway)
{
    setUpSources(RGB, opaque, opaque);
    History& h = *historyBrush;
    // Another brush's work: a painted block.
    const uint8_t paint[3] = {250, 30, 20};
    target.fill(IRect(40, 40, 200, 140), paint, target.pixelFormat());
    post.processAll();
    h.setSourceOne(false);
    stroke(h, {at(70, 80), at(170, 90)});
    EXPECT_TRUE(fullCoverageShows(resultPlane, RGB, IRect(40, 40, 200, 140)));
}

// The source is chosen again at each commit: switching "Restore Original"
// off in the middle of a stroke paints the result from the next commit on.
TEST_F(HistoryBrushTest, SwitchingTheSourceMidStrokeTakesEffectAtTheNextCommit)
{
    setUpSources(RGB, opaque, opaque);
    History& h = *historyBrush;
    const uint8_t paint[3] = {250, 30, 20};
    target.fill(target.planeSize().rect(), paint, target.pixelFormat());
    batch(h, [&] { press(h, at(50, 50)); });
    EXPECT_TRUE(fullCoverageShows(sourcePlane, RGB, IRect(0, 0, 128, 128)));
    h.setSourceOne(false);
    batch(h, [&] { move(h, at(200, 140)); });
    batch(h, [&] { release(h, at(200, 140)); });
    EXPECT_TRUE(fullCoverageShows(resultPlane, RGB, IRect(0, 0, 256, 192)));
}

// Alpha: none or uniformly opaque -> the three-source blend of the colours,
// alpha left alone; transparent areas -> the alpha-weighted blend, alpha
// blended too.
TEST_F(HistoryBrushTest, AlphaChoosesTheBlend)
{
    struct Case {
        const char* name;
        uint32_t mask;
        std::function<uint8_t(ChannelId, int, int)> sourceAlpha;
        bool partial;
    };
    const std::vector<Case> cases = {
        {"rgb", RGB, opaque, false},
        {"opaque alpha", RGBA, opaque, false},
        {"transparent areas", RGBA, [](ChannelId, int x, int) { return uint8_t(x < 128 ? 0 : 200); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result's alpha differs from the source's so that a blended
        // alpha shows.
        setUpSources(c.mask, c.sourceAlpha, [](ChannelId, int, int) { return uint8_t(128); });
        History& h = *historyBrush;
        h.setStrength(60);
        stroke(h, {at(100, 96), at(156, 96)});
        EXPECT_EQ(h.isPartialAlpha(), c.partial);
        const IRect r(64, 64, 192, 128);
        const std::vector<uint16_t> cover = coverageOf(*h.coverage.coverage, r);
        for (ChannelId id : {ChannelId_Red, ChannelId_Alpha}) {
            if (!(c.mask >> id & 1u))
                continue;
            const std::vector<uint8_t> got = channelBytes(target, id, r);
            const std::vector<uint8_t> b = channelBytes(resultPlane, id, r);
            const std::vector<uint8_t> s = channelBytes(sourcePlane, id, r);
            const bool hasAlpha = c.mask >> ChannelId_Alpha & 1u;
            const std::vector<uint8_t> ab = hasAlpha ? channelBytes(resultPlane, ChannelId_Alpha, r) : b;
            const std::vector<uint8_t> as = hasAlpha ? channelBytes(sourcePlane, ChannelId_Alpha, r) : s;
            for (size_t i = 0; i < cover.size(); i += 7) {
                const double w = 0.6 * cover[i] / 65535.0;
                double want;
                if (id == ChannelId_Alpha)
                    want = c.partial ? b[i] * (1 - w) + as[i] * w : b[i];
                else if (!c.partial || cover[i] == 0 || as[i] == 0)
                    want = c.partial ? b[i] : b[i] * (1 - w) + s[i] * w;
                else
                    want = (b[i] * ab[i] * (1 - w) + s[i] * as[i] * w) / (ab[i] * (1 - w) + as[i] * w);
                ASSERT_NEAR(got[i], want, 2.5) << "id " << id << " at " << i << " cover " << cover[i];
            }
        }
        window->SetTool(nullptr);
        historyBrush.reset();
        history.clear();
    }
}

// No source: with "Restore Original" on and no pyramid (even with a result
// plane), or off and no result plane, a stroke runs, paints nothing and
// empties its dirty region.
TEST_F(HistoryBrushTest, WithoutASourceAStrokePaintsNothing)
{
    for (bool sourceOne : {true, false}) {
        SCOPED_TRACE(sourceOne);
        setUpSources(RGB, opaque, opaque);
        History& h = *historyBrush;
        h.setSourceOne(sourceOne);
        if (sourceOne)
            h.sourceImage = nullptr;
        else
            h.result = nullptr;
        stroke(h, {at(60, 60), at(150, 100)});
        EXPECT_FALSE(h.isStrokeOpen());
        EXPECT_TRUE(h.coverage.dirtyRegion.isEmpty());
        EXPECT_TRUE(sameChannels(target, resultPlane, RGB, target.planeSize().rect()));
        window->SetTool(nullptr);
        historyBrush.reset();
    }
    // A pyramid without levels is no source either.
    setUpSources(RGB, opaque, opaque);
    DataPyramid empty;
    historyBrush->sourceImage = &empty;
    stroke(*historyBrush, {at(60, 60), at(150, 100)});
    EXPECT_TRUE(sameChannels(target, resultPlane, RGB, target.planeSize().rect()));
}

// ---------------------------------------------------------------------------
// Panels

namespace {

// The library's English catalogue while it lives: keys become their texts.
class EnglishTexts {
public:
    EnglishTexts()
    {
        EXPECT_TRUE(translator.load(QStringLiteral(":/translate/Translations/vorlalib_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&translator); }

private:
    QTranslator translator;
};

} // namespace

TEST_F(RetouchBrushTest, DenoisePanelRowsAndDefaults)
{
    EnglishTexts english;
    Denoise& d = makeDenoise();
    window->SetTool(&d);
    d.setStrength(80);
    d.setBrushSize(40);
    d.ExecContextUI();
    QWidget* panel = d.contextPanel();
    ASSERT_NE(panel, nullptr);
    const QList<VorlaParam*> rows = panel->findChildren<VorlaParam*>();
    ASSERT_EQ(rows.size(), 2);
    auto* size = panel->findChild<PowerParam*>();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value(), 40);
    EXPECT_EQ(size->spinBox()->minimum(), 10);
    EXPECT_EQ(size->spinBox()->maximum(), 500);
    EXPECT_EQ(rows[1]->value(), 80);
    EXPECT_EQ(rows[1]->spinBox()->minimum(), 1);
    EXPECT_EQ(rows[1]->caption()->text(), QStringLiteral("Strength"));
    EXPECT_EQ(rows[0]->caption()->text(), QStringLiteral("Hardness"));
    EXPECT_TRUE(rows[1]->statusTip().contains(QStringLiteral("How strongly the brush acts")));
    EXPECT_TRUE(rows[0]->statusTip().startsWith(QStringLiteral("<b>")));
    EXPECT_TRUE(size->statusTip().contains(QStringLiteral("diameter")));

    // The row commits to the brush; cancelling brings the opening values
    // back.
    rows[1]->spinBox()->setValue(30);
    rows[1]->ParamBoxEndEditing();
    EXPECT_FLOAT_EQ(d.brushStrength(), 0.3f);
    QMetaObject::invokeMethod(&d, "AcceptContextUI", Q_ARG(bool, false));
    EXPECT_FLOAT_EQ(d.brushStrength(), 0.8f);
    EXPECT_EQ(d.brushSize(), 40);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // "Default": 100, 50, strength 0.5, shown in the rows.
    d.ExecContextUI();
    panel = d.contextPanel();
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>()->click();
    EXPECT_EQ(d.brushSize(), 100);
    EXPECT_EQ(d.innerBrushSize(), 50);
    EXPECT_FLOAT_EQ(d.brushStrength(), 0.5f);
    EXPECT_EQ(panel->findChildren<VorlaParam*>()[1]->value(), 50);
    QMetaObject::invokeMethod(&d, "AcceptContextUI", Q_ARG(bool, true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RetouchBrushTest, HistoryPanelCancelRestoresTheSourceChoice)
{
    EnglishTexts english;
    History& h = makeHistory();
    window->SetTool(&h);
    h.ExecContextUI();
    QWidget* panel = h.contextPanel();
    ASSERT_NE(panel, nullptr);
    auto* box = panel->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), QStringLiteral("Restore Original"));
    EXPECT_TRUE(box->statusTip().contains(QStringLiteral("unfiltered image")));
    const QList<VorlaParam*> rows = panel->findChildren<VorlaParam*>();
    EXPECT_TRUE(rows[0]->statusTip().contains(QStringLiteral("history brush")));
    EXPECT_TRUE(rows[1]->statusTip().contains(QStringLiteral("earlier state")));
    // Rows in order: size, hardness, strength, the box, "Default".
    QLayout* column = panel->layout();
    ASSERT_EQ(column->count(), 5);
    EXPECT_TRUE(qobject_cast<PowerParam*>(column->itemAt(0)->widget()));
    EXPECT_EQ(column->itemAt(3)->widget(), box);
    EXPECT_TRUE(qobject_cast<QPushButton*>(column->itemAt(4)->widget()));
    EXPECT_EQ(panel->findChildren<VorlaParam*>()[1]->value(), 100);

    box->setChecked(false);
    EXPECT_FALSE(h.isSourceOne());
    QMetaObject::invokeMethod(&h, "AcceptContextUI", Q_ARG(bool, false));
    EXPECT_TRUE(h.isSourceOne());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Kept when accepted; "Default" turns it back on.
    h.ExecContextUI();
    h.contextPanel()->findChild<QCheckBox*>()->setChecked(false);
    QMetaObject::invokeMethod(&h, "AcceptContextUI", Q_ARG(bool, true));
    EXPECT_FALSE(h.isSourceOne());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    h.ExecContextUI();
    h.contextPanel()->findChild<QPushButton*>()->click();
    EXPECT_TRUE(h.isSourceOne());
    EXPECT_TRUE(h.contextPanel()->findChild<QCheckBox*>()->isChecked());
    QMetaObject::invokeMethod(&h, "AcceptContextUI", Q_ARG(bool, true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------
// Screenshots

TEST_F(RetouchBrushTest, ScreenshotDenoiseBandAcrossANoisePatch)
{
    showImage(makePlane(RGB, ISize{256, 192}, noisy));
    Denoise& d = makeDenoise();
    d.setBrushSize(40);
    d.setStrength(100);
    window->SetTool(&d);
    std::vector<QPoint> points;
    for (int x = 20; x <= 236; x += 12)
        points.push_back(at(x, 96));
    stroke(d, points);
    const QImage shot = settle();
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("denoise_brush_band")).isEmpty());
    // Inside the band the noise is gone; above it, it stays.
    const double band = viewDeviation(shot, IRect(100, 90, 160, 102));
    const double noise = viewDeviation(shot, IRect(100, 40, 160, 52));
    std::fprintf(stderr, "deviation %.2f in the band, %.2f outside\n", band, noise);
    EXPECT_LT(band, noise * 0.7);
}

TEST_F(HistoryBrushTest, ScreenshotHistoryStrokeRestoresTheOriginal)
{
    setUpSources(RGB, opaque, opaque);
    History& h = *historyBrush;
    h.setBrushSize(50);
    std::vector<QPoint> points;
    for (int x = 30; x <= 226; x += 14)
        points.push_back(at(x, 60 + (x - 30) / 3));
    stroke(h, points);
    const QImage shot = settle();
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("history_brush_restore")).isEmpty());
    // Where the stroke went the view shows the original, elsewhere the
    // result (means over 9 x 9 pixels).
    const PixelPlane unfilteredPlane = makePlane(RGB, ISize{256, 192}, unfiltered);
    const PixelPlane filteredPlane = makePlane(RGB, ISize{256, 192}, filtered);
    EXPECT_NEAR(viewMean(shot, IRect(124, 88, 133, 97)), planeMean(unfilteredPlane, IRect(124, 88, 133, 97)), 2.0);
    EXPECT_NEAR(viewMean(shot, IRect(124, 166, 133, 175)), planeMean(filteredPlane, IRect(124, 166, 133, 175)), 2.0);
}
