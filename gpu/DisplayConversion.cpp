/*
 * Turns tiles of an image pyramid into 8-bit texels, going through a colour transform to the
 * monitor profile when one applies. setSource must come first: from the channels present and those
 * switched on it picks the texel layout and one of three states, which convertTile then dispatches
 * on. Palette images get their colour table converted once and looked up per tile. Other images
 * with a converter go through a cached display copy, whose dirty regions are filled by setSource
 * and setTransaction and worked off tile by tile on request. Everything else is read straight from
 * the level, with inks inverted when only inks are shown.
 */
#include "gpu/DisplayConversion.h"

#include "cmm/ColorTypes.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelPacking.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/ScratchBuffers.h"
#include "datastorage/Tile.h"
#include "datastorage/XFormManager.h"
#include "gpu/DvLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorla {
namespace GPU {

using namespace DataStorage;
using Entry = cTextureGrid::sCacheEntry;

namespace {

namespace FC = FormatCode;

// Each mask has one bit per ChannelId, so bit n stands for id n: 0x1C covers ids 2 to 4 and 0x1E0
// ids 5 to 8. setSource compares them for equality, so an image with only part of a colour space
// matches none of them.
constexpr uint32_t GrayMask = 0x2;
constexpr uint32_t RGBMask = 0x1C;
constexpr uint32_t CMYKMask = 0x1E0;
constexpr uint32_t LabMask = 0xE00;
constexpr uint32_t IndexMask = 0x1000;
constexpr uint32_t AlphaBit = channelBit(ChannelId_Alpha);

int bitCount(uint32_t v) { return __builtin_popcount(v); }

// An empty mask must be caught first because __builtin_ctz is undefined for 0. The result is then
// -1, which dirtyListOf answers with null. For 0x1C the result is id 2.
ChannelId lowestId(uint32_t mask) { return mask ? ChannelId(__builtin_ctz(mask)) : ChannelId(-1); }

bool isInk(ChannelId id) { return id >= ChannelId_Cyan && id <= ChannelId_Black; }

// One byte per channel, a before b in memory. A negative b gives a one-byte format.
PixelFormat eightBit(ChannelId a, ChannelId b = -1)
{
    PixelFormat f;
    f.append(a, ChannelType_UInt8);
    if (b >= 0)
        f.append(b, ChannelType_UInt8);
    return f;
}

// Calls body(tx, ty, part) for every storage tile r overlaps, rows outer.
template <typename Body> void forEachTile(const IRect& r, Body body)
{
    if (r.isEmpty())
        return;
    // The upper bounds are exclusive, hence the - 1. With 64-pixel tiles, x from 60 to 130 visits
    // tiles 0, 1 and 2 with parts 4, 64 and 2 pixels wide, so no part ever crosses a tile edge.
    for (int ty = Tile::indexOf(r.y0); ty <= Tile::indexOf(r.y1 - 1); ++ty)
        for (int tx = Tile::indexOf(r.x0); tx <= Tile::indexOf(r.x1 - 1); ++tx)
            body(tx, ty, r.intersected(Tile::square(tx, ty)));
}

// The dirty list of a display-copy record that its plane's lowest ChannelId
// selects; null when that id names no list.
const Vorla::Detail::RectList* dirtyListOf(const DirtyRegions::Level& record, ChannelId lowest)
{
    // Colour ids share a single list, while each extra channel has its own, indexed by its
    // distance from alpha. A plane holding both colour and alpha therefore uses the colour list,
    // since its lowest id is a colour.
    if (lowest >= 1 && lowest <= 12)
        return &record.colourRegion;
    if (lowest >= ChannelId_Alpha && lowest <= ChannelId_Extra4)
        return &record.extraRegions[lowest - ChannelId_Alpha];
    return nullptr;
}

// 255 minus the ink, for integer inks rounded as the 16-bit to 8-bit
// conversion does, for floating-point inks saturated to 0..255 (NaN 0).
template <typename T> uint8_t invertedInk(T x);
template <> uint8_t invertedInk<uint8_t>(uint8_t x) { return uint8_t(255 - x); }
// Adding 127 before dividing by 257 rounds to the nearest step: ink 0 gives 65662 / 257 = 255, ink
// 32768 gives 32894 / 257 = 127, and full ink 65535 gives 127 / 257 = 0.
template <> uint8_t invertedInk<uint16_t>(uint16_t x) { return uint8_t(((65535 - unsigned(x)) + 127) / 257); }
template <typename F> uint8_t invertedFloatInk(F x)
{
    // The 0.5 turns the truncating cast into rounding: ink 0.25 gives 191.25 + 0.5, so 191. Both
    // range tests must come before the cast, because converting an out-of-range float to uint8_t
    // is undefined.
    const F v = F(255) * (F(1) - x) + F(0.5);
    // Written as a negated comparison on purpose: every comparison with NaN is false, so NaN lands
    // here, whereas v <= 0 would let it through to the cast.
    if (!(v > F(0)))
        return 0; // also NaN
    return v >= F(255) ? uint8_t(255) : uint8_t(v);
}
template <> uint8_t invertedInk<float>(float x) { return invertedFloatInk(x); }
template <> uint8_t invertedInk<double>(double x) { return invertedFloatInk(x); }

// Source rows are always Tile::Side elements apart, whatever the width, while destination rows
// follow rowStride in bytes. The block must lie inside one tile. The other components of each
// texel stay untouched because only every pixelStride-th byte is written.
template <typename T>
void invertBlock(uint8_t* dst, const unsigned char* src, int width, int height, int pixelStride, int rowStride)
{
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src + ptrdiff_t(y) * Tile::Side * ptrdiff_t(sizeof(T));
        uint8_t* d = dst + ptrdiff_t(y) * rowStride;
        for (int x = 0; x < width; ++x) {
            T v;
            std::memcpy(&v, s + ptrdiff_t(x) * ptrdiff_t(sizeof(T)), sizeof(T));
            d[ptrdiff_t(x) * pixelStride] = invertedInk(v);
        }
    }
}

// Writes the block of one ink tile (from element index) inverted into one
// 8-bit component of the texels; false for a sample type it cannot invert.
bool invertTile(const DataChannel::TileReadOnly& cursor, int index, uint8_t* dst, int width, int height,
                int pixelStride, int rowStride)
{
    const DataChannel* ch = cursor.channel();
    // With no channel or no data there is nothing to invert; the texels keep their contents and
    // the caller sees success.
    if (!ch || !cursor.data())
        return true;
    if (!isSampleType(ch->type))
        return false;
    // A uniform tile is represented by one value, so index must not be applied to its data. That
    // value is converted to 8 bits first and inverted afterwards, then spread over the block.
    if (cursor.tile()->stateNow() == Tile::StateUniform) {
        uint8_t v = 0;
        if (!convertMemory(&v, cursor.data(), ChannelType_UInt8, ch->type, 1))
            return false;
        v = uint8_t(255 - v);
        fillMemoryRectStrided(dst, &v, 1, width, height, pixelStride, rowStride);
        return true;
    }
    const unsigned char* src = cursor.data() + size_t(index) * size_t(ch->elementSize);
    switch (ch->type) {
    case ChannelType_UInt8: invertBlock<uint8_t>(dst, src, width, height, pixelStride, rowStride); break;
    case ChannelType_UInt16: invertBlock<uint16_t>(dst, src, width, height, pixelStride, rowStride); break;
    case ChannelType_Float: invertBlock<float>(dst, src, width, height, pixelStride, rowStride); break;
    // Whatever else isSampleType accepts is read as double, so a sample type added there needs its
    // own case here.
    default: invertBlock<double>(dst, src, width, height, pixelStride, rowStride); break;
    }
    return true;
}

// dst points at the wanted component of the part's first texel; neighbouring components are
// skipped through pixelStride.
void fillComponent(unsigned char* dst, uint8_t value, const IRect& part, int pixelStride, int rowStride)
{
    fillMemoryRectStrided(dst, &value, 1, part.width(), part.height(), pixelStride, rowStride);
}

} // namespace

