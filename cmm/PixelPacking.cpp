/*
 * Converts single pixels between interleaved memory and 16-bit working samples. Building an input
 * or output conversion reads the format code once and stores a pointer to one routine, so the
 * per-pixel work makes no format decisions. Unpacking and packing share the same index mapping,
 * which makes them mirror each other for a given order. Each routine returns the pointer behind
 * its pixel, so calls can be chained along a row; float Lab has its own routines because its
 * samples need separate scales.
 */
#include "cmm/PixelPacking.h"

#include "cmm/CmmLog.h"
#include "cmm/Rounding.h"

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace CMM {
namespace Detail {
namespace {

// ---------------------------------------------------------------------------
// Order of the n samples of a pixel: the working index of memory sample i.
//   0 plain                 mem[i] = int[i]
//   1 reverse (0x400)       mem[i] = int[n−1−i]
//   2 last first (0x800)    mem[0] = int[n−1], mem[i] = int[i−1]
//   3 reverse but last      mem[i] = int[n−2−i] (i < n−1), mem[n−1] = int[n−1]
template <int Order>
inline int workingIndex(int i, int n) {
  // With n = 4, order 3 gives 2, 1, 0, 3, so the last sample stays in place while the rest
  // reverse. With n = 1 every order gives 0.
  switch (Order) {
  case 1: return n - 1 - i;
  case 2: return i == 0 ? n - 1 : i - 1;
  case 3: return i < n - 1 ? n - 2 - i : n - 1;
  default: return i;
  }
}

// Slot of logical sample j of a single-colour-channel pixel.
inline int singleSlot(int j) { return j == 0 ? 0 : j + 2; }

// ---------------------------------------------------------------------------
// Sample conversions; 16-bit and float samples are in machine byte order.
struct U8 {
  using T = uint8_t;
  // The factor 257 maps 255 exactly to 65535.
  static uint16_t in(T v) { return uint16_t(v * 257); }
  // Multiples of 257 return to their byte unchanged. Between them the step up comes at remainder
  // 130: 129 gives 0 and 130 gives 1. The sum is formed in int, so 65535 + 127 does not wrap.
  static T out(uint16_t v) { return T((v + 127) / 257); }
};
struct U16 {
  using T = uint16_t;
  static uint16_t in(T v) { return v; }
  static T out(uint16_t v) { return v; }
};
struct F32 {
  using T = float;
  static uint16_t in(T v) { return saturateU16(v * 65535.0f); }
  static T out(uint16_t v) { return float(v) * (1.0f / 65535.0f); }
};

template <class S>
inline typename S::T load(const uint8_t* p, int i) {
  // Copying through memcpy allows a source that is not aligned for the sample type.
  typename S::T v;
  std::memcpy(&v, p + i * sizeof v, sizeof v);
  return v;
}
template <class S>
inline void store(uint8_t* p, int i, typename S::T v) {
  std::memcpy(p + i * sizeof v, &v, sizeof v);
}

template <class S, int Order>
const uint8_t* unpackMulti(const uint8_t* src, uint16_t* w, int n) {
  for (int i = 0; i < n; ++i) w[workingIndex<Order>(i, n)] = S::in(load<S>(src, i));
  return src + n * sizeof(typename S::T);
}

template <class S, int Order>
uint8_t* packMulti(const uint16_t* w, uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) store<S>(dst, i, S::out(w[workingIndex<Order>(i, n)]));
  return dst + n * sizeof(typename S::T);
}

// One colour channel: the memory order of (gray, extras…) follows the order
// table; gray goes to slots 0-2, extras from slot 3.
template <class S, int Order>
const uint8_t* unpackSingle(const uint8_t* src, uint16_t* w, int n) {
  for (int i = 0; i < n; ++i) {
    const int j = workingIndex<Order>(i, n);
    const uint16_t v = S::in(load<S>(src, i));
    w[singleSlot(j)] = v;
    // Slots 1 and 2 repeat the gray value, whichever memory position it came from.
    if (j == 0) w[1] = w[2] = v;
  }
  return src + n * sizeof(typename S::T);
}

template <class S, int Order>
uint8_t* packSingle(const uint16_t* w, uint8_t* dst, int n) {
  // Gray is read from slot 0 alone; slots 1 and 2 are ignored. With one extra and order 1, memory
  // receives slot 3, then slot 0.
  for (int i = 0; i < n; ++i) store<S>(dst, i, S::out(w[singleSlot(workingIndex<Order>(i, n))]));
  return dst + n * sizeof(typename S::T);
}

// ---------------------------------------------------------------------------
// Float Lab: the first three working samples use the 16-bit Lab encoding.
inline uint16_t encodeL(float L) {
  // The negated test also sends NaN to 0, which must not reach the integer cast.
  if (!(L >= 0.0f)) return 0;
  // L* 100 becomes 65280, so larger inputs are capped there and not at 65535.
  return uint16_t(std::min(L, 100.0f) * 652.8f + 0.5f);
}
inline uint16_t encodeAB(float v) {
  if (!(v >= -128.0f)) return 0;
  // Zero becomes 32768. The upper bound keeps the rounded result at 65535, within the range of the
  // cast.
  return uint16_t((std::min(v, 127.9961f) + 128.0f) * 256.0f + 0.5f);
}

template <int Order>
const uint8_t* unpackLabFloat(const uint8_t* src, uint16_t* w, int n) {
  for (int i = 0; i < n; ++i) {
    const int k = workingIndex<Order>(i, n);
    const float v = load<F32>(src, i);
    // The scale follows the working index k, not the memory position i, so reordered pixels still
    // get the right encoding.
    w[k] = k == 0 ? encodeL(v) : k < 3 ? encodeAB(v) : F32::in(v);
  }
  return src + n * sizeof(float);
}

template <int Order>
uint8_t* packLabFloat(const uint16_t* w, uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    const int k = workingIndex<Order>(i, n);
    const uint16_t v = w[k];
    // The L* factor is 1/652.8. Nothing is clamped here, so working values above 65280 give L* up
    // to about 100.39.
    const float f = k == 0 ? float(v) * 0.0015318628f : k < 3 ? float(v) / 256.0f - 128.0f : F32::out(v);
    store<F32>(dst, i, f);
  }
  return dst + n * sizeof(float);
}

// The routine set of one sample size, by key (single channel, order).
template <class S>
UnpackRoutine unpackFor(bool single, int order) {
  // The order is a template argument, so a runtime value has to pick among ready instances; it
  // must lie in 0 to 3.
  static const UnpackRoutine multi[4] = {&unpackMulti<S, 0>, &unpackMulti<S, 1>, &unpackMulti<S, 2>,
                                         &unpackMulti<S, 3>};
  static const UnpackRoutine one[4] = {&unpackSingle<S, 0>, &unpackSingle<S, 1>, &unpackSingle<S, 2>,
                                       &unpackSingle<S, 3>};
  return single ? one[order] : multi[order];
}

template <class S>
PackRoutine packFor(bool single, int order) {
  static const PackRoutine multi[4] = {&packMulti<S, 0>, &packMulti<S, 1>, &packMulti<S, 2>, &packMulti<S, 3>};
  static const PackRoutine one[4] = {&packSingle<S, 0>, &packSingle<S, 1>, &packSingle<S, 2>,
                                     &packSingle<S, 3>};
  return single ? one[order] : multi[order];
}

// The mask covers bits 16 to 20 and the sample size, where 0 means float. Order and channel counts
// do not affect the result.
bool isLabFloat(CMMFormat f) { return (f & 0x1F0007) == 0x40000; }

void reportBytes(CMMFormat f) { qCCritical(cmmLogCategory) << "Unsupported bytes size:" << (f & 7); }

} // namespace

