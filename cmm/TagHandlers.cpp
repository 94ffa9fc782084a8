/*
 * Turns the tags of an ICC profile into objects on the heap. tagKindOf maps a tag's signature to a
 * kind, and tagHandler gives that kind's pair of functions, one that reads and one that frees. A
 * reader checks the type signature stored inside the tag, parses the rest and returns an untyped
 * pointer that the caller owns, or null on failure. Such a pointer must be freed through the
 * handler of the same kind, since nothing in it tells its type.
 */
#include "cmm/TagHandlers.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/ToneCurve.h"

#include <QDateTime>
#include <QString>

#include <cstdarg>
#include <memory>
#include <vector>

namespace Vorla {
namespace CMM {

// Looks at the tag's signature only; whether the content has a fitting type is for the reader to
// check. Signatures not listed become Unknown, whose reader keeps the raw bytes.
TagKind tagKindOf(uint32_t sig) {
  switch (sig) {
  case iccSig("A2B0"): case iccSig("A2B1"): case iccSig("A2B2"):
  case iccSig("B2A0"): case iccSig("B2A1"): case iccSig("B2A2"):
  case iccSig("gamt"): case iccSig("pre0"): case iccSig("pre1"): case iccSig("pre2"):
    return TagKind::LUT;
  case iccSig("rTRC"): case iccSig("gTRC"): case iccSig("bTRC"): case iccSig("kTRC"):
    return TagKind::Curve;
  case iccSig("rXYZ"): case iccSig("gXYZ"): case iccSig("bXYZ"): case iccSig("wtpt"): case iccSig("bkpt"):
    return TagKind::XYZ;
  case iccSig("chad"): return TagKind::S15Array;
  case iccSig("chrm"): return TagKind::Chromaticity;
  case iccSig("calt"): return TagKind::DateTime;
  case iccSig("cprt"): case iccSig("desc"): case iccSig("dmdd"): case iccSig("dmnd"): case iccSig("vued"):
  case iccSig("targ"):
    return TagKind::Text;
  default: return TagKind::Unknown;
  }
}

namespace Detail {

void tagFailure(TagReader& r, const char* format, ...) {
  // Marked before the logging test, so the reader fails even when critical messages are turned
  // off.
  r.corrupt();
  if (!cmmLogCategory().isCriticalEnabled()) return;
  va_list ap;
  va_start(ap, format);
  const QString text = QString::vasprintf(format, ap);
  va_end(ap);
  qCCritical(cmmLogCategory).noquote() << text;
}

// Consumes the 8 bytes that start a tag and returns the type signature. 0 means failure, so
// callers need one test: either the stream ended, or the type itself was 0, which is reported as
// corrupt.
uint32_t readTagBase(TagReader& r) {
  const uint32_t type = r.u32();
  r.u32(); // reserved
  if (!r.ok()) return 0;
  if (type == 0) {
    tagFailure(r, "Bad icTagBase\n");
    return 0;
  }
  return type;
}

namespace {
void badType(TagReader& r, uint32_t type) { tagFailure(r, "Bad tag signature %x found\n", type); }
} // namespace

void* readCurveElement(TagReader& r) {
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  // Held by a unique_ptr until release, so the early returns below free the curve.
  auto curve = std::make_unique<sToneCurve>();
  if (type == iccSig("curv") || type == 0x9478EE00u) {
    // The count also selects the form: 0 is the identity, 1 a single gamma value and anything
    // larger a table of that many entries.
    const uint32_t count = r.u32();
    if (!r.ok()) return nullptr;
    if (count >= 65536) {
      tagFailure(r, "Too large curve table: %d items.\n", int(count));
      return nullptr;
    }
    if (count == 1) {
      // The gamma has 8 fraction bits: 0x0233 is 563 / 256, about 2.2. It is expanded into a table
      // of 4096 entries.
      const float gamma = float(r.u16()) / 256.0f;
      if (!r.ok()) return nullptr;
      *curve = BuildParametricCurve(4096, 1, &gamma);
      return curve.release();
    }
    if (count == 0) {
      curve->table = {0x0000, 0xFFFF};
    } else {
      // Checked before the resize, so a count that the stream cannot hold allocates nothing.
      // Setting the status makes the stream itself report the failure.
      if (int64_t(count) * 2 > r.leftInStream()) {
        r.s.setStatus(QDataStream::ReadPastEnd);
        return nullptr;
      }
      curve->table.resize(count);
      for (auto& e : curve->table) e = r.u16();
      if (!r.ok()) return nullptr;
    }
    // Taken once the entries are final; a later change to the table would need a new checksum.
    curve->checksum = CurveChecksum(*curve);
    return curve.release();
  }
  if (type == iccSig("para")) {
    const uint16_t function = r.u16();
    r.u16(); // reserved
    if (!r.ok()) return nullptr;
    // The file counts function types from 0 to 4 while BuildParametricCurve is called with 1 to 5,
    // hence the + 1 below. The plain gamma above is the same type 1.
    if (function >= 5) {
      tagFailure(r, "Unknown parametric curve type '%d' found.\n", int(function));
      return nullptr;
    }
    // Seven is the most parameters an ICC function type has; those the type does not use stay 0.
    float params[7] = {0, 0, 0, 0, 0, 0, 0};
    const int n = ParametricParamCount(function + 1);
    for (int i = 0; i < n; ++i) params[i] = r.s15f16();
    if (!r.ok()) return nullptr;
    *curve = BuildParametricCurve(4096, function + 1, params);
    return curve.release();
  }
  badType(r, type);
  return nullptr;
}

} // namespace Detail

using Detail::badType;
using Detail::readTagBase;
using Detail::tagFailure;

namespace {

// ---------------------------------------------------------------------------
// Readers

void* readCurve(TagReadContext& c) { return Detail::readCurveElement(c.reader); }

void* readXYZ(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  if (type != iccSig("XYZ ") && type != 0x07C3B10Cu) {
    badType(r, type);
    return nullptr;
  }
  auto xyz = std::make_unique<sCIEXYZ>();
  xyz->X = r.s15f16();
  xyz->Y = r.s15f16();
  xyz->Z = r.s15f16();
  if (!r.ok()) return nullptr;
  // Values given on a 0 … 100 scale come back to 0 … 1.
  while (xyz->X > 2.0f && xyz->Y > 2.0f && xyz->Z > 2.0f) {
    // Values of 96.4, 100 and 82.5 take two passes and end near 0.964, 1 and 0.825. All three must
    // exceed 2, so one large component alone is not scaled.
    xyz->X *= 0.1f;
    xyz->Y *= 0.1f;
    xyz->Z *= 0.1f;
  }
  return xyz.release();
}

void* readS15Array(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  if (type != iccSig("sf32")) {
    badType(r, type);
    return nullptr;
  }
  // The 8-byte base and nine 4-byte values make 44 bytes; up to 11 bytes of padding are accepted
  // after them.
  if (r.size < 44 || r.size > 55) {
    tagFailure(r, "Bad array size of %lu entries.\n", (unsigned long)(r.size / 12));
    return nullptr;
  }
  auto m = std::make_unique<sMatrix3>();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m->m[i][j] = r.s15f16();
  if (!r.ok()) return nullptr;
  return m.release();
}

void* readChromaticity(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  if (type != iccSig("chrm")) {
    badType(r, type);
    return nullptr;
  }
  const uint16_t channels = r.u16();
  // Read only to step over it: the coordinates always come from the tag itself.
  r.u16(); // colorant type
  if (!r.ok()) return nullptr;
  if (channels != 3) {
    tagFailure(r, "Bad channels count %d.\n", int(channels));
    return nullptr;
  }
  auto ch = std::make_unique<sChromaticity>();
  for (int k = 0; k < 3; ++k) {
    // Unsigned with 16 fraction bits: 0xA3D7 is 41943 / 65536, about 0.64. Each channel becomes a
    // triple x, y, 1.
    ch->v[3 * k] = float(r.u32()) / 65536.0f;
    ch->v[3 * k + 1] = float(r.u32()) / 65536.0f;
    ch->v[3 * k + 2] = 1.0f;
  }
  if (!r.ok()) return nullptr;
  return ch.release();
}

void* readDateTime(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  if (type != iccSig("dtim")) {
    badType(r, type);
    return nullptr;
  }
  int v[6];
  // In file order: year, month, day, hour, minute, second. An impossible date still returns an
  // object, an invalid QDateTime, and not null.
  for (int& x : v) x = r.u16();
  if (!r.ok()) return nullptr;
  return new QDateTime(QDate(v[0], v[1], v[2]), QTime(v[3], v[4], v[5]), Qt::LocalTime);
}

// Text up to the first zero byte, as UTF-8.
QString utf8UpToZero(const QByteArray& bytes) {
  const int zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// Reads three text types into one QString. An absent text gives an empty string, so that null is
// left to mean failure.
void* readText(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  if (type == iccSig("text") || type == iccSig("cprt")) {
    // A tag smaller than its own base has no text.
    if (r.size <= 8) return new QString();
    const int64_t want = int64_t(r.size) - 8;
    // Compared with what the stream still holds before the buffer is allocated, so a false size in
    // the tag costs no memory.
    if (want > r.leftInStream()) {
      tagFailure(r, "Invalid plane text structure\n");
      return nullptr;
    }
    QByteArray bytes(int(want), '\0');
    if (!r.bytes(bytes.data(), want)) {
      tagFailure(r, "Invalid plane text structure\n");
      return nullptr;
    }
    return new QString(utf8UpToZero(bytes));
  }
  if (type == iccSig("desc")) {
    const uint32_t count = r.u32();
    if (!r.ok()) return nullptr;
    // The size is tested first so that size − 12 cannot go below zero. The 12 bytes are the base
    // and the count; only the text that follows them is read, not the later parts of the tag.
    if (r.size < 12 || count > r.size - 12) {
      tagFailure(r, "Invalid TextDescriptionType structure\n");
      return nullptr;
    }
    if (count == 0) return new QString();
    if (int64_t(count) > r.leftInStream()) {
      tagFailure(r, "Invalid TextDescriptionType structure\n");
      return nullptr;
    }
    QByteArray bytes(int(count), '\0');
    if (!r.bytes(bytes.data(), count)) {
      tagFailure(r, "Invalid TextDescriptionType structure\n");
      return nullptr;
    }
    return new QString(utf8UpToZero(bytes));
  }
  if (type == iccSig("mluc")) {
    const uint32_t records = r.u32();
    const uint32_t recordSize = r.u32();
    if (!r.ok()) return nullptr;
    auto text = std::make_unique<QString>();
    // The scan below reads records of exactly 12 bytes; with another size it would lose its place,
    // so the text stays empty.
    if (recordSize != 12) return text.release();
    uint32_t chosenLength = 0, chosenOffset = 0;
    for (uint32_t i = 0; i < records; ++i) {
      const uint16_t language = r.u16();
      const uint16_t country = r.u16();
      const uint32_t length = r.u32();
      const uint32_t offset = r.u32();
      if (!r.ok()) break; // a failed stream ends the scan
      // The first record is the fallback and an English one replaces it; a chosen record with
      // country US ends the scan. From de-DE, en-GB, en-US and en-AU the text of en-US is taken.
      if (i == 0 || language == (('e' << 8) | 'n')) {
        chosenLength = length;
        chosenOffset = offset;
        if (country == (('U' << 8) | 'S')) break;
      }
    }
    if (r.ok() && chosenLength != 0 && chosenOffset != 0) {
      // The record's offset counts from the start of the tag, so the tag's own position is added.
      // A failed seek gives an empty text and not null.
      if (!r.seek(r.offset + int64_t(chosenOffset))) return text.release();
      // Limited to 20480 bytes, that is 10240 UTF-16 units, and to what the stream holds; an odd
      // last byte is dropped.
      const int64_t bytes = std::min<int64_t>(std::min<uint32_t>(chosenLength, 20480u), r.leftInStream());
      const int units = int(bytes / 2);
      QString s(units, QChar(0));
      for (int k = 0; k < units; ++k) s[k] = QChar(r.u16());
      // The text is taken only when every unit was read.
      if (r.ok()) *text = s;
    }
    return text.release();
  }
  badType(r, type);
  return nullptr;
}

// The whole tag, its base included; a short read keeps what was read.
void* readUnknown(TagReadContext& c) {
  TagReader& r = c.reader;
  const int64_t want = std::min<int64_t>(r.size, r.leftInStream());
  if (want <= 0) return nullptr;
  auto block = std::make_unique<sUnknownTag>();
  // The array's size is an int, so the length is capped just below its maximum. The second resize
  // cuts the block to the bytes that arrived.
  block->data.resize(int(std::min<int64_t>(want, 0x7FFFFFF0)));
  const int got = r.s.readRawData(block->data.data(), block->data.size());
  if (got <= 0) return nullptr;
  block->data.resize(got);
  block->size = uint64_t(got);
  return block.release();
}

template <class T>
void freeAs(void* p) {
  // T must be the very type the kind's reader allocated, since deleting through another type is
  // undefined.
  delete static_cast<T*>(p);
}

// One row per kind, each naming its kind: the lookup indexes by the enum's
// value, so the rows must stay in the enum's order (checked below).
struct KindHandler {
  TagKind kind;
  TagHandler handler;
};

// In each row the second slot frees and the third reads, and the two must agree on the type:
// readCurve returns an sToneCurve, so its row has freeAs<sToneCurve>.
constexpr KindHandler kHandlers[] = {
    {TagKind::LUT, {nullptr, &Detail::freeLutTag, &Detail::readLutTag, nullptr}},
    {TagKind::Curve, {nullptr, &freeAs<sToneCurve>, &readCurve, nullptr}},
    {TagKind::XYZ, {nullptr, &freeAs<sCIEXYZ>, &readXYZ, nullptr}},
    {TagKind::S15Array, {nullptr, &freeAs<sMatrix3>, &readS15Array, nullptr}},
    {TagKind::Chromaticity, {nullptr, &freeAs<sChromaticity>, &readChromaticity, nullptr}},
    {TagKind::DateTime, {nullptr, &freeAs<QDateTime>, &readDateTime, nullptr}},
    {TagKind::Text, {nullptr, &freeAs<QString>, &readText, nullptr}},
    {TagKind::Unknown, {nullptr, &freeAs<sUnknownTag>, &readUnknown, nullptr}},
};

constexpr bool rowsInKindOrder() {
  constexpr int count = int(sizeof kHandlers / sizeof kHandlers[0]);
  // Takes Unknown as the last enumerator: a kind added before it without a row fails here at
  // compile time, and one added after it would not be counted.
  if (count != int(TagKind::Unknown) + 1)
    return false;
  for (int i = 0; i < count; ++i)
    if (int(kHandlers[i].kind) != i)
      return false;
  return true;
}
static_assert(rowsInKindOrder(), "one handler row per TagKind, in the enum's order");

} // namespace

// No bounds test, so kind must be one of the enumerators. The reference points into a constant
// table and stays valid for the whole run.
const TagHandler& tagHandler(TagKind kind) { return kHandlers[int(kind)].handler; }

} // namespace CMM
} // namespace Vorla
