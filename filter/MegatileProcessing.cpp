#include "filter/MegatileProcessing.h"

#include <cstring>
#include <mutex>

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

namespace {

struct Stored {
    unsigned char* data;
    size_t capacity;
};

constexpr size_t kStoreLimit = size_t(64) << 20;

struct BufferStore {
    std::mutex mutex;
    std::vector<Stored> buffers;
    size_t bytes = 0;
    ~BufferStore()
    {
        for (const Stored& b : buffers)
            delete[] b.data;
    }
};

BufferStore& store()
{
    static BufferStore s;
    return s;
}

} // namespace

RunBuffer::RunBuffer(size_t bytes)
{
    {
        BufferStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The smallest stored buffer that is large enough.
        size_t best = s.buffers.size();
        for (size_t i = 0; i < s.buffers.size(); ++i)
            if (s.buffers[i].capacity >= bytes &&
                (best == s.buffers.size() || s.buffers[i].capacity < s.buffers[best].capacity))
                best = i;
        if (best < s.buffers.size()) {
            m_data = s.buffers[best].data;
            m_capacity = s.buffers[best].capacity;
            s.bytes -= m_capacity;
            s.buffers.erase(s.buffers.begin() + std::ptrdiff_t(best));
        }
    }
    if (!m_data) {
        m_data = new unsigned char[bytes ? bytes : 1];
        m_capacity = bytes;
    }
    std::memset(m_data, 0, bytes);
}

RunBuffer::~RunBuffer()
{
    BufferStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (m_capacity > kStoreLimit) {
        delete[] m_data;
        return;
    }
    // Make room by dropping the smallest stored buffers.
    while (s.bytes + m_capacity > kStoreLimit && !s.buffers.empty()) {
        size_t smallest = 0;
        for (size_t i = 1; i < s.buffers.size(); ++i)
            if (s.buffers[i].capacity < s.buffers[smallest].capacity)
                smallest = i;
        if (s.buffers[smallest].capacity > m_capacity)
            break;
        s.bytes -= s.buffers[smallest].capacity;
        delete[] s.buffers[smallest].data;
        s.buffers.erase(s.buffers.begin() + std::ptrdiff_t(smallest));
    }
    if (s.bytes + m_capacity > kStoreLimit) {
        delete[] m_data;
        return;
    }
    s.buffers.push_back({m_data, m_capacity});
    s.bytes += m_capacity;
}

void releaseStoredBuffers()
{
    std::vector<Stored> buffers;
    {
        BufferStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        buffers.swap(s.buffers);
        s.bytes = 0;
    }
    for (const Stored& b : buffers)
        delete[] b.data;
}

size_t storedBufferBytes()
{
    BufferStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.bytes;
}

} // namespace Megatiles
} // namespace Vorla
