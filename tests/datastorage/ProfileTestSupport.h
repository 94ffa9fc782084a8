#pragma once
// Helpers of the profile and transform manager tests: small gray profiles
// made byte by byte, and a transform builder whose result tells which
// profiles it was built from.

#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cstdint>

namespace ProfileTest {

// A v2 gray display profile: 'desc' (the display name), 'wtpt' (D50) and a
// gamma 'kTRC'.
inline QByteArray grayProfileBytes(const QByteArray& description, double gamma = 2.2)
{
  QByteArray b;
  auto u8 = [&](uint32_t v) { b.append(char(v & 0xFF)); };
  auto u16 = [&](uint32_t v) { u8(v >> 8); u8(v); };
  auto u32 = [&](uint32_t v) { u16(v >> 16); u16(v); };
  auto sig = [&](const char* s) { b.append(s, 4); };
  auto s15 = [&](double v) { u32(uint32_t(int32_t(v * 65536.0 + 0.5))); };
  auto pad = [&] { while (b.size() % 4) u8(0); };

  // Header, size patched at the end.
  u32(0); sig("none"); u32(0x02100000); sig("mntr"); sig("GRAY"); sig("XYZ ");
  for (int i = 0; i < 6; ++i) u16(i < 3 ? 1 : 0);
  sig("acsp"); u32(0); u32(0); u32(0); u32(0); u32(0); u32(0); u32(0);
  s15(0.9642); s15(1.0); s15(0.8249);
  u32(0);
  b.append(QByteArray(44, '\0'));

  const int descSize = 12 + (description.size() + 1) + 8 + 3 + 67;
  const int descAt = 128 + 4 + 3 * 12;
  const int wtptAt = descAt + ((descSize + 3) & ~3);
  const int trcAt = wtptAt + 20;
  u32(3);
  sig("desc"); u32(uint32_t(descAt)); u32(uint32_t(descSize));
  sig("wtpt"); u32(uint32_t(wtptAt)); u32(20);
  sig("kTRC"); u32(uint32_t(trcAt)); u32(14);

  sig("desc"); u32(0); u32(uint32_t(description.size() + 1)); b.append(description); u8(0);
  u32(0); u32(0); u16(0); u8(0); b.append(QByteArray(67, '\0'));
  pad();
  sig("XYZ "); u32(0); s15(0.9642); s15(1.0); s15(0.8249);
  sig("curv"); u32(0); u32(1); u16(uint32_t(gamma * 256.0 + 0.5));
  pad();

  const uint32_t size = uint32_t(b.size());
  for (int i = 0; i < 4; ++i) b[i] = char(size >> (24 - 8 * i));
  return b;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A content whose output is its input xor a key; the key is made of the
// two profiles' model fields, which the tests use as markers.
class KeyedContent : public Vorla::CMM::cXFormContent {
public:
  KeyedContent(CMMFormat in, CMMFormat out, uint16_t k) : cXFormContent(in, out), key(k)
  {
    pixelFunction = static_cast<PixelFunction>(&KeyedContent::apply);
  }
  void apply(const uint16_t* in, uint16_t* out) const
  {
    for (int i = 0; i < 3; ++i)
      out[i] = uint16_t(in[i] ^ key);
  }
  const uint16_t key;
};

inline uint16_t keyOf(const Vorla::CMM::cProfile& source, const Vorla::CMM::cProfile& target)
{
  return uint16_t(source.model * 31u + target.model);
}

// Marker that makes the test builder fail.
constexpr uint32_t InvalidMarker = 0xDEAD;

inline std::atomic<int>& buildCount()
{
  static std::atomic<int> n{0};
  return n;
}

inline Vorla::CMM::cXForm::ptr_t keyedBuilder(const Vorla::CMM::cProfile::ptr_t& source, CMMFormat sourceFormat,
                                             const Vorla::CMM::cProfile::ptr_t& target, CMMFormat targetFormat,
                                             int32_t, int32_t, const Vorla::CMM::cProfile::ptr_t&, int32_t)
{
  ++buildCount();
  if (source->model == InvalidMarker || target->model == InvalidMarker)
    return Vorla::CMM::cXForm::ptr_t(new Vorla::CMM::cXForm);
  return Vorla::CMM::cXForm::ptr_t(new Vorla::CMM::cXForm(
      std::make_shared<KeyedContent>(sourceFormat, targetFormat, keyOf(*source, *target))));
}

inline uint16_t keyOfTransform(const Vorla::CMM::cXForm& t)
{
  const auto c = t.content();
  const auto* keyed = dynamic_cast<const KeyedContent*>(c.get());
  return keyed ? keyed->key : 0xFFFF;
}

} // namespace ProfileTest
