#pragma once
// The child's reads and writes of the host's image rectangles, through the
// host's channel ports or through advanceState and the host's buffers.

#include <cstdint>

namespace Vorla::Thunk {

void registerRectRequests();

// Frees the pixel buffer the channel-port requests of an entry call share;
// called when the entry call returns.
void releaseRectBuffer();

// Bytes per sample of a request (1 for the mask) and colour planes of a mode.
int bytesPerSample(int32_t depth, int16_t imageMode, bool mask);
int colourPlanes(int16_t imageMode);

} // namespace Vorla::Thunk
