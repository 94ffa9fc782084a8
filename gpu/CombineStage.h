#pragma once
// One texture-environment combine stage of the fixed-function passes, and the
// texture-unit helpers they share. A stage always writes every argument of
// both halves, so no setting of an earlier pass leaks into the next one.

#include <QtGui/qopengl.h>

#include <cstdint>

namespace Vorla {
namespace GPU {

// One argument of a combine function: a source (GL_TEXTURE, GL_PREVIOUS,
// GL_CONSTANT, ...) and its operand.
struct CombineSource {
    GLenum source;
    GLenum operand;
};

// One half (colour or alpha) of a stage.
struct CombineArgs {
    GLenum function;            // GL_REPLACE, GL_MODULATE, GL_INTERPOLATE, ...
    CombineSource source[3];    // arguments the function does not use are ignored
    GLfloat scale = 1.0f;
};

struct CombineStage {
    CombineArgs color;
    CombineArgs alpha;
};

// The arguments of the functions the passes use. Alpha halves may be
// written with colour operands; they are mapped to the alpha ones.
constexpr CombineSource kTexColor{GL_TEXTURE, GL_SRC_COLOR};
constexpr CombineSource kTexAlpha{GL_TEXTURE, GL_SRC_ALPHA};
constexpr CombineSource kTexInvAlpha{GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA};
constexpr CombineSource kPrevColor{GL_PREVIOUS, GL_SRC_COLOR};
constexpr CombineSource kPrevAlpha{GL_PREVIOUS, GL_SRC_ALPHA};
constexpr CombineSource kConstColor{GL_CONSTANT, GL_SRC_COLOR};
constexpr CombineSource kConstAlpha{GL_CONSTANT, GL_SRC_ALPHA};

constexpr CombineArgs Replace(CombineSource a)
{
    return CombineArgs{GL_REPLACE, {a, kPrevColor, kPrevColor}, 1.0f};
}
constexpr CombineArgs Modulate(CombineSource a, CombineSource b)
{
    return CombineArgs{GL_MODULATE, {a, b, kPrevColor}, 1.0f};
}
// a x c + b x (1 - c)
constexpr CombineArgs Interpolate(CombineSource a, CombineSource b, CombineSource c)
{
    return CombineArgs{GL_INTERPOLATE, {a, b, c}, 1.0f};
}

// Writes a half of the active unit's environment; the mode becomes
// GL_COMBINE. The ARB or EXT names follow the caps' extension bits.
void ApplyColorCombine(const CombineArgs& args, uint32_t extensions);
void ApplyAlphaCombine(const CombineArgs& args, uint32_t extensions);
void ApplyCombineStage(const CombineStage& stage, uint32_t extensions);

// The environment colour of the active unit.
void SetEnvColor(float r, float g, float b, float a);

// Selects unit 0, 1, ... as the active texture unit.
void SelectTextureUnit(int unit);
// Texture coordinates of a unit for the next vertex.
void UnitTexCoord(int unit, float s, float t);
// The active unit back to plain: mode GL_REPLACE, no texture bound, 2D
// texturing off.
void ResetTextureUnit();

} // namespace GPU
} // namespace Vorla
