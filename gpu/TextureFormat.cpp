/*
 * Looks up GL parameters, texel size and alpha by format number. A bad index is fatal for the
 * parameters but gives 0 or false for the other two, so those may be asked about kNoTextureFormat.
 */
#include "gpu/TextureFormat.h"

#include <QtGlobal>

namespace Vorla {
namespace GPU {

namespace {
// Formats 6 and 7 share their GL parameters and differ only in kAlphaMask.
const TextureFormatGL kFormats[kTextureFormatCount] = {
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
};
// Formats 0, 2, 4, 5 and 7 carry alpha.
const unsigned kAlphaMask = 0xB5;
} // namespace

const TextureFormatGL& TextureFormatInfo(int index)
{
    if (index < 0 || index >= kTextureFormatCount)
        qFatal("unknown the texture format: %d\n", index);
    return kFormats[index];
}

int TextureFormatBytes(int index)
{
    return index >= 0 && index < kTextureFormatCount ? kFormats[index].bytes : 0;
}

bool TextureFormatHasAlpha(int index)
{
    // For index 3 the shift gives 0x16, whose low bit is 0: no alpha.
    return index >= 0 && index < kTextureFormatCount && ((kAlphaMask >> index) & 1u) != 0;
}

} // namespace GPU
} // namespace Vorla
