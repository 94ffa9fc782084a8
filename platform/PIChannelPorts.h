#pragma once
// Channel ports: direct access to the document's planes through channel
// descriptors, an alternative to advanceState.

#include "platform/PITypes.h"

typedef struct PIChannelPortOpaque* PIChannelPort;
typedef PIChannelPort ChannelReadPort;
typedef PIChannelPort ChannelWritePort;

// A block of pixel memory: the sample at (row, column) starts at bit
// rowBits * row + colBits * column + bitOffset of data; depth is the bits
// per sample.
struct PixelMemoryDesc {
    void* data;
    int32 rowBits;
    int32 colBits;
    int32 bitOffset;
    int32 depth;
};
static_assert(sizeof(PixelMemoryDesc) == 24, "PixelMemoryDesc: pointer and four int32");

// Scaling of a read: the source rectangle is read into the destination
// rectangle's size.
struct PSScaling {
    VRect sourceRect;
    VRect destinationRect;
};

typedef OSErr (*ReadPixelsProc)(ChannelReadPort port, const PSScaling* scaling, const VRect* writeRect,
                                const PixelMemoryDesc* destination, VRect* wroteRect);
typedef OSErr (*WriteBasePixelsProc)(ChannelWritePort port, const VRect* writeRect, const PixelMemoryDesc* source);
typedef OSErr (*ReadPortForWritePortProc)(ChannelReadPort* readPort, ChannelWritePort writePort);

struct ChannelPortProcs {
    int16 channelPortProcsVersion;
    int16 numChannelPortProcs;
    ReadPixelsProc readPixelsProc;
    WriteBasePixelsProc writeBasePixelsProc;
    ReadPortForWritePortProc readPortForWritePortProc;
};
constexpr int16 kCurrentChannelPortProcsVersion = 1;
constexpr int16 kCurrentChannelPortProcsCount = 3;
static_assert(offsetof(ChannelPortProcs, channelPortProcsVersion) == 0, "version is the first int16");
static_assert(offsetof(ChannelPortProcs, numChannelPortProcs) == 2, "count is the second int16");
static_assert(offsetof(ChannelPortProcs, readPixelsProc) == 8, "readPixels is the first proc");
static_assert(offsetof(ChannelPortProcs, writeBasePixelsProc) == 16, "writeBasePixels is the second proc");
static_assert(offsetof(ChannelPortProcs, readPortForWritePortProc) == 24, "readPortForWritePort is the third proc");

// Channel types of a descriptor.
constexpr int16 kChannelTypeUnspecified = 0;
constexpr int16 kChannelTypeRed = 1;
constexpr int16 kChannelTypeGreen = 2;
constexpr int16 kChannelTypeBlue = 3;
constexpr int16 kChannelTypeCyan = 4;
constexpr int16 kChannelTypeMagenta = 5;
constexpr int16 kChannelTypeYellow = 6;
constexpr int16 kChannelTypeBlack = 7;
constexpr int16 kChannelTypeGray = 8;
constexpr int16 kChannelTypeTransparency = 9;
constexpr int16 kChannelTypeSelection = 10;

// One plane of the document; the composite channels form a list through next.
struct ReadChannelDesc {
    int32 minVersion;
    int32 maxVersion;
    ReadChannelDesc* next;
    ChannelReadPort port;
    VRect bounds;
    int32 depth;
    VPoint tileSize;
    VPoint tileOrigin;
    Boolean target;
    Boolean shown;
    int16 channelType;
    void* contextInfo;
    const char* name;
    ChannelWritePort writePort;
};

struct ReadImageDocumentDesc {
    int32 minVersion;
    int32 maxVersion;
    int32 imageMode;
    int32 depth;
    VRect bounds;
    Fixed hResolution;
    Fixed vResolution;
    ReadChannelDesc* targetCompositeChannels;
    ReadChannelDesc* targetTransparency;
    ReadChannelDesc* targetLayerMask;
    ReadChannelDesc* mergedCompositeChannels;
    ReadChannelDesc* mergedTransparency;
    ReadChannelDesc* alphaChannels;
    ReadChannelDesc* selection;
};
