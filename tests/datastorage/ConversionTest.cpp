/*
 * Checks the sample converters by running the same data through the fast and the scalar path and
 * comparing with reference formulas or literal results. Types are passed as codes: -1 is uint8_t,
 * -2 uint16_t, -3 float, -4 double, and a positive code is a raw element of that many bytes. The
 * convert helper sets up aligned buffers and holds a global switch for the length of one call, so
 * the path is chosen per conversion. The two paths round float ties differently, which decides the
 * probe lengths and the expected values throughout.
 */
#include "datastorage/Conversion.h"
#include "datastorage/CpuFeatures.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;

namespace {

// ---------------------------------------------------------------------------
// The reference: the conversion formulas in their stated precision, with
// the saturation rule (NaN 0, out of range to the nearest end).

template <typename F>
unsigned sat(F n, unsigned max)
{
    // NaN is tested on its own because comparisons with it are false; it would slip past both
    // range checks into a cast whose result is undefined. The range checks guard the same cast
    // against negative and too large values.
    if (std::isnan(n) || n <= F(0))
        return 0;
    return n >= F(max) ? max : unsigned(n);
}

// Fast path: ties to even; elsewhere +0.5 (in the source precision) and
// truncation.
unsigned refFloat(float x, unsigned max, bool fast)
{
    // The product is rounded to float before the tie rule applies. A product of 0.5 gives 0 on the
    // fast path (nearest even) and 1 on the other (0.5 + 0.5, truncated).
    const float v = x * float(max);
    return fast ? sat(std::nearbyint(v), max) : sat(std::trunc(v + 0.5f), max);
}
// Double sources have a single rule, whichever path is active.
unsigned refDouble(double x, unsigned max) { return sat(std::trunc(x * double(max) + 0.5), max); }

// Chooses the path for a scope. The destructor switches back to the fast path rather than to the
// earlier setting, so these guards must not be nested.
struct ScalarOnly {
    explicit ScalarOnly(bool on) { Vorla::forceScalarPathsForTesting(on); }
    ~ScalarOnly() { Vorla::forceScalarPathsForTesting(false); }
};

// Converts a whole vector on the chosen path. D and S must be the C++ types that dt and st stand
// for, since they size the buffers; misalign shifts the source by that many samples from a 16-byte
// boundary.
template <typename D, typename S>
std::vector<D> convert(const std::vector<S>& src, ChannelType dt, ChannelType st, bool scalar, size_t misalign = 0)
{
    ScalarOnly guard(scalar);
    std::vector<unsigned char> in(src.size() * sizeof(S) + 64), out(src.size() * sizeof(D) + 64);
    // Rounds the address up to a multiple of 16: a remainder of 8 skips 8 bytes, and the outer
    // modulo turns the 16 of an aligned address into 0. The 64 spare bytes cover this skip and the
    // misalignment.
    unsigned char* ip = in.data() + (16 - reinterpret_cast<uintptr_t>(in.data()) % 16) % 16 + misalign * sizeof(S);
    unsigned char* op = out.data() + (16 - reinterpret_cast<uintptr_t>(out.data()) % 16) % 16;
    std::memcpy(ip, src.data(), src.size() * sizeof(S));
    EXPECT_TRUE(convertMemory(op, ip, dt, st, int(src.size())));
    std::vector<D> r(src.size());
    std::memcpy(r.data(), op, r.size() * sizeof(D));
    return r;
}

// Float test values: a fine sweep over [-0.02, 1.02], the floats next to
// every half step of both targets' scales, and the special values.
std::vector<float> floatProbe(unsigned max)
{
    std::vector<float> v;
    // 2550 is ten steps per 8-bit code, so x * 255 advances by about 0.1 and every code is met at
    // several positions between two steps.
    for (int k = -50; k <= 2600; ++k)
        v.push_back(float(k) / 2550.0f);
    // For 65535 only each 97th half step is taken, 676 in all, to keep the probe short. The last
    // half step lies above 1.0 and tests saturation.
    for (unsigned n = 0; n <= max && n < 70000; n += (max > 255 ? 97 : 1)) {
        const float h = (float(n) + 0.5f) / float(max);
        v.push_back(h);
        v.push_back(std::nextafter(h, 0.0f));
        v.push_back(std::nextafter(h, 2.0f));
    }
    for (float s : {1.002f, 2.0f, 70000.0f, -0.002f, -1.0f, 0.5f, 1.0f, -0.0f, 3e9f, -3e9f,
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
        v.push_back(s);
    // The fast path works in blocks of 16 and leaves a shorter tail to the scalar rule. Padding to
    // full blocks lets refFloat apply one rule to the whole probe.
    while (v.size() % 16)
        v.push_back(0.25f);
    return v;
}

} // namespace

TEST(Conversion, IntegerSourcesExhaustiveOnBothPaths)
{
    std::vector<uint8_t> b(256);
    for (int i = 0; i < 256; ++i)
        b[size_t(i)] = uint8_t(i);
    std::vector<uint16_t> w(65536);
    for (int i = 0; i < 65536; ++i)
        w[size_t(i)] = uint16_t(i);
    // Both paths run with an aligned source and with one that starts one sample past the boundary.
    for (bool scalar : {false, true})
        for (size_t mis : {size_t(0), size_t(1)}) {
            const auto b16 = convert<uint16_t>(b, -2, -1, scalar, mis);
            const auto bf = convert<float>(b, -3, -1, scalar, mis);
            const auto bd = convert<double>(b, -4, -1, scalar, mis);
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(b16[size_t(i)], i * 257) << i;
                // The expected value multiplies by the reciprocal as a float constant. Dividing by
                // 255 may round differently in the last bit, and the comparison is exact.
                ASSERT_EQ(bf[size_t(i)], float(i) * (1.0f / 255.0f)) << i;
                ASSERT_EQ(bd[size_t(i)], double(i) * (1.0 / 255.0)) << i;
            }
            const auto w8 = convert<uint8_t>(w, -1, -2, scalar, mis);
            const auto wf = convert<float>(w, -3, -2, scalar, mis);
            const auto wd = convert<double>(w, -4, -2, scalar, mis);
            for (int i = 0; i < 65536; ++i) {
                ASSERT_EQ(w8[size_t(i)], (i + 127) / 257) << i << " scalar " << scalar;
                ASSERT_EQ(wf[size_t(i)], float(i) * (1.0f / 65535.0f)) << i;
                ASSERT_EQ(wd[size_t(i)], double(i) * (1.0 / 65535.0)) << i;
            }
            // Neighbours around the first step: (129 + 127) / 257 is 0, (130 + 127) / 257 is 1.
            EXPECT_EQ(w8[129], 0);
            EXPECT_EQ(w8[130], 1);
            EXPECT_EQ(w8[65535], 255);
        }
}

TEST(Conversion, FloatSourcesAgreeWithTheFormulas)
{
    for (unsigned max : {255u, 65535u}) {
        const std::vector<float> probe = floatProbe(max);
        // The same probes widened to double; the scaling then runs in double precision, so a float
        // tie need not be a tie here.
        std::vector<double> probeD(probe.begin(), probe.end());
        for (bool scalar : {false, true}) {
            std::vector<unsigned> got(probe.size()), gotD(probe.size());
            if (max == 255) {
                const auto r = convert<uint8_t>(probe, -1, -3, scalar);
                const auto rd = convert<uint8_t>(probeD, -1, -4, scalar);
                std::copy(r.begin(), r.end(), got.begin());
                std::copy(rd.begin(), rd.end(), gotD.begin());
            } else {
                const auto r = convert<uint16_t>(probe, -2, -3, scalar);
                const auto rd = convert<uint16_t>(probeD, -2, -4, scalar);
                std::copy(r.begin(), r.end(), got.begin());
                std::copy(rd.begin(), rd.end(), gotD.begin());
            }
            for (size_t i = 0; i < probe.size(); ++i) {
                // Float results are held to the rule of the path that made them, double results to
                // the one rule for both.
                ASSERT_EQ(got[i], refFloat(probe[i], max, !scalar)) << probe[i] << " max " << max << " scalar " << scalar;
                ASSERT_EQ(gotD[i], refDouble(probeD[i], max)) << probeD[i];
            }
        }
    }
}

// Values whose result does not depend on the path. Even 0.5 qualifies: 127.5 goes to 128 and
// 32767.5 to 32768 both by ties to even and by adding a half.
TEST(Conversion, EdgeValuesSaturateOnEveryPath)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        unsigned u8, u16;
    } cases[] = {
        {1.0f, 255, 65535}, {0.5f, 128, 32768},   {1.002f, 255, 65535}, {2.0f, 255, 65535},
        {70000.0f, 255, 65535}, {inf, 255, 65535}, {-0.002f, 0, 0},     {-1.0f, 0, 0},
        {-inf, 0, 0},       {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
        for (bool scalar : {false, true}) {
            // 16 copies reach the row converter; the strided kernels with
            // odd steps never do.
            const std::vector<float> run(16, c.x);
            EXPECT_EQ(convert<uint8_t>(run, -1, -3, scalar)[0], c.u8) << c.x;
            EXPECT_EQ(convert<uint16_t>(run, -2, -3, scalar)[0], c.u16) << c.x;
            const std::vector<double> runD(16, double(c.x));
            EXPECT_EQ(convert<uint8_t>(runD, -1, -4, scalar)[0], c.u8) << c.x;
            EXPECT_EQ(convert<uint16_t>(runD, -2, -4, scalar)[0], c.u16) << c.x;
            float pixels[3] = {c.x, c.x, c.x};
            uint16_t out16[2] = {1, 1};
            // Two samples with a source step of 8 bytes, so pixels[0] and pixels[2] are read and
            // the float between them is skipped.
            EXPECT_TRUE(convertMemoryStrided(out16, pixels, -2, -3, 2, 1, 2, 8, 4, 12));
            EXPECT_EQ(out16[1], c.u16) << c.x;
        }
}

TEST(Conversion, HalfTieDiffersBetweenPaths)
{
    const float tie = 0.5f / 255.0f;
    // Without an exact product of 0.5 there would be no tie, and the expectations below would mean
    // nothing.
    ASSERT_EQ(tie * 255.0f, 0.5f);
    std::vector<float> run(20, tie);
    const auto r = convert<uint8_t>(run, -1, -3, false);
    // The first 16 samples form a fast block and round to even, giving 0; the tail of 4 takes the
    // scalar rule and gives 1.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(r[size_t(i)], i < 16 ? 0 : 1) << i;
    EXPECT_EQ(convert<uint8_t>(run, -1, -3, true)[0], 1);

    // A 20 x 4 block: contiguous rows form one run (80 samples on the fast
    // path); padded rows take 16 of each row.
    std::vector<float> block(24 * 4, tie);
    std::vector<uint8_t> out(24 * 4, 9);
    // Row strides of 20 and 80 bytes equal the row lengths, so the 80 samples make five full
    // blocks with no tail.
    ASSERT_TRUE(convertMemoryStrided(out.data(), block.data(), -1, -3, 20, 4, 1, 4, 20, 80));
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(out[size_t(i)], 0) << i;
    std::fill(out.begin(), out.end(), 9);
    // With strides of 24 and 96 bytes each row is converted alone: 16 fast samples, 4 scalar ones,
    // and 4 padding bytes that must keep their 9.
    ASSERT_TRUE(convertMemoryStrided(out.data(), block.data(), -1, -3, 20, 4, 1, 4, 24, 96));
    for (int r2 = 0; r2 < 4; ++r2)
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(out[size_t(r2 * 24 + i)], i < 16 ? 0 : (i < 20 ? 1 : 9)) << r2 << "," << i;
}

TEST(Conversion, RoundTripsAndZeros)
{
    std::vector<uint8_t> b(256);
    for (int i = 0; i < 256; ++i)
        b[size_t(i)] = uint8_t(i);
    const auto f = convert<float>(b, -3, -1, true);
    const auto back = convert<uint8_t>(f, -1, -3, true);
    EXPECT_EQ(back, b);

    const double negZero = -0.0;
    float f0 = -1.0f;
    // Negative zero has to arrive as positive zero. The target starts at -1, so a conversion that
    // wrote nothing would fail the sign check too.
    ASSERT_TRUE(convertMemory(&f0, &negZero, -3, -4, 1));
    EXPECT_FALSE(std::signbit(f0));
    const float negZeroF = -0.0f;
    double d0 = -1.0;
    ASSERT_TRUE(convertMemory(&d0, &negZeroF, -4, -3, 1));
    EXPECT_FALSE(std::signbit(d0));
}

TEST(Conversion, EqualTypesCopyWithAnySteps)
{
    // 3 x 2 block of 16-bit samples, odd source step and padded rows.
    unsigned char src[64], dst[64];
    for (int i = 0; i < 64; ++i)
        src[i] = uint8_t(i * 7 + 1);
    std::memset(dst, 0xEE, sizeof dst);
    // The source step of 5 puts some 16-bit samples at odd addresses, and a source row of 17 bytes
    // ends in padding. The destination is packed, so byte 12 is the first one past the block.
    ASSERT_TRUE(convertMemoryStrided(dst, src, -2, -2, 3, 2, 2, 5, 6, 17));
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(dst + r * 6 + i * 2, src + r * 17 + i * 5, 2), 0);
    EXPECT_EQ(dst[12], 0xEE);
    // Raw 3-byte elements copy as well.
    std::memset(dst, 0, sizeof dst);
    // Five raw elements of 3 bytes make 15 bytes, so byte 15 must stay 0.
    ASSERT_TRUE(convertMemory(dst, src, 3, 3, 5));
    EXPECT_EQ(std::memcmp(dst, src, 15), 0);
    EXPECT_EQ(dst[15], 0);
    // Nothing to do is a success.
    EXPECT_TRUE(convertMemory(dst, src, -1, -3, 0));
    // A negative width counts as nothing to do, whatever the height and steps are.
    EXPECT_TRUE(convertMemoryStrided(dst, src, -1, -3, -1, 4, 1, 4, 0, 0));
}

