// The transforms' row kernels against the per-pixel functions they stand in
// for and against independent evaluations: for every pair of profiles the
// colour tests use, 8 and 16 bits, every intent, with and without black-point
// compensation, on a 17-step grid plus 10,000 seeded random pixels.
//
// A kernel's result may differ from the per-pixel function's by at most one
// code value at 8 bits and 2/65535 at 16 bits, unless it is at least as close
// to the independent evaluation. Each case prints the per-pixel function's
// largest distance from that evaluation (DIST lines), kept as the baseline.
#include "support/TestData.h"
#include "TransformTestUtil.h"

#include "cmm/TransformPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace CmmTest;

namespace {

// Every path switch is put back when a case ends, also on failure.
struct PathGuard {
  // The switch names no transform, so a path left set would also govern the cases that run
  // afterwards. A failed ASSERT returns early from the function, and the destructor still runs
  // then.
  ~PathGuard() { setTransformPathForTesting(TransformPath::Fastest); }
};

// Three channels give 17^3 = 4913 grid pixels and four give 9^4 = 6561, the coarser grid keeping
// the count in bounds. The grid contains both ends of every channel, and the random pixels fall
// between its nodes.
template <class T>
std::vector<T> testPixels(int channels) {
  constexpr int top = sizeof(T) == 1 ? 255 : 65535;
  std::vector<T> v;
  const int n = channels == 4 ? 9 : 17;
  const int nodes = int(std::lround(std::pow(n, channels)));
  for (int k = 0; k < nodes; ++k) {
    // The node number is read as digits in base n, the first channel changing fastest. With n =
    // 17, node 18 has the digits 1, 1, 0, which at 8 bits become 16, 16, 0.
    int rest = k;
    for (int c = 0; c < channels; ++c) {
      v.push_back(T(std::lround((rest % n) * double(top) / (n - 1))));
      rest /= n;
    }
  }
  // The seed is fixed for each depth, so every profile pair sees the same pixels and the printed
  // distances can be compared between runs.
  std::mt19937 rng(sizeof(T) == 1 ? 15 : 16);
  std::uniform_int_distribution<int> d(0, top);
  for (int i = 0; i < 10000 * channels; ++i) v.push_back(T(d(rng)));
  return v;
}

// The path is set around the conversion, not when the transform is created. One transform can
// therefore be run along every path, and differences in the results come from the loops alone and
// not from its set-up.
template <class T>
std::vector<T> run(const cXForm::ptr_t& x, CMMFormat fi, CMMFormat fo, const std::vector<T>& in, size_t outChannels,
                   TransformPath path) {
  setTransformPathForTesting(path);
  auto r = convert<T, T>(x, fi, fo, in, outChannels);
  setTransformPathForTesting(TransformPath::Fastest);
  return r;
}

// The result is the worst single sample over all channels, in code values of T. Samples are
// widened to int first, so that the difference can be negative before its absolute value is taken.
template <class T>
int largestDifference(const std::vector<T>& a, const std::vector<T>& b) {
  int d = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

const char* const kMatrixProfiles[] = {
    "color/icc/colord/sRGB.icc",        "color/icc/colord/AdobeRGB1998.icc", "color/icc/colord/ProPhotoRGB.icc",
    "color/icc/sRGB.icc",               "color/icc/ghostscript/srgb.icc",    "color/icc/ghostscript/a98.icc",
};

// The linear correction between the connection spaces (absolute scaling,
// black-point compensation) that a transform's set-up chose, as 3 × 3 + 3.
using Correction = std::array<int32_t, 12>;

Correction correctionOf(const cXForm& x) {
  // Starts as the identity in 16.16 fixed point, where 65536 is 1.0, with zero offsets. It stays
  // so if the transform has no data or no correction is set. Keeping the integers makes the value
  // usable as an exact map key.
  Correction c{65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 0, 0, 0};
  const auto d = transformData(x);
  if (d && d->pcsConversion1.isSet()) {
    // The matrix goes row by row into elements 0 to 8 and the offsets into 9 to 11, the layout by
    // which doubleModel indexes it.
    std::copy(d->pcsConversion1.matrix, d->pcsConversion1.matrix + 9, c.begin());
    std::copy(d->pcsConversion1.offset, d->pcsConversion1.offset + 3, c.begin() + 9);
  }
  return c;
}

// Device values of the double-precision matrix-shaper model (0 … top):
// curves, colorants, the connection-space correction, inverse colorants and
// curves.
template <class T>
std::vector<double> doubleModel(const MatrixShaper& a, const MatrixShaper& b, const Correction& k,
                                const std::vector<T>& pixels) {
  constexpr double top = sizeof(T) == 1 ? 255.0 : 65535.0;
  double inv[3][3];
  // The inverse depends only on the output profile, so it is computed once, ahead of the pixel
  // loop.
  invert(b.m, inv);
  std::vector<double> r(pixels.size());
  for (size_t p = 0; p + 2 < pixels.size(); p += 3) {
    double lin[3], xyz[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) lin[c] = curveAt(a.trc[c], pixels[p + size_t(c)] / top);
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) xyz[i] += a.m[i][c] * lin[c];
    double corrected[3];
    for (int i = 0; i < 3; ++i) {
      // Matrix and offsets are both 16.16 values and are divided by 65536 here. With the identity
      // correction, corrected equals xyz.
      corrected[i] = k[size_t(9 + i)] / 65536.0;
      for (int c = 0; c < 3; ++c) corrected[i] += k[size_t(3 * i + c)] / 65536.0 * xyz[c];
    }
    for (int i = 0; i < 3; ++i) {
      double o = 0;
      for (int c = 0; c < 3; ++c) o += inv[i][c] * corrected[c];
      // Colours outside the output's range are clipped per channel before the inverse curve, which
      // is evaluated on 0 to 1. The result is left unrounded, so that distances smaller than one
      // code value stay visible.
      r[p + size_t(i)] = inverseAt(b.trc[i], std::clamp(o, 0.0, 1.0)) * top;
    }
  }
  return r;
}

// Since the model is not rounded, even a perfectly rounded result can be 0.5 away: a model value
// of 100.4 stored as 100 counts as 0.4.
template <class T>
double distance(const std::vector<T>& got, const std::vector<double>& model) {
  double d = 0;
  for (size_t i = 0; i < got.size(); ++i) d = std::max(d, std::fabs(double(got[i]) - model[i]));
  return d;
}

// Runs every ordered pair, including a profile with itself, through four intents with and without
// black-point compensation. With all seven profiles present that is 49 pairs and 392 transforms,
// each converted along three paths. T must match the sample size of format, since the pixel
// buffers are typed by T.
template <class T>
void matrixPairs(CMMFormat format) {
  PathGuard guard;
  constexpr int tolerance = sizeof(T) == 1 ? 1 : 2;
  const int bits = sizeof(T) * 8;
  std::vector<std::pair<QString, cProfile::ptr_t>> profiles;
  for (const char* name : kMatrixProfiles)
    if (auto p = corpusProfile(QString::fromLatin1(name))) profiles.emplace_back(QString::fromLatin1(name), p);
  profiles.emplace_back(QStringLiteral("built-in sRGB"), cProfile::createSRGB());
  // The built-in profile is always in the list, so this asks for at least two profiles from the
  // test data.
  if (profiles.size() < 3) SKIP_WITHOUT_DATA() << "ICC test profiles missing";
  const auto pixels = testPixels<T>(3);
  for (const auto& [inName, in] : profiles)
    for (const auto& [outName, out] : profiles) {
      MatrixShaper a, b;
      ASSERT_TRUE(readShaper(*in, a) && readShaper(*out, b));
      // Intent and flags reach the double model only through the correction, so combinations that
      // share one also share the model. The map lives inside the pair loop because the model
      // depends on both shapers as well.
      std::map<Correction, std::vector<double>> models;
      for (uint32_t intent = 0; intent < 4; ++intent)
        for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
          const std::string what = (inName + " -> " + outName).toStdString() + " " + std::to_string(bits) +
                                   "-bit intent " + std::to_string(intent) + " flags " + std::to_string(flags);
          const auto x = cXForm::CreateTransform(in.get(), format, out.get(), format, intent, flags);
          ASSERT_TRUE(x->isValid()) << what;
          // The per-pixel result is the baseline for the other two. The vector and scalar loops
          // must agree with each other exactly, while the tolerance applies only between kernel
          // and baseline.
          const auto today = run(x, format, format, pixels, 3, TransformPath::Reference);
          const auto fast = run(x, format, format, pixels, 3, TransformPath::Fastest);
          const auto scalar = run(x, format, format, pixels, 3, TransformPath::Scalar);
          EXPECT_EQ(largestDifference(fast, scalar), 0) << what << ": vector and scalar loops differ";
          const int diff = largestDifference(fast, today);
          const Correction k = correctionOf(*x);
          auto model = models.find(k);
          if (model == models.end()) model = models.emplace(k, doubleModel(a, b, k, pixels)).first;
          const double dToday = distance(today, model->second), dFast = distance(fast, model->second);
          std::printf("DIST %s: per-pixel %.2f, kernel %.2f, apart %d\n", what.c_str(), dToday, dFast, diff);
          // A larger gap passes if the kernel is the closer of the two. At 8 bits, a difference of
          // 2 is accepted when the kernel is 0.6 from the model and the per-pixel function 1.8,
          // but not the other way round.
          EXPECT_TRUE(diff <= tolerance || dFast <= dToday)
              << what << ": " << diff << " from the per-pixel function, " << dFast << " against " << dToday
              << " from the double model";
        }
    }
}

} // namespace

