/*
 * Fixes the byte layout of the records that carry a host selector to the child and its outcome
 * back. A filter selector travels as a FilterRecordMsg snapshot and returns as the smaller
 * SelectorReturnMsg, while an automation call uses its own pair. Both processes take these structs
 * as raw bytes, so a moved field would be misread silently; the assertions after the structs guard
 * against that at build time. Reserved fields stand where the compiler would otherwise insert
 * padding, so that value-initialising zeroes the gaps too.
 */
#pragma once
// Records of the host's selectors on the channel. Little-endian, offsets
// from the record's start; pointer-sized host values are 64-bit and only
// ever handed back; rectangles are (top, left, bottom, right); bytes not
// named are reserved and sent as zero. Value-initialise ({}) before filling.

#include "RPC/SimpleMsg.h"

#include <cstddef>
#include <cstdint>

// The top edge comes first here, but RectDataMsg starts with the left one: (10, 20, 110, 220)
// becomes x0 = 20, y0 = 10, y1 = 110, x1 = 220. Convert by field, not by block copy.
struct RpcRect32 {
    int32_t top, left, bottom, right;
};
static_assert(sizeof(RpcRect32) == 16);

// M2S_About.
struct AboutMsg {
    // Value-initialising leaves this at 0, unlike the service records with their default lengths,
    // so the sender has to set sizeof(AboutMsg) itself. The same holds for the other records here.
    uint32_t size;
    uint32_t reserved4;
    int64_t data;        // host data word
    int16_t result;      // host result word
    // The 16-bit result ends at 18; six bytes bring the next 64-bit field to 24, a multiple of 8.
    uint8_t reserved18[6];
    uint64_t plugInRef;  // written as 0
    int16_t zero32;
    uint8_t reserved34[6];
};
static_assert(sizeof(AboutMsg) == 40);
static_assert(offsetof(AboutMsg, data) == 8 && offsetof(AboutMsg, result) == 16);
static_assert(offsetof(AboutMsg, plugInRef) == 24 && offsetof(AboutMsg, zero32) == 32);

// M2S_Parameters, M2S_Prepare, M2S_Start, M2S_Continue, M2S_Finish: a
// snapshot of the host's filter record.
struct FilterRecordMsg {
    // The values index present[], so ResourceProcs is byte 24 and SPBasic byte 31. Inserting a
    // name in the middle would shift the meaning of the later bytes, and the assertions on offsets
    // would not notice.
    enum Presence { ResourceProcs, HandleProcs, AdvanceState, ColorServices, ImageServicesProcs, PropertyProcs,
                    ChannelPortProcs, SPBasic };