// ---------------------------------------------------------------- converter

CMM::cProcessing::ptr_t cTextureGrid::createDisplayConverter(const CMM::cXForm::ptr_t& transform)
{
    // A null result means there is no converter for this transform, and setSource then falls back
    // to the direct state.
    if (!transform)
        return nullptr;
    const CMMFormat c = transform->inputFormat();
    // The input code is taken apart by bit fields: bits 0 to 2 give the sample size, bits 7 to 9
    // the number of extra channels, bit 10 reversed order and bits 16 to 20 the colour space. A
    // source with extras needs a destination with alpha, so both are chosen by the same flag.
    const bool extras = ((c >> 7) & 7) != 0;
    const CMMFormat destination = extras ? FC::BGRA8 : FC::BGR8;
    // Sample size 1 selects column 0 and 2 selects column 1; every other value, including 0, is
    // taken as floating point.
    const int depth = (c & 7) == 1 ? 0 : (c & 7) == 2 ? 1 : 2; // 8-bit, 16-bit, float

    // Per colour space: {8-bit, 16-bit, float} without and with alpha.
    struct Codes {
        CMMFormat plain[3];
        CMMFormat alpha[3];
    };
    static constexpr Codes lab{{FC::Lab8, FC::Lab16, FC::LabF}, {FC::LabA8, FC::LabA16, FC::LabAF}};
    static constexpr Codes gray{{FC::Gray8, FC::Gray16, FC::GrayF}, {FC::GrayA8, FC::GrayA16, FC::GrayAF}};
    static constexpr Codes rgb{{FC::RGB8, FC::RGB16, FC::RGBF}, {FC::RGBA8, FC::RGBA16, FC::RGBAF}};
    static constexpr Codes cmyk{{FC::CMYK8, FC::CMYK16, FC::CMYKF}, {FC::CMYKA8, FC::CMYKA16, FC::CMYKAF}};
    const Codes* codes = nullptr;
    switch ((c >> 16) & 0x1F) {
    case 4: codes = &lab; break;
    case 5: codes = &gray; break;
    case 6: codes = &rgb; break;
    case 8: codes = &cmyk; break;
    default: return nullptr;
    }
    CMMFormat source = extras ? codes->alpha[depth] : codes->plain[depth];
    // 8-bit RGB with an extra channel in reversed order is the display's
    // own B, G, R, A (a palette converted in place).
    if (codes == &rgb && depth == 0 && extras && (c & 0x400))
        source = FC::BGRA8;
    // The converter is looked up by the pair of layouts, and only then bound to the transform. A
    // pair without a maker yields null.
    const ConverterMaker make = displayConverter(source, destination);
    return make ? make(transform) : nullptr;
}