TEST(TransformFastPath, MatrixShaperPairs8) { matrixPairs<uint8_t>(RGB8); }
TEST(TransformFastPath, MatrixShaperPairs16) { matrixPairs<uint16_t>(RGB16); }

// Alpha is carried past the kernel in the layouts the converters use, and a
// missing source alpha comes out opaque.
TEST(TransformFastPath, AlphaAndChannelOrder) {
  PathGuard guard;
  const auto in = cProfile::createSRGB();
  const auto out = corpusProfile(QStringLiteral("color/icc/colord/AdobeRGB1998.icc"));
  if (!out) SKIP_WITHOUT_DATA() << "ICC test profiles missing";
  // With both order bits set the colours are reversed and alpha stays last; LastFirst alone puts
  // alpha in front. The alpha position further down is derived from the same rule.
  constexpr CMMFormat BGRA8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1, 1, CMMFormatCode::ReverseOrder | CMMFormatCode::LastFirst);
  constexpr CMMFormat ARGB8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1, 1, CMMFormatCode::LastFirst);
  const struct {
    CMMFormat fi, fo;
  } cases[] = {{RGBA8, RGBA8}, {BGRA8, BGRA8}, {RGB8, ARGB8}, {ARGB8, RGB8}, {RGBA8, BGRA8}};
  std::vector<uint8_t> pixels;
  std::mt19937 rng(3);
  // The odd pixel count leaves a remainder after any loop that works in blocks of 4, 8 or 16, so
  // the tail handling is exercised too.
  for (int i = 0; i < 4 * 1001; ++i) pixels.push_back(uint8_t(rng()));
  for (const auto& c : cases)
    for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
      // Sample counts per pixel include alpha, since the buffers hold it. An RGB source uses just
      // the first 3003 of the 4004 random bytes.
      const size_t ni = CMMFormatCode::channels(c.fi) + CMMFormatCode::extra(c.fi);
      const size_t no = CMMFormatCode::channels(c.fo) + CMMFormatCode::extra(c.fo);
      std::vector<uint8_t> src(pixels.begin(), pixels.begin() + long(ni * 1001));
      const auto x = cXForm::CreateTransform(in.get(), c.fi, out.get(), c.fo, 0, flags);
      ASSERT_TRUE(x->isValid());
      setTransformPathForTesting(TransformPath::Reference);
      const auto today = convert<uint8_t, uint8_t>(x, c.fi, c.fo, src, no);
      for (TransformPath path : {TransformPath::Fastest, TransformPath::Scalar}) {
        setTransformPathForTesting(path);
        const auto fast = convert<uint8_t, uint8_t>(x, c.fi, c.fo, src, no);
        ASSERT_EQ(fast.size(), today.size());
        int worst = 0;
        for (size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::abs(int(fast[i]) - int(today[i])));
        EXPECT_LE(worst, 1) << std::hex << c.fi << " -> " << c.fo;
        // Alpha is exact: compare it apart from the colour.
        if (CMMFormatCode::extra(c.fo)) {
          // Formats with alpha have four samples per pixel here, so alpha sits at offset 0 or 3.
          // The limit of 1 above would let a changed alpha through, which is why it is compared
          // for equality here.
          const bool first = (c.fo & CMMFormatCode::LastFirst) && !(c.fo & CMMFormatCode::ReverseOrder);
          const size_t at = first ? 0 : 3;
          for (size_t p = 0; p < 1001; ++p) EXPECT_EQ(fast[p * 4 + at], today[p * 4 + at]) << p;
        }
      }
    }
}

