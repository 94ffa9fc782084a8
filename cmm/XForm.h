#pragma once
// The shell of a colour transform: an intrusive reference count, the input
// and output format codes and the per-pixel function.
//
// Everything a transform's set-up builds lives in one immutable content
// object. The transform holds it through an atomically replaceable shared
// pointer, so a transform can be rebuilt in place (by exchanging contents)
// while conversions that took the old content keep using it until they end.

#include "cmm/CMMFormat.h"
#include "kernel/RefCounted.h"

#include <cstdint>
#include <memory>

namespace Vorla {
namespace CMM {

class cProfile;
struct sRowLayout8;
struct sRowLayout;

class cXFormContent {
public:
  // One pixel of 16-bit working samples in, one out. Reads the colour
  // entries of the input model, writes those of the output model, nothing else.
  using PixelFunction = void (cXFormContent::*)(const uint16_t* in, uint16_t* out) const;

  cXFormContent(CMMFormat input, CMMFormat output) : inputFormat(input), outputFormat(output) {}
  virtual ~cXFormContent() = default;
  cXFormContent(const cXFormContent&) = delete;
  cXFormContent& operator=(const cXFormContent&) = delete;

  void transform(const uint16_t* in, uint16_t* out) const { (this->*pixelFunction)(in, out); }
  // Converts a run of 8-bit pixels with a row kernel, when the content has
  // one for these layouts; false (nothing written) otherwise, and the caller
  // goes pixel by pixel.
  virtual bool convertRow8(const uint8_t* /*src*/, const sRowLayout8& /*in*/, uint8_t* /*dst*/,
                           const sRowLayout8& /*out*/, int32_t /*count*/) const {
    return false;
  }
  // The same for runs of 8- or 16-bit pixels of three or four colour
  // channels, with a kernel of precalculated tables.
  virtual bool convertRow(const uint8_t* /*src*/, const sRowLayout& /*in*/, uint8_t* /*dst*/,
                          const sRowLayout& /*out*/, int32_t /*count*/) const {
    return false;
  }

  const CMMFormat inputFormat;
  const CMMFormat outputFormat;
  // Null when the set-up failed.
  PixelFunction pixelFunction = nullptr;
};

class cXForm : public RefCounted<MultiThreadedLocks> {
public:
  using ptr_t = RefPtr<cXForm>;
  using Content = std::shared_ptr<const cXFormContent>;

  enum Flag : uint32_t {
    GamutCheck = 0x001,
    SoftProof = 0x002,
    UseBBC = 0x004,
    PreserveBlackK = 0x008,
    PreserveBlackPlane = 0x010,
    IgnoreInputTables = 0x020,
    IgnoreOutputTables = 0x040,
    NoPrecalc = 0x080,
    PrecalcHigh = 0x100,
    PrecalcLow = 0x200,
    NoWhiteFix = 0x400,
    NoPrelinearization = 0x800,
  };

  enum Intent : uint32_t {
    icPerceptual = 0,
    icRelativeColorimetric = 1,
    icSaturation = 2,
    icAbsoluteColorimetric = 3,
  };

  // An empty, invalid transform.
  cXForm() = default;
  explicit cXForm(Content content) : content_(std::move(content)) {}
  // The main constructor (CreateTransform): from the input profile through
  // the optional proof profile to the output profile. The profiles are only
  // borrowed. The result is valid when it has a pixel function; every
  // failure short of a programming error leaves it invalid after a message.
  cXForm(const cProfile* input, CMMFormat inputFormat, const cProfile* output, CMMFormat outputFormat,
         uint32_t intent, uint32_t flags, const cProfile* proof = nullptr,
         uint32_t proofIntent = icAbsoluteColorimetric);
  // The same on the heap.
  static ptr_t CreateTransform(const cProfile* input, CMMFormat inputFormat, const cProfile* output,
                               CMMFormat outputFormat, uint32_t intent, uint32_t flags,
                               const cProfile* proof = nullptr, uint32_t proofIntent = icAbsoluteColorimetric);

  // Exchanges the whole contents of two transforms (each exchange is
  // atomic for readers of that transform).
  void swap(cXForm& other);

  // The content in force; take it once per run of pixels.
  Content content() const { return std::atomic_load(&content_); }
  // Replaces the content; runs that took the old one finish with it.
  void exchangeContent(Content next) { std::atomic_store(&content_, std::move(next)); }

  CMMFormat inputFormat() const {
    const Content c = content();
    return c ? c->inputFormat : 0;
  }
  CMMFormat outputFormat() const {
    const Content c = content();
    return c ? c->outputFormat : 0;
  }
  bool hasPixelFunction() const {
    const Content c = content();
    return c && c->pixelFunction;
  }
  bool isValid() const { return hasPixelFunction(); }

private:
  Content content_;
};

} // namespace CMM
} // namespace Vorla
