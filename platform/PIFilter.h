/*
 * Fixes the binary contract between a host and a filter plug-in. The host calls a single entry
 * with a selector, and almost everything else travels through the FilterRecord passed with it:
 * image geometry, pixel pointers, and pointers to tables of host callbacks. The tables open with a
 * version and a count of their procs, so a reader can check them before calling through. Both
 * sides read the same memory, which makes field order, field width and padding part of the
 * contract, and the static_asserts stop the build when a pinned offset moves. A small table of
 * image modes adds the sample size and plane count that pixel code needs.
 */
#pragma once
// The host's filter plug-in interface as this project uses it: the entry,
// the selectors, the filter record with its callbacks and companion records.
// 64-bit layout, natural alignment. The offsets asserted below are the ones
// our plug-in relies on when it reads a host's record; the other fields are
// placed by us in the gaps between them.

#include "platform/PIChannelPorts.h"
#include "platform/PIDescriptors.h"
#include "platform/PISuites.h"

// ----- entry -----

// The plug-in exports ENTRYPOINT, unmangled (see PIEntryProc below).
constexpr const char* kPIEntryPointName = "ENTRYPOINT";

// The selector is the entry's first argument and has to be examined before the record is touched.
// On About the pointer leads to an AboutRecord of 272 bytes, so reading a late FilterRecord field
// such as bigDocumentData at 536 would run past its end.
constexpr int16 kFilterSelectorAbout = 0;
constexpr int16 kFilterSelectorParameters = 1;
constexpr int16 kFilterSelectorPrepare = 2;
constexpr int16 kFilterSelectorStart = 3;
constexpr int16 kFilterSelectorContinue = 4;
constexpr int16 kFilterSelectorFinish = 5;

// ----- image modes -----

constexpr int16 kImageModeBitmap = 0;
// These numbers arrive in FilterRecord::imageMode and are the keys of kImageModeLayouts below, so
// they must keep the host's values.
constexpr int16 kImageModeGrayScale = 1;
constexpr int16 kImageModeIndexedColor = 2;
constexpr int16 kImageModeRGBColor = 3;
constexpr int16 kImageModeCMYKColor = 4;
constexpr int16 kImageModeHSLColor = 5;
constexpr int16 kImageModeHSBColor = 6;
constexpr int16 kImageModeMultichannel = 7;
constexpr int16 kImageModeDuotone = 8;
constexpr int16 kImageModeLabColor = 9;
constexpr int16 kImageModeGray16 = 10;
constexpr int16 kImageModeRGB48 = 11;
constexpr int16 kImageModeLab48 = 12;
constexpr int16 kImageModeCMYK64 = 13;
constexpr int16 kImageModeDeepMultichannel = 14;
constexpr int16 kImageModeDuotone16 = 15;
constexpr int16 kImageModeRGB96 = 16;
constexpr int16 kImageModeGray32 = 17;

// The image modes a filter of ours can process: the bytes of one sample and
// the colour planes (alpha and masks not counted). Both ends of the channel
// and the host bridge read this table; any other mode has no entry.
struct ImageModeLayout {
    // Compared with the host's mode number; the row's position in the table carries no meaning.
    int16 mode;
    int sampleBytes;
    int colourPlanes;
};
// Bytes times planes times eight gives the figure in the deeper modes' names: RGB48 is 2 * 3 * 8
// and CMYK64 is 2 * 4 * 8. Bitmap, indexed, HSL, HSB, duotone and multichannel modes have no row,
// so the lookups below report them as unsupported. A new row makes a mode acceptable to everything
// that reads this table.
constexpr ImageModeLayout kImageModeLayouts[] = {
    {kImageModeGrayScale, 1, 1}, {kImageModeRGBColor, 1, 3}, {kImageModeCMYKColor, 1, 4},
    {kImageModeLabColor, 1, 3},  {kImageModeGray16, 2, 1},   {kImageModeRGB48, 2, 3},
    {kImageModeLab48, 2, 3},     {kImageModeCMYK64, 2, 4},   {kImageModeRGB96, 4, 3},
    {kImageModeGray32, 4, 1},
};

