#pragma once
// Records of the host-service requests and the common replies. Little-endian;
// the leading uint32 holds the record's own length; host handles travel as
// their 64-bit values.

#include <cstddef>
#include <cstdint>

// One 32-bit value: M2S_Boolean, M2S_Int32 (also the length of the recorded
// parameters answering S2M_ReadParameters), S2M_NewPIHandle (the size),
// S2M_CountPIResources (the type), S2M_WriteParameters (the text's length).
struct ValueMsg {
    uint32_t size = sizeof(ValueMsg);
    int32_t value = 0;
};
static_assert(sizeof(ValueMsg) == 8 && offsetof(ValueMsg, value) == 4);

// M2S_Handle (also the answer to S2M_WriteParameters) and the handle requests
// (dispose, size, load, store).
struct HandleMsg {
    uint32_t size = sizeof(HandleMsg);
    uint32_t reserved4 = 0;
    uint64_t handle = 0;
};
static_assert(sizeof(HandleMsg) == 16 && offsetof(HandleMsg, handle) == 8);

struct SetHandleSizeMsg {
    uint32_t size = sizeof(SetHandleSizeMsg);
    uint32_t reserved4 = 0;
    uint64_t handle = 0;
    int32_t newSize = 0;
    uint32_t reserved20 = 0;
};
static_assert(sizeof(SetHandleSizeMsg) == 24 && offsetof(SetHandleSizeMsg, newSize) == 16);

// S2M_GetPIResource, S2M_DeletePIResource.
struct ResourceMsg {
    uint32_t size = sizeof(ResourceMsg);
    uint32_t type = 0;
    int16_t index = 0;
    uint16_t reserved10 = 0;
};
static_assert(sizeof(ResourceMsg) == 12 && offsetof(ResourceMsg, index) == 8);

struct AddResourceMsg {
    uint32_t size = sizeof(AddResourceMsg);
    uint32_t reserved4 = 0;
    uint64_t handle = 0;
    uint32_t type = 0;
    uint32_t reserved20 = 0;
};
static_assert(sizeof(AddResourceMsg) == 24 && offsetof(AddResourceMsg, type) == 16);

// S2M_Progress.
struct ProgressMsg {
    uint32_t size = sizeof(ProgressMsg);
    uint32_t reserved4 = 0;
    int32_t done = 0;
    int32_t total = 0;
};
static_assert(sizeof(ProgressMsg) == 16 && offsetof(ProgressMsg, done) == 8 && offsetof(ProgressMsg, total) == 12);

// S2M_GetProperty, S2M_SetProperty, M2S_PropertyReply.
struct PropertyMsg {
    uint32_t size = sizeof(PropertyMsg);
    uint32_t reserved4 = 0;
    uint32_t signature = 0;
    uint32_t key = 0;
    int32_t index = 0;
    int32_t simple = 0;
    uint64_t complex = 0;
    int16_t result = 0;
    uint8_t reserved34[6] = {};
};
static_assert(sizeof(PropertyMsg) == 40);
static_assert(offsetof(PropertyMsg, signature) == 8 && offsetof(PropertyMsg, simple) == 20);
static_assert(offsetof(PropertyMsg, complex) == 24 && offsetof(PropertyMsg, result) == 32);

// S2M_ColorServicesReq, M2S_ColorServicesReply.
struct ColorServicesMsg {
    uint32_t size = sizeof(ColorServicesMsg);
    uint32_t reserved4 = 0;
    int16_t result = 0;
    int16_t selector = 0;
    int16_t sourceSpace = 0;
    int16_t resultSpace = 0;
    uint8_t gamutValid = 0;
    uint8_t inGamut = 0;
    int16_t components[4] = {};
    int16_t reserved26 = 0;
    int32_t specialColor = 0;
    int32_t pointH = 0; // the host's point is 16-bit: the program sends it widened
    int32_t pointV = 0;
    unsigned char prompt[256] = {};
};
static_assert(sizeof(ColorServicesMsg) == 296);
static_assert(offsetof(ColorServicesMsg, result) == 8 && offsetof(ColorServicesMsg, selector) == 10);
static_assert(offsetof(ColorServicesMsg, resultSpace) == 14 && offsetof(ColorServicesMsg, gamutValid) == 16);
static_assert(offsetof(ColorServicesMsg, components) == 18 && offsetof(ColorServicesMsg, specialColor) == 28);
static_assert(offsetof(ColorServicesMsg, pointH) == 32 && offsetof(ColorServicesMsg, pointV) == 36);
static_assert(offsetof(ColorServicesMsg, prompt) == 40);

// The rectangles of the filter record a request names.
enum { RPC_InRect = 0, RPC_OutRect = 1, RPC_MaskRect = 2 };

// S2M_GetRectData, S2M_SetRectData: edges as x0 left, y0 top, y1 bottom,
// x1 right (exclusive), a plane range and the rectangle number.
struct RectDataMsg {
    uint32_t size = sizeof(RectDataMsg);
    uint32_t reserved4 = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;
    int32_t x1 = 0;
    int8_t firstPlane = 0;
    int8_t lastPlane = 0;
    uint8_t rectNumber = 0; // RPC_InRect, RPC_OutRect or RPC_MaskRect
    uint8_t zero27 = 0;
    uint32_t reserved28 = 0;
};
static_assert(sizeof(RectDataMsg) == 32);
static_assert(offsetof(RectDataMsg, x0) == 8 && offsetof(RectDataMsg, y0) == 12 && offsetof(RectDataMsg, y1) == 16);
static_assert(offsetof(RectDataMsg, x1) == 20 && offsetof(RectDataMsg, firstPlane) == 24);
static_assert(offsetof(RectDataMsg, lastPlane) == 25 && offsetof(RectDataMsg, rectNumber) == 26);
