#include "datastorage/ScratchBuffers.h"

#include <QThreadStorage>

#include <atomic>
#include <cstring>
#include <memory>

namespace Vorla {
namespace DataStorage {

namespace {

constexpr uint64_t InitialCapacity = 0x10000;

struct ScratchRecord {
    uint64_t capacity1 = InitialCapacity;
    uint64_t capacity2 = InitialCapacity;
    std::unique_ptr<unsigned char[]> buffer1{new unsigned char[InitialCapacity]};
    std::unique_ptr<unsigned char[]> buffer2{new unsigned char[InitialCapacity]};
};

// QThreadStorage deletes each thread's record when that thread ends. At
// exit the storage itself goes away without deleting the records of
// threads still running, so the holder frees the exiting thread's record
// first. Requests after that teardown use a plain thread-local record.
struct Holder {
    QThreadStorage<ScratchRecord*> storage;
    ~Holder()
    {
        if (storage.hasLocalData())
            storage.setLocalData(nullptr); // deletes the old record
        gone.store(true, std::memory_order_release);
    }
    static std::atomic<bool> gone;
};
std::atomic<bool> Holder::gone{false};

Holder& holder()
{
    static Holder h;
    return h;
}

// Built at program start, so the holder is destroyed after any static that
// was constructed later and may still convert in its destructor.
const bool holderReady = (holder(), true);

ScratchRecord& record()
{
    if (!Holder::gone.load(std::memory_order_acquire)) {
        QThreadStorage<ScratchRecord*>& storage = holder().storage;
        if (!storage.hasLocalData())
            storage.setLocalData(new ScratchRecord);
        return *storage.localData();
    }
    thread_local ScratchRecord late;
    return late;
}

unsigned char* request(uint64_t& capacity, std::unique_ptr<unsigned char[]>& buffer, uint64_t length, bool zero)
{
    if (length > capacity) {
        buffer.reset();
        buffer.reset(new unsigned char[size_t(length)]);
        capacity = length;
    }
    if (zero && length)
        std::memset(buffer.get(), 0, size_t(length));
    return buffer.get();
}

} // namespace

unsigned char* threadScratchBuffer(uint64_t length, bool zero)
{
    (void)holderReady;
    ScratchRecord& r = record();
    return request(r.capacity1, r.buffer1, length, zero);
}

unsigned char* threadScratchBuffer2(uint64_t length, bool zero)
{
    (void)holderReady;
    ScratchRecord& r = record();
    return request(r.capacity2, r.buffer2, length, zero);
}

} // namespace DataStorage
} // namespace Vorla
