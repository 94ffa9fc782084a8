#pragma once
// cProfile: the engine's in-memory ICC profile — the header fields it uses,
// the media white and black points derived from the tags, and one decoded
// object per tag. Filled once (by parsing or a builder), then only read.

#include "cmm/ColorTypes.h"
#include "cmm/TagHandlers.h"
#include "kernel/RefCounted.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>

class QDataStream;

namespace Vorla {
namespace CMM {

class cLUT;
struct sToneCurve;

class cProfile : public RefCounted<MultiThreadedLocks> {
public:
  using ptr_t = RefPtr<cProfile>;

  cProfile();
  ~cProfile() override;
  cProfile(const cProfile&) = delete;
  cProfile& operator=(const cProfile&) = delete;

  bool loadFromFile(const QString& path);
  // A negative size returns false.
  bool loadFromMemory(const void* bytes, int32_t size);
  bool parse(QDataStream& stream, const QString& sourceName);

  // Tag setters store a copy under the signature.
  void setText(uint32_t sig, const QString& text);
  void setXYZ(uint32_t sig, const sCIEXYZ& xyz);
  void setCurve(uint32_t sig, const sToneCurve& curve);
  void setChromaticity(uint32_t sig, const sChromaticity& chrm);
  void setLUT(uint32_t sig, const cLUT& lut);
  void setMatrix(uint32_t sig, const sMatrix3& m);
  // Takes ownership of a handler object of the signature's kind, freeing the
  // one it replaces. 'wtpt', 'bkpt' and 'chad' recompute the derived points
  // unless quiet.
  void setTagObject(uint32_t sig, void* object, bool quiet = false);

  void updateWhiteBlack();
  void adaptationMatrix(float out[9]) const;
  sMatrix3 adaptationMatrix() const;

  bool hasTag(uint32_t sig) const { return tags.count(sig) != 0; }
  // Typed access; null when absent (or of another kind).
  const QString* text(uint32_t sig) const;
  const sCIEXYZ* xyz(uint32_t sig) const;
  const sToneCurve* curve(uint32_t sig) const;
  const sChromaticity* chromaticity(uint32_t sig) const;
  const cLUT* lut(uint32_t sig) const;
  const sMatrix3* matrix(uint32_t sig) const;
  const QDateTime* dateTime(uint32_t sig) const;
  const sUnknownTag* unknown(uint32_t sig) const;

  bool isVersion4() const { return version >= 0x04000000u; }

  // Built-in profiles (null on failure).
  static ptr_t createRGB(const sCIExyY* white, const sCIExyYTriple* primaries, const sToneCurve* curves);
  static ptr_t createSRGB();
  static ptr_t createXYZ();
  static ptr_t createLab(const sCIExyY* white);
  static ptr_t createGray(const sCIExyY* white, const sToneCurve* curve);
  static ptr_t createCMYK();

  QString displayName() const;

  // Header fields.
  uint32_t deviceClass = 0xFFFFFFFFu;
  uint32_t colorSpace;
  uint32_t pcs;
  uint32_t renderingIntent = 0;
  sCIEXYZ illuminant = D50White;
  sCIEXYZ mediaWhite = D50White;
  sCIEXYZ mediaBlack{0, 0, 0};
  uint32_t version = 0x02300000u;
  uint32_t flags = 0;
  uint32_t attributes = 0;
  uint32_t cmmType;
  uint32_t platform;
  uint32_t manufacturer;
  uint32_t model = 0;
  uint32_t creator;
  // A new profile's creation time is taken in UTC: the local-time conversion
  // reads the process's time-zone state, which is not safe while profiles
  // are made on several threads. Convert with toLocalTime() where a
  // profile's date is written. A parsed profile keeps its header's date as
  // a local date-time.
  QDateTime created;
  uint8_t profileID[16] = {0};

  // One decoded object per tag, freed through its handler.
  struct TagObject {
    TagObject(TagKind k, void* o) : kind(k), object(o) {}
    TagObject(TagObject&& other) noexcept : kind(other.kind), object(other.object) { other.object = nullptr; }
    TagObject& operator=(TagObject&& other) noexcept;
    TagObject(const TagObject&) = delete;
    TagObject& operator=(const TagObject&) = delete;
    ~TagObject();
    TagKind kind;
    void* object;
  };
  std::map<uint32_t, TagObject> tags;

private:
  sCIEXYZ mediaWhiteFromTags() const;
  template <class T>
  const T* typed(uint32_t sig, TagKind kind) const;
};

} // namespace CMM
} // namespace Vorla
