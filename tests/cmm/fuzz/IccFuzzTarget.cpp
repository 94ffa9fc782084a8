// Fuzz target for the ICC readers. Input: a tag signature (4 bytes), one
// selector byte, then the data. Selector bit 7 set: the data is a whole
// profile, parsed through cProfile::loadFromMemory. Otherwise the data is one
// tag, read by that signature's handler and freed; bits 0-1 choose the
// profile's colour space (RGB, Lab, CMYK, GRAY), bit 2 the PCS (XYZ, Lab),
// bit 3 the version (2.1, 4.2).
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"

#include <QBuffer>
#include <QDataStream>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

using namespace Vorla::CMM;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return true;
  }();
  (void)quiet;
  if (size < 5 || size > (1u << 24)) return 0;
  const uint32_t sig = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
  const uint8_t sel = data[4];
  const char* body = reinterpret_cast<const char*>(data + 5);
  const int length = int(size - 5);
  if (sel & 0x80) {
    cProfile::ptr_t p(new cProfile);
    p->loadFromMemory(body, length);
    return 0;
  }
  static const uint32_t spaces[4] = {iccSig("RGB "), iccSig("Lab "), iccSig("CMYK"), iccSig("GRAY")};
  cProfile profile;
  profile.colorSpace = spaces[sel & 3];
  profile.pcs = (sel & 4) ? iccSig("Lab ") : iccSig("XYZ ");
  profile.version = (sel & 8) ? 0x04200000 : 0x02100000;
  QByteArray bytes = QByteArray::fromRawData(body, length);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QDataStream s(&buffer);
  s.setByteOrder(QDataStream::BigEndian);
  TagReader r(s, 0, uint32_t(length));
  TagReadContext ctx{profile, r, sig};
  const TagHandler& h = tagHandlerFor(sig);
  if (void* obj = h.read(ctx)) h.free(obj);
  return 0;
}
