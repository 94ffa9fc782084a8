#pragma once
// Test helpers for pyramids: a signal recorder, random channel contents and
// the levels a pyramid must show.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/Downsample.h"

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace PyramidTest {

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

// Records every signal of a pyramid with its number, and the update region
// as it stood during each emission.
struct Recorder {
    struct Event {
        std::string name;
        int transaction;
        std::vector<IRect> region;
    };
    std::vector<Event> events;

    explicit Recorder(DataPyramid& p)
    {
        auto add = [this, &p](const char* name) {
            return [this, &p, name](int t) { events.push_back({name, t, p.updateRegion().rects()}); };
        };
        QObject::connect(&p, &DataPyramid::Recreated, add("Recreated"));
        QObject::connect(&p, &DataPyramid::Updated, add("Updated"));
        QObject::connect(&p, &DataPyramid::PaletteChanged, add("PaletteChanged"));
        QObject::connect(&p, &DataPyramid::ProfileChanged, add("ProfileChanged"));
    }
    std::string names() const
    {
        std::string s;
        for (const Event& e : events)
            s += (s.empty() ? "" : " ") + e.name;
        return s;
    }
};

inline void writeRandom(DataChannel* c, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(c->size.width) * size_t(c->size.height));
    for (uint8_t& x : v)
        x = uint8_t(rng());
    setData(*c, c->size.rect(), v.data(), unsigned(c->size.width));
}

// The levels a pyramid must show: repeated whole-level reductions.
inline std::vector<DataChannel> directLevels(const DataChannel& level0, int count, bool average)
{
    std::vector<DataChannel> out;
    out.push_back(DataChannel(level0));
    for (int k = 1; k < count; ++k) {
        const DataChannel& below = out.back();
        DataChannel next(ISize(std::max(1, (below.size.width + 1) >> 1), std::max(1, (below.size.height + 1) >> 1)),
                         below.type);
        const IRect dst = next.size.rect();
        if (average)
            downsampleAverage(next, below, dst, below.size.rect());
        else
            downsampleSample(next, below, dst, below.size.rect());
        out.push_back(std::move(next));
    }
    return out;
}

} // namespace PyramidTest
