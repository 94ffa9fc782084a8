// The classic pipeline's orchestration: work rectangles, stage reuse through
// the stage cache, the marker and timing lines, the alpha pass-through and
// a cancelled stage.

#include "filter/FilterCore.h"
#include "filter/MegatileProcessing.h"

#include "datastorage/ChannelTransfer.h"
#include "support/LogCapture.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CalmoraFilter::FilterCore;
using Vorla::CalmoraFilter::medianRadii;
using Vorla::CalmoraFilter::workRects;

namespace {

constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint32_t kAlpha = 1u << 13;

// How many of the captured messages of `type` start with `start`.
int countStarting(const TestSupport::LogCapture& log, QtMsgType type, const QString& start)
{
    int n = 0;
    for (const QString& text : log.texts(type))
        n += text.startsWith(start) ? 1 : 0;
    return n;
}

// A smooth 8-bit RGB image, and the same with noise (fixed seed).
PixelPlane image(ISize size, double noise, uint32_t extra = 0)
{
    PixelPlane p(kRgb | extra, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    std::mt19937 rng(5);
    std::normal_distribution<double> n(0.0, noise);
    for (int id : {2, 3, 4, 13}) {
        if (!p.hasChannel(ChannelId(id)))
            continue;
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                double s = id == 13 ? (x * 3 + y) % 256 : 60 + 40 * id + 50 * std::sin(x / 17.0) * std::cos(y / 23.0);
                if (id != 13)
                    s += n(rng);
                v[size_t(y) * size.width + x] = uint8_t(std::lround(std::clamp(s, 0.0, 255.0)));
            }
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

std::vector<uint8_t> samples(const PixelPlane& p, int id)
{
    const DataChannel* c = p.channel(ChannelId(id));
    std::vector<uint8_t> v(size_t(c->size.width) * c->size.height);
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width));
    return v;
}

double squaredError(const PixelPlane& a, const PixelPlane& b)
{
    double e = 0;
    for (int id = 2; id <= 4; ++id) {
        const std::vector<uint8_t> x = samples(a, id), y = samples(b, id);
        for (size_t i = 0; i < x.size(); ++i)
            e += (double(x[i]) - y[i]) * (double(x[i]) - y[i]);
    }
    return e;
}

FltOption classic()
{
    FltOption o;
    o.currMode = 1;
    return o;
}

} // namespace

TEST(FilterCore, MedianRadiiAndWorkRectangles)
{
    struct Radii {
        int blurLerp;
        bool old;
        int a, b;
    } radii[] = {{100, false, 0, 1}, {81, false, 0, 1}, {80, false, 1, 2}, {41, false, 1, 2},
                 {0, false, 3, 4},   {100, true, 1, 2}};
    for (const Radii& r : radii) {
        FltOption o = classic();
        o.s_denoiseFilter.BlurLerp = r.blurLerp;
        o.chkUseOldAlg = r.old;
        int32_t a = -9, b = -9;
        medianRadii(o, &a, &b);
        EXPECT_EQ(a, r.a) << r.blurLerp;
        EXPECT_EQ(b, r.b) << r.blurLerp;
    }

    const ISize size(1000, 1000);
    FltOption o = classic();
    auto w = workRects(o, IRect(100, 100, 200, 200), size);
    EXPECT_EQ(w.r1, IRect(94, 94, 206, 206));
    EXPECT_EQ(w.r2, IRect(86, 86, 214, 214));
    EXPECT_EQ(w.r3, IRect(84, 84, 216, 216));
    w = workRects(o, size.rect(), size);
    EXPECT_EQ(w.r1, size.rect());
    EXPECT_EQ(w.r3, size.rect());
    // Older generation: denoise border 10, median b 2; margins clip.
    o.chkUseOldAlg = 1;
    o.s_denoiseSharp.refineEdges = 30; // 3 x (2 + 1.5) = 10.5 -> 11
    w = workRects(o, IRect(5, 100, 200, 200), size);
    EXPECT_EQ(w.r1, IRect(0, 89, 211, 211));
    EXPECT_EQ(w.r2, IRect(0, 79, 221, 221));
    EXPECT_EQ(w.r3, IRect(0, 77, 223, 223));
}

