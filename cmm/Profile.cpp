#include "cmm/Profile.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/ToneCurve.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorla {
namespace CMM {

cProfile::TagObject& cProfile::TagObject::operator=(TagObject&& other) noexcept {
  if (this != &other) {
    if (object) tagHandler(kind).free(object);
    kind = other.kind;
    object = other.object;
    other.object = nullptr;
  }
  return *this;
}

cProfile::TagObject::~TagObject() {
  if (object) tagHandler(kind).free(object);
}

cProfile::cProfile()
    : colorSpace(iccSig("RGB ")), pcs(iccSig("XYZ ")), cmmType(iccSig("VRLA")), platform(iccSig("APPL")),
      manufacturer(iccSig("VRLA")), creator(iccSig("VRLA")), created(QDateTime::currentDateTimeUtc()) {}

cProfile::~cProfile() = default;

// ---------------------------------------------------------------------------
// Loading

namespace {

QString signatureText(uint32_t sig) {
  QString t;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((sig >> shift) & 0xFF);
    t += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QChar('?');
  }
  return t;
}

// The first tag that the profile's class needs to take part in a transform
// and that it lacks; 0 when none is missing. The shaper model (a gray curve,
// or three colorants and three curves) stands in for the tables of input
// and display profiles; output and colour-space profiles need both
// directions.
uint32_t missingNeededTag(const cProfile& p) {
  const uint32_t cls = p.deviceClass;
  if (cls == iccSig("nmcl")) return 0;
  if (cls == iccSig("link") || cls == iccSig("abst")) return p.hasTag(iccSig("A2B0")) ? 0 : iccSig("A2B0");
  std::vector<uint32_t> shaper;
  if (p.colorSpace == iccSig("GRAY")) shaper = {iccSig("kTRC")};
  else if (p.colorSpace == iccSig("RGB "))
    shaper = {iccSig("rXYZ"), iccSig("gXYZ"), iccSig("bXYZ"), iccSig("rTRC"), iccSig("gTRC"), iccSig("bTRC")};
  const bool hasShaper =
      !shaper.empty() && std::all_of(shaper.begin(), shaper.end(), [&](uint32_t t) { return p.hasTag(t); });
  if (hasShaper) return 0;
  const bool anyShaper = std::any_of(shaper.begin(), shaper.end(), [&](uint32_t t) { return p.hasTag(t); });
  if (anyShaper && !p.hasTag(iccSig("A2B0"))) {
    for (uint32_t t : shaper)
      if (!p.hasTag(t)) return t;
  }
  if (!p.hasTag(iccSig("A2B0"))) return iccSig("A2B0");
  if ((cls == iccSig("prtr") || cls == iccSig("spac")) && !p.hasTag(iccSig("B2A0"))) return iccSig("B2A0");
  return 0;
}

} // namespace

bool cProfile::loadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCCritical(cmmLogCategory) << QStringLiteral("Failed to open file %1: %2\n").arg(path, file.errorString());
    return false;
  }
  QDataStream stream(&file);
  stream.setByteOrder(QDataStream::BigEndian);
  const bool ok = parse(stream, path);
  if (!ok) qCDebug(cmmLogCategory) << QStringLiteral("Failed load profile: \"%1\"\n").arg(path);
  return ok;
}

bool cProfile::loadFromMemory(const void* bytes, int32_t size) {
  if (size < 0 || (!bytes && size > 0)) return false;
  QByteArray copy(static_cast<const char*>(bytes), size);
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  QDataStream stream(&buffer);
  stream.setByteOrder(QDataStream::BigEndian);
  return parse(stream, QStringLiteral("MemoryBlock"));
}