// The kernels stand in only for plain matrix-shaper chains, each at its own
// depth: not for a stage-by-stage transform, nor a proofing or
// gamut-checking one with matrix-shaper profiles on every side.
TEST(TransformFastPath, KernelOnlyForPlainShaperChains) {
  PathGuard guard;
  const auto srgb = cProfile::createSRGB(), wide = gammaRGB(2.2f), cmyk = cProfile::createCMYK();
  // A kernel is recorded in the transform's data at creation, and null means there is none. The
  // validity test comes first, so that the data of an invalid transform is not read.
  const auto kernel = [](const cXForm::ptr_t& x) { return x->isValid() && transformData(*x)->shaperKernel8 != nullptr; };
  EXPECT_TRUE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 0, 0)));
  EXPECT_TRUE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 3, cXForm::UseBBC)));
  // The two shaper kernels are separate fields: a 16-bit transform must leave the 8-bit one null,
  // and the reverse is checked below.
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB16, wide.get(), RGB16, 0, 0)));
  const auto kernel16 = [](const cXForm::ptr_t& x) {
    return x->isValid() && transformData(*x)->shaperKernel16 != nullptr;
  };
  EXPECT_TRUE(kernel16(cXForm::CreateTransform(srgb.get(), RGB16, wide.get(), RGB16, 0, 0)));
  EXPECT_TRUE(kernel16(cXForm::CreateTransform(srgb.get(), RGB16, wide.get(), RGB16, 3, cXForm::UseBBC)));
  EXPECT_FALSE(kernel16(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 0, 0)));
  EXPECT_FALSE(kernel16(cXForm::CreateTransform(srgb.get(), RGB16, wide.get(), RGB16, 0, cXForm::NoPrecalc)));
  EXPECT_FALSE(kernel16(cXForm::CreateTransform(srgb.get(), RGB16, wide.get(), RGB16, 0, cXForm::SoftProof, wide.get(), 1)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 0, cXForm::NoPrecalc)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, cXForm::GamutCheck, cmyk.get(), 1)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 0, cXForm::GamutCheck, wide.get(), 1)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, wide.get(), RGB8, 0, cXForm::SoftProof, wide.get(), 1)));
}

