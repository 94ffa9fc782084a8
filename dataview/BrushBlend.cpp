/*
 * Mixes a backup and a source into the working plane through the data-processing kernels, weighted
 * by a coverage channel. Both blends work in two phases: they collect the channels that all sides
 * share and create a processor for each combination of types, and only when none is lacking do
 * they ask for writable channels and run the kernels over the rectangle. blendLayers adds the
 * alphas of both layers and falls back to blendColours when these are absent or of a differing
 * type.
 */
#include "dataview/BrushBlend.h"

#include "datastorage/ApplyProcessing.h"
#include "datastorage/DataProcessingIpol3.h"
#include "datastorage/DataProcessingIpol5.h"
#include "datastorage/PixelPlane.h"

#include <vector>

namespace Vorla {
namespace BrushBlend {

using namespace DataStorage;

namespace {

// The channels one colour channel blends.
struct Channels {
    ChannelId id;
    // Borrowed from the backup plane, which must stay alive and unchanged in its channels during
    // the blend. The source channel below is held by reference instead, as the source function may
    // hand out a channel nobody else keeps.
    const DataChannel* backup;
    ChannelRef source;
};

// The colour channels (ids 1..12) of the backup that the working plane and
// the source have too.
std::vector<Channels> colourChannels(const PixelPlane& working, const PixelPlane& backup,
                                     const ChannelSource& source)
{
    std::vector<Channels> out;
    for (ChannelId id = ChannelId_Gray; id <= ChannelId_Index; ++id) {
        const DataChannel* b = backup.channel(id);
        if (!b || !working.hasChannel(id))
            continue;
        // The source is asked last, so its function runs only for ids that both planes have.
        ChannelRef s = source(id);
        if (s)
            out.push_back({id, b, std::move(s)});
    }
    return out;
}

// One processor per distinct combination of types, made before anything is
// blended, so that a combination without a blend leaves all untouched.
class Processors {
public:
    using Factory = BaseDataProcessing::ptr_t (*)(ChannelType, ChannelType, ChannelType, ChannelType);

    Processors(Factory factory, float strength) : factory(factory), strength(strength) {}

