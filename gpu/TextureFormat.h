#pragma once
// The eight texture pixel formats and their GL parameters.

#include <QtGui/qopengl.h>

namespace Vorla {
namespace GPU {

// Index 8 marks a texture without a format.
enum { kTextureFormatCount = 8, kNoTextureFormat = 8 };

struct TextureFormatGL {
    GLint internalFormat;
    GLenum format;
    GLenum type;
    int bytes;
};

// GL parameters of formats 0-7; any other index ends the process.
const TextureFormatGL& TextureFormatInfo(int index);
// Bytes per texel, 0 above 7.
int TextureFormatBytes(int index);
// Whether the format carries alpha, false above 7.
bool TextureFormatHasAlpha(int index);

} // namespace GPU
} // namespace Vorla
