// Transform results against independent references: matrix-shaper pairs
// against double-precision evaluation of the profiles' own colorants and
// curves; precalculated LUT transforms against their stage pipeline, as
// colour differences through the output profile.
#include "support/TestData.h"
#include "TransformTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace CmmTest;

namespace {

std::vector<uint8_t> testPixels8() {
  std::vector<uint8_t> v = rgbGrid8(17);
  std::mt19937 rng(15);
  std::uniform_int_distribution<int> d(0, 255);
  for (int i = 0; i < 10000 * 3; ++i) v.push_back(uint8_t(d(rng)));
  return v;
}

std::vector<uint16_t> testPixels16(int channels) {
  std::vector<uint16_t> v;
  const int n = channels == 4 ? 9 : 17;
  const int nodes = int(std::pow(n, channels));
  for (int k = 0; k < nodes; ++k) {
    int rest = k;
    for (int c = 0; c < channels; ++c) {
      v.push_back(uint16_t(std::lround((rest % n) * 65535.0 / (n - 1))));
      rest /= n;
    }
  }
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> d(0, 65535);
  for (int i = 0; i < 10000 * channels; ++i) v.push_back(uint16_t(d(rng)));
  return v;
}

const char* const kMatrixProfiles[] = {
    "color/icc/colord/sRGB.icc",        "color/icc/colord/AdobeRGB1998.icc", "color/icc/colord/ProPhotoRGB.icc",
    "color/icc/sRGB.icc",               "color/icc/ghostscript/srgb.icc",    "color/icc/ghostscript/a98.icc",
};

} // namespace

TEST(TransformAccuracy, MatrixShaperPairsAgainstDoubleReference) {
  std::vector<std::pair<QString, cProfile::ptr_t>> profiles;
  for (const char* name : kMatrixProfiles)
    if (auto p = corpusProfile(QString::fromLatin1(name))) profiles.emplace_back(QString::fromLatin1(name), p);
  if (profiles.size() < 2) SKIP_WITHOUT_DATA() << "ICC test profiles missing";
  const auto pixels = testPixels8();
  const size_t count = pixels.size() / 3;
  for (const auto& [inName, in] : profiles)
    for (const auto& [outName, out] : profiles) {
      MatrixShaper a, b;
      ASSERT_TRUE(readShaper(*in, a) && readShaper(*out, b));
      double inv[3][3];
      invert(b.m, inv);
      for (uint32_t intent = 0; intent < 3; ++intent) {
        for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
          const auto x = cXForm::CreateTransform(in.get(), RGB8, out.get(), RGB8, intent, flags);
          ASSERT_TRUE(x->isValid());
          const auto got = convert<uint8_t, uint8_t>(x, RGB8, RGB8, pixels, 3);
          size_t within1 = 0;
          int worst = 0;
          for (size_t p = 0; p < count; ++p) {
            double lin[3], xyz[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) lin[c] = curveAt(a.trc[c], pixels[p * 3 + size_t(c)] / 255.0);
            for (int r = 0; r < 3; ++r)
              for (int c = 0; c < 3; ++c) xyz[r] += a.m[r][c] * lin[c];
            int diff = 0;
            for (int r = 0; r < 3; ++r) {
              double o = 0;
              for (int c = 0; c < 3; ++c) o += inv[r][c] * xyz[c];
              const double dev = inverseAt(b.trc[r], std::clamp(o, 0.0, 1.0)) * 255.0;
              diff = std::max(diff, int(std::lround(std::fabs(dev - got[p * 3 + size_t(r)]))));
            }
            within1 += diff <= 1;
            worst = std::max(worst, diff);
          }
          const QString what = inName + " -> " + outName;
          // Measured: worst 2 and at least 97.5 % within 1 for the merged
          // shaper, worst 3 and 96.9 % through the 16-bit XYZ pipeline of
          // black-point compensation. The misses sit in the steep dark end of
          // the output curves, whose 16-bit inverse tables are interpolated.
          const int maxDiff = flags ? 3 : 2;
          const double share = flags ? 0.965 : 0.97;
          EXPECT_LE(worst, maxDiff) << what.toStdString() << " intent " << intent << " flags " << flags;
          EXPECT_GE(double(within1) / double(count), share) << what.toStdString() << " intent " << intent;
        }
      }
    }
}