const UnpackRoutine LabFloatUnpack[4] = {&unpackLabFloat<0>, &unpackLabFloat<1>, &unpackLabFloat<2>,
                                         &unpackLabFloat<3>};
const PackRoutine LabFloatPack[4] = {&packLabFloat<0>, &packLabFloat<1>, &packLabFloat<2>, &packLabFloat<3>};

sInputConv::sInputConv(CMMFormat f) : sCommonConv(f) {
  const int order = int(CMMFormatCode::order(f));
  // Tested before the size switch, since size 0 would otherwise select the plain float routines.
  if (isLabFloat(f)) {
    unpack = LabFloatUnpack[order];
    return;
  }
  // Only colour channels count here, so gray with extras still takes the single-channel routines.
  const bool single = CMMFormatCode::channels(f) == 1;
  switch (CMMFormatCode::bytes(f)) {
  case 0: unpack = unpackFor<F32>(single, order); break;
  case 1: unpack = unpackFor<U8>(single, order); break;
  case 2: unpack = unpackFor<U16>(single, order); break;
  default: reportBytes(f); break;
  }
}

sOutputConv::sOutputConv(CMMFormat f) : sCommonConv(f) {
  const int order = int(CMMFormatCode::order(f));
  if (isLabFloat(f)) {
    pack = LabFloatPack[order];
    return;
  }
  const bool single = CMMFormatCode::channels(f) == 1;
  switch (CMMFormatCode::bytes(f)) {
  case 0: pack = packFor<F32>(single, order); break;
  case 1: pack = packFor<U8>(single, order); break;
  case 2: pack = packFor<U16>(single, order); break;
  // The pack pointer stays null after this message.
  default: reportBytes(f); break;
  }
}

} // namespace Detail
} // namespace CMM
} // namespace Vorla
