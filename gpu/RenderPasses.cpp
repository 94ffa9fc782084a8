// The fixed-function set-ups of the GPU widget.

#include "gpu/GLExtensions.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

namespace Vorla {
namespace GPU {

namespace {

void selectUnit(int unit)
{
    if (auto fn = glExt().glActiveTextureARB)
        fn(GLenum(GL_TEXTURE0_ARB + unit));
}

} // namespace

void GPUWidget::InitGLState()
{
    glClearDepth(1.0);
    glClearStencil(0);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // Without the unit selector only unit 0 can be reached.
    const int units = glExt().glActiveTextureARB && CurrentCaps() ? CurrentCaps()->maxTextureUnits : 1;
    for (int unit = 0; unit < units; ++unit) {
        selectUnit(unit);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    selectUnit(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

} // namespace GPU
} // namespace Vorla