// ---------------------------------------------------------------- set-up

Entry::sCacheEntry(DataPyramid* p, uint32_t m, const CMM::cProfile::ptr_t& monitorProfile)
    : pyramid(p), mask(0), kind(KindUnsupported), sourceCode(0), displayCode(0), state(StateDirect), transaction(0),
      paletteDirty(0), channelSubset(0)
{
    setSource(0, m, monitorProfile);
}

Entry::~sCacheEntry() = default;

// Works in three steps: reduce the level 0 channels to a usable set, derive kind and formats from
// it, then fetch the transform and choose the state. It may be called again on a live entry; an
// unchanged transform keeps its converter, and a display copy of the same shape is kept and
// invalidated instead of being allocated anew.
void Entry::setSource(int32_t t, uint32_t m, const CMM::cProfile::ptr_t& monitorProfile)
{
    transaction = t;
    mask = m & ChannelMask_Color;
    channelSubset = 0;

    DataPyramid::Level* level0 = pyramid && pyramid->levelCount() > 0 ? &pyramid->levels()[0] : nullptr;
    PixelFormat s = level0 ? level0->pixelFormat(ChannelMask_Image) : PixelFormat();
    uint32_t b = s.channelMask();

    // Extra channels: a single alpha stays. Two or more, or a lone one that
    // is not alpha beside colour channels, are left out: the image shows
    // opaque (a spot channel would not fit the three-byte display layout).
    const uint32_t extras = b & ChannelMask_Extra;
    if (bitCount(extras) >= 2 || (extras && extras != AlphaBit && (b & ChannelMask_Color))) {
        for (ChannelId id = ChannelId_Alpha; id <= ChannelId_Extra4; ++id)
            s.remove(id);
        b &= ~ChannelMask_Extra;
    }

    // Channels that exist but are switched off become placeholders, so the remaining ones keep
    // their byte offsets and the transform still sees a full pixel. With g = 0x1C and mask = 0x14,
    // off is 0x8 and one channel is replaced. Mask bits the image lacks leave off at 0 and change
    // nothing.
    sourceFormat = s;
    const uint32_t g = b & ChannelMask_Color;
    bool madePlaceholder = false;
    if (g != mask) {
        const uint32_t off = g & ~mask;
        if (off) {
            sourceFormat = PixelFormat::withPlaceholders(s, off);
            madePlaceholder = true;
        }
    }
    const bool hasAlpha = s.hasChannel(ChannelId_Alpha);

    sourceCode = 0;
    displayCode = 0;
    textureFormat.clear();
    displayFormat.clear();
    kind = KindUnsupported;
    // Gray keeps sourceCode at 0, so no transform is requested below and the samples are shown
    // directly.
    if (g == GrayMask) {
        kind = hasAlpha ? KindGrayAlpha : KindGray;
        textureFormat = hasAlpha ? eightBit(ChannelId_Gray, ChannelId_Alpha) : eightBit(ChannelId_Gray);
    } else if (g == RGBMask || g == CMYKMask || g == LabMask) {
        // Taken from s rather than sourceFormat, so the code describes the complete colour space
        // even when channels are switched off.
        sourceCode = toCMMFormat(s);
        if (sourceCode == 0) {
            kind = KindUnsupported;
        } else if (bitCount(mask) == 1) {
            // A single selected channel is shown as gray from its own samples. Clearing sourceCode
            // keeps it away from the transform, which needs the whole colour.
            const ChannelId n = lowestId(mask);
            kind = hasAlpha ? KindGrayAlpha : KindGray;
            textureFormat = hasAlpha ? eightBit(n, ChannelId_Alpha) : eightBit(n);
            sourceCode = 0;
        } else if (!hasAlpha) {
            kind = KindBGR;
            displayCode = FC::BGR8;
            // The texel is four bytes with an unused last one, but the converter writes three.
            // textureFormat and displayFormat therefore differ here and must not be interchanged.
            textureFormat = PixelFormat::withPlaceholders(fromCMMFormat(FC::BGRA8), AlphaBit);
            displayFormat = fromCMMFormat(FC::BGR8);
        } else {
            kind = KindBGRA;
            displayCode = FC::BGRA8;
            textureFormat = fromCMMFormat(FC::BGRA8);
            displayFormat = textureFormat;
        }
    } else if (g == IndexMask) {
        kind = KindBGRA;
        // For indexed images the palette entries are converted, not the pixels, so both codes
        // describe a BGRA colour while textureFormat stays that of the index channel.
        sourceCode = displayCode = toCMMFormat(PixelFormat::bgra8());
        textureFormat = s;
    } else if (bitCount(b) == 1 && (b & (ChannelMask_Extra & ~channelBit(ChannelId_Extra4)))) {
        kind = KindMask;
        textureFormat = eightBit(lowestId(b));
    }

    // Also reached with no pyramid or no levels, because the channel set is then empty. Returning
    // here is what allows the code below to use pyramid and level0 without checking them.
    if (kind == KindUnsupported) {
        state = StateDirect;
        dirtyRegions.clear();
        sourceCode = 0;
        displayCode = 0;
        converter.reset();
        transform.reset();
        qCCritical(dvLogCategory(), "Unsupported channel set format\n");
        return;
    }

    const CMM::cProfile::ptr_t imageProfile = pyramid->profile();
    if (sourceCode != 0 && imageProfile && monitorProfile && imageProfile != monitorProfile) {
        CMM::cXForm::ptr_t wanted;
        if (cManagerCMM_Profile* profiles = cManagerCMM_Profile::instance())
            if (cManagerCMM_XForm* xforms = profiles->xformManager())
                wanted = xforms->xform(imageProfile, sourceCode, monitorProfile, displayCode,
                                       XFormOptions{0, -1, nullptr, -1});
        // The converter is rebuilt only when the transform differs. It can still be null for a
        // valid transform of an unsupported layout, which is why the state is chosen by converter
        // and not by transform.
        if (wanted != transform) {
            converter = createDisplayConverter(wanted);
            transform = wanted;
        }
    } else {
        converter.reset();
        transform.reset();
    }

    const bool hasPalette = bool(pyramid->palette());
    if (converter && !hasPalette) {
        const ISize size0 = level0->size;
        if (!dirtyRegions.levels.empty()) {
            DirtyRegions::Level& record = dirtyRegions.levels[0];
            const uint32_t planeIds = record.plane.channelMask(ChannelMask_All);
            // The old copy is reused only if its size and channel ids still match. Bit 0 is left
            // out of the texel mask, so an entry with id 0 does not force a new copy.
            if (record.plane.planeSize() == size0 && planeIds == (textureFormat.channelMask() & ~1u)) {
                // The lowest id is the key under which the whole plane's dirty state is kept;
                // dirtyListOf reads by the same rule. For B, G, R and alpha that is id 2.
                dirtyRegions.invalidate(channelBit(lowestId(planeIds)));
                state = StateDisplayCopy;
                return;
            }
        }
        state = StateDisplayCopy;
        paletteDirty = 0;
        dirtyRegions.resize(size0, textureFormat, CMM::cProfile::ptr_t(), -1);
        return;
    }
    // With a palette it is enough to convert the colour table, so no display copy is kept. The
    // flag defers that work to the first tile.
    if (converter) {
        state = StatePalette;
        paletteDirty = 1;
        dirtyRegions.clear();
        return;
    }
    // Direct reading uses textureFormat, which still names all of B, G and R, and would bring back
    // a channel that is switched off. This flag sends such images to copyPerChannel, which writes
    // 0 for it.
    channelSubset = g == RGBMask && madePlaceholder && (kind == KindBGR || kind == KindBGRA);
    state = StateDirect;
    paletteDirty = hasPalette ? 1 : 0;
    dirtyRegions.clear();
}

