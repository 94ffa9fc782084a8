#include "gpu/TextureFormat.h"

#include <QtGlobal>

namespace Vorla {
namespace GPU {

namespace {
const TextureFormatGL kFormats[kTextureFormatCount] = {
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
};
const int kBytes[kTextureFormatCount] = {1, 1, 2, 2, 2, 2, 4, 4};
// Formats 0, 2, 4, 5 and 7 carry alpha.
const unsigned kAlphaMask = 0xB5;
} // namespace

const TextureFormatGL& TextureFormatParameters(int index)
{
    if (index < 0 || index >= kTextureFormatCount)
        qFatal("Texture format %d out of range", index);
    return kFormats[index];
}

int TextureFormatBytes(int index)
{
    return index >= 0 && index < kTextureFormatCount ? kBytes[index] : 0;
}

bool TextureFormatHasAlpha(int index)
{
    return index >= 0 && index < kTextureFormatCount && ((kAlphaMask >> index) & 1u) != 0;
}

} // namespace GPU
} // namespace Vorla
