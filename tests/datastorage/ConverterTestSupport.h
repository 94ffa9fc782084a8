#pragma once
// Test transforms for the colour converters: a copying transform that also
// records the input working values of every call, and an inverting one.

#include "cmm/ColorProcessing.h"
#include "cmm/XForm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ConverterTest {

using Vorla::CMM::cXForm;
using Vorla::CMM::cXFormContent;

// Colour entries of a code's model (gray 1, RGB and Lab 3, CMYK 4).
inline int modelColours(CMMFormat code)
{
  switch ((code >> 16) & 0x1F) {
  case 5: return 1;
  case 8: return 4;
  default: return 3;
  }
}

// Writes the output model's colour entries from the input entries of the
// same index (inverted when asked) and records what it was given.
class CopyContent : public cXFormContent {
public:
  CopyContent(CMMFormat in, CMMFormat out, bool invert = false)
      : cXFormContent(in, out), outColours_(modelColours(out)), invert_(invert)
  {
    pixelFunction = static_cast<PixelFunction>(&CopyContent::run);
  }
  void run(const uint16_t* in, uint16_t* out) const
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::array<uint16_t, 16> seen{};
      for (int i = 0; i < 16; ++i)
        seen[i] = in[i];
      calls_.push_back(seen);
    }
    for (int i = 0; i < outColours_; ++i)
      out[i] = invert_ ? uint16_t(65535 - in[i]) : in[i];
  }
  std::vector<std::array<uint16_t, 16>> calls() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

private:
  int outColours_;
  bool invert_;
  mutable std::mutex mutex_;
  mutable std::vector<std::array<uint16_t, 16>> calls_;
};

// Copies without recording (for long runs and benchmarks).
class FastCopyContent : public cXFormContent {
public:
  FastCopyContent(CMMFormat in, CMMFormat out) : cXFormContent(in, out), outColours_(modelColours(out))
  {
    pixelFunction = static_cast<PixelFunction>(&FastCopyContent::run);
  }
  void run(const uint16_t* in, uint16_t* out) const
  {
    for (int i = 0; i < outColours_; ++i)
      out[i] = in[i];
  }

private:
  int outColours_;
};

struct TestXForm {
  cXForm::ptr_t xform;
  std::shared_ptr<const CopyContent> content;
};

inline TestXForm makeCopyXForm(CMMFormat in, CMMFormat out, bool invert = false)
{
  auto content = std::make_shared<const CopyContent>(in, out, invert);
  return {cXForm::ptr_t(new cXForm(content)), content};
}

inline cXForm::ptr_t makeFastCopyXForm(CMMFormat in, CMMFormat out)
{
  return cXForm::ptr_t(new cXForm(std::make_shared<const FastCopyContent>(in, out)));
}

// Bytes of a run of values of type T.
template <class T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
  std::vector<uint8_t> b(values.size() * sizeof(T));
  if (!b.empty())
    std::memcpy(b.data(), values.data(), b.size());
  return b;
}

template <class T>
std::vector<T> valuesOf(const uint8_t* bytes, size_t n)
{
  std::vector<T> v(n);
  if (n)
    std::memcpy(v.data(), bytes, n * sizeof(T));
  return v;
}

// Bytes per pixel of a code.
inline int pixelBytes(CMMFormat code)
{
  const int b = int(code & 7);
  return int(((code >> 3) & 0xF) + ((code >> 7) & 0x7)) * (b == 0 ? 4 : b);
}

// Runs count pixels through p into a fresh buffer and checks that nothing
// past the count destination pixels was written.
inline std::vector<uint8_t> runProcessing(const Vorla::CMM::cProcessing& p, const void* src, int count,
                                          int dstPixelBytes)
{
  constexpr uint8_t guard = 0xA5;
  const size_t n = count > 0 ? size_t(count) * size_t(dstPixelBytes) : 0;
  std::vector<uint8_t> dst(n + 16, guard);
  p.process(src, dst.data(), count);
  for (size_t k = n; k < dst.size(); ++k)
    EXPECT_EQ(dst[k], guard) << "written past the run at byte " << k;
  dst.resize(n);
  return dst;
}

} // namespace ConverterTest