// Only the display copy keeps converted pixels that an edit can outdate, so the other states just
// record the number. The pyramid's update region is added to the copy's dirty list and converted
// later, when a tile asks for it.
void Entry::setTransaction(int32_t t)
{
    if (t == transaction)
        return;
    transaction = t;
    if (state != StateDisplayCopy || !pyramid || dirtyRegions.levels.empty())
        return;
    const uint32_t planeIds = dirtyRegions.levels[0].plane.channelMask(ChannelMask_All);
    if (planeIds)
        dirtyRegions.addRegion(pyramid->updateRegion(), channelBit(lowestId(planeIds)));
}

// ---------------------------------------------------------------- tiles

bool Entry::convertTile(int32_t levelIndex, const IRect& rect, void* buffer, int32_t stride)
{
    // The kind has to be tested here because an unsupported entry is also left in the direct state
    // and would otherwise be read as such.
    if (kind == KindUnsupported || !pyramid || !buffer || levelIndex < 0 || levelIndex >= pyramid->levelCount())
        return false;
    DataPyramid::Level& level = pyramid->levels()[size_t(levelIndex)];
    switch (state) {
    case StatePalette: convertPaletteTile(level, rect, buffer, stride); return true;
    case StateDisplayCopy: return convertThroughCopy(levelIndex, rect, buffer, stride);
    default: convertDirect(level, rect, buffer, stride); return true;
    }
}