// The mode's row of the table, or null for a mode without one.
constexpr const ImageModeLayout* imageModeLayout(int mode)
{
    // The parameter is an int and is compared without narrowing, so an out-of-range value such as
    // 65537 matches nothing instead of wrapping round to mode 1.
    for (const ImageModeLayout& l : kImageModeLayouts)
        if (l.mode == mode)
            return &l;
    // The pointers handed out above refer to the constexpr table itself, so they stay valid for
    // the whole run and nobody has to free them.
    return nullptr;
}

// Bytes of one sample of the mode; 0 for a mode without an entry.
constexpr int imageModeSampleBytes(int mode)
{
    // Indexed colour, mode 2, finds no row and yields 0. Callers should test for 0 before they use
    // the result as a stride or a divisor.
    const ImageModeLayout* l = imageModeLayout(mode);
    return l ? l->sampleBytes : 0;
}

// Colour planes of the mode; 0 for a mode without an entry.
constexpr int imageModeColourPlanes(int mode)
{
    // Together with imageModeSampleBytes this gives the colour bytes of a pixel: for RGB48, 3
    // planes of 2 bytes make 6. Alpha and mask planes have to be added by the caller.
    const ImageModeLayout* l = imageModeLayout(mode);
    return l ? l->colourPlanes : 0;
}

// Full scale of a 16-bit host sample.
constexpr int32 kHost16BitMax = 32768;

// ----- callbacks of the filter record -----

typedef Boolean (*TestAbortProc)(void);
typedef void (*ProgressProc)(int32 done, int32 total);
typedef void (*HostProc)(int16 selector, intptr_t* data);
typedef OSErr (*AdvanceStateProc)(void);
typedef OSErr (*ProcessEventProc)(void* event);
// A property comes back through one of two outlets: a plain number through simpleProperty, or a
// block of bytes through complexProperty as a Handle. kPropertyTitle below is of the second kind.
typedef OSErr (*GetPropertyProc)(PIType signature, PIType key, int32 index, intptr_t* simpleProperty,
                                 Handle* complexProperty);
// The setter takes by value what the getter returns through pointers, so the two signatures are
// not interchangeable.
typedef OSErr (*SetPropertyProc)(PIType signature, PIType key, int32 index, intptr_t simpleProperty,
                                 Handle complexProperty);

// A block of host pixels handed to displayPixels.
struct PSPixelMap {
    int32 version;
    VRect bounds;
    int32 imageMode;
    // The three strides are byte distances to the next row, column and plane, so a sample lies at
    // baseAddr + row * rowBytes + column * colBytes + plane * planeBytes. Interleaved 8-bit RGB,
    // 100 pixels wide and without row padding, has strides of 300, 3 and 1.
    int32 rowBytes;
    int32 colBytes;
    int32 planeBytes;
    void* baseAddr;
};
// The destination is given row first, then column, in line with the vertical-first order of the
// host's points.
typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32 dstRow, int32 dstCol,
                                   void* platformContext);

// Buffer procs: version 2, 5 procs counted, eight slots.
typedef struct PIBufferOpaque* BufferID;
struct BufferProcs {
    int16 bufferProcsVersion;
    int16 numBufferProcs;
    // Allocation yields an opaque id and no address. The bytes are reached through lockProc, and
    // the same id goes back to unlockProc and finally to freeProc.
    OSErr (*allocateProc)(int32 size, BufferID* bufferID);
    Ptr (*lockProc)(BufferID bufferID, Boolean moveHigh);
    void (*unlockProc)(BufferID bufferID);
    void (*freeProc)(BufferID bufferID);
    int32 (*spaceProc)(void);
    // From here on the slots lie beyond the five that numBufferProcs counts, so that count says
    // nothing about whether they are filled.
    int32 (*reserveProc)(int32 size);
    // Takes a 64-bit size because allocateProc cannot express more than 2147483647 bytes.
    OSErr (*allocateProc64)(int64 size, BufferID* bufferID);
    int64 (*spaceProc64)(void);
};
constexpr int16 kCurrentBufferProcsVersion = 2;
constexpr int16 kCurrentBufferProcsCount = 5;