// The 8-bit kernel's output entries: each entry's value finds that entry
// again, values rise with the entry, a value finds its nearest entry (within
// half a step of its halving), and values outside 0 … 1 take the ends.
TEST(TransformFastPath, ShaperKernel8OutputEntries) {
  using K = cShaperKernel8;
  // Starts at 1 because each entry is compared with the one before it. The value is narrowed to
  // float on the way back, and that rounding must not move it into a neighbouring entry.
  for (int32_t k = 1; k < K::OutputEntries; ++k) {
    ASSERT_EQ(K::outputIndex(float(K::outputValue(k))), k);
    ASSERT_GT(K::outputValue(k), K::outputValue(k - 1));
  }
  EXPECT_EQ(K::outputValue(0), 0.0);
  for (float v : {1e-6f, 0.001f, 0.0404f, 0.18f, 0.5f, 0.75f, 0.9999f}) {
    const double found = K::outputValue(K::outputIndex(v));
    // Steps grow with the value: each halving of the range is split into 2^OutputStepBits of them.
    // For v = 0.75 the halving is 0.5 to 1, half a step is 0.25 / 2^OutputStepBits, and the limit
    // of 0.375 / 2^OutputStepBits leaves some room above it.
    EXPECT_LE(std::fabs(found - v), v * std::ldexp(1.0, -K::OutputStepBits - 1)) << v;
  }
  EXPECT_EQ(K::outputIndex(0.0f), 0);
  EXPECT_EQ(K::outputIndex(-0.5f), 0);
  // Positive values too small for the first steps also land on entry 0, so the table needs no
  // entries all the way down to zero.
  EXPECT_EQ(K::outputIndex(1e-9f), 0);
  EXPECT_EQ(K::outputIndex(1.0f), K::OutputEntries - 1);
  EXPECT_EQ(K::outputIndex(7.5f), K::OutputEntries - 1);
}

