#pragma once
// Reading whole channels of a plane back in the filter stage tests, and a
// progress record that cancels at its first step.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <cstdint>
#include <vector>

namespace PlaneSamples {

template <typename T>
std::vector<T> read(const Vorla::DataStorage::PixelPlane& p, int id)
{
    const Vorla::DataStorage::DataChannel* c = p.channel(Vorla::DataStorage::ChannelId(id));
    std::vector<T> v(size_t(c->size.width) * c->size.height);
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width * sizeof(T)));
    return v;
}

inline std::vector<float> floats(const Vorla::DataStorage::PixelPlane& p, int id) { return read<float>(p, id); }
inline std::vector<uint8_t> bytes(const Vorla::DataStorage::PixelPlane& p, int id) { return read<uint8_t>(p, id); }

// Cancels at its first progress step.
struct CancelAtFirstStep : Vorla::DataStorage::ProgressData {
    void increment() override
    {
        setCancel();
        ProgressData::increment();
    }
    void increment(int n) override
    {
        setCancel();
        ProgressData::increment(n);
    }
};

} // namespace PlaneSamples