// Resource procs: version 3, 4 procs. Indexes count from 1.
struct ResourceProcs {
    int16 resourceProcsVersion;
    int16 numResourceProcs;
    // Since indexes start at 1, a loop over the resources of a type runs from 1 up to and
    // including this count.
    int16 (*countProc)(ResType type);
    Handle (*getProc)(ResType type, int16 index);
    void (*deleteProc)(ResType type, int16 index);
    OSErr (*addProc)(ResType type, Handle data);
};
constexpr int16 kCurrentResourceProcsVersion = 3;
constexpr int16 kCurrentResourceProcsCount = 4;

// Handle procs: version 1, 8 procs.
struct HandleProcs {
    // The slot order differs from PSHandleSuite2, which offers similar services as a suite. A
    // pointer to one table must not be cast to the other.
    int16 handleProcsVersion;
    int16 numHandleProcs;
    Handle (*newProc)(int32 size);
    void (*disposeProc)(Handle h);
    int32 (*getSizeProc)(Handle h);
    OSErr (*setSizeProc)(Handle h, int32 newSize);
    Ptr (*lockProc)(Handle h, Boolean moveHigh);
    void (*unlockProc)(Handle h);
    void (*recoverSpaceProc)(int32 size);
    void (*disposeRegularHandleProc)(Handle h);
};
constexpr int16 kCurrentHandleProcsVersion = 1;
constexpr int16 kCurrentHandleProcsCount = 8;

// Image services: version 1, 6 procs (interpolation of image planes).
struct PSImagePlane {
    void* data;
    PIRect bounds;
    int32 rowBytes;
    int32 colBytes;
};
// PSImagePlane with a channel count added. The extra int16 and its padding raise the size from 24
// to 32 bytes, so arrays of the two types step differently.
struct PSImageMultiPlane {
    void* data;
    PIRect bounds;
    int32 rowBytes;
    int32 colBytes;
    int16 activeChannels;
};
struct ImageServicesProcs {
    int16 imageServicesProcsVersion;
    int16 numImageServicesProcs;
    OSErr (*interpolate1DProc)(PSImagePlane* source, PSImagePlane* destination, PIRect* area, Fixed* coords,
                               int16 method);
    OSErr (*interpolate2DProc)(PSImagePlane* source, PSImagePlane* destination, PIRect* area, Fixed* coords,
                               int16 method);
    OSErr (*interpolate1DMultiProc)(PSImageMultiPlane* source, PSImageMultiPlane* destination, PIRect* area,
                                    Fixed* coords, int16 method);
    OSErr (*interpolate2DMultiProc)(PSImageMultiPlane* source, PSImageMultiPlane* destination, PIRect* area,
                                    Fixed* coords, int16 method);
    // The two 32-bit variants widen the area to VRect, while the bounds inside the planes remain
    // 16-bit PIRects.
    OSErr (*interpolate1DMulti32Proc)(PSImageMultiPlane* source, PSImageMultiPlane* destination, VRect* area,
                                      int32* coords, int16 method);
    OSErr (*interpolate2DMulti32Proc)(PSImageMultiPlane* source, PSImageMultiPlane* destination, VRect* area,
                                      int32* coords, int16 method);
};
constexpr int16 kCurrentImageServicesProcsVersion = 1;
constexpr int16 kCurrentImageServicesProcsCount = 6;

// Property procs: version 1, 2 procs.
struct PropertyProcs {
    int16 propertyProcsVersion;
    int16 numPropertyProcs;
    // The same function type as the record's getPropertyObsolete field, so code written for one
    // pointer can call through the other.
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
};
constexpr int16 kCurrentPropertyProcsVersion = 1;
constexpr int16 kCurrentPropertyProcsCount = 2;
constexpr PIType kPropertyTitle = 0x7469746C;   // 'titl', complex: the document title (UTF-8)

// ----- colour services -----

constexpr int16 kColorServicesChooseColor = 0;
constexpr int16 kColorServicesConvertColor = 1;
constexpr int16 kColorServicesSamplePoint = 2;
constexpr int16 kColorServicesGetSpecialColor = 3;

