#pragma once
// The compiled colour converters: one class per pair of format codes, the
// layouts fixed at compile time. process() unpacks each source pixel into
// 16-bit working values, calls the transform's per-pixel function, carries
// alpha past it and packs the destination pixel. The only indirect call per
// pixel is the transform's.
//
// Working values. Input side: the colour channels from entry 0 in the
// model's logical order (a single gray channel in entries 0, 1 and 2), the
// extra channels from entry max(colours, 3). Output side: the colour
// channels from entry 0, the extras right after them. So alpha sits in entry
// 3 (CMYK: 4) on both sides, except for a gray destination (entry 1).
//
// Alpha is never transformed: the input extras are copied to the output
// after the transform; an extra the source lacks comes out opaque (0xFFFF),
// and source extras the destination lacks are dropped.

#include "cmm/ColorProcessing.h"
#include "cmm/GridKernel.h"
#include "cmm/ShaperKernel8.h"
#include "cmm/StaticProcessor.h"
#include "datastorage/ConverterSamples.h"
#include "datastorage/CpuFeatures.h"

#include <cstdint>
#include <utility>

namespace Vorla {
namespace DataStorage {

// Room of each working array.
constexpr int WorkingEntries = 16;

namespace Detail {

// Bases of every unpack and pack record, compiled or run-time.
struct InputConvDo {};
struct OutputConvDo {};

// What the unpack and the pack of code F share: its fields, pixel size and
// the sample order in memory.
template <CMMFormat F>
struct tCommonConv : CMM::tColorFormat<F> {
  static constexpr uint32_t bytesField = F & 0x7;
  static constexpr int colours = int((F >> 3) & 0xF);
  static constexpr int extras = int((F >> 7) & 0x7);
  static constexpr int samples = colours + extras;
  static constexpr bool isFloat = bytesField == 0;
  static constexpr bool lab = ((F >> 16) & 0x1F) == 4;
  static constexpr bool reverse = (F & 0x400) != 0;
  static constexpr bool lastFirst = (F & 0x800) != 0;
  static constexpr int sampleSize = isFloat ? 4 : int(bytesField);
  static constexpr int pixelBytes = samples * sampleSize;
  // First input entry of the extra channels.
  static constexpr int inputExtraBase = colours > 3 ? colours : 3;

  static_assert(bytesField <= 2, "bytes field 0 (float), 1 or 2 only");
  static_assert(colours >= 1, "a code needs colour channels");
  static_assert(inputExtraBase + extras <= WorkingEntries, "more channels than working entries");

  // Logical channel stored at memory position i: last first, then reverse.
  static constexpr int logical(int i)
  {
    const int k = reverse ? samples - 1 - i : i;
    return lastFirst && samples > 1 ? (k == 0 ? samples - 1 : k - 1) : k;
  }
  static constexpr bool labColour(int j) { return lab && j < colours; }
};

// The unpack of code F: one stored pixel into input working values.
template <CMMFormat F>
struct tInputConv : tCommonConv<F>, InputConvDo {
  using C = tCommonConv<F>;

  template <bool Vector>
  static void unpack(const uint8_t* src, uint16_t* w)
  {
    if constexpr (C::isFloat && Vector) {
      constexpr int lanes = C::samples < 4 ? C::samples : 4;
      float x[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      std::memcpy(x, src, lanes * sizeof(float));
      alignas(16) int32_t v[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(v),
                      unpackFloat4(_mm_loadu_ps(x), _mm_setr_ps(scale(0), scale(1), scale(2), scale(3))));
      placeLanes(w, v, std::make_index_sequence<lanes>());
      scalarRange(src, w, std::make_index_sequence<C::samples - lanes>(), std::integral_constant<int, lanes>());
    } else {
      scalarRange(src, w, std::make_index_sequence<C::samples>(), std::integral_constant<int, 0>());
    }
  }

private:
  static constexpr float scale(int i)
  {
    return i < C::samples && C::labColour(C::logical(i)) ? 65280.0f : 65535.0f;
  }

  static void place(uint16_t* w, int j, uint16_t v)
  {
    if (j >= C::colours)
      w[C::inputExtraBase + j - C::colours] = v;
    else if (C::colours == 1)
      w[0] = w[1] = w[2] = v;
    else
      w[j] = v;
  }

  template <int I>
  static uint16_t sample(const uint8_t* src)
  {
    constexpr int j = C::logical(I);
    const uint8_t* p = src + I * C::sampleSize;
    if constexpr (C::bytesField == 1)
      return C::labColour(j) ? unpack8Lab(*p) : unpack8(*p);
    else if constexpr (C::bytesField == 2)
      return C::labColour(j) ? unpack16Lab(loadSample<uint16_t>(p)) : loadSample<uint16_t>(p);
    else
      return unpackFloat(loadSample<float>(p), C::labColour(j) ? 65280.0f : 65535.0f);
  }

  template <size_t... K, int Offset>
  static void scalarRange([[maybe_unused]] const uint8_t* src, [[maybe_unused]] uint16_t* w, std::index_sequence<K...>,
                          std::integral_constant<int, Offset>)
  {
    (place(w, C::logical(Offset + int(K)), sample<Offset + int(K)>(src)), ...);
  }

  template <size_t... K>
  static void placeLanes(uint16_t* w, const int32_t* v, std::index_sequence<K...>)
  {
    (place(w, C::logical(int(K)), uint16_t(v[K])), ...);
  }
};

// The pack of code F: output working values into one stored pixel.
template <CMMFormat F>
struct tOutputConv : tCommonConv<F>, OutputConvDo {
  using C = tCommonConv<F>;