TEST(Conversion, UnsupportedPairLogsAndWritesNothing)
{
    unsigned char src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char dst[8] = {};
    std::vector<TestSupport::LoggedMessage> messages;
    {
        TestSupport::LogCapture log;
        EXPECT_FALSE(convertMemory(dst, src, 3, -1, 8));
        EXPECT_FALSE(convertMemoryStrided(dst, src, -1, 2, 2, 2, 1, 2, 2, 4));
        // The messages are copied out while the capture lives; the checks run after it has ended.
        messages = log.messages();
    }
    for (unsigned char c : dst)
        EXPECT_EQ(c, 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].category, "lib.ds");
    // The call takes the destination type first, but the message names the source type first.
    EXPECT_EQ(messages[0].text, "can't convert memory for src type: -1, dst type: 3\n");
    EXPECT_EQ(messages[1].text, "can't convert memory for src type: 2, dst type: -1\n");
}

TEST(Conversion, ScalarSwitchMatchesFastPathOffHalves)
{
    // Every pair with a row converter, on values that are not exact halves.
    std::vector<float> fl;
    // Exact halves are where the two rounding rules part, so they are filtered out for both target
    // scales.
    auto isHalf = [](float x, float max) {
        const float s = x * max;
        return s - std::floor(s) == 0.5f;
    };
    // Runs until 4096 values are kept, from -0.1 to beyond 1.1, so both ends saturate as well.
    for (int k = 0; fl.size() < 4096; ++k) {
        const float x = float(k) * 0.000301f - 0.1f;
        if (!isHalf(x, 255.0f) && !isHalf(x, 65535.0f))
            fl.push_back(x);
    }
    std::vector<uint8_t> b(4096);
    std::vector<uint16_t> w(4096);
    for (int k = 0; k < 4096; ++k) {
        // The odd factor 13 makes the bytes pass through all 256 values in mixed order.
        b[size_t(k)] = uint8_t(k * 13);
        w[size_t(k)] = uint16_t(k * 977);
    }
    EXPECT_EQ(convert<uint16_t>(b, -2, -1, true), convert<uint16_t>(b, -2, -1, false));
    EXPECT_EQ(convert<float>(b, -3, -1, true), convert<float>(b, -3, -1, false));
    EXPECT_EQ(convert<uint8_t>(w, -1, -2, true), convert<uint8_t>(w, -1, -2, false));
    EXPECT_EQ(convert<float>(w, -3, -2, true), convert<float>(w, -3, -2, false));
    EXPECT_EQ(convert<uint8_t>(fl, -1, -3, true), convert<uint8_t>(fl, -1, -3, false));
    EXPECT_EQ(convert<uint16_t>(fl, -2, -3, true), convert<uint16_t>(fl, -2, -3, false));
}