    // Up to reserved18 the layout equals that of AboutMsg and SelectorReturnMsg, so size, data and
    // result sit at 0, 8 and 16 in all three.
    uint32_t size;
    uint32_t reserved4;
    int64_t data;
    int16_t result;
    uint8_t reserved18[6];
    uint8_t present[8];              // 24, in the order of Presence
    uint8_t descriptorParameters;    // 32
    uint8_t reserved33[7];
    // Belongs to the host's process, so the child must not dereference it; it travels back in
    // SelectorReturnMsg::parameters.
    uint64_t parameters;             // 40
    int32_t width;                   // 48
    int32_t height;                  // 52
    int32_t planes;                  // 56
    RpcRect32 filterRect;            // 60
    uint16_t background[3];          // 76
    uint16_t foreground[3];          // 82
    RpcRect32 inRect;                // 88
    int16_t inLoPlane, inHiPlane;    // 104
    RpcRect32 outRect;               // 108
    int16_t outLoPlane, outHiPlane;  // 124
    uint8_t isFloating;              // 128
    uint8_t haveMask;                // 129
    uint8_t autoMask;                // 130
    uint8_t reserved131;
    RpcRect32 maskRect;              // 132
    uint8_t backColor[4];            // 148
    uint8_t foreColor[4];            // 152
    uint32_t hostSig;                // 156
    int16_t imageMode;               // 160
    uint8_t reserved162[2];
    int32_t imageHRes, imageVRes;    // 164
    // H comes first in these pairs, whereas rectangles begin with top.
    int32_t floatCoordH, floatCoordV; // 172
    int32_t wholeSizeH, wholeSizeV;  // 180
    int32_t monitor[10];             // 188
    uint8_t supportsDummyChannels;   // 228
    uint8_t supportsAlternateLayouts; // 229
    int16_t wantLayout, filterCase;  // 230
    int16_t dummyPlaneValue;         // 234
    uint8_t supportsAbsolute;        // 236
    uint8_t wantsAbsolute;           // 237
    uint8_t supportsPadding;         // 238
    uint8_t reserved239;
    int16_t inputPadding, outputPadding; // 240
    int16_t maskPadding;             // 244
    uint8_t samplingSupport;         // 246
    uint8_t reserved247;
    int32_t inputRate, maskRate;     // 248
    // Nineteen 16-bit values end at 294 (256 + 38), and two reserved bytes round that up to 296.
    // The order inside the array is part of the format, though the assertions see just its start.
    int16_t planeCounts[19];         // 256: inLayerPlanes ... outPostDummyPlanes
    uint8_t reserved294[2];
    int16_t descriptorParametersVersion, playInfo; // 296
    int16_t recordInfo;              // 300
    uint8_t reserved302[2];
    uint64_t descriptor;             // 304
    // Has to keep its 256 bytes: 312 + 256 = 568 is where plugInRef is expected.
    uint8_t reserved312[256];        // 312: neither end uses them
    uint64_t plugInRef;              // 568
    int32_t depth;                   // 576
    uint8_t reserved580[4];
    uint64_t iCCprofileData;         // 584
    int32_t iCCprofileSize;          // 592
    uint8_t canUseICCProfiles;       // 596
    // Rounds 597 up to 600, a multiple of 8, so the 64-bit alignment adds no hidden tail.
    uint8_t reserved597[3];
};
// The size alone would miss two fields of equal width changing places: swapping width and height
// still gives 600 bytes, and the check of height at 52 catches it.
static_assert(sizeof(FilterRecordMsg) == 600);
static_assert(offsetof(FilterRecordMsg, data) == 8 && offsetof(FilterRecordMsg, result) == 16);
static_assert(offsetof(FilterRecordMsg, present) == 24 && offsetof(FilterRecordMsg, descriptorParameters) == 32);
static_assert(offsetof(FilterRecordMsg, parameters) == 40 && offsetof(FilterRecordMsg, width) == 48);
static_assert(offsetof(FilterRecordMsg, height) == 52 && offsetof(FilterRecordMsg, planes) == 56);
static_assert(offsetof(FilterRecordMsg, filterRect) == 60 && offsetof(FilterRecordMsg, background) == 76);
static_assert(offsetof(FilterRecordMsg, foreground) == 82 && offsetof(FilterRecordMsg, inRect) == 88);
static_assert(offsetof(FilterRecordMsg, inLoPlane) == 104 && offsetof(FilterRecordMsg, outRect) == 108);
static_assert(offsetof(FilterRecordMsg, outLoPlane) == 124 && offsetof(FilterRecordMsg, isFloating) == 128);
static_assert(offsetof(FilterRecordMsg, haveMask) == 129 && offsetof(FilterRecordMsg, autoMask) == 130);
static_assert(offsetof(FilterRecordMsg, maskRect) == 132 && offsetof(FilterRecordMsg, backColor) == 148);
static_assert(offsetof(FilterRecordMsg, foreColor) == 152 && offsetof(FilterRecordMsg, hostSig) == 156);
static_assert(offsetof(FilterRecordMsg, imageMode) == 160 && offsetof(FilterRecordMsg, imageHRes) == 164);
static_assert(offsetof(FilterRecordMsg, floatCoordH) == 172 && offsetof(FilterRecordMsg, floatCoordV) == 176);
static_assert(offsetof(FilterRecordMsg, wholeSizeH) == 180 && offsetof(FilterRecordMsg, monitor) == 188);
static_assert(offsetof(FilterRecordMsg, supportsDummyChannels) == 228 && offsetof(FilterRecordMsg, wantLayout) == 230);
static_assert(offsetof(FilterRecordMsg, dummyPlaneValue) == 234 && offsetof(FilterRecordMsg, supportsAbsolute) == 236);
static_assert(offsetof(FilterRecordMsg, supportsPadding) == 238 && offsetof(FilterRecordMsg, inputPadding) == 240);
static_assert(offsetof(FilterRecordMsg, maskPadding) == 244 && offsetof(FilterRecordMsg, samplingSupport) == 246);
static_assert(offsetof(FilterRecordMsg, inputRate) == 248 && offsetof(FilterRecordMsg, planeCounts) == 256);
static_assert(offsetof(FilterRecordMsg, descriptorParametersVersion) == 296 && offsetof(FilterRecordMsg, playInfo) == 298);
static_assert(offsetof(FilterRecordMsg, recordInfo) == 300 && offsetof(FilterRecordMsg, descriptor) == 304);
static_assert(offsetof(FilterRecordMsg, reserved312) == 312 && offsetof(FilterRecordMsg, plugInRef) == 568);
static_assert(offsetof(FilterRecordMsg, depth) == 576 && offsetof(FilterRecordMsg, iCCprofileData) == 584);
static_assert(offsetof(FilterRecordMsg, iCCprofileSize) == 592 && offsetof(FilterRecordMsg, canUseICCProfiles) == 596);

