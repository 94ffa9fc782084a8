#pragma once
// Helpers of the colour transform tests: corpus profiles by name, pixel
// conversion through a transform, Lab decoding.

#include "TestData.h"
#include "IccCorpus.h"
#include "cmm/ColorMath.h"
#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"

#include <QFile>

#include <vector>

namespace CmmTest {

using namespace Vorla::CMM;

// Formats of the tests.
constexpr CMMFormat RGB8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1);
constexpr CMMFormat RGB16 = CMMFormatCode::make(CMMSpaceRGB, 3, 2);
constexpr CMMFormat RGBA8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1, 1);
constexpr CMMFormat CMYK8 = CMMFormatCode::make(CMMSpaceCMYK, 4, 1);
constexpr CMMFormat CMYK16 = CMMFormatCode::make(CMMSpaceCMYK, 4, 2);
constexpr CMMFormat Gray16 = CMMFormatCode::make(CMMSpaceGray, 1, 2);
constexpr CMMFormat Lab16 = CMMFormatCode::Lab16;
constexpr CMMFormat LabFloat = CMMFormatCode::LabFloat;

// A corpus profile by its path below usr/share (null when the corpus or the
// file is missing).
inline cProfile::ptr_t corpusProfile(const QString& relative) {
  static const bool fetched = !iccCorpus().isEmpty();
  if (!fetched) return nullptr;
  const QString path = iccCorpusDir() + QStringLiteral("/usr/share/") + relative;
  if (!QFile::exists(path)) return nullptr;
  cProfile::ptr_t p(new cProfile);
  if (!p->loadFromFile(path)) return nullptr;
  return p;
}

#define CMM_REQUIRE_PROFILE(p) \
  if (!(p)) SKIP_WITHOUT_DATA() << "ICC test profile missing: the corpus could not be fetched"

// Built-in RGB profile with the sRGB primaries and a pure gamma.
inline cProfile::ptr_t gammaRGB(float gamma, int entries = 1024) {
  sCIExyY white;
  WhitePointFromTemp(6504, white);
  const sCIExyYTriple primaries{{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
  const float g[1] = {gamma};
  const sToneCurve c = BuildParametricCurve(entries, 1, g);
  const sToneCurve curves[3] = {c, c, c};
  return cProfile::createRGB(&white, &primaries, curves);
}

inline cProfile::ptr_t labD50() {
  const sCIExyY w = XYZToxyY(D50White);
  return cProfile::createLab(&w);
}

template <class In, class Out>
std::vector<Out> convert(const cXForm::ptr_t& x, CMMFormat fi, CMMFormat fo, const std::vector<In>& src,
                         size_t outSamplesPerPixel) {
  const size_t pixels = src.size() / (CMMFormatCode::channels(fi) + CMMFormatCode::extra(fi));
  std::vector<Out> dst(pixels * outSamplesPerPixel);
  cInternalProcessing p(x, fi, fo);
  p.process(src.data(), dst.data(), int32_t(pixels));
  return dst;
}

inline sCIELab decodeLab(const uint16_t* v) { return LabEncodedToFloat(v); }

// All 8-bit RGB values on a grid of n steps per axis.
inline std::vector<uint8_t> rgbGrid8(int n) {
  std::vector<uint8_t> v;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b)
        for (int c : {r, g, b}) v.push_back(uint8_t((c * 255 + (n - 1) / 2) / (n - 1)));
  return v;
}

} // namespace CmmTest
