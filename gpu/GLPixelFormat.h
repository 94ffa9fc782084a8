#pragma once
// The pixel format a GPU widget asks for and the one its context was granted.

#include <cstdint>

namespace Vorla {
namespace GPU {

struct GLPixelFormat {
    int32_t width = -1;        // -1: take from the screen
    int32_t height = -1;       // -1: take from the screen
    int32_t colorBits = -1;    // -1: take from the screen
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t alphaBits = 0;
    bool followWidgetSize = false;
    bool doubleBuffer = false;
    bool vsync = false;        // swap interval 1; only without followWidgetSize
    int32_t depthBits = -1;    // -1: chosen by NormalizeDepthStencil
    int32_t stencilBits = -1;  // -1: chosen by NormalizeDepthStencil
};

} // namespace GPU
} // namespace Vorla
