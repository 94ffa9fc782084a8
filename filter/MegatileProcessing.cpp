#include "filter/MegatileProcessing.h"

namespace Vorla {
namespace Megatiles {

namespace {

// Pieces of about size along one extent: a dimension below 1.5 x size is one
// piece; past that, pieces between 0.75 and 1.25 x size.
void cut(int extent, int size, int& pieces, int& pieceSize)
{
    pieces = (extent + size / 2) / size;
    if (pieces < 1)
        pieces = 1;
    pieceSize = (extent + pieces - 1) / pieces;
}

} // namespace

Layout layout(int width, int height, int size)
{
    Layout l;
    cut(width, size, l.columns, l.tileWidth);
    cut(height, size, l.rows, l.tileHeight);
    return l;
}

bool plan(Detail::RectT<int> rect, ISize channelSize, int size, Detail::RectT<int>& clipped, Layout& grid)
{
    clipped = rect.intersected(channelSize.rect());
    if (clipped.isEmpty())
        return false;
    grid = layout(clipped.width(), clipped.height(), size);
    return true;
}

bool channelsFit(const DataStorage::DataChannel* const* inputs, int inputCount,
                 DataStorage::DataChannel* const* outputs, int outputCount, DataStorage::ChannelType type)
{
    const DataStorage::DataChannel* first = inputs[0];
    if (!first || first->type != type)
        return false;
    auto fits = [&](const DataStorage::DataChannel* c) {
        return c && c->type == type && c->size.width >= first->size.width && c->size.height >= first->size.height;
    };
    for (int i = 1; i < inputCount; ++i)
        if (!fits(inputs[i]))
            return false;
    for (int i = 0; i < outputCount; ++i)
        if (!fits(outputs[i]))
            return false;
    return true;
}

} // namespace Megatiles
} // namespace Vorla