TEST(CpuFeatures, HasSSE2MatchesTheKernelAndIsThreadSafe)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            // The words after the colon are the flag names; the first such line is enough, so the
            // loop stops there.
            std::istringstream words(line.substr(line.find(':') + 1));
            std::string f;
            while (words >> f)
                flags.insert(f);
            break;
        }
    if (flags.empty())
        GTEST_SKIP() << "no flags line in /proc/cpuinfo";
    bool all = true;
    for (const char* f : {"fpu", "cmov", "mmx", "fxsr", "sse", "sse2"})
        all = all && flags.count(f);

    // Each thread writes its own int, so the writes need no lock. The start value -1 counts as a
    // no, like 0.
    std::vector<int> answers(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&answers, t] { answers[size_t(t)] = Vorla::hasSSE2(); });
    for (auto& t : threads)
        t.join();
    for (int a : answers)
        EXPECT_EQ(a > 0, all);
    EXPECT_EQ(Vorla::detectSSE2() > 0, all);
    // The switch must override the detected answer and then give it back; leaving it on would push
    // later tests onto the scalar path.
    Vorla::forceScalarPathsForTesting(true);
    EXPECT_EQ(Vorla::hasSSE2(), 0);
    Vorla::forceScalarPathsForTesting(false);
    EXPECT_EQ(Vorla::hasSSE2() > 0, all);
}
