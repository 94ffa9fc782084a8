/*
 * Reads numbers and raw bytes from a tag's data stream, with the stream's status as the shared
 * failure flag: after a failed read the number readers return 0 and bytes() refuses, so a caller
 * can read several fields and test ok() once.
 */
#include "cmm/TagReader.h"

#include <algorithm>

namespace Vorla {
namespace CMM {

uint8_t TagReader::u8() {
  quint8 v = 0;
  if (ok()) s >> v;
  return ok() ? v : 0;
}

uint16_t TagReader::u16() {
  quint16 v = 0;
  if (ok()) s >> v;
  return ok() ? v : 0;
}

uint32_t TagReader::u32() {
  quint32 v = 0;
  if (ok()) s >> v;
  return ok() ? v : 0;
}

bool TagReader::bytes(char* dst, int64_t n) {
  if (!ok()) return false;
  if (n <= 0) return true;
  if (n > leftInStream()) {
    s.setStatus(QDataStream::ReadPastEnd);
    return false;
  }
  int64_t done = 0;
  while (done < n) {
    // The chunk length is an int, so larger reads go in pieces of at most 1 GiB.
    const int chunk = int(std::min<int64_t>(n - done, 1 << 30));
    if (s.readRawData(dst + done, chunk) != chunk) {
      s.setStatus(QDataStream::ReadPastEnd);
      return false;
    }
    done += chunk;
  }
  return true;
}

int64_t TagReader::leftInStream() const {
  QIODevice* d = s.device();
  if (!d) return 0;
  return std::max<int64_t>(0, d->size() - d->pos());
}

int64_t TagReader::leftInTag() const {
  const int64_t tagLeft = offset + int64_t(size) - position();
  return std::max<int64_t>(0, std::min(tagLeft, leftInStream()));
}

bool TagReader::seek(int64_t absolute) {
  QIODevice* d = s.device();
  if (!d || absolute < 0 || absolute > d->size()) return false;
  return d->seek(absolute);
}

bool TagReader::alignTo4() {
  const int64_t p = position();
  // Rounds the stream position up, not the offset within the tag: 13 becomes 16, and 16 stays.
  const int64_t aligned = (p + 3) & ~int64_t(3);
  return aligned == p || seek(aligned);
}

} // namespace CMM
} // namespace Vorla
