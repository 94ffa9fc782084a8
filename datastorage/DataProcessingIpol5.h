#pragma once
// The layered alpha blend: two colour layers, each with its own alpha,
// mixed under a mask and weighted by their alphas:
//
//   out = (c1 a1 (1 - w) + c2 a2 w) / (a1 (1 - w) + a2 w),  w = opacity x mask
//
// One member per combination of 8-bit, 16-bit and float destination, layer
// 1 (colour 1 and alpha 1), layer 2 (colour 2 and alpha 2) and mask. The
// mix is made at 16 bits whatever the types; the mixed alpha, the divisor,
// follows the layers' precision. The result's alpha is not written here:
// its user blends the alpha channel with the masked blend.
//
// Per pixel the cheap cases come first (mask 0: colour 1; full weight:
// colour 2; alpha 2 zero: colour 1; alpha 1 zero: colour 2), then one
// integer division. A mixed alpha of 0 with neither alpha zero (a tiny,
// negative or NaN float alpha) keeps colour 1: a fully transparent mix
// leaves the current image.
//
// The object holds nothing but its opacity, so several applies may share
// it as long as nobody sets the opacity meanwhile.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/BlendFormula.h"

#include <algorithm>

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Layer1, ChannelType Layer2, ChannelType Mask>
class DataProcessing_ipol5 : public BaseDataProcessing {
public:
    using BaseDataProcessing::classifyTile;
    using BaseDataProcessing::processBlock;

    // The precision of the mixed alpha, as a type code.
    static constexpr ChannelType LayerPrecision = BlendMath::blendPrecision(Layer1, Layer2);

    DataProcessing_ipol5() : BaseDataProcessing(1.0f) {}
    ~DataProcessing_ipol5() override = default;

    ChannelType argumentType(uint32_t index) const override
    {
        switch (index) {
        case 0:
            return Out;
        case 1:
        case 2:
            return Layer1;
        case 3:
        case 4:
            return Layer2;
        case 5:
            return Mask;
        default:
            return 0;
        }
    }

    // Whole tiles that a mask, an alpha or two equal colours decide. The
    // alpha steps decide a tile even where a pixel's mask would pick the
    // other layer: its colour lies under zero alpha.
    TileShortcut classifyTile(const void* c1, const void* a1, const void* c2, const void* a2,
                              const void* mask) override
    {
        using BlendMath::isFullSample;
        using BlendMath::isZeroSample;
        if (mask && isZeroSample(*static_cast<const SampleT<Mask>*>(mask)))
            return 1;
        if (mask && isFullSample(*static_cast<const SampleT<Mask>*>(mask)) && parameter == 1.0f)
            return 3;
        if (a2 && isZeroSample(*static_cast<const SampleT<Layer2>*>(a2)))
            return 1;
        if (a1 && isZeroSample(*static_cast<const SampleT<Layer1>*>(a1)))
            return 3;
        // Equal as the shortcut would write them (floats: 0.0 equals -0.0,
        // NaN equals nothing).
        if (c1 && c2 &&
            colourOf<Layer1>(*static_cast<const SampleT<Layer1>*>(c1)) ==
                colourOf<Layer2>(*static_cast<const SampleT<Layer2>*>(c2)))
            return 1;
        return c1 && a1 && c2 && a2 && mask ? TileShortcut_Uniform : TileShortcut_Compute;
    }

