#pragma once
// Memory of its own for large buffers: pages mapped for the caller alone,
// starting on a 2 MB boundary and offered to the system as transparent huge
// pages, so that filling megabytes of fresh memory faults in a few large
// pages rather than one small page at a time. The mapping ends at the
// small page after the last byte asked for, so it holds no more than that.

#include <cstddef>

namespace Vorla::Platform {

// Bytes rounded up to whole small pages: what a mapping of them spans.
size_t mappedLength(size_t bytes);

// A mapping of at least one byte; null when the system refuses.
void* mapHugePages(size_t bytes);

// Gives back a mapping of bytes made by mapHugePages (or a 2 MB-aligned part
// of one, for callers that cut it up).
void unmapPages(void* p, size_t bytes);

// A buffer of bytes that may be large: from the general allocator below
// mappedFrom bytes, else from mapHugePages. Throws std::bad_alloc when the
// system refuses. Give it back with freeBuffer, the same bytes and
// mappedFrom.
void* allocateBuffer(size_t bytes, size_t mappedFrom);
void freeBuffer(void* p, size_t bytes, size_t mappedFrom);

} // namespace Vorla::Platform
