#pragma once
// Noise images for the benches that read pyramids.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"

#include <cstdint>
#include <random>
#include <vector>

namespace PyramidBench {

// Fills channel `id` of `p` with seeded noise over size's rectangle. The
// write leaves that rectangle in the pyramid's update region.
template <typename T>
void fillNoise(Vorla::DataStorage::DataPyramid& p, Vorla::DataStorage::ChannelId id, uint32_t seed, Vorla::ISize size)
{
    std::mt19937 rng(seed);
    std::vector<T> v(size_t(size.width) * size_t(size.height));
    for (T& x : v)
        x = T(rng());
    Vorla::DataStorage::setData(*p.channelForWrite(id), size.rect(), v.data(), unsigned(size.width) * sizeof(T));
}

} // namespace PyramidBench