TEST(FilterCore, DenoisesAndReusesStages)
{
    const ISize size(160, 120);
    const PixelPlane clean = image(size, 0.0);
    const PixelPlane noisy = image(size, 12.0);
    CalmoraCache cache;
    TestSupport::LogCapture lines;

    PixelPlane result(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    ProgressData progress;
    ASSERT_TRUE(FilterCore(cache, classic(), size.rect(), noisy, result, &progress));
    EXPECT_EQ(countStarting(lines, QtWarningMsg, "exec makeMedian_v10()"), 1) << lines.texts().join("|").toStdString();
    const QString timing = "Old: false Lcc: ";
    ASSERT_EQ(countStarting(lines, QtCriticalMsg, timing), 1);
    for (const QString& l : lines.texts(QtCriticalMsg))
        if (l.startsWith(timing)) {
            EXPECT_TRUE(QRegExp(".*Lcc: \\d+ ms; Median: \\d+ ms; Denoise: \\d+ ms; Sharp: \\d+ ms; Total: \\d+ ms;\\n?")
                            .exactMatch(l))
                << l.toStdString();
        }
    EXPECT_LT(squaredError(result, clean), squaredError(noisy, clean));
    EXPECT_EQ(Vorla::Megatiles::storedBufferBytes(), 0u)
        << "the megatile buffers are freed before mixing, when the run holds the most memory";

    // Only the amount changes: no median or denoise stage, and amount 0
    // gives the source back exactly.
    lines.clear();
    FltOption none = classic();
    none.LmAmount = 0;
    PixelPlane again(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    ASSERT_TRUE(FilterCore(cache, none, size.rect(), noisy, again, nullptr));
    EXPECT_EQ(countStarting(lines, QtWarningMsg, "exec makeMedian"), 0);
    EXPECT_EQ(squaredError(again, noisy), 0.0);

    // The older generation reruns the medians with its marker.
    lines.clear();
    FltOption old = classic();
    old.chkUseOldAlg = 1;
    ASSERT_TRUE(FilterCore(cache, old, size.rect(), noisy, result, nullptr));
    EXPECT_EQ(countStarting(lines, QtWarningMsg, "exec makeMedian_v7()"), 1);
    EXPECT_EQ(countStarting(lines, QtCriticalMsg, "Old: true Lcc: "), 1);
}

TEST(FilterCore, AlphaPassesAndFailuresLeaveInvalidRecords)
{
    const ISize size(100, 90);
    const PixelPlane src = image(size, 5.0, kAlpha);
    CalmoraCache cache;
    TestSupport::LogCapture lines;
    PixelPlane result(kRgb | kAlpha, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    ASSERT_TRUE(FilterCore(cache, classic(), size.rect(), src, result, nullptr));
    EXPECT_EQ(samples(result, 13), samples(src, 13));

    // A preview-sized result gets the request's alpha at its origin.
    const IRect request(10, 20, 60, 50);
    PixelPlane preview(kRgb | kAlpha, ChannelType_UInt8, ISize(request.width(), request.height()),
                       Vorla::CMM::cProfile::ptr_t());
    ASSERT_TRUE(FilterCore(cache, classic(), request, src, preview, nullptr));
    EXPECT_EQ(samples(preview, 13)[0], samples(src, 13)[size_t(20 * size.width + 10)]);

    // Halftone restoration runs before the Lcc stage, and its record keeps
    // the switch and strength.
    FltOption halftone = classic();
    halftone.s_denoiseFilter.htBoxRestore = 1;
    halftone.s_denoiseFilter.htBlurRadius = 15;
    EXPECT_TRUE(FilterCore(cache, halftone, size.rect(), src, result, nullptr));
    EXPECT_EQ(cache.lccRect, size.rect());
    EXPECT_EQ(cache.lccHalftone, 1);
    EXPECT_EQ(cache.lccHalftoneStrength, 15);
    // Mixing with sharpening completes.
    FltOption blend = classic();
    blend.LmAmount = 50;
    blend.s_denoiseSharp.sharpenEnabled = 1;
    blend.s_denoiseSharp.unsharpAmount = 60;
    blend.s_denoiseSharp.refineEdges = 20;
    EXPECT_TRUE(FilterCore(cache, blend, size.rect(), src, result, nullptr));
    EXPECT_EQ(cache.lccRect, size.rect());

    // Cancelled before the first stage: false, and the medians stay invalid.
    ProgressData cancelled;
    cancelled.setCancel();
    FltOption other = classic();
    other.s_denoiseFilter.BlurLerp = 10;
    EXPECT_FALSE(FilterCore(cache, other, size.rect(), src, result, &cancelled));
    EXPECT_EQ(cache.medianRadiusA, -1);
}

namespace {

// Reads the published fraction after every step, whichever thread takes
// it. The reads are serialised, so they follow the order in which the
// fraction changed: a fraction that ever went down shows as a drop here.
class RecordingProgress : public ProgressData {
public:
    void increment() override
    {
        ProgressData::increment();
        keep();
    }
    void increment(int n) override
    {
        ProgressData::increment(n);
        keep();
    }
    std::vector<double> values() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }

private:
    void keep()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.push_back(currentFraction());
    }
    mutable std::mutex m_mutex;
    std::vector<double> m_values;
};

} // namespace

// The progress of a whole run rises step by step through every stage to the
// end: no stage leaves its share out (which shows as one large jump) and
// nothing goes back.
TEST(FilterCore, ProgressRisesThroughEveryStageToTheEnd)
{
    const ISize size(400, 300);
    const PixelPlane noisy = image(size, 12.0);
    for (int old : {0, 1}) {
        SCOPED_TRACE(old);
        CalmoraCache cache;
        FltOption settings = classic();
        settings.chkUseOldAlg = uint8_t(old);
        PixelPlane result(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
        RecordingProgress progress;
        ASSERT_TRUE(FilterCore(cache, settings, size.rect(), noisy, result, &progress));
        const std::vector<double> v = progress.values();
        ASSERT_GT(v.size(), 20u);
        double largestStep = v[0];
        for (size_t i = 1; i < v.size(); ++i) {
            EXPECT_GE(v[i], v[i - 1]) << "step " << i;
            largestStep = std::max(largestStep, v[i] - v[i - 1]);
        }
        EXPECT_NEAR(v.back(), 1.0, 1e-6);
        EXPECT_NEAR(progress.currentFraction(), 1.0, 1e-6);
        // The median stage alone has about a fifth of the run.
        EXPECT_LT(largestStep, 0.05);
    }
}