bool cProfile::parse(QDataStream& s, const QString& source) {
  s.setByteOrder(QDataStream::BigEndian);
  TagReader header(s, 0, 128);
  const uint32_t size = header.u32();
  const uint32_t cmm = header.u32();
  const uint32_t ver = header.u32();
  const uint32_t cls = header.u32();
  const uint32_t space = header.u32();
  const uint32_t connection = header.u32();
  uint16_t date[6];
  for (uint16_t& d : date) d = header.u16();
  const uint32_t marker = header.u32();
  const uint32_t plat = header.u32();
  const uint32_t flg = header.u32();
  const uint32_t maker = header.u32();
  const uint32_t mdl = header.u32();
  const uint32_t attr = header.u32();
  header.u32(); // second attribute word
  const uint32_t intent = header.u32();
  float ill[3];
  for (float& v : ill) v = header.s15f16();
  const uint32_t crt = header.u32();
  char rest[44];
  header.bytes(rest, 44);

  if (s.status() != QDataStream::Ok || marker != iccSig("acsp")) {
    s.setStatus(QDataStream::ReadCorruptData);
    qCCritical(cmmLogCategory, "Corrupted profile header\n");
  }
  if (s.status() != QDataStream::Ok || size < 128) {
    s.setStatus(QDataStream::ReadCorruptData);
    qCCritical(cmmLogCategory).noquote() << QStringLiteral("Invalid '%1' profile header\n").arg(source);
    return false;
  }

  deviceClass = cls;
  colorSpace = space;
  pcs = connection;
  renderingIntent = intent;
  version = ver;
  flags = flg;
  attributes = attr;
  cmmType = cmm;
  platform = plat;
  manufacturer = maker;
  model = mdl;
  creator = crt;
  created = QDateTime(QDate(date[0], date[1], date[2]), QTime(date[3], date[4], date[5]), Qt::LocalTime);
  std::memcpy(profileID, rest, 16);
  illuminant = sCIEXYZ{ill[0], ill[1], ill[2]};
  while (illuminant.X > 2.0f && illuminant.Y > 2.0f && illuminant.Z > 2.0f) {
    illuminant.X *= 0.1f;
    illuminant.Y *= 0.1f;
    illuminant.Z *= 0.1f;
  }

  auto structureFailure = [&] {
    if (s.status() == QDataStream::Ok) {
      s.setStatus(QDataStream::ReadCorruptData);
      qCCritical(cmmLogCategory).noquote() << QStringLiteral("Corrupted '%1' profile structure\n").arg(source);
    }
    return false;
  };

  TagReader dir(s, 128, 0);
  const int32_t count = dir.s32();
  if (!dir.ok() || count <= 0 || 128 + 12 * int64_t(count) > int64_t(size)) return structureFailure();

  struct Entry {
    uint32_t sig, offset, size;
  };
  // The directory must also be present in the stream: a count beyond the
  // data is refused before anything is allocated for it.
  if (12 * int64_t(count) > dir.leftInStream()) return structureFailure();
  std::vector<Entry> entries(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Entry& e = entries[size_t(i)];
    e.sig = dir.u32();
    e.offset = dir.u32();
    e.size = dir.u32();
    if (!dir.ok()) return structureFailure();
    if (e.offset < 128 || e.size == 0) {
      qCCritical(cmmLogCategory, "Invalid icTags%d[%p], offset: %d, size: %d\n", i + 1, static_cast<void*>(&e),
                 int(e.offset), int(e.size));
      return structureFailure();
    }
  }

  // A tag whose data would start at or past the end is skipped alone: the
  // other tags still describe the profile. Only when a skipped tag is one
  // the profile's class cannot work without does the load fail.
  std::vector<uint32_t> skipped;
  const int64_t streamSize = s.device() ? s.device()->size() : 0;
  for (const Entry& e : entries) {
    TagReader r(s, e.offset, e.size);
    if (int64_t(e.offset) >= streamSize || !r.seek(e.offset)) {
      qCWarning(cmmLogCategory).noquote()
          << QStringLiteral("Tag '%1' of '%2' skipped: its offset %3 lies past the end of the data\n")
                 .arg(signatureText(e.sig), source)
                 .arg(e.offset);
      skipped.push_back(e.sig);
      continue;
    }
    TagReadContext ctx{*this, r, e.sig};
    const TagKind kind = tagKindOf(e.sig);
    void* object = tagHandler(kind).read(ctx);
    if (!object && kind == TagKind::LUT && deviceClass == iccSig("nmcl") && s.status() == QDataStream::ReadCorruptData) {
      // Named-colour profiles carry no transform the engine uses; a broken
      // lookup table there (real files have them) drops the tag, not the
      // profile. Transforms refuse this class anyway.
      s.resetStatus();
      continue;
    }
    if (!object) return structureFailure();
    setTagObject(e.sig, object, true);
  }
  const uint32_t missing = missingNeededTag(*this);
  if (missing && std::find(skipped.begin(), skipped.end(), missing) != skipped.end()) {
    s.setStatus(QDataStream::ReadCorruptData);
    qCCritical(cmmLogCategory).noquote()
        << QStringLiteral("Profile '%1' lacks its '%2' tag, which its class needs\n").arg(source, signatureText(missing));
    return false;
  }
  updateWhiteBlack();
  return true;
}

// ---------------------------------------------------------------------------
// Tags

template <class T>
const T* cProfile::typed(uint32_t sig, TagKind kind) const {
  const auto it = tags.find(sig);
  if (it == tags.end() || it->second.kind != kind) return nullptr;
  return static_cast<const T*>(it->second.object);
}