void Entry::convertPaletteTile(DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride)
{
    // The table is copied afresh from the pyramid each time it is converted. This leaves the
    // image's own palette unchanged and keeps the transform from being applied twice to the same
    // colours.
    if (paletteDirty) {
        if (const DataPalette::ptr_t source = pyramid->palette()) {
            palette.count = std::min<uint64_t>(source->count, DataPalette::MaxColors);
            palette.flag = source->flag;
            std::copy(std::begin(source->colors), std::end(source->colors), std::begin(palette.colors));
            // 0xAARRGGBB in memory is B, G, R, A: the converter works in place.
            if (converter)
                converter->process(palette.colors, palette.colors, int32_t(palette.count));
        }
        paletteDirty = 0;
    }
    level.getPaletteColors(rect, static_cast<uint32_t*>(buffer), stride, &palette);
}

bool Entry::convertThroughCopy(int32_t levelIndex, const IRect& rect, void* buffer, int32_t stride)
{
    if (size_t(levelIndex) >= dirtyRegions.levels.size())
        return false;
    DataPyramid::Level& level = pyramid->levels()[size_t(levelIndex)];
    DirtyRegions::Level& record = dirtyRegions.levels[size_t(levelIndex)];
    const uint32_t planeIds = record.plane.channelMask(ChannelMask_Image);
    // rect may reach beyond the level, so refreshing is limited to what both the copy and the
    // level cover.
    const IRect r = rect.intersected(record.rect()).intersected(level.size.rect());
    // The order matters: refreshDisplayCopy walks this very list, so the rectangle may be
    // subtracted only afterwards, and the texels are read last, from the updated copy.
    if (const Vorla::Detail::RectList* dirty = dirtyListOf(record, lowestId(planeIds)))
        if (!r.isEmpty() && dirty->intersects(r))
            refreshDisplayCopy(level, record, *dirty, r);
    record.subtractRect(planeIds, rect);
    tGetData<PixelPlane>(record.plane, rect, buffer, unsigned(stride), textureFormat);
    return true;
}