namespace {

struct LutCase {
  const char* in;  // null: the CMYK resource
  const char* out; // null: the CMYK resource
  // ΔE76 limits: mean, 99th percentile, maximum.
  double mean = 0.5, p99 = 2.0, max = 5.0;
};

cProfile::ptr_t caseProfile(const char* name) {
  if (!name) return cProfile::createCMYK();
  if (QString::fromLatin1(name) == QLatin1String("*sRGB")) return cProfile::createSRGB();
  return corpusProfile(QString::fromLatin1(name));
}

struct Stats {
  double mean, p99, max;
};

Stats deltaEStats(std::vector<double> d) {
  std::sort(d.begin(), d.end());
  double sum = 0;
  for (double v : d) sum += v;
  return {sum / double(d.size()), d[size_t(double(d.size() - 1) * 0.99)], d.back()};
}

// Lab of 16-bit device values of a profile, through its own stage pipeline.
std::vector<uint16_t> toLab16(const cProfile& p, CMMFormat f, const std::vector<uint16_t>& v) {
  const auto lab = labD50();
  const auto x = cXForm::CreateTransform(&p, f, lab.get(), Lab16, 1, cXForm::NoPrecalc);
  EXPECT_TRUE(x->isValid());
  return convert<uint16_t, uint16_t>(x, f, Lab16, v, 3);
}

} // namespace

TEST(TransformAccuracy, PrecalculatedLutTransformsFollowTheirPipeline) {
  // Measured limits above the starting values (0.5, 2, 5), all from the
  // grid's linear interpolation across a kink the pipeline has and a grid
  // cannot follow:
  // - CMYK input with black-point compensation at the relative intent: the
  //   printer's black is detected by a round trip, and ink combinations darker
  //   than it are clipped at zero XYZ (measured p99 7.9, max 19.5 for the
  //   resource, 2.4 / 5.7 and 2.8 / 7.2 for the others);
  // - sRGB into the ITU Lab encoding, whose a* and b* ranges clip saturated
  //   colours (max 25.3).
  const LutCase cases[] = {
      {"*sRGB", "color/icc/ghostscript/default_cmyk.icc"},
      {"*sRGB", "color/icc/ghostscript/ps_cmyk.icc"},
      {"*sRGB", nullptr},
      {nullptr, "*sRGB", 0.5, 9, 22},
      {"color/icc/ghostscript/default_cmyk.icc", "*sRGB", 0.5, 3, 7},
      {nullptr, "color/icc/ghostscript/default_cmyk.icc", 0.5, 3.5, 9},
      {"color/icc/ITULab.icc", "*sRGB"},
      {"*sRGB", "color/icc/ITULab.icc", 0.5, 2, 28},
  };
  for (const LutCase& c : cases) {
    const auto in = caseProfile(c.in), out = caseProfile(c.out);
    if (!in || !out) {
      ADD_FAILURE() << "missing " << (c.in ? c.in : "resource") << " or " << (c.out ? c.out : "resource")
                    << " (the corpus may not be fetched)";
      continue;
    }
    const int ni = ChannelsOf(in->colorSpace), no = ChannelsOf(out->colorSpace);
    const CMMFormat fi = CMMFormatCode::anyChannels16(uint32_t(ni)), fo = CMMFormatCode::anyChannels16(uint32_t(no));
    const auto pixels = testPixels16(ni);
    for (uint32_t intent = 0; intent < 3; ++intent)
      for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
        const auto pre = cXForm::CreateTransform(in.get(), fi, out.get(), fo, intent, flags);
        const auto ref = cXForm::CreateTransform(in.get(), fi, out.get(), fo, intent, flags | cXForm::NoPrecalc);
        ASSERT_TRUE(pre->isValid() && ref->isValid());
        const auto a = toLab16(*out, fo, convert<uint16_t, uint16_t>(pre, fi, fo, pixels, size_t(no)));
        const auto b = toLab16(*out, fo, convert<uint16_t, uint16_t>(ref, fi, fo, pixels, size_t(no)));
        std::vector<double> d;
        for (size_t p = 0; p + 2 < a.size(); p += 3) d.push_back(DeltaE(decodeLab(&a[p]), decodeLab(&b[p])));
        const Stats s = deltaEStats(d);
        const std::string what = std::string(c.in ? c.in : "resource") + " -> " + (c.out ? c.out : "resource") +
                                 " intent " + std::to_string(intent) + " flags " + std::to_string(flags);
        EXPECT_LE(s.mean, c.mean) << what;
        EXPECT_LE(s.p99, c.p99) << what;
        EXPECT_LE(s.max, c.max) << what;
      }
  }
}