    // The processor for the types; null when they have none.
    BaseDataProcessing* get(ChannelType out, ChannelType a, ChannelType b, ChannelType mask)
    {
        // A linear search is enough, as the channels of a plane rarely differ in type and the list
        // stays very short.
        for (Entry& e : entries)
            if (e.types[0] == out && e.types[1] == a && e.types[2] == b && e.types[3] == mask)
                return e.fn.get();
        // A null result is stored as well, so an unsupported combination asks the factory once and
        // later lookups return null from the list.
        Entry e{{out, a, b, mask}, factory(out, a, b, mask)};
        if (e.fn)
            e.fn->setParameter(strength);
        entries.push_back(e);
        // The list keeps the processor alive, so the pointer is valid as long as this object, even
        // when the list grows.
        return e.fn.get();
    }

private:
    struct Entry {
        ChannelType types[4];
        BaseDataProcessing::ptr_t fn;
    };
    Factory factory;
    float strength;
    std::vector<Entry> entries;
};

ProcessingTarget targetOf(DataChannel* channel, const IRect& r)
{
    ProcessingTarget t;
    t.channel = channel;
    t.region = Detail::RectList(r);
    return t;
}

// Borrows the channel: it must outlive the applyProcessing call that reads it.
ProcessingSource sourceOf(const DataChannel* channel)
{
    ProcessingSource s;
    s.channel = channel;
    return s;
}

ChannelType typeOf(const PixelPlane& plane, ChannelId id) { return plane.channelType(id); }

} // namespace

// The returned function captures the plane by reference, so the plane must outlive it. The
// channels it hands out are held on their own.
ChannelSource planeSource(const PixelPlane& plane)
{
    return [&plane](ChannelId id) { return ChannelRef(plane.channelRef(id)); };
}

bool isPartialAlpha(const DataChannel* alpha)
{
    if (!alpha)
        return false;
    // Eight aligned bytes are room for a sample of each type compared below and allow reading it
    // in place.
    alignas(8) unsigned char value[8] = {};
    if (!alpha->isUniform(value))
        return true;
    switch (alpha->type) {
    case ChannelType_UInt8:
        return *reinterpret_cast<const uint8_t*>(value) != 255;
    case ChannelType_UInt16:
        return *reinterpret_cast<const uint16_t*>(value) != 65535;
    case ChannelType_Float:
        // Written as a negated equality, so any value other than exactly 1.0, NaN included, counts
        // as partly transparent.
        return !(*reinterpret_cast<const float*>(value) == 1.0f);
    default:
        return true;
    }
}

bool blendColours(PixelPlane& working, const PixelPlane& backup, const ChannelSource& source,
                  const DataChannel& coverage, const IRect& r, float strength)
{
    // An empty rectangle succeeds before the types are looked at, so true does not prove that the
    // types have a blend.
    if (r.isEmpty())
        return true;
    const std::vector<Channels> channels = colourChannels(working, backup, source);
    Processors processors(createIpol3, strength);
    // Checks all channels before the first write; otherwise a failure at the third channel would
    // leave two already blended. The loop below finds the same processors in the list.
    for (const Channels& c : channels)
        if (!processors.get(typeOf(working, c.id), c.backup->type, c.source->type, coverage.type))
            return false;
    const ProcessingSource mask = sourceOf(&coverage);
    for (const Channels& c : channels) {
        BaseDataProcessing* fn = processors.get(typeOf(working, c.id), c.backup->type, c.source->type, coverage.type);
        ProcessingTarget target = targetOf(working.channelForWrite(c.id), r);
        const ProcessingSource b = sourceOf(c.backup);
        const ProcessingSource s = sourceOf(c.source.get());
        applyProcessing(fn, &target, &b, &s, &mask, nullptr);
    }
    return true;
}

bool blendLayers(PixelPlane& working, const PixelPlane& backup, const ChannelSource& source,
                 const DataChannel& coverage, const IRect& r, float strength)
{
    if (r.isEmpty())
        return true;
    const DataChannel* backupAlpha = backup.channel(ChannelId_Alpha);
    const ChannelRef sourceAlpha = source(ChannelId_Alpha);
    // Without alpha on all three sides there is nothing to weigh the layers by, so only the
    // colours are mixed.
    if (!backupAlpha || !sourceAlpha || !working.hasChannel(ChannelId_Alpha))
        return blendColours(working, backup, source, coverage, r, strength);
    const std::vector<Channels> channels = colourChannels(working, backup, source);
    // Each layer's colour and alpha share one type in the layered blend.
    for (const Channels& c : channels)
        if (c.backup->type != backupAlpha->type || c.source->type != sourceAlpha->type)
            return blendColours(working, backup, source, coverage, r, strength);

    // Colours use the five-input kernel with both alphas, while the alpha channel itself needs
    // only the plain mix of two values.
    Processors layered(createIpol5, strength);
    Processors plain(createIpol3, strength);
    // The lookup names only the colour types because the loop above has shown that each layer's
    // alpha has the same type.
    for (const Channels& c : channels)
        if (!layered.get(typeOf(working, c.id), c.backup->type, c.source->type, coverage.type))
            return false;
    const ChannelType alphaType = typeOf(working, ChannelId_Alpha);
    // The alpha processor is checked here too, before any colour is written, so a failure still
    // leaves the working plane untouched.
    if (!plain.get(alphaType, backupAlpha->type, sourceAlpha->type, coverage.type))
        return false;

    const ProcessingSource mask = sourceOf(&coverage);
    const ProcessingSource ab = sourceOf(backupAlpha);
    const ProcessingSource as = sourceOf(sourceAlpha.get());
    for (const Channels& c : channels) {
        BaseDataProcessing* fn = layered.get(typeOf(working, c.id), c.backup->type, c.source->type, coverage.type);
        ProcessingTarget target = targetOf(working.channelForWrite(c.id), r);
        const ProcessingSource b = sourceOf(c.backup);
        const ProcessingSource s = sourceOf(c.source.get());
        // Each colour is followed by its own layer's alpha. By the header's formula, a backup of
        // 200 at alpha 1 and a source of 100 at alpha 0 with w = 0.5 give (200 x 0.5 + 0) / 0.5 =
        // 200: a transparent source does not tint the colour.
        applyProcessing(fn, &target, &b, &ab, &s, &as, &mask, nullptr);
    }
    // The alpha is mixed without regard to colour; in the same example it falls from 1 to 0.5,
    // which is where the transparent source shows.
    ProcessingTarget target = targetOf(working.channelForWrite(ChannelId_Alpha), r);
    applyProcessing(plain.get(alphaType, backupAlpha->type, sourceAlpha->type, coverage.type), &target, &ab, &as,
                    &mask, nullptr);
    return true;
}

} // namespace BrushBlend
} // namespace Vorla