// Brings the display copy up to date over the dirty part of rect, one
// storage tile at a time: a tile whose source channels are all uniform is
// converted as one pixel and stays uniform; whole 64-pixel-wide blocks go
// through the converter in one call, narrower parts row by row.
void Entry::refreshDisplayCopy(DataPyramid::Level& level, DirtyRegions::Level& record, const Vorla::Detail::RectList& dirty,
                               const IRect& rect)
{
    if (!converter)
        return;
    const int srcPixel = sourceFormat.pixelSize;
    const int dstPixel = displayFormat.pixelSize;
    // Both buffers hold one full tile, the largest run converted in a single call. They are
    // separate because source and display pixels differ in size.
    unsigned char* scratch1 = threadScratchBuffer(uint64_t(srcPixel) * Tile::Elements, false);
    unsigned char* scratch2 = threadScratchBuffer2(uint64_t(dstPixel) * Tile::Elements, false);

    // Colour channels switched off are placeholders, which packing leaves
    // alone: they read as a neutral colour (Lab: L* 50, a* 0, b* 0) or 0.
    const uint32_t levelColours = level.channelMask(ChannelMask_Color);
    // Filled once for all tiles: packing skips the placeholder bytes and the converter writes to
    // the other buffer, so these values survive from one tile to the next.
    if ((sourceFormat.channelMask() & ChannelMask_Color) != levelColours) {
        if (levelColours == LabMask) {
            const PixelFormat labFormat = level.pixelFormat(ChannelMask_Color);
            alignas(8) unsigned char neutral[3 * 8] = {};
            convertColorToPixel(normalizeLab(CMM::sCIELab{50.f, 0.f, 0.f}), labFormat, pyramid->profile(), neutral);
            // The neutral colour covers the colour channels only, while srcPixel may include
            // alpha. For 16-bit Lab with alpha, 6 bytes are written at every 8-byte step.
            const size_t bytes = size_t(std::min(labFormat.pixelSize, srcPixel));
            for (int i = 0; i < Tile::Elements; ++i)
                std::memcpy(scratch1 + size_t(i) * size_t(srcPixel), neutral, bytes);
        } else {
            std::memset(scratch1, 0, size_t(srcPixel) * Tile::Elements);
        }
    }

    // Placeholders take no slot in these arrays, so index k counts real channels only and is not
    // an index into the format's entries.
    ChannelId srcIds[PixelFormat::MaxEntries];
    int srcCount = 0;
    for (int i = 0; i < sourceFormat.count; ++i)
        if (sourceFormat.entries[i].id != ChannelId_Placeholder)
            srcIds[srcCount++] = sourceFormat.entries[i].id;
    ChannelId dstIds[PixelFormat::MaxEntries];
    int dstOffsets[PixelFormat::MaxEntries];
    int dstCount = 0;
    for (int i = 0; i < displayFormat.count; ++i)
        if (displayFormat.entries[i].id != ChannelId_Placeholder) {
            dstOffsets[dstCount] = displayFormat.offsets[i];
            dstIds[dstCount++] = displayFormat.entries[i].id;
        }
    // All destination channels are obtained before the first tile, so a missing one ends the
    // refresh with nothing half written.
    DataChannel* dstChannels[PixelFormat::MaxEntries];
    for (int k = 0; k < dstCount; ++k)
        if (!(dstChannels[k] = record.plane.channelForWrite(dstIds[k])))
            return;

    for (const IRect& d : dirty) {
        forEachTile(d.intersected(rect), [&](int tx, int ty, const IRect& part) {
            // Declared before the readers so that it is destroyed after them: the readers are
            // built from raw pointers, and these references keep the channels alive meanwhile.
            DataChannel::ptr_t sources[PixelFormat::MaxEntries];
            DataChannel::TileReadOnly readers[PixelFormat::MaxEntries];
            bool uniform = true;
            for (int k = 0; k < srcCount; ++k) {
                level.channel(part, srcIds[k]);
                sources[k] = level.channelRef(srcIds[k]);
                if (!sources[k])
                    return;
                // Tiles are numbered row by row: with 5 tiles per row, tx = 2 and ty = 3 give 17.
                // Each channel's own tilesX is used, for the destination too.
                const int n = ty * sources[k]->tilesX + tx;
                readers[k] = DataChannel::TileReadOnly(sources[k].get(), n);
                uniform = uniform && sources[k]->isTileUniform(n);
            }
            if (uniform) {
                packPixels(scratch1, readers, sourceFormat, 0, 1);
                converter->process(scratch1, scratch2, 1);
                // The whole tile is set even if part is smaller, which is right because every
                // source channel has one value across the entire tile.
                for (int k = 0; k < dstCount; ++k)
                    dstChannels[k]->setTileUniform(ty * dstChannels[k]->tilesX + tx, scratch2 + dstOffsets[k]);
                return;
            }
            DataChannel::TileReadWrite writers[PixelFormat::MaxEntries];
            for (int k = 0; k < dstCount; ++k)
                writers[k] = DataChannel::TileReadWrite(dstChannels[k], ty * dstChannels[k]->tilesX + tx);
            const int index = int(Tile::elementIndex(part));
            // Only at full width do the rows of part follow each other without gaps in the tile,
            // so a part 10 rows high goes through as one run of 640 pixels. Narrower parts must
            // step by Tile::Side for each row.
            if (part.width() == Tile::Side) {
                const int count = Tile::Side * part.height();
                packPixels(scratch1, readers, sourceFormat, index, count);
                converter->process(scratch1, scratch2, count);
                unpackPixels(writers, scratch2, displayFormat, index, count);
                return;
            }
            for (int y = 0; y < part.height(); ++y) {
                packPixels(scratch1, readers, sourceFormat, index + Tile::Side * y, part.width());
                converter->process(scratch1, scratch2, part.width());
                unpackPixels(writers, scratch2, displayFormat, index + Tile::Side * y, part.width());
            }
        });
    }
}

