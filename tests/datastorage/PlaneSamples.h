#pragma once
// Test helpers for planes: random contents and single samples.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/Conversion.h"
#include "datastorage/PixelPlane.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace PlaneSamples {

using namespace Vorla::DataStorage;
using Vorla::IRect;

// n random samples of type as bytes; float samples lie in 0..1.
inline std::vector<uint8_t> randomSamples(ChannelType type, size_t n, std::mt19937& rng)
{
    const size_t es = size_t(elementSizeOf(type));
    std::vector<uint8_t> bytes(n * es);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = bytes.data() + i * es;
        if (type == ChannelType_Float) {
            const float v = float(unit(rng));
            std::memcpy(p, &v, 4);
        } else if (type == ChannelType_Double) {
            const double v = unit(rng);
            std::memcpy(p, &v, 8);
        } else {
            for (size_t k = 0; k < es; ++k)
                p[k] = uint8_t(rng());
        }
    }
    return bytes;
}

// Random samples in every channel of the plane.
inline void randomise(PixelPlane& plane, uint32_t seed)
{
    std::mt19937 rng(seed);
    const PixelFormat f = plane.pixelFormat();
    for (int i = 0; i < f.count; ++i) {
        DataChannel* c = plane.channelForWrite(f.entries[i].id);
        const std::vector<uint8_t> bytes = randomSamples(c->type, size_t(c->size.width) * size_t(c->size.height), rng);
        setData(*c, c->size.rect(), bytes.data(), unsigned(c->size.width * c->elementSize));
    }
}

// The sample at (x, y) as stored.
inline std::vector<uint8_t> sampleAt(const DataChannel& c, int x, int y)
{
    std::vector<uint8_t> v(size_t(c.elementSize));
    getData(c, IRect(x, y, x + 1, y + 1), v.data(), unsigned(c.elementSize));
    return v;
}

// The sample at (x, y) converted to type.
inline std::vector<uint8_t> sampleAs(const DataChannel& c, int x, int y, ChannelType type)
{
    const std::vector<uint8_t> raw = sampleAt(c, x, y);
    std::vector<uint8_t> v(size_t(elementSizeOf(type)));
    convertMemory(v.data(), raw.data(), type, c.type, 1);
    return v;
}

// Bytes converted from one type to another (one sample).
inline std::vector<uint8_t> converted(const uint8_t* sample, ChannelType from, ChannelType to)
{
    std::vector<uint8_t> v(size_t(elementSizeOf(to)));
    convertMemory(v.data(), sample, to, from, 1);
    return v;
}

// The same through the vector row converter (a run of 16 equal samples),
// which rounds float sources slightly differently from the one-sample path.
inline std::vector<uint8_t> convertedInRun(const uint8_t* sample, ChannelType from, ChannelType to)
{
    const size_t in = size_t(elementSizeOf(from)), out = size_t(elementSizeOf(to));
    std::vector<uint8_t> run(16 * in), result(16 * out);
    for (size_t k = 0; k < 16; ++k)
        std::memcpy(&run[k * in], sample, in);
    convertMemory(result.data(), run.data(), to, from, 16);
    result.resize(out);
    return result;
}

inline std::vector<uint8_t> bytesAt(const uint8_t* p, int n) { return std::vector<uint8_t>(p, p + n); }

} // namespace PlaneSamples