    void processBlock(void* dst, const void* c1, const void* a1, const void* c2, const void* a2, const void* mask,
                      const BlockExtent* extent, int) override
    {
        auto* d = static_cast<SampleT<Out>*>(dst);
        const auto* pc1 = static_cast<const SampleT<Layer1>*>(c1);
        const auto* pa1 = static_cast<const SampleT<Layer1>*>(a1);
        const auto* pc2 = static_cast<const SampleT<Layer2>*>(c2);
        const auto* pa2 = static_cast<const SampleT<Layer2>*>(a2);
        const auto* pm = static_cast<const SampleT<Mask>*>(mask);
        // Saturating: an opacity outside [0, 1] acts as 0 or 1 (NaN as 0).
        const uint16_t opacity16 = BlendMath::floatTo16(parameter);
        BlendMath::forEachBlockElement(
            extent, [=](ptrdiff_t i) { d[i] = pixel(opacity16, pc1[i], pa1[i], pc2[i], pa2[i], pm[i]); });
    }

private:
    // A colour as a shortcut writes it into the destination: 8-bit to
    // 16-bit x 257, 16-bit to 8-bit (x + 127) / 257, float saturated to
    // 8 or 16 bits, integers to float by the 1/255 or 1/65535 float, a
    // float colour into a float destination unchanged.
    template <ChannelType L>
    static SampleT<Out> colourOf(SampleT<L> c)
    {
        return BlendMath::fromPrecision<Out, L>(c);
    }

    // A colour premultiplied by its alpha in its own type, taken at 16 bits.
    template <ChannelType L>
    static uint16_t premultiplied16(SampleT<L> c, SampleT<L> a)
    {
        if constexpr (L == ChannelType_Float)
            return BlendMath::floatTo16(c * a);
        else
            return BlendMath::toPrecision<ChannelType_UInt16, L>(BlendMath::weightTimesMask<L>(c, a));
    }

    // The alphas mixed by the 16-bit weight w, at 16 bits.
    static uint32_t mixedAlpha16(SampleT<Layer1> a1, SampleT<Layer2> a2, uint16_t w)
    {
        using namespace BlendMath;
        constexpr ChannelType L = LayerPrecision;
        if constexpr (L == ChannelType_UInt8) {
            const uint8_t w8 = fromPrecision<ChannelType_UInt8, ChannelType_UInt16>(w);
            return uint32_t(blend<L>(toPrecision<L, Layer1>(a1), toPrecision<L, Layer2>(a2), w8)) * 257u;
        } else if constexpr (L == ChannelType_UInt16) {
            return blend<L>(toPrecision<L, Layer1>(a1), toPrecision<L, Layer2>(a2), w);
        } else {
            return floatTo16(blend<L>(a1, a2, float(w) * kInv65535));
        }
    }

    static SampleT<Out> pixel(uint16_t opacity16, SampleT<Layer1> c1, SampleT<Layer1> a1, SampleT<Layer2> c2,
                              SampleT<Layer2> a2, SampleT<Mask> m)
    {
        using namespace BlendMath;
        if (isZeroSample(m))
            return colourOf<Layer1>(c1);
        const uint16_t w = weightTimesMask<ChannelType_UInt16>(opacity16, toPrecision<ChannelType_UInt16, Mask>(m));
        if (w == 65535)
            return colourOf<Layer2>(c2);
        if (isZeroSample(a2))
            return colourOf<Layer1>(c1);
        if (isZeroSample(a1))
            return colourOf<Layer2>(c2);
        const uint32_t p = blend<ChannelType_UInt16>(premultiplied16<Layer1>(c1, a1),
                                                     premultiplied16<Layer2>(c2, a2), w);
        const uint32_t alpha = mixedAlpha16(a1, a2, w);
        if (alpha == 0)
            return colourOf<Layer1>(c1);
        const uint32_t r = std::min<uint32_t>(p * 65535u / alpha, 65535u);
        return fromPrecision<Out, ChannelType_UInt16>(uint16_t(r));
    }
};

// A new layered blend for destination, layer 1, layer 2 and mask types
// (each -1, -2 or -3) with opacity 1.0, its one reference taken for the
// caller. Any other code logs a critical line in "lib.ds" naming the first
// three codes and gives null.
BaseDataProcessing::ptr_t createIpol5(ChannelType out, ChannelType layer1, ChannelType layer2, ChannelType mask);

} // namespace DataStorage
} // namespace Vorla