void Entry::convertDirect(DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride)
{
    if (const DataPalette::ptr_t own = pyramid->palette()) {
        level.getPaletteColors(rect, static_cast<uint32_t*>(buffer), stride, own.get());
        return;
    }
    // Once the first test has ruled out the bits in 0x1E1E, both remaining tests come down to
    // 0x1E0. The result is true when at least one ink and no other colour is switched on: 0x1E0
    // and 0x20 pass, 0x1C does not.
    const bool inksOnly = !(mask & 0x1E1E) && (mask & 0x1FE2) && (mask & 0x11FE);
    if (channelSubset || inksOnly) {
        copyPerChannel(level, rect, buffer, stride);
        return;
    }
    level.getPixels(rect, buffer, stride, textureFormat);
    // Texel channels the level lacks (B, G, R of a CMYK or Lab image shown
    // without a transform) read as 0; a missing alpha already reads 255.
    const IRect r = rect.intersected(level.size.rect());
    if (r.isEmpty())
        return;
    const int pixelSize = textureFormat.pixelSize;
    // A stride of 0 means rows packed without padding, each as wide as rect and not as the clipped
    // part.
    const int rowStride = stride ? stride : rect.width() * pixelSize;
    // Offsets count from rect's corner, which may lie outside the level. If rect starts at x = -4
    // and the level at 0, four-byte texels begin 16 bytes into the row.
    unsigned char* origin = static_cast<unsigned char*>(buffer) + ptrdiff_t(r.y0 - rect.y0) * rowStride
                            + ptrdiff_t(r.x0 - rect.x0) * pixelSize;
    for (int i = 0; i < textureFormat.count; ++i) {
        const ChannelId id = textureFormat.entries[i].id;
        if (id != ChannelId_Placeholder && id != ChannelId_Alpha && !level.hasChannel(id))
            fillComponent(origin + textureFormat.offsets[i], 0, r, pixelSize, rowStride);
    }
}