constexpr int16 kColorSpaceChosen = -1;   // result space: whatever the service picks
// Colour spaces have a numbering of their own, which must not be mixed with the image modes: RGB
// is 0 here but 3 as kImageModeRGBColor.
constexpr int16 kColorSpaceRGB = 0;
constexpr int16 kColorSpaceHSB = 1;
constexpr int16 kColorSpaceCMYK = 2;
constexpr int16 kColorSpaceLab = 3;
constexpr int16 kColorSpaceGray = 4;
constexpr int16 kColorSpaceHSL = 5;
constexpr int16 kColorSpaceXYZ = 6;

// Values for selectorParameter.specialColorID, used with kColorServicesGetSpecialColor.
constexpr int32 kSpecialColorForeground = 0;
constexpr int32 kSpecialColorBackground = 1;

struct ColorServicesInfo {
    // States the size of the block to the receiver, which is 56 with this layout. The two Booleans
    // end at 12, and 4 bytes of padding bring the first pointer to 16.
    int32 infoSize;
    int16 selector;
    int16 sourceSpace;
    int16 resultSpace;
    // resultInGamut carries meaning only when this flag is set.
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    // Four slots are enough for CMYK, the space here with the most components; gray needs a single
    // one.
    int16 colorComponents[4];
    void* reserved;
    // The selector decides which member is meaningful: the prompt for choosing a colour, the point
    // for sampling, the id for a special colour. The members share storage, so writing one
    // overwrites the others.
    union {
        unsigned char* pickerPrompt;   // a length-prefixed string
        PIPoint* globalSamplePoint;
        int32 specialColorID;
    } selectorParameter;
};
static_assert(sizeof(ColorServicesInfo) == 56, "the colour-services information block is 56 bytes");
typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);

// ----- big documents: 32-bit coordinates -----

struct BigDocumentStruct {
    // Set by the plug-in to announce that it works with the 32-bit fields below instead of their
    // 16-bit counterparts in the FilterRecord, whose coordinates end at 32767.
    int32 PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    // Wide forms of the record's inRect, outRect and maskRect. The flag, imageSize32 and
    // filterRect32 take 4 + 8 + 16 bytes, which puts this one at 28, and the next two follow in
    // steps of 16.
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};
static_assert(offsetof(BigDocumentStruct, PluginUsing32BitCoordinates) == 0, "PluginUsing32BitCoordinates at 0");
static_assert(offsetof(BigDocumentStruct, inRect32) == 28, "inRect32 at 28");
static_assert(offsetof(BigDocumentStruct, outRect32) == 44, "outRect32 at 44");
static_assert(offsetof(BigDocumentStruct, maskRect32) == 60, "maskRect32 at 60");

// ----- monitor description -----

struct PlugInMonitor {
    // In 16.16 form 1.0 is stored as 65536, so a gamma of 2.2 is about 144179.
    Fixed gamma;
    Fixed redX, redY;
    Fixed greenX, greenY;
    Fixed blueX, blueY;
    Fixed whiteX, whiteY;
    Fixed ambient;
};
static_assert(sizeof(PlugInMonitor) == 40, "monitor: ten 16.16 values");

// ----- the filter record -----