namespace {

struct LutPair {
  const char* in;  // null: the CMYK resource; "*sRGB": the built-in sRGB
  // Takes the same two special values as the input name.
  const char* out;
};

cProfile::ptr_t pairProfile(const char* name) {
  // Null is handled first because it stands for the CMYK resource and must not be looked up as a
  // file name.
  if (!name) return cProfile::createCMYK();
  if (QString::fromLatin1(name) == QLatin1String("*sRGB")) return cProfile::createSRGB();
  return corpusProfile(QString::fromLatin1(name));
}

// Compares the grid kernel with the per-pixel table lookup, and both with the stage pipeline,
// which takes the place of the double model used for matrix profiles. The argument bytes must
// equal sizeof(T): it sets the formats, while T sets the buffers and the tolerance.
template <class T>
void lutPairs(int bytes) {
  PathGuard guard;
  constexpr int tolerance = sizeof(T) == 1 ? 1 : 2;
  const LutPair pairs[] = {
      {"*sRGB", nullptr},
      {nullptr, "*sRGB"},
      {"*sRGB", "color/icc/ghostscript/default_cmyk.icc"},
      {"*sRGB", "color/icc/ghostscript/ps_cmyk.icc"},
      {"color/icc/ghostscript/default_cmyk.icc", "*sRGB"},
      {nullptr, "color/icc/ghostscript/default_cmyk.icc"},
      {"color/icc/colord/AdobeRGB1998.icc", nullptr},
  };
  for (const LutPair& c : pairs) {
    const auto in = pairProfile(c.in), out = pairProfile(c.out);
    if (!in || !out) {
      // A missing profile fails the test but leaves the remaining pairs to run, whereas the matrix
      // cases skip when data is absent.
      ADD_FAILURE() << "missing " << (c.in ? c.in : "resource") << " or " << (c.out ? c.out : "resource")
                    << " (the corpus may not be fetched)";
      continue;
    }
    const int ni = ChannelsOf(in->colorSpace), no = ChannelsOf(out->colorSpace);
    // Anything that is not CMYK is labelled RGB, which holds for the profiles in the table above.
    // A pair with another colour space would need its own case here.
    const auto space = [](const cProfile& p) { return p.colorSpace == iccSig("CMYK") ? CMMSpaceCMYK : CMMSpaceRGB; };
    const CMMFormat fi = CMMFormatCode::make(space(*in), uint32_t(ni), uint32_t(bytes));
    const CMMFormat fo = CMMFormatCode::make(space(*out), uint32_t(no), uint32_t(bytes));
    const auto pixels = testPixels<T>(ni);
    for (uint32_t intent = 0; intent < 4; ++intent)
      for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
        const std::string what = std::string(c.in ? c.in : "CMYK resource") + " -> " +
                                 (c.out ? c.out : "CMYK resource") + " " + std::to_string(bytes * 8) +
                                 "-bit intent " + std::to_string(intent) + " flags " + std::to_string(flags);
        const auto x = cXForm::CreateTransform(in.get(), fi, out.get(), fo, intent, flags);
        // NoPrecalc makes this transform evaluate its stages for each pixel, so it shows what the
        // precalculated table only approximates. The other settings must be the same as for x, or
        // the distances would measure more than the table.
        const auto ref = cXForm::CreateTransform(in.get(), fi, out.get(), fo, intent, flags | cXForm::NoPrecalc);
        ASSERT_TRUE(x->isValid() && ref->isValid()) << what;
        const auto pipeline = run(ref, fi, fo, pixels, size_t(no), TransformPath::Reference);
        const auto today = run(x, fi, fo, pixels, size_t(no), TransformPath::Reference);
        const auto fast = run(x, fi, fo, pixels, size_t(no), TransformPath::Fastest);
        const auto scalar = run(x, fi, fo, pixels, size_t(no), TransformPath::Scalar);
        EXPECT_EQ(largestDifference(fast, scalar), 0) << what << ": vector and scalar loops differ";
        const int diff = largestDifference(fast, today);
        // Both distances contain the error of the table itself, so they can be large without the
        // kernel being at fault. What counts is whether the kernel adds to it: at 16 bits a gap of
        // 3 passes with distances of 40 for the kernel and 41 for the per-pixel function.
        const int dToday = largestDifference(today, pipeline), dFast = largestDifference(fast, pipeline);
        std::printf("DIST %s: precalculated %d, kernel %d, apart %d (from the stage pipeline)\n", what.c_str(), dToday,
                    dFast, diff);
        EXPECT_TRUE(diff <= tolerance || dFast <= dToday) << what << ": " << diff << " from the per-pixel function";
      }
  }
}

} // namespace