  template <bool Vector>
  static void pack(const uint16_t* w, uint8_t* dst)
  {
    if constexpr (C::isFloat && Vector) {
      constexpr int lanes = C::samples < 4 ? C::samples : 4;
      const __m128i v = _mm_setr_epi32(entry(w, 0), entry(w, 1), entry(w, 2), entry(w, 3));
      float f[4];
      _mm_storeu_ps(f, packFloat4(v, _mm_setr_ps(cap(0), cap(1), cap(2), cap(3)),
                                  _mm_setr_ps(factor(0), factor(1), factor(2), factor(3))));
      std::memcpy(dst, f, lanes * sizeof(float));
      scalarRange(w, dst, std::make_index_sequence<C::samples - lanes>(), std::integral_constant<int, lanes>());
    } else {
      scalarRange(w, dst, std::make_index_sequence<C::samples>(), std::integral_constant<int, 0>());
    }
  }

private:
  static int entry(const uint16_t* w, int i) { return i < C::samples ? w[C::logical(i)] : 0; }
  static constexpr bool labLane(int i) { return i < C::samples && C::labColour(C::logical(i)); }
  static constexpr float cap(int i) { return labLane(i) ? 65280.0f : 65535.0f; }
  static constexpr float factor(int i) { return labLane(i) ? c65280 : c65535; }

  template <int I>
  static void store(const uint16_t* w, uint8_t* dst)
  {
    constexpr int j = C::logical(I);
    uint8_t* p = dst + I * C::sampleSize;
    const uint16_t v = w[j];
    if constexpr (C::bytesField == 1)
      *p = C::labColour(j) ? pack8Lab(v) : pack8(v);
    else if constexpr (C::bytesField == 2)
      storeSample<uint16_t>(p, C::labColour(j) ? pack16Lab(v) : v);
    else
      storeSample<float>(p, C::labColour(j) ? packFloatLab(v) : packFloat(v));
  }

  template <size_t... K, int Offset>
  static void scalarRange([[maybe_unused]] const uint16_t* w, [[maybe_unused]] uint8_t* dst, std::index_sequence<K...>,
                          std::integral_constant<int, Offset>)
  {
    (store<Offset + int(K)>(w, dst), ...);
  }
};

} // namespace Detail

// The compiled converter from code Src to code Dst. Built by the factory
// with a valid transform; holds one reference to it for its whole life.
template <unsigned int Src, unsigned int Dst>
class tDefCMMProcessing final
    : public CMM::cProcessing,
      CMM::tStaticProcessor<Detail::tInputConv<Src>, Detail::tOutputConv<Dst>> {
  using In = Detail::tInputConv<Src>;
  using Out = Detail::tOutputConv<Dst>;

public:
  explicit tDefCMMProcessing(CMM::cXForm::ptr_t xform) : CMM::cProcessing(nullptr, std::move(xform)) {}

  void process(const void* source, void* destination, int32_t count) const override
  {
    if (count <= 0 || !owner)
      return;
    // One content for the whole run, even if the transform is rebuilt
    // meanwhile.
    const CMM::cXForm::Content content = owner->content();
    if (!content || !content->pixelFunction)
      return;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);
    if constexpr (In::sampleSize == 1 && Out::sampleSize == 1 && In::colours == 3 && Out::colours == 3 &&
                  In::extras <= 1 && Out::extras <= 1) {
      CMM::sRowLayout8 in8, out8;
      if (CMM::sRowLayout8::of(Src, in8) && CMM::sRowLayout8::of(Dst, out8) &&
          content->convertRow8(src, in8, dst, out8, count))
        return;
    }
    // Lab samples follow their own rules here, which the kernels do not know.
    if constexpr (!In::isFloat && !Out::isFloat && CMMFormatCode::colorSpace(Src) != CMMSpaceLab &&
                  CMMFormatCode::colorSpace(Dst) != CMMSpaceLab && In::colours >= 3 && In::colours <= 4 && Out::colours >= 3 &&
                  Out::colours <= 4 && In::extras <= 1 && Out::extras <= 1) {
      CMM::sRowLayout inRow, outRow;
      if (CMM::sRowLayout::of(Src, inRow) && CMM::sRowLayout::of(Dst, outRow) &&
          content->convertRow(src, inRow, dst, outRow, count))
        return;
    }
    if constexpr (In::isFloat || Out::isFloat) {
      if (hasSSE2() > 0) {
        run<true>(*content, src, dst, count);
        return;
      }
    }
    run<false>(*content, src, dst, count);
  }

private:
  template <bool Vector>
  static void run(const CMM::cXFormContent& xform, const uint8_t* src, uint8_t* dst, int32_t count)
  {
    uint16_t in[WorkingEntries] = {};
    uint16_t out[WorkingEntries] = {};
    for (int k = In::extras; k < Out::extras; ++k)
      in[In::inputExtraBase + k] = 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
      // The whole source pixel is read before its destination is written,
      // so a run may be converted in place between formats of one size.
      In::template unpack<Vector>(src, in);
      xform.transform(in, out);
      for (int k = 0; k < Out::extras; ++k)
        out[Out::colours + k] = in[In::inputExtraBase + k];
      Out::template pack<Vector>(out, dst);
      src += In::pixelBytes;
      dst += Out::pixelBytes;
    }
  }
};

} // namespace DataStorage
} // namespace Vorla