struct FilterRecord {
    Handle parameters;                  // 0: the filter's own parameter block
    PIPoint imageSize;                  // 8
    int16 planes;                       // 12
    PIRect filterRect;                  // 14
    PIRGBColor background;              // 22
    PIRGBColor foreground;              // 28
    int32 maxSpace;                     // 36
    int32 bufferSpace;                  // 40
    // The trailing numbers are byte offsets. bufferSpace ends at 44, and alignment to 8 moves this
    // pointer to 48; such gaps are part of the layout, so a field inserted or widened anywhere
    // above shifts what follows.
    TestAbortProc abortProc;            // 48
    ProgressProc progressProc;          // 56
    int32 reserved64;                   // 64
    // The plug-in requests input by setting this rectangle and the plane range after it, and the
    // host answers with inData and inRowBytes. The output and mask fields follow the same pattern.
    PIRect inRect;                      // 68
    int16 inLoPlane;                    // 76
    // Inclusive, unlike the right and bottom edges of a rectangle: planes 0 to 2 are three planes.
    int16 inHiPlane;                    // 78
    PIRect outRect;                     // 80
    int16 outLoPlane;                   // 88
    int16 outHiPlane;                   // 90
    void* inData;                       // 96
    // Step from one row to the next in bytes. It can exceed the width of the requested pixels, so
    // rows must be walked with this value and not with a computed width.
    int32 inRowBytes;                   // 104
    void* outData;                      // 112
    int32 outRowBytes;                  // 120
    Boolean isFloating;                 // 124
    Boolean haveMask;                   // 125
    Boolean autoMask;                   // 126
    PIRect maskRect;                    // 128
    void* maskData;                     // 136
    int32 maskRowBytes;                 // 144
    uint8 backColor[4];                 // 148
    uint8 foreColor[4];                 // 152
    // Compared with the host signatures in PITypes.h.
    uint32 hostSig;                     // 156
    HostProc hostProc;                  // 160
    int16 imageMode;                    // 168
    Fixed imageHRes;                    // 172
    Fixed imageVRes;                    // 176
    PIPoint floatCoord;                 // 180
    PIPoint wholeSize;                  // 184
    PlugInMonitor monitor;              // 188
    // The monitor block ends at 188 + 40 = 228, and alignment moves this pointer to 232.
    void* platformData;                 // 232
    BufferProcs* bufferProcs;           // 240
    ResourceProcs* resourceProcs;       // 248
    ProcessEventProc processEvent;      // 256
    DisplayPixelsProc displayPixels;    // 264
    HandleProcs* handleProcs;           // 272
    Boolean supportsDummyChannels;      // 280
    Boolean supportsAlternateLayouts;   // 281
    int16 wantLayout;                   // 282
    int16 filterCase;                   // 284
    int16 dummyPlaneValue;              // 286
    void* reserved288;                  // 288
    // Lets the plug-in have its current rectangles served in the middle of a call instead of
    // returning to the host. The data pointers and row strides have to be read again afterwards,
    // since they belong to the previous request.
    AdvanceStateProc advanceState;      // 296
    Boolean supportsAbsolute;           // 304
    Boolean wantsAbsolute;              // 305
    GetPropertyProc getPropertyObsolete; // 312
    Boolean cannotUndo;                 // 320
    Boolean supportsPadding;            // 321
    int16 inputPadding;                 // 322
    int16 outputPadding;                // 324
    int16 maskPadding;                  // 326
    Boolean samplingSupport;            // 328
    Boolean reservedByte;               // 329
    // A 16.16 step through the image: 65536 means full resolution and 131072 means every second
    // pixel.
    Fixed inputRate;                    // 332
    Fixed maskRate;                     // 336
    ColorServicesProc colorServices;    // 344
    // Nineteen int16 counts without a gap: five each for input, output and absolute planes, then
    // four for dummy planes. The last sits at 352 + 18 * 2 = 388, so adding or dropping one breaks
    // the assertion below.
    int16 inLayerPlanes;                // 352
    int16 inTransparencyMask;
    int16 inLayerMasks;
    int16 inInvertedLayerMasks;
    int16 inNonLayerPlanes;
    int16 outLayerPlanes;
    int16 outTransparencyMask;
    int16 outLayerMasks;
    int16 outInvertedLayerMasks;
    int16 outNonLayerPlanes;
    int16 absLayerPlanes;
    int16 absTransparencyMask;
    int16 absLayerMasks;
    int16 absInvertedLayerMasks;
    int16 absNonLayerPlanes;
    int16 inPreDummyPlanes;
    int16 inPostDummyPlanes;
    int16 outPreDummyPlanes;
    int16 outPostDummyPlanes;           // 388
    // Distances between neighbouring columns and neighbouring planes, which let pixel code handle
    // interleaved and planar data alike. Interleaved RGB48 without further planes has 6 and 2.
    int32 inColumnBytes;                // 392
    int32 inPlaneBytes;                 // 396
    int32 outColumnBytes;               // 400
    int32 outPlaneBytes;                // 404
    ImageServicesProcs* imageServicesProcs; // 408
    PropertyProcs* propertyProcs;       // 416
    int16 inTileHeight;                 // 424
    int16 inTileWidth;
    PIPoint inTileOrigin;
    int16 absTileHeight;                // 432
    int16 absTileWidth;
    PIPoint absTileOrigin;
    int16 outTileHeight;                // 440
    int16 outTileWidth;
    PIPoint outTileOrigin;
    PIDescriptorParameters* descriptorParameters; // 448
    // Byte 0 is the length, so a message of 12 characters is stored as the number 12 followed by
    // its characters, and no terminating zero is counted.
    unsigned char* errorString;         // 456: a length-prefixed string of up to 255 characters
    int16 maskTileHeight;               // 464
    int16 maskTileWidth;
    PIPoint maskTileOrigin;
    ChannelPortProcs* channelPortProcs; // 472
    ReadImageDocumentDesc* documentInfo; // 480
    // The way to the tables in PISuites.h, which are requested by name and version.
    SPBasicSuite* sSPBasic;             // 488
    void* plugInRef;                    // 496
    int32 depth;                        // 504: bits per sample
    Handle iCCprofileData;              // 512
    int32 iCCprofileSize;               // 520
    int32 canUseICCProfiles;            // 524
    // Covers 528 to 535, so that bigDocumentData lands at 536.
    int32 reserved528[2];               // 528
    // Leads to the 32-bit geometry, needed as soon as a coordinate such as 40000 no longer fits
    // the int16 rectangles of this record.
    BigDocumentStruct* bigDocumentData; // 536
    void* hostVersion10Data;            // 544: present from host version 10 on
    uint8 reserved552[96];              // 552
};