TEST(TransformFastPath, LutPairs8) { lutPairs<uint8_t>(1); }
TEST(TransformFastPath, LutPairs16) { lutPairs<uint16_t>(2); }

// The grid kernel stands in for precalculated tables of three inputs
// (tetrahedral) or four, not for a trilinear grid, a gamut-checking or an
// unprecalculated transform.
TEST(TransformFastPath, GridKernelOnlyForPrecalculatedTables) {
  const auto srgb = cProfile::createSRGB(), cmyk = cProfile::createCMYK(), lab = cProfile::createLab(nullptr);
  // One pointer serves both depths, unlike the shaper kernels, so the 8-bit and 16-bit transforms
  // below are tested through the same field.
  const auto kernel = [](const cXForm::ptr_t& x) { return x->isValid() && transformData(*x)->gridKernel != nullptr; };
  EXPECT_TRUE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, cmyk.get(), CMYK8, 0, 0)));
  EXPECT_TRUE(kernel(cXForm::CreateTransform(srgb.get(), RGB16, cmyk.get(), CMYK16, 1, cXForm::UseBBC)));
  EXPECT_TRUE(kernel(cXForm::CreateTransform(cmyk.get(), CMYK8, srgb.get(), RGB8, 0, 0)));
  // Lab input has three channels like RGB but is the trilinear case, so the channel count alone
  // does not decide whether the kernel is used.
  EXPECT_FALSE(kernel(cXForm::CreateTransform(lab.get(), Lab16, srgb.get(), RGB16, 0, 0)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, cmyk.get(), CMYK8, 0, cXForm::NoPrecalc)));
  EXPECT_FALSE(kernel(cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, cXForm::GamutCheck, cmyk.get(), 1)));
}