// Each texel channel copied from its own level channel, converted to 8 bits
// (inks inverted, so that full ink is black). A channel switched off or
// missing reads 0, a missing alpha 255.
void Entry::copyPerChannel(DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride)
{
    const int pixelSize = textureFormat.pixelSize;
    const int rowStride = stride ? stride : rect.width() * pixelSize;
    auto* out = static_cast<unsigned char*>(buffer);
    const bool hasAlpha = level.hasChannel(ChannelId_Alpha);
    forEachTile(rect.intersected(level.size.rect()), [&](int tx, int ty, const IRect& part) {
        unsigned char* texels
            = out + ptrdiff_t(part.y0 - rect.y0) * rowStride + ptrdiff_t(part.x0 - rect.x0) * pixelSize;
        for (int i = 0; i < textureFormat.count; ++i) {
            const ChannelId id = textureFormat.entries[i].id;
            // The unused byte of a placeholder is left as it was in the buffer.
            if (id == ChannelId_Placeholder)
                continue;
            unsigned char* dst = texels + textureFormat.offsets[i];
            if (id == ChannelId_Alpha && !hasAlpha) {
                fillComponent(dst, 255, part, pixelSize, rowStride);
                continue;
            }
            // A channel that is switched off is absent from sourceFormat, where a placeholder took
            // its position, although the level still has it. Both tests are therefore needed.
            if (!sourceFormat.hasChannel(id) || !level.hasChannel(id)) {
                fillComponent(dst, 0, part, pixelSize, rowStride);
                continue;
            }
            level.channel(part, id);
            const DataChannel::ptr_t ch = level.channelRef(id);
            if (!ch) {
                fillComponent(dst, 0, part, pixelSize, rowStride);
                continue;
            }
            const DataChannel::TileReadOnly cursor(ch.get(), ty * ch->tilesX + tx);
            if (!isInk(id)) {
                Transfer::tileToComponent(cursor, int(Tile::elementIndex(part)), dst, ChannelType_UInt8, part.width(),
                                          part.height(), pixelSize, rowStride);
            } else if (!invertTile(cursor, int(Tile::elementIndex(part)), dst, part.width(), part.height(), pixelSize,
                                   rowStride)) {
                qCCritical(dvLogCategory(), "can't convert memory for src type: %d, dst type: %d\n", int(ch->type),
                           -1);
                // Inversion stops before writing when it meets a sample type it cannot handle, so
                // the component is set to 0 to keep old buffer contents out of the texture.
                fillComponent(dst, 0, part, pixelSize, rowStride);
            }
        }
    });
}

} // namespace GPU
} // namespace Vorla
