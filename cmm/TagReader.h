#pragma once
// The bounded reader every ICC tag reader uses: a big-endian data stream plus
// the tag's place in it. Reads never go past the stream; allocations are
// sized by what the stream (and the tag) still holds, never by a count taken
// from the data alone.

#include <QDataStream>
#include <QIODevice>

#include <cstdint>

namespace Vorla {
namespace CMM {

class cProfile;

class TagReader {
public:
  TagReader(QDataStream& stream, int64_t tagOffset, uint32_t tagSize)
      : s(stream), offset(tagOffset), size(tagSize) {}

  bool ok() const { return s.status() == QDataStream::Ok; }
  // Marks the stream corrupt; a status it already has is kept.
  void corrupt() { s.setStatus(QDataStream::ReadCorruptData); }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int32_t s32() { return int32_t(u32()); }
  // s15Fixed16Number as a float.
  float s15f16() { return float(s32()) / 65536.0f; }
  // Reads n bytes; false (and the stream marked short) when they are not there.
  bool bytes(char* dst, int64_t n);

  int64_t position() const { return s.device() ? s.device()->pos() : 0; }
  // Bytes left in the stream from the current position.
  int64_t leftInStream() const;
  // Bytes left in the tag (by its directory size) and in the stream.
  int64_t leftInTag() const;
  bool seek(int64_t absolute);
  // Moves to the next multiple of four bytes.
  bool alignTo4();

  QDataStream& s;
  const int64_t offset;
  const uint32_t size;
};

} // namespace CMM
} // namespace Vorla
