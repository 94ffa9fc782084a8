/*
 * Converts colours between XYZ, Lab, xyY and their 16-bit encodings, and supplies the matrix,
 * white point and colour-space lookups that go with them. Lab conversions are relative to
 * D50White, which is also the target of AdaptMatrixToD50. Matrix work rests on InvertMatrix3:
 * functions that depend on it return false and leave their output untouched when a matrix cannot
 * be inverted. IlluminantName first searches a list built once from WhitePointFromTemp and falls
 * back to a correlated colour temperature. Apart from that cached list, the functions keep no
 * state between calls.
 */
#include "cmm/ColorMath.h"

#include "cmm/CmmLog.h"
#include "cmm/Rounding.h"

#include <cmath>
#include <cstring>

namespace Vorla {
namespace CMM {

sMatrix3 operator*(const sMatrix3& a, const sMatrix3& b) {
  sMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

sVector3 operator*(const sMatrix3& a, const sVector3& v) {
  sVector3 r;
  for (int i = 0; i < 3; ++i) r.v[i] = a.m[i][0] * v.v[0] + a.m[i][1] * v.v[1] + a.m[i][2] * v.v[2];
  return r;
}

// ---------------------------------------------------------------------------
// XYZ, Lab, xyY

float CubeRoot(float t) {
  // Zero must leave here: the fit below gives about 0.16 for a zero mantissa, not 0. Infinities
  // and NaN have no usable exponent and are returned unchanged.
  if (t == 0.0f || !std::isfinite(t)) return t;
  const bool negative = t < 0.0f;
  int e = 0;
  double m = std::frexp(double(negative ? -t : t), &e); // m in [0.5, 1)
  // Move the exponent up to a multiple of three; the mantissa shrinks to
  // [1/8, 1), the range the rational approximation is fitted on.
  int rest = ((e % 3) + 3) % 3;
  // For t = 8, frexp gives m = 0.5 and e = 4, so rest is 1; m becomes 0.125 and e becomes 6. The
  // root is then 0.5 * 2^2 = 2.
  if (rest == 1) {
    m *= 0.25;
    e += 2;
  } else if (rest == 2) {
    m *= 0.5;
    e += 1;
  }
  const double num = (((45.2548339756803 * m + 192.279836835506) * m + 119.165482428558) * m +
                      13.4325013908624) * m + 0.163616122658575;
  const double den = (((14.8088409321913 * m + 151.971405104444) * m + 168.525441410157) * m +
                      33.9905941350216) * m + 1.0;
  // e is a multiple of three by now, so e / 3 is exact for negative exponents too.
  float r = float(std::ldexp(num / den, e / 3));
  return negative ? -r : r;
}

namespace {
constexpr float kLabLimit = 0.008856452f; // (24/116)^3

float labF(float t) {
  // The straight segment meets the cube root at the limit, where both give 24/116, and also takes
  // zero and negative ratios.
  if (t <= kLabLimit) return t * (841.0f / 108.0f) + (16.0f / 116.0f);
  return CubeRoot(t);
}

float labFInverse(float f) {
  if (f > 24.0f / 116.0f) return f * f * f;
  const float v = (f - 16.0f / 116.0f) * (108.0f / 841.0f);
  // Values of f below 16/116 would give a negative tristimulus value and are cut to 0, so labF is
  // not undone for negative input.
  return v <= 0.0f ? 0.0f : v;
}
} // namespace

sCIEXYZ LabToXYZ(const sCIELab& lab) {
  if (lab.L < 0.0f) return sCIEXYZ{0, 0, 0};
  const float fy = (lab.L + 16.0f) / 116.0f;
  // 0.002 and 0.005 are 1/500 and 1/200, undoing the a and b factors in XYZToLab.
  const float fx = fy + 0.002f * lab.a;
  const float fz = fy - 0.005f * lab.b;
  return sCIEXYZ{labFInverse(fx) * D50White.X, labFInverse(fy) * D50White.Y, labFInverse(fz) * D50White.Z};
}

sCIELab XYZToLab(const sCIEXYZ& xyz) {
  // Black is returned as exact zeros, since 116 * (16/116) - 16 can leave a rounding residue in
  // float.
  if (std::fabs(xyz.X) <= 1e-6f && std::fabs(xyz.Y) <= 1e-6f && std::fabs(xyz.Z) <= 1e-6f)
    return sCIELab{0, 0, 0};
  const float hx = labF(xyz.X / D50White.X);
  const float hy = labF(xyz.Y / D50White.Y);
  const float hz = labF(xyz.Z / D50White.Z);
  return sCIELab{116.0f * hy - 16.0f, 500.0f * (hx - hy), 200.0f * (hy - hz)};
}

// y must not be 0, because X and Z are both scaled by Y / y.
sCIEXYZ xyYToXYZ(const sCIExyY& c) {
  return sCIEXYZ{c.x / c.y * c.Y, c.Y, (1.0f - c.x - c.y) / c.y * c.Y};
}

// The sum X + Y + Z must not be 0; Y is carried over unscaled, so xyYToXYZ can restore the colour.
sCIExyY XYZToxyY(const sCIEXYZ& c) {
  const float s = 1.0f / (c.X + c.Y + c.Z);
  return sCIExyY{c.X * s, c.Y * s, c.Y};
}

// ---------------------------------------------------------------------------
// 16-bit encodings

void FloatToXYZEncoded(const sCIEXYZ& xyz, uint16_t out[3]) {
  // A negative Y blanks the whole triple, whereas a negative X or Z only clears its own channel.
  if (xyz.Y < 0.0f) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const float v[3] = {xyz.X, xyz.Y, xyz.Z};
  for (int i = 0; i < 3; ++i) {
    float c = v[i];
    // Written as a negated test so that NaN also becomes 0.
    if (!(c > 0.0f)) c = 0.0f;
    // 1.99996 * 32768 is about 65534.7, which rounds to 65535; a full 2.0 would overflow 16 bits.
    if (c > 1.99996f) c = 1.99996f;
    out[i] = uint16_t(roundHalfAway(c * 32768.0f));
  }
}

sCIEXYZ XYZEncodedToFloat(const uint16_t in[3]) {
  return sCIEXYZ{in[0] / 32768.0f, in[1] / 32768.0f, in[2] / 32768.0f};
}

namespace {
uint16_t encodeAB(float v) {
  if (!(v >= -128.0f)) return 0;
  // Zero encodes as 32768, and the upper bound of 127.9961 lands on 65535. The test above has
  // already sent NaN to 0.
  return uint16_t(roundHalfAway((std::min(v, 127.9961f) + 128.0f) * 256.0f));
}
} // namespace

void FloatToLabEncoded(const sCIELab& lab, uint16_t out[3]) {
  // L 100 encodes as 65280, not 65535, the same white that EndPointsBySpace gives for Lab.
  out[0] = !(lab.L >= 0.0f) ? 0 : uint16_t(roundHalfAway(std::min(lab.L, 100.0f) * 652.8f));
  out[1] = encodeAB(lab.a);
  out[2] = encodeAB(lab.b);
}

sCIELab LabEncodedToFloat(const uint16_t in[3]) {
  // The L factor is 1/652.8, so 65280 decodes to 100 and codes above it to slightly more, up to
  // about 100.4.
  return sCIELab{in[0] * 0.0015318628f, in[1] / 256.0f - 128.0f, in[2] / 256.0f - 128.0f};
}

float DeltaE(const sCIELab& c1, const sCIELab& c2) {
  // Out-of-range colours get a huge difference instead of an error, so a search for the smallest
  // difference, such as solveUnderBlack, does not accept them as an improvement.
  if (c1.L < 0.0f || c2.L < 0.0f) return 65536.0f;
  if (std::fabs(c1.a) > 200.0f || std::fabs(c1.b) > 200.0f || std::fabs(c2.a) > 200.0f ||
      std::fabs(c2.b) > 200.0f)
    return 65536.0f;
  const float dL = c1.L - c2.L, da = c1.a - c2.a, db = c1.b - c2.b;
  return std::sqrt(dL * dL + da * da + db * db);
}

// ---------------------------------------------------------------------------
// Colour-space signatures

namespace {
// The hexadecimal digit of 'nCLR' or 'MCHn', or -1.
int multiChannelDigit(uint32_t sig) {
  const uint32_t tail = sig & 0xFFFFFF;
  int digit = -1;
  char c;
  // In the nCLR form the digit is the top byte, in the MCHn form the lowest: '6CLR' gives 6 and
  // 'MCHA' gives 10.
  if (tail == iccSig('\0', 'C', 'L', 'R')) {
    c = char(sig >> 24);
  } else if ((sig & 0xFFFFFF00u) == (iccSig("MCH ") & 0xFFFFFF00u)) {
    c = char(sig & 0xFF);
  } else {
    return -1;
  }
  if (c >= '2' && c <= '9') digit = c - '0';
  else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit;
}
} // namespace

CMMColorSpace ColorSpaceCode(uint32_t sig) {
  switch (sig) {
  case iccSig("XYZ "): return CMMSpaceXYZ;
  case iccSig("Lab "): return CMMSpaceLab;
  case iccSig("GRAY"): return CMMSpaceGray;
  case iccSig("RGB "): return CMMSpaceRGB;
  case iccSig("CMY "): return CMMSpaceCMY;
  case iccSig("CMYK"): return CMMSpaceCMYK;
  case iccSig("YCbr"): return CMMSpaceYCbCr;
  case iccSig("Luv "): return CMMSpaceLuv;
  case iccSig("LuvK"): return CMMSpaceLuvK;
  case iccSig("HSV "): return CMMSpaceHSV;
  case iccSig("HLS "): return CMMSpaceHLS;
  case iccSig("Yxy "): return CMMSpaceYxy;
  default: break;
  }
  const int n = multiChannelDigit(sig);
  // The enum values are consecutive, so 6 maps to 15 and 15 to 24. Smaller digits have no code of
  // their own and fall through to CMMSpaceAny.
  if (n >= 6) return CMMColorSpace(CMMSpaceMCH6 + (n - 6));
  return CMMSpaceAny;
}

int ChannelsOf(uint32_t sig) {
  switch (sig) {
  case iccSig("GRAY"): return 1;
  case iccSig("2CLR"): return 2;
  case iccSig("CMYK"):
  case iccSig("LuvK"):
  case iccSig("4CLR"): return 4;
  default: break;
  }
  const int n = multiChannelDigit(sig);
  if (n >= 5) return n;
  // Unknown signatures also count as three channels, so the result does not show that a signature
  // was recognised.
  return 3;
}

int EndPointsBySpace(uint32_t sig, uint16_t* white, uint16_t* black) {
  // Either pointer may be null to skip that end point; otherwise it needs room for as many values
  // as the function returns. An unsupported space returns 0 and writes nothing.
  auto put = [](uint16_t* dst, std::initializer_list<uint16_t> v) {
    if (dst) std::copy(v.begin(), v.end(), dst);
  };
  switch (sig) {
  case iccSig("RGB "):
    put(white, {65535, 65535, 65535});
    put(black, {0, 0, 0});
    return 3;
  case iccSig("CMYK"):
    put(white, {0, 0, 0, 0});
    put(black, {65535, 65535, 65535, 65535});
    return 4;
  case iccSig("CMY "):
    put(white, {0, 0, 0});
    put(black, {65535, 65535, 65535});
    return 3;
  case iccSig("Lab "):
    put(white, {65280, 32768, 32768});
    put(black, {0, 32768, 32768});
    return 3;
  case iccSig("GRAY"):
    put(white, {65535});
    put(black, {0});
    return 1;
  default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Matrices and chromatic adaptation

bool InvertMatrix3(const sMatrix3& src, sMatrix3& inverse) {
  // Gauss-Jordan elimination on a copy: the row steps that turn a into the identity turn r into
  // the inverse. As the result is stored only at the end, src and inverse may be the same object.
  sMatrix3 a = src;
  sMatrix3 r = sMatrix3::identity();
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::fabs(a.m[row][col]) > std::fabs(a.m[pivot][col])) pivot = row;
    // The limit is absolute, so a matrix of very small entries counts as singular whatever its
    // shape. The negated test also rejects a NaN pivot.
    if (!(std::fabs(a.m[pivot][col]) > 1e-6f)) return false;
    if (pivot != col) {
      std::swap(a.m[pivot], a.m[col]);
      std::swap(r.m[pivot], r.m[col]);
    }
    // Saved first because the loop overwrites the pivot itself; f below is saved for the same
    // reason.
    const float p = a.m[col][col];
    for (int j = 0; j < 3; ++j) {
      a.m[col][j] /= p;
      r.m[col][j] /= p;
    }
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      const float f = a.m[row][col];
      if (f == 0.0f) continue;
      for (int j = 0; j < 3; ++j) {
        a.m[row][j] -= f * a.m[col][j];
        r.m[row][j] -= f * r.m[col][j];
      }
    }
  }
  inverse = r;
  return true;
}

bool BuildRGBToXYZMatrix(const sCIExyY& white, const sCIExyYTriple& p, sMatrix3& out) {
  sMatrix3 P;
  const sCIExyY* prim[3] = {&p.red, &p.green, &p.blue};
  for (int j = 0; j < 3; ++j) {
    P.m[0][j] = prim[j]->x;
    P.m[1][j] = prim[j]->y;
    P.m[2][j] = 1.0f - prim[j]->x - prim[j]->y;
  }
  sMatrix3 inv;
  if (!InvertMatrix3(P, inv)) return false;
  sVector3 w;
  // The white's XYZ scaled to Y = 1; its own Y is ignored, and y must not be 0.
  w[0] = white.x / white.y;
  w[1] = 1.0f;
  w[2] = (1.0f - white.x - white.y) / white.y;
  // c holds the amount of each primary that adds up to the white. Scaling the columns by it makes
  // RGB (1, 1, 1) map to that white.
  const sVector3 c = inv * w;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) P.m[i][j] *= c[j];
  out = P;
  return true;
}

bool AdaptationMatrix(const sCIEXYZ& src, const sCIEXYZ& dst, sMatrix3& out, const sMatrix3* cone) {
  sMatrix3 M;
  if (cone) {
    // The caller's cone matrix replaces the Bradford one; it must be invertible.
    M = *cone;
  } else {
    const float bradford[3][3] = {{0.8951f, 0.2664f, -0.1614f},
                                  {-0.7502f, 1.7135f, 0.0367f},
                                  {0.0389f, -0.0685f, 1.0296f}};
    std::memcpy(M.m, bradford, sizeof bradford);
  }
  sMatrix3 Minv;
  if (!InvertMatrix3(M, Minv)) return false;
  sVector3 s, d;
  s[0] = src.X, s[1] = src.Y, s[2] = src.Z;
  d[0] = dst.X, d[1] = dst.Y, d[2] = dst.Z;
  const sVector3 rs = M * s;
  const sVector3 rd = M * d;
  sMatrix3 D;
  // Only the diagonal is assigned, so this needs a new sMatrix3 to start with zeros elsewhere. No
  // cone response of the source white may be 0.
  for (int k = 0; k < 3; ++k) D.m[k][k] = rd[k] / rs[k];
  // Read from the right: into cone space, scale each response by destination over source, then
  // back to XYZ. Equal whites give the identity, up to rounding.
  out = Minv * (D * M);
  return true;
}

bool AdaptMatrixToD50(sMatrix3& m, const sCIExyY& sourceWhite) {
  sMatrix3 a;
  if (!AdaptationMatrix(xyYToXYZ(sourceWhite), D50White, a)) return false;
  // The adaptation goes on the left so that it acts on the XYZ that m produces.
  m = a * m;
  return true;
}

bool AdaptToIlluminant(sCIEXYZ& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& illuminant,
                       const sCIEXYZ& value) {
  sMatrix3 a;
  if (!AdaptationMatrix(sourceWhite, illuminant, a)) return false;
  sVector3 v;
  v[0] = value.X, v[1] = value.Y, v[2] = value.Z;
  const sVector3 r = a * v;
  out = sCIEXYZ{r[0], r[1], r[2]};
  return true;
}

// ---------------------------------------------------------------------------
// White points

bool WhitePointFromTemp(int kelvin, sCIExyY& out) {
  // Kept in double because the cube of 25000 is far beyond the int range.
  const double T = kelvin, T2 = T * T, T3 = T2 * T;
  double x;
  if (kelvin >= 4000 && kelvin <= 7000) {
    // The CIE daylight locus, not a black body. For 6500 this gives x of about 0.3128, and the
    // formula below y of about 0.3292.
    x = -4.6070e9 / T3 + 2.9678e6 / T2 + 0.09911e3 / T + 0.244063;
  } else if (kelvin >= 7001 && kelvin <= 25000) {
    x = -2.0064e9 / T3 + 1.9018e6 / T2 + 0.24748e3 / T + 0.237040;
  } else {
    qCCritical(cmmLogCategory, "WhitePointFromTemp: invalid temperature\n");
    return false;
  }
  const float xf = float(x);
  const double xd = xf;
  const double y = -3.0 * xd * xd + 2.87 * xd - 0.275;
  out = sCIExyY{xf, float(y), 1.0f};
  return true;
}

namespace {
struct Isotemperature {
  float r, u, v, t;
};

// Rows must stay in rising r, in mired (a million over kelvin), as IlluminantName interpolates
// between neighbours; u and v are a point on the line and t its slope.
const Isotemperature kRobertson[] = {
    {0, 0.18006f, 0.26352f, -0.24341f},   {10, 0.18066f, 0.26589f, -0.25479f},
    {20, 0.18133f, 0.26846f, -0.26876f},  {30, 0.18208f, 0.27119f, -0.28539f},
    {40, 0.18293f, 0.27407f, -0.30470f},  {50, 0.18388f, 0.27709f, -0.32675f},
    {60, 0.18494f, 0.28021f, -0.35156f},  {70, 0.18611f, 0.28342f, -0.37915f},
    {80, 0.18740f, 0.28668f, -0.40955f},  {90, 0.18880f, 0.28997f, -0.44278f},
    {100, 0.19032f, 0.29326f, -0.47888f}, {125, 0.19462f, 0.30141f, -0.58204f},
    {150, 0.19962f, 0.30921f, -0.70471f}, {175, 0.20525f, 0.31647f, -0.84901f},
    {200, 0.21142f, 0.32312f, -1.0182f},  {225, 0.21807f, 0.32909f, -1.2168f},
    {250, 0.22511f, 0.33439f, -1.4512f},  {275, 0.23247f, 0.33904f, -1.7298f},
    {300, 0.24010f, 0.34308f, -2.0637f},  {325, 0.24702f, 0.34655f, -2.4681f},
    {350, 0.25591f, 0.34951f, -2.9641f},  {375, 0.26400f, 0.35200f, -3.5814f},
    {400, 0.27218f, 0.35407f, -4.3633f},  {425, 0.28039f, 0.35577f, -5.3762f},
    {450, 0.28863f, 0.35714f, -6.7262f},  {475, 0.29685f, 0.35823f, -8.5955f},
    {500, 0.30505f, 0.35907f, -11.324f},  {525, 0.31320f, 0.35968f, -15.628f},
    {550, 0.32129f, 0.36011f, -23.325f},  {575, 0.32931f, 0.36038f, -40.770f},
    {600, 0.33724f, 0.36051f, -116.45f},
};

struct NamedWhite {
  QString name;
  float x, y;
};

const std::vector<NamedWhite>& namedWhites() {
  static const std::vector<NamedWhite> list = [] {
    std::vector<NamedWhite> l;
    // The fixed names come first because the lookup takes the first match; the loop below also
    // makes a plain "D65".
    l.push_back({QStringLiteral("D65 (daylight)"), 0.3127f, 0.3291f});
    l.push_back({QStringLiteral("CIE illuminant A"), 0.4476f, 0.4074f});
    l.push_back({QStringLiteral("CIE illuminant C"), 0.3101f, 0.3162f});
    for (int T = 4000; T <= 14900; T += 100) {
      sCIExyY w;
      if (WhitePointFromTemp(T, w)) l.push_back({QString::asprintf("D%d", T / 100), w.x, w.y});
    }
    return l;
  }();
  return list;
}
} // namespace

QString IlluminantName(float x, float y) {
  for (const NamedWhite& w : namedWhites()) {
    const float dx = x - w.x, dy = y - w.y;
    // A radius of about 0.0022 in xy. The first entry inside it wins, even if a later one is
    // nearer.
    if (dx * dx + dy * dy <= 5e-6f) return w.name;
  }
  // Correlated colour temperature by Robertson's isotemperature lines.
  const float denom = 6.0f * y - x + 1.5f;
  // u and v are CIE 1960 coordinates, the ones the isotemperature table uses.
  const float u = 2.0f * x / denom;
  const float v = 3.0f * y / denom;
  float dPrev = 0.0f;
  const int n = int(sizeof kRobertson / sizeof kRobertson[0]);
  for (int i = 0; i < n; ++i) {
    const Isotemperature& L = kRobertson[i];
    // Signed distance from the point to the line; a change of sign between two rows means that the
    // point lies between them.
    const float d = ((v - L.v) - L.t * (u - L.u)) / std::sqrt(1.0f + L.t * L.t);
    if (i >= 1 && dPrev / d < 0.0f) {
      const Isotemperature& P = kRobertson[i - 1];
      // Interpolates in mired by distance: with dPrev 0.001 and d -0.003 between rows 150 and 175,
      // the result is 150 + 25 * 0.25 = 156.25, or 6400 K.
      const float mired = P.r + (L.r - P.r) * dPrev / (dPrev - d);
      const float T = 1.0e6f / mired;
      // A temperature beyond the integer range has no useful name either.
      if (T > 0.0f && T < 2.0e9f) return QStringLiteral("%1K").arg(int(T + 0.5f));
      return QString();
    }
    dPrev = d;
  }
  // No sign change was found between neighbouring lines, so the caller gets an empty name.
  return QString();
}

} // namespace CMM
} // namespace Vorla
