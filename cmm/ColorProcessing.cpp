/*
 * Converts a run of pixels with one transform, trying the quicker ways first: the 8-bit row
 * conversion, then the general row conversion, then a loop that unpacks, transforms and packs one
 * pixel at a time. A row conversion that returns false hands the whole run to the next way,
 * starting again at the first pixel.
 */
#include "cmm/ColorProcessing.h"

#include "cmm/GridKernel.h"
#include "cmm/ShaperKernel8.h"

#include <algorithm>

namespace Vorla {
namespace CMM {

cInternalProcessing::cInternalProcessing(cXForm* t, CMMFormat input, CMMFormat output)
    : cProcessing(t, nullptr), tDynamicConvPair(input, output) {}

cInternalProcessing::cInternalProcessing(cXForm::ptr_t t, CMMFormat input, CMMFormat output)
    : cProcessing(nullptr, std::move(t)), tDynamicConvPair(input, output) {}

void cInternalProcessing::process(const void* source, void* destination, int32_t count) const {
  if (count <= 0) return;
  const cXForm* x = xform();
  const UnpackRoutine unpack = inputConv().unpack;
  const PackRoutine pack = outputConv().pack;
  if (!x || !unpack || !pack) return;
  const cXForm::Content content = x->content();
  if (!content || !content->pixelFunction) return;

  const CMMFormat inCode = inputConv().format, outCode = outputConv().format;
  sRowLayout8 in8, out8;
  if (sRowLayout8::of(inCode, in8) && sRowLayout8::of(outCode, out8) &&
      content->convertRow8(static_cast<const uint8_t*>(source), in8, static_cast<uint8_t*>(destination), out8, count))
    return;
  sRowLayout inRow, outRow;
  if (sRowLayout::of(inCode, inRow) && sRowLayout::of(outCode, outRow) &&
      content->convertRow(static_cast<const uint8_t*>(source), inRow, static_cast<uint8_t*>(destination), outRow,
                          count))
    return;
  const int ci = int(CMMFormatCode::channels(inCode)), ei = int(CMMFormatCode::extra(inCode));
  const int co = int(CMMFormatCode::channels(outCode)), eo = int(CMMFormatCode::extra(outCode));
  // Colour takes at least three slots, so extra channels start at slot 3 even for a one-channel
  // format.
  const int si = std::max(ci, 3), so = std::max(co, 3);

  // Cleared and given their opaque defaults once, before the loop, which relies on unpack leaving
  // the slots past si + ei alone.
  uint16_t in[MaxWorkingSamples] = {0};
  uint16_t out[MaxWorkingSamples] = {0};
  // Extra channels missing from the source come out fully opaque.
  for (int k = si + ei; k < si + eo; ++k) in[k] = 65535;

  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  for (int32_t p = 0; p < count; ++p) {
    src = unpack(src, in, ci + ei);
    content->transform(in, out);
    // Extra channels bypass the transform. The offsets differ when the colour counts do: from RGB
    // to CMYK, alpha moves from in[3] to out[4].
    for (int k = 0; k < eo; ++k) out[so + k] = in[si + k];
    dst = pack(out, dst, co + eo);
  }
}

} // namespace CMM
} // namespace Vorla