// The grid kernel reads and writes every layout the processing accepts for
// it: channel orders, alpha present on either side or both, and 8-bit
// samples on one side with 16-bit ones on the other.
TEST(TransformFastPath, GridKernelLayouts) {
  PathGuard guard;
  const auto srgb = cProfile::createSRGB(), cmyk = cProfile::createCMYK();
  using namespace CMMFormatCode;
  const uint32_t rev = ReverseOrder, last = LastFirst;
  // Pixel sizes differ between the sides in most cases. The second one reads 3 bytes per pixel and
  // writes 10: four 16-bit inks and an alpha sample in front of them.
  const struct {
    CMMFormat fi, fo;
  } cases[] = {
      {make(CMMSpaceRGB, 3, 1, 1, rev | last), make(CMMSpaceCMYK, 4, 1, 1)},
      {make(CMMSpaceRGB, 3, 1, 0), make(CMMSpaceCMYK, 4, 2, 1, last)},
      {make(CMMSpaceRGB, 3, 2, 1, last), make(CMMSpaceCMYK, 4, 1, 0, rev)},
      {make(CMMSpaceCMYK, 4, 1, 1, rev), make(CMMSpaceRGB, 3, 1, 1, rev | last)},
      {make(CMMSpaceCMYK, 4, 2, 0), make(CMMSpaceRGB, 3, 1, 1)},
      {make(CMMSpaceCMYK, 4, 1, 1), make(CMMSpaceRGB, 3, 2, 0)},
  };
  constexpr size_t count = 1001;
  std::mt19937 rng(5);
  for (const auto& c : cases) {
    const bool fromCmyk = channels(c.fi) == 4;
    const auto x = fromCmyk ? cXForm::CreateTransform(cmyk.get(), c.fi, srgb.get(), c.fo, 0, 0)
                            : cXForm::CreateTransform(srgb.get(), c.fi, cmyk.get(), c.fo, 0, 0);
    // Without a grid kernel the comparison below would say nothing about it, so its presence is
    // required first.
    ASSERT_TRUE(x->isValid() && transformData(*x)->gridKernel);
    const size_t ni = channels(c.fi) + extra(c.fi), no = channels(c.fo) + extra(c.fo);
    // Buffers are plain bytes because the two sides may differ in depth. Any random bytes form
    // valid samples, also when taken in pairs as 16-bit values.
    std::vector<uint8_t> src(ni * count * bytes(c.fi));
    for (auto& b : src) b = uint8_t(rng());
    // One processing object serves all three runs, so the path switch has to take effect at
    // process() and not at construction.
    cInternalProcessing p(x, c.fi, c.fo);
    std::vector<uint8_t> today(no * count * bytes(c.fo)), fast(today.size());
    setTransformPathForTesting(TransformPath::Reference);
    p.process(src.data(), today.data(), int32_t(count));
    for (TransformPath path : {TransformPath::Fastest, TransformPath::Scalar}) {
      setTransformPathForTesting(path);
      p.process(src.data(), fast.data(), int32_t(count));
      const int tolerance = bytes(c.fo) == 1 ? 1 : 2;
      // Reads sample i at the output's depth. The copy through memcpy avoids reading the byte
      // buffer through a uint16_t pointer.
      const auto sample = [&](const std::vector<uint8_t>& v, size_t i) {
        if (bytes(c.fo) == 1) return int(v[i]);
        uint16_t s;
        std::memcpy(&s, v.data() + 2 * i, 2);
        return int(s);
      };
      // The alpha sample comes first when exactly one of the order bits is set.
      const bool alphaFirst = bool(c.fo & last) != bool(c.fo & rev);
      for (size_t i = 0; i < no * count; ++i) {
        // The position within the pixel is i % no. Alpha must match exactly, and a format without
        // extra samples has none to single out.
        const bool isAlpha = extra(c.fo) && (i % no) == (alphaFirst ? 0 : no - 1);
        ASSERT_LE(std::abs(sample(fast, i) - sample(today, i)), isAlpha ? 0 : tolerance)
            << std::hex << c.fi << " -> " << c.fo << std::dec << " sample " << i;
      }
    }
  }
}

// The vector loop locates a block of pixels before it writes any of them: a
// run converted in place between layouts of one pixel size gives what a
// separate destination gets, across block ends.
TEST(TransformFastPath, GridKernelInPlace) {
  PathGuard guard;
  const auto srgb = cProfile::createSRGB(), cmyk = cProfile::createCMYK();
  using namespace CMMFormatCode;
  // Both formats take four bytes per pixel, so pixel k is written over exactly the bytes it was
  // read from. With unequal sizes, a write could reach pixels that have not been read yet.
  const CMMFormat rgba = make(CMMSpaceRGB, 3, 1, 1), cmyk8 = make(CMMSpaceCMYK, 4, 1, 0);
  std::mt19937 rng(9);
  // 37 pixels make several blocks and a remainder: with blocks of 8, four full ones and 5 pixels
  // left over.
  std::vector<uint8_t> src(4 * 37);
  for (auto& b : src) b = uint8_t(rng());
  for (const bool fromCmyk : {false, true}) {
    const CMMFormat fi = fromCmyk ? cmyk8 : rgba, fo = fromCmyk ? rgba : cmyk8;
    const auto x = fromCmyk ? cXForm::CreateTransform(cmyk.get(), fi, srgb.get(), fo, 0, 0)
                            : cXForm::CreateTransform(srgb.get(), fi, cmyk.get(), fo, 0, 0);
    ASSERT_TRUE(x->isValid() && transformData(*x)->gridKernel);
    cInternalProcessing p(x, fi, fo);
    for (TransformPath path : {TransformPath::Fastest, TransformPath::Scalar}) {
      setTransformPathForTesting(path);
      // The source is copied afresh for each path, because the in-place run overwrites its input.
      std::vector<uint8_t> apart(src.size()), inPlace = src;
      p.process(src.data(), apart.data(), 37);
      p.process(inPlace.data(), inPlace.data(), 37);
      EXPECT_EQ(inPlace, apart) << (fromCmyk ? "from CMYK" : "to CMYK");
    }
  }
}

