/*
 * Serves the plug-in's memory-handle callbacks from a registry of heap blocks. A handle is the
 * address of a block record, and each callback looks it up in the registry before touching it. The
 * host's own functions at the end go through the same lookup, so both sides share one set of
 * blocks and one set of counters.
 */
#include "host/HostHandles.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace host {
namespace {

struct HandleBlock {
    char* data = nullptr;
    int32 size = 0;
    int locks = 0;
};

std::set<HandleBlock*>& registry()
{
    static std::set<HandleBlock*> blocks;
    return blocks;
}
HandleStats stats;

// Compares the address only and does not read through it, so a stale or invented handle yields
// null.
HandleBlock* block(Handle h)
{
    auto* b = reinterpret_cast<HandleBlock*>(h);
    return registry().count(b) ? b : nullptr;
}

Handle procNew(int32 size)
{
    if (size < 0) return nullptr;
    auto* b = new HandleBlock;
    // The extra byte keeps a zero-size request a real allocation.
    b->data = static_cast<char*>(std::calloc(size_t(size) + 1, 1));
    if (!b->data) {
        delete b;
        return nullptr;
    }
    b->size = size;
    registry().insert(b);
    ++stats.created;
    return reinterpret_cast<Handle>(b);
}

void procDispose(Handle h)
{
    HandleBlock* b = block(h);
    if (!b) return;
    registry().erase(b);
    std::free(b->data);
    delete b;
    ++stats.disposed;
}

int32 procGetSize(Handle h)
{
    HandleBlock* b = block(h);
    return b ? b->size : 0;
}

OSErr procSetSize(Handle h, int32 newSize)
{
    HandleBlock* b = block(h);
    if (!b || newSize < 0) return kPIParamErr;
    if (b->locks > 0) return kPIParamErr;   // a locked block must not move
    char* grown = static_cast<char*>(std::realloc(b->data, size_t(newSize) + 1));
    if (!grown) return kPIMemFullErr;
    // Clears the added bytes and the extra one: growing from 4 to 10 clears 7 bytes from offset 4.
    if (newSize > b->size) std::memset(grown + b->size, 0, size_t(newSize - b->size) + 1);
    b->data = grown;
    b->size = newSize;
    return kPINoErr;
}

Ptr procLock(Handle h, Boolean)
{
    HandleBlock* b = block(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

void procUnlock(Handle h)
{
    HandleBlock* b = block(h);
    if (b && b->locks > 0) --b->locks;
}

void procRecoverSpace(int32) {}

HandleProcs procs = {kCurrentHandleProcsVersion, kCurrentHandleProcsCount, procNew, procDispose, procGetSize,
                     procSetSize, procLock, procUnlock, procRecoverSpace, procDispose};

}  // namespace

HandleProcs* handleProcs() { return &procs; }

Handle newHandle(const std::string& bytes)
{
    Handle h = procNew(int32(bytes.size()));
    if (h && !bytes.empty()) std::memcpy(block(h)->data, bytes.data(), bytes.size());
    return h;
}

bool isHandle(Handle h) { return block(h) != nullptr; }

std::string handleBytes(Handle h)
{
    HandleBlock* b = block(h);
    return b ? std::string(b->data, size_t(b->size)) : std::string();
}

void disposeHandle(Handle h) { procDispose(h); }

int disposeAllHandles()
{
    // Counted first, because each disposal erases its block from the registry.
    const int n = int(registry().size());
    while (!registry().empty()) procDispose(reinterpret_cast<Handle>(*registry().begin()));
    return n;
}

HandleStats handleStats()
{
    HandleStats s = stats;
    // Taken from the registry, not from the two counters.
    s.live = int(registry().size());
    return s;
}

}  // namespace host
