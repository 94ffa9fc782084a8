/*
 * Converts rows of pixels between two format codes known only at run time. Templates are
 * instantiated for each sample size and channel order and gathered in tables; the input and output
 * constructors each pick one function from them, and process() calls the picks through pointers.
 * process() offers the whole row to the transform content's row kernels first and goes pixel by
 * pixel only when those decline. A null function pointer is how the constructors tell process()
 * that a pair is not served.
 */
#include "datastorage/RuntimeConverter.h"

#include "cmm/CmmLog.h"
#include "cmm/GridKernel.h"
#include "cmm/ShaperKernel8.h"

#include <algorithm>

namespace Vorla {
namespace DataStorage {
namespace Detail {

namespace {

// Logical channel stored at memory position i of an n-sample pixel: bit 11
// moves the last channel first, then bit 10 reverses the pixel.
template <int Order>
inline int logicalOf(int i, int n)
{
  // For n = 4 and memory positions 0 to 3, Order 1 yields logical channels 3, 2, 1, 0, Order 2
  // yields 3, 0, 1, 2, and Order 3 yields 2, 1, 0, 3.
  const int k = (Order & 1) ? n - 1 - i : i;
  return (Order & 2) && n > 1 ? (k == 0 ? n - 1 : k - 1) : k;
}

// Sample sizes: 0 float, 1 8-bit, 2 16-bit.
template <int Size>
inline uint16_t unpackSample(const uint8_t* p, bool labColour)
{
  // The size is a template argument, so the branch is settled at compile time; only the Lab choice
  // remains a run-time test per sample.
  if constexpr (Size == 1)
    return labColour ? unpack8Lab(*p) : unpack8(*p);
  else if constexpr (Size == 2)
    return labColour ? unpack16Lab(loadSample<uint16_t>(p)) : loadSample<uint16_t>(p);
  else
    return unpackFloat(loadSample<float>(p), labColour ? 65280.0f : 65535.0f);
}

template <int Size>
inline void packSample(uint8_t* p, uint16_t w, bool labColour)
{
  if constexpr (Size == 1)
    *p = labColour ? pack8Lab(w) : pack8(w);
  else if constexpr (Size == 2)
    storeSample<uint16_t>(p, labColour ? pack16Lab(w) : w);
  else
    storeSample<float>(p, labColour ? packFloatLab(w) : packFloat(w));
}

constexpr int bytesOf(int size) { return size == 0 ? 4 : size; }

// Lab: the first three logical channels are L, a, b; extras follow them.
template <int Size, int Order>
const uint8_t* unpackLab(const uint8_t* src, uint16_t* w, int n)
{
  for (int i = 0; i < n; ++i) {
    // The Lab rule follows the logical channel, not the memory position. With one extra stored
    // first (n = 4, Order 2), position 0 gives j = 3 and is read as a plain sample.
    const int j = logicalOf<Order>(i, n);
    w[j] = unpackSample<Size>(src + i * bytesOf(Size), j < 3);
  }
  return src + n * bytesOf(Size);
}

template <int Size, int Order>
uint8_t* packLab(const uint16_t* w, uint8_t* dst, int n)
{
  for (int i = 0; i < n; ++i) {
    const int j = logicalOf<Order>(i, n);
    packSample<Size>(dst + i * bytesOf(Size), w[j], j < 3);
  }
  return dst + n * bytesOf(Size);
}

template <int Size, int Order>
const uint8_t* unpackGeneric(const uint8_t* src, uint16_t* w, int n)
{
  for (int i = 0; i < n; ++i)
    w[logicalOf<Order>(i, n)] = unpackSample<Size>(src + i * bytesOf(Size), false);
  return src + n * bytesOf(Size);
}

// A single colour channel: gray into entries 0-2, extras from entry 3.
template <int Size, int Order>
const uint8_t* unpackSingle(const uint8_t* src, uint16_t* w, int n)
{
  for (int i = 0; i < n; ++i) {
    const int j = logicalOf<Order>(i, n);
    const uint16_t v = unpackSample<Size>(src + i * bytesOf(Size), false);
    // Extra j goes to entry j + 2, so the first one (j = 1) lands in entry 3, where process()
    // reads it because its base is max(1, 3) = 3.
    if (j == 0)
      w[0] = w[1] = w[2] = v;
    else
      w[j + 2] = v;
  }
  return src + n * bytesOf(Size);
}

// Serves a single colour channel too: output extras directly follow the colours, so no counterpart
// of unpackSingle is needed.
template <int Size, int Order>
uint8_t* packGeneric(const uint16_t* w, uint8_t* dst, int n)
{
  for (int i = 0; i < n; ++i)
    packSample<Size>(dst + i * bytesOf(Size), w[logicalOf<Order>(i, n)], false);
  return dst + n * bytesOf(Size);
}

// Entries must stay in ascending order, because the constructors use the order bits and the size
// index directly as subscripts.
#define CALMORA_ORDERS(f, size) {&f<size, 0>, &f<size, 1>, &f<size, 2>, &f<size, 3>}
#define CALMORA_SIZES(f) {CALMORA_ORDERS(f, 0), CALMORA_ORDERS(f, 1), CALMORA_ORDERS(f, 2)}
#define CALMORA_GENERIC_UNPACKS(size)                                                                 \
  {&unpackGeneric<size, 0>, &unpackGeneric<size, 1>, &unpackGeneric<size, 2>, &unpackGeneric<size, 3>, \
   &unpackSingle<size, 0>,  &unpackSingle<size, 1>,  &unpackSingle<size, 2>,  &unpackSingle<size, 3>}

// Sample size index of a bytes field, -1 when it is not served.
int sizeIndex(CMMFormat code)
{
  // The field values 0, 1 and 2 double as table indices; bytesOf() turns index 0 back into the 4
  // bytes of a float.
  const uint32_t b = CMMFormatCode::bytes(code);
  return b <= 2 ? int(b) : -1;
}

bool isLab(CMMFormat code) { return CMMFormatCode::colorSpace(code) == CMMSpaceLab; }

// The working arrays hold max(colours, 3) + extras entries per side.
bool fitsWorkingEntries(CMMFormat code)
{
  // Gray counts as three colours here: 1 colour with 14 extras needs 3 + 14 = 17 entries and is
  // refused, although the pixel has only 15 samples.
  return std::max<uint32_t>(CMMFormatCode::channels(code), 3) + CMMFormatCode::extra(code) <=
         uint32_t(WorkingEntries);
}

void reportBytes(CMMFormat code)
{
  if (isLab(code))
    qCCritical(cmmLogCategory, "Unsupported bytes size: %u", CMMFormatCode::bytes(code));
  else
    qCCritical(cmmLogCategory, "Unsupported bytes size:%u", CMMFormatCode::bytes(code));
}

// The sample size index of a code both pickers can serve, else -1 (a bad
// bytes field with its message, or too many channels for the arrays).
int servedSize(CMMFormat code)
{
  const int size = sizeIndex(code);
  if (size < 0)
    reportBytes(code);
  return size >= 0 && fitsWorkingEntries(code) ? size : -1;
}

} // namespace

// The initializers follow the member order of RowFunctionTable. Both pack tables have the same
// type, so swapping them would still compile.
const RowFunctionTable rowFunctions = {
    CALMORA_SIZES(unpackLab),
    CALMORA_SIZES(packLab),
    CALMORA_SIZES(packGeneric),
};

const UnpackFunction genericUnpack[3][8] = {
    CALMORA_GENERIC_UNPACKS(0),
    CALMORA_GENERIC_UNPACKS(1),
    CALMORA_GENERIC_UNPACKS(2),
};

#undef CALMORA_ORDERS
#undef CALMORA_SIZES
#undef CALMORA_GENERIC_UNPACKS

sInputConv::sInputConv(CMMFormat code) : sCommonConv(code)
{
  // On refusal the early return leaves unpack at its null default.
  const int size = servedSize(code);
  if (size < 0)
    return;
  const int order = int(CMMFormatCode::order(code));
  // Lab is tested before the channel count, so a Lab code does not reach the single-channel half
  // of genericUnpack, which starts at index 4.
  if (isLab(code))
    unpack = rowFunctions.labUnpack[size][order];
  else
    unpack = genericUnpack[size][(CMMFormatCode::channels(code) == 1 ? 4 : 0) + order];
}

sOutputConv::sOutputConv(CMMFormat code) : sCommonConv(code)
{
  const int size = servedSize(code);
  if (size < 0)
    return;
  const int order = int(CMMFormatCode::order(code));
  pack = isLab(code) ? rowFunctions.labPack[size][order] : rowFunctions.genericPack[size][order];
}

} // namespace Detail

cDefCMMProcessing::cDefCMMProcessing(const CMM::cXForm::ptr_t& xform)
    : CMM::cProcessing(nullptr, xform),
      CMM::tDynamicProcessor<Detail::sInputConv, Detail::sOutputConv>(xform ? xform->inputFormat() : 0,
                                                                        xform ? xform->outputFormat() : 0)
{
  // The output's extras are read from the input array.
  const CMMFormat in = inputConv().format, out = outputConv().format;
  // Each side passed its own check, but the pair can still overrun: 8 input colours and 9 output
  // extras need 17 input entries. Clearing both pointers makes process() return early.
  if (std::max<uint32_t>(CMMFormatCode::channels(in), 3) + CMMFormatCode::extra(out) > uint32_t(WorkingEntries)) {
    Detail::sInputConv::unpack = nullptr;
    Detail::sOutputConv::pack = nullptr;
  }
}

void cDefCMMProcessing::process(const void* source, void* destination, int32_t count) const
{
  const Detail::UnpackFunction unpack = inputConv().unpack;
  const Detail::PackFunction pack = outputConv().pack;
  if (count <= 0 || !owner || !unpack || !pack)
    return;
  // Fetched once per call, so the kernels and the pixel loop work from the same content.
  const CMM::cXForm::Content content = owner->content();
  if (!content || !content->pixelFunction)
    return;

  const CMMFormat inCode = inputConv().format, outCode = outputConv().format;
  CMM::sRowLayout8 in8, out8;
  // The kernel runs only if both codes have an 8-bit layout. When it returns false, the next path
  // starts again at the first pixel.
  if (CMM::sRowLayout8::of(inCode, in8) && CMM::sRowLayout8::of(outCode, out8) &&
      content->convertRow8(static_cast<const uint8_t*>(source), in8, static_cast<uint8_t*>(destination), out8,
                           count))
    return;
  // Lab samples follow their own rules here, which the kernels do not know.
  CMM::sRowLayout inRow, outRow;
  if (!Detail::isLab(inCode) && !Detail::isLab(outCode) && CMM::sRowLayout::of(inCode, inRow) &&
      CMM::sRowLayout::of(outCode, outRow) &&
      content->convertRow(static_cast<const uint8_t*>(source), inRow, static_cast<uint8_t*>(destination), outRow,
                          count))
    return;
  const int inCh = int(CMMFormatCode::channels(inCode)), inEx = int(CMMFormatCode::extra(inCode));
  const int outCh = int(CMMFormatCode::channels(outCode)), outEx = int(CMMFormatCode::extra(outCode));
  const int base = std::max(inCh, 3);

  // Filled once for the whole row, since unpack does not write the entries set to 0xFFFF below.
  // RGB input with one output extra gives base 3 and in[3] = 0xFFFF.
  uint16_t in[WorkingEntries] = {};
  uint16_t out[WorkingEntries] = {};
  // Extra channels the input lacks come out opaque.
  for (int k = base + inEx; k < base + outEx; ++k)
    in[k] = 0xFFFF;

  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) {
    // Pixels are taken as contiguous: both pointers advance only by what unpack and pack return,
    // with no row padding.
    src = unpack(src, in, inCh + inEx);
    content->transform(in, out);
    // Done after transform, so whatever it leaves in these entries is replaced. Input extras
    // beyond outEx are dropped.
    for (int k = 0; k < outEx; ++k)
      out[outCh + k] = in[base + k];
    dst = pack(out, dst, outCh + outEx);
  }
}

} // namespace DataStorage
} // namespace Vorla