// The 16-bit matrix-shaper kernel carries alpha exactly in the converters'
// layouts, gives a missing source alpha as opaque, and converts in place.
TEST(TransformFastPath, ShaperKernel16Layouts) {
  PathGuard guard;
  const auto in = cProfile::createSRGB(), out = gammaRGB(2.2f);
  using namespace CMMFormatCode;
  const uint32_t rev = ReverseOrder, last = LastFirst;
  const CMMFormat RGBA16 = make(CMMSpaceRGB, 3, 2, 1), BGRA16 = make(CMMSpaceRGB, 3, 2, 1, rev | last);
  const CMMFormat ARGB16 = make(CMMSpaceRGB, 3, 2, 1, last);
  const struct {
    CMMFormat fi, fo;
  } cases[] = {{RGBA16, RGBA16}, {BGRA16, BGRA16}, {RGB16, ARGB16}, {ARGB16, RGB16}, {RGBA16, BGRA16}};
  constexpr size_t count = 1001;
  std::vector<uint16_t> pixels(4 * count);
  std::mt19937 rng(4);
  for (auto& v : pixels) v = uint16_t(rng());
  for (const auto& c : cases) {
    const size_t ni = channels(c.fi) + extra(c.fi), no = channels(c.fo) + extra(c.fo);
    // Three-channel sources use the first 3003 values and four-channel ones all 4004, so the cases
    // draw on the same random sequence.
    const std::vector<uint16_t> src(pixels.begin(), pixels.begin() + long(ni * count));
    const auto x = cXForm::CreateTransform(in.get(), c.fi, out.get(), c.fo, 0, 0);
    // The formats carry alpha and channel orders that plain RGB16 lacks, and the kernel must still
    // be chosen for them; otherwise the runs below would not exercise it.
    ASSERT_TRUE(x->isValid() && transformData(*x)->shaperKernel16);
    cInternalProcessing p(x, c.fi, c.fo);
    std::vector<uint16_t> today(no * count), fast(no * count);
    setTransformPathForTesting(TransformPath::Reference);
    p.process(src.data(), today.data(), int32_t(count));
    for (TransformPath path : {TransformPath::Fastest, TransformPath::Scalar}) {
      setTransformPathForTesting(path);
      p.process(src.data(), fast.data(), int32_t(count));
      const bool alphaFirst = bool(c.fo & last) != bool(c.fo & rev);
      for (size_t i = 0; i < fast.size(); ++i) {
        const bool isAlpha = extra(c.fo) && (i % no) == (alphaFirst ? 0 : no - 1);
        // Colour may differ from the per-pixel function by 2 of 65535, the same tolerance as in
        // the profile-pair test, while alpha may not differ at all.
        ASSERT_LE(std::abs(int(fast[i]) - int(today[i])), isAlpha ? 0 : 2)
            << std::hex << c.fi << " -> " << c.fo << std::dec << " sample " << i;
      }
      // Only equal pixel sizes can share a buffer. From RGB16 to ARGB16, 3003 samples would become
      // 4004 and run past the end of the source.
      if (ni == no) {
        std::vector<uint16_t> inPlace = src;
        p.process(inPlace.data(), inPlace.data(), int32_t(count));
        // The in-place result is compared with the separate destination of the same path, so no
        // tolerance is needed.
        EXPECT_EQ(inPlace, fast) << std::hex << c.fi << " -> " << c.fo;
      }
    }
  }
}
