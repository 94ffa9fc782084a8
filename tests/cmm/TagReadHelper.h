#pragma once
// Runs one tag handler's read over crafted bytes.

#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "IccBytes.h"

#include <QBuffer>
#include <QDataStream>

#include <memory>

namespace CmmTest {

struct TagReadResult {
  std::shared_ptr<void> object; // freed through the handler
  QDataStream::Status status;
};

// Reads bytes as the tag 'sig' of a profile with the given header fields.
// The tag starts at 'at' within the buffer (leading filler bytes), with the
// directory size 'dirSize' (the byte count when negative).
inline TagReadResult readTag(const char* sig, const QByteArray& bytes, int64_t dirSize = -1,
                             uint32_t space = Vorla::CMM::iccSig("RGB "), uint32_t pcs = Vorla::CMM::iccSig("XYZ "),
                             uint32_t version = 0x02100000, int at = 0) {
  using namespace Vorla::CMM;
  cProfile profile;
  profile.colorSpace = space;
  profile.pcs = pcs;
  profile.version = version;
  QByteArray data = QByteArray(at, '\0') + bytes;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QDataStream s(&buffer);
  s.setByteOrder(QDataStream::BigEndian);
  buffer.seek(at);
  const uint32_t signature = iccSig(sig[0], sig[1], sig[2], sig[3]);
  TagReader r(s, at, uint32_t(dirSize < 0 ? bytes.size() : dirSize));
  TagReadContext ctx{profile, r, signature};
  const TagKind kind = tagKindOf(signature);
  void* obj = tagHandler(kind).read(ctx);
  TagReadResult out;
  out.status = s.status();
  if (obj) out.object = std::shared_ptr<void>(obj, [kind](void* p) { tagHandler(kind).free(p); });
  return out;
}

} // namespace CmmTest
