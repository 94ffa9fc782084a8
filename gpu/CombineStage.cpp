/*
 * Programs the fixed-function texture environment of the active unit and wraps the multitexture
 * calls around it. A stage is written as a colour half and an alpha half, both through applyHalf,
 * which takes its parameter names from the ARB or the EXT table. Since the state belongs to the
 * active unit, SelectTextureUnit has to come before the combine, colour and reset calls meant for
 * that unit.
 */
#include "gpu/CombineStage.h"

#include "gpu/GLExtensions.h"
#include "gpu/GPUCaps.h"

namespace Vorla {
namespace GPU {

namespace {

// The parameter names of one combine extension.
struct CombineNames {
    // In the arrays below the first index is the half, 0 for colour and 1 for alpha, and the
    // second is the argument number.
    GLenum combine;
    GLenum function[2];       // colour, alpha
    GLenum source[2][3];
    GLenum operand[2][3];
    GLenum scale[2];
};

constexpr CombineNames kARBNames = {
    GL_COMBINE_ARB,
    {GL_COMBINE_RGB_ARB, GL_COMBINE_ALPHA_ARB},
    {{GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB},
     {GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB}},
    {{GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB},
     {GL_OPERAND0_ALPHA_ARB, GL_OPERAND1_ALPHA_ARB, GL_OPERAND2_ALPHA_ARB}},
    {GL_RGB_SCALE_ARB, GL_ALPHA_SCALE},
};

constexpr CombineNames kEXTNames = {
    GL_COMBINE_EXT,
    {GL_COMBINE_RGB_EXT, GL_COMBINE_ALPHA_EXT},
    {{GL_SOURCE0_RGB_EXT, GL_SOURCE1_RGB_EXT, GL_SOURCE2_RGB_EXT},
     {GL_SOURCE0_ALPHA_EXT, GL_SOURCE1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT}},
    {{GL_OPERAND0_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_OPERAND2_RGB_EXT},
     {GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT}},
    {GL_RGB_SCALE_EXT, GL_ALPHA_SCALE},
};

const CombineNames& namesFor(uint32_t extensions)
{
    // EXT is the fallback whenever the ARB bit is missing; the EXT bit itself is not tested, so
    // callers must know that combining is available.
    return (extensions & kExtARBCombine) ? kARBNames : kEXTNames;
}

int argumentCount(GLenum function)
{
    switch (function) {
    case GL_REPLACE:
        return 1;
    case GL_INTERPOLATE:
        return 3;
    // Covers the two-argument functions such as GL_MODULATE. A three-argument function other than
    // GL_INTERPOLATE would need its own case, or its third argument would be dropped.
    default:
        return 2;
    }
}

// The alpha half accepts only alpha operands, so GL_SRC_COLOR becomes GL_SRC_ALPHA and the
// inverted form likewise. This lets one CombineSource such as kTexColor serve both halves.
GLenum alphaOperand(GLenum operand)
{
    if (operand == GL_SRC_COLOR)
        return GL_SRC_ALPHA;
    if (operand == GL_ONE_MINUS_SRC_COLOR)
        return GL_ONE_MINUS_SRC_ALPHA;
    return operand;
}

// half 0: colour, 1: alpha.
void applyHalf(const CombineArgs& args, int half, uint32_t extensions)
{
    const CombineNames& n = namesFor(extensions);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(n.combine));
    glTexEnvi(GL_TEXTURE_ENV, n.function[half], GLint(args.function));
    const int used = argumentCount(args.function);
    const GLenum unusedOperand = half == 0 ? GL_SRC_COLOR : GL_SRC_ALPHA;
    // All three arguments are written each time. For GL_REPLACE only argument 0 comes from args,
    // while 1 and 2 are set to GL_PREVIOUS with the half's plain operand.
    for (int i = 0; i < 3; ++i) {
        GLenum source = GL_PREVIOUS;
        GLenum operand = unusedOperand;
        if (i < used) {
            source = args.source[i].source;
            operand = half == 0 ? args.source[i].operand : alphaOperand(args.source[i].operand);
        }
        glTexEnvi(GL_TEXTURE_ENV, n.source[half][i], GLint(source));
        glTexEnvi(GL_TEXTURE_ENV, n.operand[half][i], GLint(operand));
    }
    glTexEnvf(GL_TEXTURE_ENV, n.scale[half], 1.0f);
}

} // namespace

void ApplyColorCombine(const CombineArgs& args, uint32_t extensions)
{
    applyHalf(args, 0, extensions);
}

void ApplyAlphaCombine(const CombineArgs& args, uint32_t extensions)
{
    applyHalf(args, 1, extensions);
}

void ApplyCombineStage(const CombineStage& stage, uint32_t extensions)
{
    ApplyColorCombine(stage.color, extensions);
    ApplyAlphaCombine(stage.alpha, extensions);
}

void SetEnvColor(float r, float g, float b, float a)
{
    // This is the colour that GL_CONSTANT sources read.
    const GLfloat c[4] = {r, g, b, a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
}

void SelectTextureUnit(int unit)
{
    // Without the entry point the call does nothing, and the current unit stays active.
    if (auto fn = glExt().glActiveTextureARB)
        fn(GLenum(GL_TEXTURE0_ARB + unit));
}

void UnitTexCoord(int unit, float s, float t)
{
    // Without multitexturing only unit 0 has coordinates, so those for higher units are dropped.
    if (auto fn = glExt().glMultiTexCoord2fARB)
        fn(GLenum(GL_TEXTURE0_ARB + unit), s, t);
    else if (unit == 0)
        glTexCoord2f(s, t);
}

void ResetTextureUnit()
{
    // Only the active unit is reset; after a pass with several units, select and reset each one.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

} // namespace GPU
} // namespace Vorla
