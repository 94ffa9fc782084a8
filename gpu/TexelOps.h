#pragma once
// Texel work of the uploads: format conversion, the next mipmap level and
// the single-colour test.

#include <cstdint>

namespace Vorla {
namespace GPU {

class GLTexture;

// Converts width x height texels from the packed source into the strided
// destination. Pairs: 0, 1, 2 and 6 into 7, 0 and 1 into 2; any other pair
// ends the process.
void ConvertTexels(uint8_t* dst, int dstFormat, int dstRowBytes, const uint8_t* src, int width, int height,
                   int srcFormat);

// The next level of a packed width x height source: each byte is the
// rounded mean of its 2 x 2 (or, one texel wide or high, 2) source bytes.
void DownsampleTexels(uint8_t* dst, int dstRowBytes, const uint8_t* src, int width, int height, int format);

// Whether the texture's width x height texels are one colour: 0 no, 1 one
// colour, -1 identical fully transparent texels, -2 fully transparent texels
// of differing colour. The key names the colour.
int DetectUniform(uint32_t* key, const uint8_t* src, const GLTexture& texture, int format);

} // namespace GPU
} // namespace Vorla
