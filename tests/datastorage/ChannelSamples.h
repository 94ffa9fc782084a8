#pragma once
// Test helper: every sample of a channel, row by row.

#include "datastorage/ChannelTransfer.h"

#include <vector>

template <typename T>
std::vector<T> samplesOf(const Vorla::DataStorage::DataChannel& c)
{
    std::vector<T> out(size_t(c.size.width) * size_t(c.size.height));
    Vorla::DataStorage::getData(c, c.size.rect(), out.data(), unsigned(c.size.width * sizeof(T)));
    return out;
}
