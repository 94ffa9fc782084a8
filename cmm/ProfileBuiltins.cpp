// Built-in profiles and the profile's display name.
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"

#include <QFile>

// The CMYK resource lives in this static library; its initialiser must be
// referenced, or the linker drops it.
static void initCmmResources() { Q_INIT_RESOURCE(cmm_resources); }

namespace Vorla {
namespace CMM {

namespace {

const char* const kCopyright = "No copyright, use freely";

// "%1" of the descriptions: the white's illuminant name and a blank.
QString whiteName(const sCIExyY* white) {
  // The blank travels with the name, so the descriptions can put %1 straight before the next word:
  // a white named N gives "RGB N virtual profile", while a null or unnamed white gives "RGB
  // virtual profile".
  if (!white) return QString();
  const QString name = IlluminantName(white->x, white->y);
  return name.isNull() ? QString() : name + QLatin1Char(' ');
}

// Sets no 'wtpt', so mediaWhite keeps its D50 default until a caller stores a white.
cProfile::ptr_t baseProfile(uint32_t cls, uint32_t space, uint32_t connection) {
  cProfile::ptr_t p(new cProfile);
  p->deviceClass = cls;
  p->colorSpace = space;
  p->pcs = connection;
  p->setText(iccSig("cprt"), QString::fromLatin1(kCopyright));
  return p;
}

cLUT identityLut() { return cLUT(0, 3, 3, false); }

} // namespace

// Each argument may be null, which leaves out the tags it feeds; non-null curves must point to
// three elements in red, green, blue order. createSRGB, createXYZ and createLab start from this
// profile and then replace its texts and, for the last two, its class and spaces.
cProfile::ptr_t cProfile::createRGB(const sCIExyY* white, const sCIExyYTriple* primaries, const sToneCurve* curves) {
  cProfile::ptr_t p = baseProfile(iccSig("mntr"), iccSig("RGB "), iccSig("XYZ "));
  p->setText(iccSig("desc"), QStringLiteral("RGB %1virtual profile").arg(whiteName(white)));
  p->setText(iccSig("dmdd"), QStringLiteral("RGB built-in"));
  if (white) p->setXYZ(iccSig("wtpt"), xyYToXYZ(*white));
  if (primaries) {
    // The colorants can only be scaled against a white, so primaries without one yield just the
    // 'chrm' tag.
    if (white) {
      // The matrix is built for a white of luminance 1, whatever Y the caller passed; 'wtpt' above
      // keeps the caller's Y.
      const sCIExyY w{white->x, white->y, 1.0f};
      sMatrix3 m;
      if (!BuildRGBToXYZMatrix(w, *primaries, m)) return nullptr;
      // Colorant tags are relative to the D50 connection space, so the adaptation has to come
      // before the columns are stored.
      AdaptMatrixToD50(m, w);
      const uint32_t sigs[3] = {iccSig("rXYZ"), iccSig("gXYZ"), iccSig("bXYZ")};
      // Column j holds the XYZ of primary j: 'rXYZ' takes m[0][0], m[1][0] and m[2][0].
      for (int j = 0; j < 3; ++j) p->setXYZ(sigs[j], sCIEXYZ{m.m[0][j], m.m[1][j], m.m[2][j]});
    }
    sChromaticity c;
    const sCIExyY* prim[3] = {&primaries->red, &primaries->green, &primaries->blue};
    for (int k = 0; k < 3; ++k) {
      c.v[3 * k] = prim[k]->x;
      c.v[3 * k + 1] = prim[k]->y;
      c.v[3 * k + 2] = 1.0f;
    }
    p->setChromaticity(iccSig("chrm"), c);
  }
  if (curves) {
    p->setCurve(iccSig("rTRC"), curves[0]);
    p->setCurve(iccSig("gTRC"), curves[1]);
    p->setCurve(iccSig("bTRC"), curves[2]);
  }
  return p;
}

cProfile::ptr_t cProfile::createSRGB() {
  sCIExyY white;
  if (!WhitePointFromTemp(6504, white)) return nullptr;
  const sCIExyYTriple primaries{{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
  // The sRGB curve: x / 12.92 below 0.04045 and ((x + 0.055) / 1.055) ^ 2.4 from there on. Both
  // branches give about 0.00313 at the joint, so the curve has no visible step.
  const float params[5] = {2.4f, 1.0f / 1.055f, 0.055f / 1.055f, 1.0f / 12.92f, 0.04045f};
  const sToneCurve c = BuildParametricCurve(1024, 4, params);
  const sToneCurve curves[3] = {c, c, c};
  cProfile::ptr_t p = createRGB(&white, &primaries, curves);
  if (!p) return nullptr;
  // Has to follow createRGB, which has already stored its own texts under these signatures; the
  // map keeps one object per signature.
  p->setText(iccSig("desc"), QStringLiteral("sRGB IEC61966-2.1"));
  p->setText(iccSig("dmdd"), QStringLiteral("sRGB built-in"));
  return p;
}

cProfile::ptr_t cProfile::createXYZ() {
  const sCIExyY d50 = XYZToxyY(D50White);
  // Without primaries createRGB skips the matrix, its one step that returns null, and leaves only
  // the texts and the D50 white.
  cProfile::ptr_t p = createRGB(&d50, nullptr, nullptr);
  if (!p) return nullptr;
  p->deviceClass = iccSig("abst");
  p->colorSpace = iccSig("XYZ ");
  p->pcs = iccSig("XYZ ");
  p->setText(iccSig("desc"), QStringLiteral("XYZ identity"));
  p->setText(iccSig("dmdd"), QStringLiteral("XYZ built-in"));
  // The loop variable is a plain pointer, so the signature is put together from its four
  // characters.
  for (const char* sig : {"A2B0", "B2A0", "pre0"}) p->setLUT(iccSig(sig[0], sig[1], sig[2], sig[3]), identityLut());
  return p;
}

cProfile::ptr_t cProfile::createLab(const sCIExyY* white) {
  // A null white is allowed here: the profile then has no 'wtpt' and its description names no
  // illuminant.
  cProfile::ptr_t p = createRGB(white, nullptr, nullptr);
  if (!p) return nullptr;
  p->deviceClass = iccSig("abst");
  p->colorSpace = iccSig("Lab ");
  p->pcs = iccSig("Lab ");
  p->setText(iccSig("desc"), QStringLiteral("Lab %1identity").arg(whiteName(white)));
  p->setText(iccSig("dmdd"), QStringLiteral("Lab built-in"));
  for (const char* sig : {"A2B0", "B2A0"}) p->setLUT(iccSig(sig[0], sig[1], sig[2], sig[3]), identityLut());
  return p;
}

cProfile::ptr_t cProfile::createGray(const sCIExyY* white, const sToneCurve* curve) {
  cProfile::ptr_t p = baseProfile(iccSig("mntr"), iccSig("GRAY"), iccSig("XYZ "));
  p->setText(iccSig("desc"), QStringLiteral("Gray %1virtual profile").arg(whiteName(white)));
  p->setText(iccSig("dmdd"), QStringLiteral("Gray built-in"));
  if (white) p->setXYZ(iccSig("wtpt"), xyYToXYZ(*white));
  if (curve) p->setCurve(iccSig("kTRC"), *curve);
  return p;
}

cProfile::ptr_t cProfile::createCMYK() {
  // The static runs the registration once, on the first call, even with several threads calling.
  // The helper sits outside the namespaces because Q_INIT_RESOURCE cannot be used inside one.
  static const bool resources = (initCmmResources(), true);
  (void)resources;
  cProfile::ptr_t p(new cProfile);
  if (!p->loadFromFile(QStringLiteral(":/profile/cmyk.icc"))) return nullptr;
  // The resource's own texts win; only missing ones are filled in.
  if (!p->hasTag(iccSig("desc"))) p->setText(iccSig("desc"), QStringLiteral("CMYK virtual profile"));
  if (!p->hasTag(iccSig("dmdd"))) p->setText(iccSig("dmdd"), QStringLiteral("CMYK built-in"));
  return p;
}

// ---------------------------------------------------------------------------

QString cProfile::displayName() const {
  // An absent tag, or one of another kind, reads as an empty string, so the tests below need no
  // null checks.
  auto textOf = [&](const char* sig) {
    const QString* t = text(iccSig(sig[0], sig[1], sig[2], sig[3]));
    return t ? *t : QString();
  };
  QString desc = textOf("desc");
  if (desc.startsWith(QLatin1String("Copyrig"))) desc.clear();
  QString maker = textOf("dmnd");
  if (maker.contains(QLatin1String("http"), Qt::CaseInsensitive)) maker.clear();
  QString model = textOf("dmdd");
  if (model.contains(QLatin1String("http"), Qt::CaseInsensitive)) model.clear();

  if (!desc.isEmpty()) {
    // The maker is put in front only when the description does not name it already: maker "abc"
    // with "ABC Print" returns "ABC Print" alone.
    if (!maker.isEmpty() && !desc.contains(maker, Qt::CaseInsensitive))
      return QStringLiteral("%1 - %2").arg(maker, desc);
    return desc;
  }
  // A model of more than 30 characters stands alone. With every text empty this returns an empty
  // string.
  if (maker.isEmpty() || model.size() > 30) return model;
  // Only the maker's first 8 characters are compared, so a model that opens with a shortened maker
  // name does not get it twice. Unlike the test above, this one is case-sensitive.
  if (model.startsWith(maker.left(8))) return model;
  return QStringLiteral("%1 - %2").arg(model, maker);
}

} // namespace CMM
} // namespace Vorla
