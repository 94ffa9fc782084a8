/*
 * Prepares texels for upload: it converts between formats, halves an image for the next mipmap
 * level and finds tiles of a single colour. The three functions are independent and keep no state.
 * They read the source as packed rows of width times the format's texel size, while the two
 * writers step through the destination by its own row size, which may be larger.
 */
#include "gpu/TexelOps.h"

#include "gpu/GLTexture.h"
#include "gpu/TextureFormat.h"

#include <QtGlobal>

#include <cstring>

namespace Vorla {
namespace GPU {

namespace {

// Writes blue first, the byte order in memory of a little-endian 0xAARRGGBB value.
inline void put32(uint8_t* p, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

// A little-endian texel (the host is little-endian).
inline uint32_t get32(const uint8_t* p)
{
    // Copying the bytes avoids an unaligned read and breaks no aliasing rule.
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void ConvertTexels(uint8_t* dst, int dstFormat, int dstRowBytes, const uint8_t* src, int width, int height,
                   int srcFormat)
{
    const int srcRow = width * TextureFormatBytes(srcFormat);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t(y) * srcRow;
        uint8_t* d = dst + size_t(y) * dstRowBytes;
        if (dstFormat == 7) {
            // Alpha alone becomes white with that alpha, grey is repeated in all three colours,
            // and sources without alpha become opaque. Grey 100 with alpha 50 gives the bytes 100,
            // 100, 100, 50.
            switch (srcFormat) {
            case 0:
                for (int x = 0; x < width; ++x)
                    put32(d + 4 * x, 255, 255, 255, s[x]);
                continue;
            case 1:
                for (int x = 0; x < width; ++x)
                    put32(d + 4 * x, s[x], s[x], s[x], 255);
                continue;
            case 2:
                for (int x = 0; x < width; ++x)
                    put32(d + 4 * x, s[2 * x], s[2 * x], s[2 * x], s[2 * x + 1]);
                continue;
            case 6:
                for (int x = 0; x < width; ++x)
                    put32(d + 4 * x, s[4 * x], s[4 * x + 1], s[4 * x + 2], 255);
                continue;
            default:
                break;
            }
        } else if (dstFormat == 2) {
            switch (srcFormat) {
            case 1:
                for (int x = 0; x < width; ++x) {
                    d[2 * x] = s[x];
                    d[2 * x + 1] = 255;
                }
                continue;
            case 0:
                for (int x = 0; x < width; ++x) {
                    d[2 * x] = 255;
                    d[2 * x + 1] = s[x];
                }
                continue;
            default:
                break;
            }
        }
        // A supported pair leaves its case with continue, so only an unsupported one gets here, at
        // its first row.
        qFatal("Unsupported convertion texture format (source: %d, destination: %d)\n", srcFormat, dstFormat);
    }
}

void DownsampleTexels(uint8_t* dst, int dstRowBytes, const uint8_t* src, int width, int height, int format)
{
    const int bytes = TextureFormatBytes(format);
    const int srcRow = width * bytes;
    // Halves round down but never reach 0: a width of 5 gives 2, and the fifth column is not read.
    const int w = width > 1 ? width / 2 : 1;
    const int h = height > 1 ? height / 2 : 1;
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < w; ++x) {
            for (int b = 0; b < bytes; ++b) {
                if (width > 1 && height > 1) {
                    const uint8_t* s = src + size_t(2 * y) * srcRow + size_t(2 * x) * bytes + b;
                    // Adding 2 before dividing rounds to nearest: 0, 0, 1 and 1 give 4 / 4 = 1,
                    // where plain division would give 0.
                    d[x * bytes + b] = uint8_t((s[0] + s[bytes] + s[srcRow] + s[srcRow + bytes] + 2) / 4);
                } else if (width == 1) {
                    // One texel wide: only the two rows are averaged.
                    const uint8_t* s = src + size_t(2 * y) * srcRow + b;
                    d[b] = uint8_t((s[0] + s[srcRow] + 1) / 2);
                } else {
                    const uint8_t* s = src + size_t(2 * x) * bytes + b;
                    d[x * bytes + b] = uint8_t((s[0] + s[bytes] + 1) / 2);
                }
            }
        }
    }
}

int DetectUniform(uint32_t* key, const uint8_t* src, const GLTexture& texture, int format)
{
    // The texel count comes from the texture, so src must hold that many packed texels. No texels
    // means no colour, and the key is left unset.
    const size_t count = size_t(texture.width) * size_t(texture.height);
    if (count == 0)
        return 0;
    switch (format) {
    case 0:
    case 1: {
        const uint8_t v = src[0];
        for (size_t i = 1; i < count; ++i)
            if (src[i] != v)
                return 0;
        if (format == 0) {
            *key = uint32_t(v) << 24;
            // Alpha 0 throughout is reported as fully transparent.
            return v == 0 ? -1 : 1;
        }
        *key = 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | v;
        return 1;
    }
    case 2: {
        const uint8_t g0 = src[0];
        const uint8_t a0 = src[1];
        // A transparent first texel requires all others to be transparent too; the greys may
        // differ and only decide between -1 and -2.
        if (a0 == 0) {
            bool equal = true;
            for (size_t i = 1; i < count; ++i) {
                if (src[2 * i + 1] != 0)
                    return 0;
                if (src[2 * i] != g0)
                    equal = false;
            }
            const uint8_t g1 = count > 1 ? src[2] : g0;
            *key = uint32_t(g0) | uint32_t(g1) << 8 | uint32_t(g1) << 16;
            return equal ? -1 : -2;
        }
        for (size_t i = 1; i < count; ++i)
            if (src[2 * i] != g0 || src[2 * i + 1] != a0)
                return 0;
        *key = uint32_t(a0) << 24 | uint32_t(g0) << 16 | uint32_t(g0) << 8 | g0;
        return 1;
    }
    case 6:
    case 7: {
        const uint32_t first = get32(src);
        if ((first >> 24) == 0) {
            // Differing invisible colours still count as transparent; the key is then white with
            // alpha 0 instead of the first texel.
            bool equal = true;
            for (size_t i = 1; i < count; ++i) {
                const uint32_t t = get32(src + 4 * i);
                if ((t >> 24) != 0)
                    return 0;
                if (t != first)
                    equal = false;
            }
            *key = equal ? first : 0x00FFFFFFu;
            return equal ? -1 : -2;
        }
        for (size_t i = 1; i < count; ++i)
            if (get32(src + 4 * i) != first)
                return 0;
        *key = first;
        return 1;
    }
    default:
        // The remaining formats are never reported as uniform.
        return 0;
    }
}

} // namespace GPU
} // namespace Vorla