// S2M_Return after Parameters, Prepare, Start, Continue or Finish.
struct SelectorReturnMsg {
    uint32_t size;
    uint32_t reserved4;
    int64_t data;                    // 8
    int16_t result;                  // 16
    uint8_t reserved18[6];
    uint64_t parameters;             // 24
    // The fields from inRect to outHiPlane sit 56 bytes earlier than in FilterRecordMsg (32
    // against 88), but a longer block copy would go wrong: the next byte there, 128, is
    // isFloating, while 72 here is autoMask.
    RpcRect32 inRect;                // 32
    int16_t inLoPlane, inHiPlane;    // 48
    RpcRect32 outRect;               // 52
    int16_t outLoPlane, outHiPlane;  // 68
    uint8_t autoMask;                // 72
    uint8_t reserved73[3];
    RpcRect32 maskRect;              // 76
    int16_t wantLayout;              // 92
    int16_t dummyPlaneValue;         // 94
    uint8_t wantsAbsolute;           // 96
    uint8_t reserved97;
    int16_t inputPadding, outputPadding; // 98
    int16_t maskPadding;             // 102
    int32_t inputRate, maskRate;     // 104
    // Four named fields here, where FilterRecordMsg holds its plane counts in one array;
    // outPostDummyPlanes is that array's last element, index 18.
    int16_t inPreDummyPlanes, inPostDummyPlanes, outPreDummyPlanes, outPostDummyPlanes; // 112
    int16_t descriptorParametersVersion; // 120: not applied
    int16_t playInfo;                // 122
    int16_t recordInfo;              // 124
    uint8_t reserved126[2];
    uint64_t descriptorToken;        // 128: the child's own; not applied
    // The form copyPascalString copies. At length 255 the last character is byte 391 and no zero
    // follows, so readers must go by the length byte.
    unsigned char errorText[256];    // 136: length byte, then up to 255 characters
};
static_assert(sizeof(SelectorReturnMsg) == 392);
static_assert(offsetof(SelectorReturnMsg, data) == 8 && offsetof(SelectorReturnMsg, result) == 16);
static_assert(offsetof(SelectorReturnMsg, parameters) == 24 && offsetof(SelectorReturnMsg, inRect) == 32);
static_assert(offsetof(SelectorReturnMsg, inLoPlane) == 48 && offsetof(SelectorReturnMsg, outRect) == 52);
static_assert(offsetof(SelectorReturnMsg, outLoPlane) == 68 && offsetof(SelectorReturnMsg, autoMask) == 72);
static_assert(offsetof(SelectorReturnMsg, maskRect) == 76 && offsetof(SelectorReturnMsg, wantLayout) == 92);
static_assert(offsetof(SelectorReturnMsg, dummyPlaneValue) == 94 && offsetof(SelectorReturnMsg, wantsAbsolute) == 96);
static_assert(offsetof(SelectorReturnMsg, inputPadding) == 98 && offsetof(SelectorReturnMsg, maskPadding) == 102);
static_assert(offsetof(SelectorReturnMsg, inputRate) == 104 && offsetof(SelectorReturnMsg, inPreDummyPlanes) == 112);
static_assert(offsetof(SelectorReturnMsg, descriptorParametersVersion) == 120);
static_assert(offsetof(SelectorReturnMsg, playInfo) == 122 && offsetof(SelectorReturnMsg, recordInfo) == 124);
static_assert(offsetof(SelectorReturnMsg, descriptorToken) == 128 && offsetof(SelectorReturnMsg, errorText) == 136);

// M2S_Automation: the host's automation call.
struct AutomationMsg {
    uint32_t size;
    uint32_t reserved4;
    // Takes offset 8, where the filter records hold data, so a reader has to know the message code
    // before it picks a struct.
    char caller[64];        // 8
    char selector[64];      // 72
    uint64_t self;          // 136
    uint64_t globals;       // 144
    int32_t playInfo;       // 152
    int32_t recordInfo;     // 156
    uint64_t descriptor;    // 160
    // One byte here but a 32-bit word in AutomationFinishMsg, so the flag has to be converted, not
    // copied with its neighbours.
    uint8_t hasParameters;  // 168
    uint8_t reserved169[7];
};
static_assert(sizeof(AutomationMsg) == 176);
static_assert(offsetof(AutomationMsg, caller) == 8 && offsetof(AutomationMsg, selector) == 72);
static_assert(offsetof(AutomationMsg, self) == 136 && offsetof(AutomationMsg, globals) == 144);
static_assert(offsetof(AutomationMsg, playInfo) == 152 && offsetof(AutomationMsg, recordInfo) == 156);
static_assert(offsetof(AutomationMsg, descriptor) == 160 && offsetof(AutomationMsg, hasParameters) == 168);

// S2M_AutomationFinish: the automation call's answer; the plug-in reads only
// the result.
struct AutomationFinishMsg {
    uint32_t size;
    uint32_t reserved4;
    uint64_t descriptor;    // 8
    uint32_t hasParameters; // 16
    int32_t recordInfo;     // 20
    // Spans 24 to 39 to hold result at 40; with reserved44 the record ends at 48, a multiple of
    // its 8-byte alignment.
    uint8_t reserved24[16];
    // 32 bits wide at 40, unlike the 16-bit result at 16 in the filter records.
    int32_t result;         // 40
    uint32_t reserved44;
};
static_assert(sizeof(AutomationFinishMsg) == 48);
static_assert(offsetof(AutomationFinishMsg, descriptor) == 8 && offsetof(AutomationFinishMsg, hasParameters) == 16);
static_assert(offsetof(AutomationFinishMsg, recordInfo) == 20 && offsetof(AutomationFinishMsg, result) == 40);