const QString* cProfile::text(uint32_t sig) const { return typed<QString>(sig, TagKind::Text); }
const sCIEXYZ* cProfile::xyz(uint32_t sig) const { return typed<sCIEXYZ>(sig, TagKind::XYZ); }
const sToneCurve* cProfile::curve(uint32_t sig) const { return typed<sToneCurve>(sig, TagKind::Curve); }
const sChromaticity* cProfile::chromaticity(uint32_t sig) const {
  return typed<sChromaticity>(sig, TagKind::Chromaticity);
}
const cLUT* cProfile::lut(uint32_t sig) const { return typed<cLUT>(sig, TagKind::LUT); }
const sMatrix3* cProfile::matrix(uint32_t sig) const { return typed<sMatrix3>(sig, TagKind::S15Array); }
const QDateTime* cProfile::dateTime(uint32_t sig) const { return typed<QDateTime>(sig, TagKind::DateTime); }
const sUnknownTag* cProfile::unknown(uint32_t sig) const { return typed<sUnknownTag>(sig, TagKind::Unknown); }

void cProfile::setTagObject(uint32_t sig, void* object, bool quiet) {
  const TagKind kind = tagKindOf(sig);
  auto it = tags.find(sig);
  if (it != tags.end()) it->second = TagObject(kind, object);
  else tags.emplace(sig, TagObject(kind, object));
  if (!quiet && (sig == iccSig("wtpt") || sig == iccSig("bkpt") || sig == iccSig("chad"))) updateWhiteBlack();
}

namespace {
// Copies a value into the signature's object when present and of the
// expected kind, else hands a new copy to the profile.
template <class T>
void storeCopy(cProfile& p, uint32_t sig, TagKind kind, const T& value) {
  if (tagKindOf(sig) != kind) return; // a signature of another kind cannot hold it
  p.setTagObject(sig, new T(value));
}
} // namespace

void cProfile::setText(uint32_t sig, const QString& t) { storeCopy(*this, sig, TagKind::Text, t); }
void cProfile::setXYZ(uint32_t sig, const sCIEXYZ& v) { storeCopy(*this, sig, TagKind::XYZ, v); }
void cProfile::setCurve(uint32_t sig, const sToneCurve& c) { storeCopy(*this, sig, TagKind::Curve, c); }
void cProfile::setChromaticity(uint32_t sig, const sChromaticity& c) {
  storeCopy(*this, sig, TagKind::Chromaticity, c);
}
void cProfile::setLUT(uint32_t sig, const cLUT& l) { storeCopy(*this, sig, TagKind::LUT, l); }
void cProfile::setMatrix(uint32_t sig, const sMatrix3& m) { storeCopy(*this, sig, TagKind::S15Array, m); }

// ---------------------------------------------------------------------------
// Derived points

sMatrix3 cProfile::adaptationMatrix() const {
  if (const sMatrix3* chad = matrix(iccSig("chad"))) return *chad;
  if (deviceClass == iccSig("mntr") || (flags & 1)) {
    sMatrix3 a;
    if (AdaptationMatrix(mediaWhiteFromTags(), illuminant, a)) return a;
  }
  return sMatrix3::identity();
}

void cProfile::adaptationMatrix(float out[9]) const {
  const sMatrix3 a = adaptationMatrix();
  std::memcpy(out, a.m, 9 * sizeof(float));
}

sCIEXYZ cProfile::mediaWhiteFromTags() const {
  const sCIEXYZ* w = xyz(iccSig("wtpt"));
  return w ? *w : D50White;
}

void cProfile::updateWhiteBlack() {
  mediaWhite = mediaWhiteFromTags();
  const sCIEXYZ* b = xyz(iccSig("bkpt"));
  mediaBlack = b ? *b : sCIEXYZ{0, 0, 0};
  // Version 4 stores the points adapted to D50 through 'chad'. Earlier
  // profiles that carry 'chad' beside a D50 'wtpt' were written the same way
  // (their white is the adapted one); taking that D50 as the media white
  // would adapt it twice in absolute colorimetry.
  auto isD50 = [](const sCIEXYZ& w) {
    return std::fabs(w.X - D50White.X) <= 1e-4f && std::fabs(w.Y - D50White.Y) <= 1e-4f &&
           std::fabs(w.Z - D50White.Z) <= 1e-4f;
  };
  if (isVersion4() || (matrix(iccSig("chad")) && isD50(mediaWhite))) {
    sMatrix3 inv;
    if (InvertMatrix3(adaptationMatrix(), inv)) {
      auto apply = [&](sCIEXYZ& p) {
        sVector3 v;
        v[0] = p.X, v[1] = p.Y, v[2] = p.Z;
        const sVector3 r = inv * v;
        p = sCIEXYZ{r[0], r[1], r[2]};
      };
      apply(mediaWhite);
      apply(mediaBlack);
    }
  }
}

} // namespace CMM
} // namespace Vorla
