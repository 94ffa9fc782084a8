/*
 * Neutral defaults for a pixel function, so an implementation overrides argumentType, which has no
 * default, and the overloads for its own number of inputs.
 */
#include "datastorage/BaseDataProcessing.h"

namespace Vorla {
namespace DataStorage {

BaseDataProcessing::~BaseDataProcessing() = default;

void BaseDataProcessing::setParameter(float value) { parameter = value; }

bool BaseDataProcessing::isTrivial() const { return false; }

// The -1 holds only if processBlock works from sample values alone; a function that varies with
// position or tile must override this, or one element's result fills the piece.
TileShortcut BaseDataProcessing::classifyTile(const void* u1) { return u1 ? -1 : 0; }

TileShortcut BaseDataProcessing::classifyTile(const void* u1, const void* u2) { return u1 && u2 ? -1 : 0; }

TileShortcut BaseDataProcessing::classifyTile(const void* u1, const void* u2, const void* u3)
{
    // One null is enough for 0: with u2 null and the others set, the piece is computed per pixel,
    // even where an override could name an input to copy.
    return u1 && u2 && u3 ? -1 : 0;
}

TileShortcut BaseDataProcessing::classifyTile(const void* u1, const void* u2, const void* u3, const void* u4)
{
    return u1 && u2 && u3 && u4 ? -1 : 0;
}

TileShortcut BaseDataProcessing::classifyTile(const void* u1, const void* u2, const void* u3, const void* u4,
                                              const void* u5)
{
    return u1 && u2 && u3 && u4 && u5 ? -1 : 0;
}

// Writes nothing, so dst keeps what it held if the overload for the input count in use is not
// overridden.
void BaseDataProcessing::processBlock(void*, const void*, const BlockExtent*, int) {}
void BaseDataProcessing::processBlock(void*, const void*, const void*, const BlockExtent*, int) {}
void BaseDataProcessing::processBlock(void*, const void*, const void*, const void*, const BlockExtent*, int) {}
void BaseDataProcessing::processBlock(void*, const void*, const void*, const void*, const void*, const BlockExtent*,
                                      int)
{
}
void BaseDataProcessing::processBlock(void*, const void*, const void*, const void*, const void*, const void*,
                                      const BlockExtent*, int)
{
}

} // namespace DataStorage
} // namespace Vorla