// These offsets are used on memory laid out by a host, so a failing assertion means that a field
// above has moved. Put the field back; changing the number would only hide the mismatch.
static_assert(offsetof(FilterRecord, inRect) == 68, "inRect at 68");
static_assert(offsetof(FilterRecord, outRect) == 80, "outRect at 80");
static_assert(offsetof(FilterRecord, maskRect) == 128, "maskRect at 128");
static_assert(offsetof(FilterRecord, hostSig) == 156, "hostSig at 156");
static_assert(offsetof(FilterRecord, advanceState) == 296, "advanceState at 296");
static_assert(offsetof(FilterRecord, channelPortProcs) == 472, "channelPortProcs at 472");
static_assert(offsetof(FilterRecord, documentInfo) == 480, "documentInfo at 480");
static_assert(offsetof(FilterRecord, bigDocumentData) == 536, "bigDocumentData at 536");
static_assert(offsetof(FilterRecord, hostVersion10Data) == 544, "the pointer after bigDocumentData at 544");
// The last reserved block starts at 552 and is 96 bytes long, which gives 648.
static_assert(sizeof(FilterRecord) >= 648, "the filter record is at least 648 bytes");
static_assert(offsetof(FilterRecord, inLayerPlanes) == 352 && offsetof(FilterRecord, outPostDummyPlanes) == 388,
              "nineteen plane counts in a row");

constexpr size_t kFilterRecordSize = sizeof(FilterRecord);

// ENTRYPOINT(selector, filter record, pointer to the data word, pointer to the result word).
// About passes an AboutRecord in place of the filter record.
extern "C" {
// The data word keeps a value of the plug-in's own, often a pointer, from one call to the next.
// The result word takes an error code, with 0 for success.
typedef void (*PIEntryProc)(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
}

// Declares the plug-in's entry with default visibility and C linkage.
#define PI_EXPORT_ENTRYPOINT \
    extern "C" __attribute__((visibility("default"))) void ENTRYPOINT(int16 selector, FilterRecord* filterRecord, \
                                                                     intptr_t* data, int16* result)

// ----- the About record -----

struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    // Together with the 8 bytes of plugInRef this makes the 256 bytes asserted below.
    char reserved[248];
};
static_assert(sizeof(AboutRecord) - offsetof(AboutRecord, plugInRef) == 256, "256 bytes from plugInRef on");
