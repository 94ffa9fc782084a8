// The fixed-function set-ups of the GPU widget: the defaults of a new
// context, the tile passes of the image items, the depth mask of the partial
// redraw and the line and fill passes of the decorations.

#include "gpu/CombineStage.h"
#include "gpu/GLExtensions.h"
#include "gpu/GLTexture.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/TextureFormat.h"

#include <cmath>

namespace Vorla {
namespace GPU {

namespace {

// Texture coordinates are pulled back by about a thirtieth of a texel so that
// at whole zoom factors, where pixel centres fall on texel edges, nearest
// sampling picks the texel the pixel lies on.
constexpr double kTexelShift = -0.033;
// Opacities and colour alphas below this draw nothing.
constexpr float kMinAlpha = 1e-5f;
// Line vertices move 3/8 pixel into the pixel they name, so that whole
// coordinates rasterise onto that pixel.
constexpr float kLineOffset = 0.375f;

float clampUnit(double v)
{
    if (!(v > 0.0))
        return 0.0f;
    return v < 1.0 ? float(v) : 1.0f;
}

bool usableTexture(const GLTexture* texture)
{
    return texture && texture->IsCreated() && texture->width > 0 && texture->height > 0;
}

// Texture coordinates of the four corners of a quad.
struct CornerCoords {
    float s[4];
    float t[4];
};

CornerCoords tileCoords(const GLTexture& texture, const ISize& content)
{
    const float s0 = float(kTexelShift / texture.width);
    const float s1 = float((content.width + kTexelShift) / texture.width);
    const float t0 = float(kTexelShift / texture.height);
    const float t1 = float((content.height + kTexelShift) / texture.height);
    return {{s0, s1, s1, s0}, {t0, t0, t1, t1}};
}

// The pattern is anchored to the origin and repeats. The remainder is taken
// at corner 0 only and the far corner follows from the quad's extent: a
// remainder of its own would jump back wherever the wrap falls inside the
// quad and squeeze the whole pattern period into that one tile.
CornerCoords patternCoords(const FPoint* quad, const FPoint& origin, const GLTexture& pattern)
{
    const double pw = pattern.width;
    const double ph = pattern.height;
    const double s0 = std::fmod((double(quad[0].x) - origin.x) / pw, pw) + kTexelShift / pw;
    const double t0 = std::fmod((double(quad[0].y) - origin.y) / ph, ph) + kTexelShift / ph;
    const double s2 = s0 + (double(quad[2].x) - quad[0].x) / pw;
    const double t2 = t0 + (double(quad[2].y) - quad[0].y) / ph;
    return {{float(s0), float(s2), float(s2), float(s0)}, {float(t0), float(t0), float(t2), float(t2)}};
}

// One strip through corners 0, 1, 3, 2, with the coordinates of unit 0 and,
// when given, unit 1.
void drawQuad(const FPoint* quad, const CornerCoords* unit0, const CornerCoords* unit1)
{
    static const int kOrder[4] = {0, 1, 3, 2};
    glBegin(GL_TRIANGLE_STRIP);
    for (int i : kOrder) {
        if (unit0)
            UnitTexCoord(0, unit0->s[i], unit0->t[i]);
        if (unit1)
            UnitTexCoord(1, unit1->s[i], unit1->t[i]);
        glVertex2f(quad[i].x, quad[i].y);
    }
    glEnd();
}

// Binds the tile on the active unit and hands `use` the drawing of its quad
// with the tile's coordinates on unit 0.
template <class Use>
void withTile(const FPoint* quad, const ISize& content, GLTexture* texture, Use use)
{
    if (!quad || !usableTexture(texture))
        return;
    texture->Bind();
    const CornerCoords tile = tileCoords(*texture, content);
    use([&] { drawQuad(quad, &tile, nullptr); });
}

void drawOnce(const FPoint* quad, const ISize& content, GLTexture* texture)
{
    withTile(quad, content, texture, [](auto draw) { draw(); });
}

// A stage on unit 0, enabled and left active.
void unit0Stage(const CombineStage& stage, uint32_t ext)
{
    SelectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    ApplyCombineStage(stage, ext);
}

// The pattern on unit 0 as it is; unit 1 is then left active and enabled
// for the stage that puts the tile over it.
void patternThenTileUnit(GLTexture* pattern, uint32_t ext)
{
    SelectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    pattern->Bind();
    ApplyCombineStage({Replace(kTexColor), Replace(kTexAlpha)}, ext);
    SelectTextureUnit(1);
    glEnable(GL_TEXTURE_2D);
}

void blendOver()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void blendOff()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
}

// Brightens the destination by the source (d + d x m), squares it eight
// times, which pushes every value below 1 towards 0 and keeps saturated ones,
// then writes (1 - d) x m: dark over bright pixels, bright over dark ones.
// Without the squaring blend factors only the last step runs.
template <class Draw>
void contrastSequence(bool blendSquare, Draw draw)
{
    if (blendSquare) {
        glBlendFunc(GL_DST_COLOR, GL_ONE);
        draw();
        glBlendFunc(GL_ZERO, GL_DST_COLOR);
        for (int i = 0; i < 8; ++i)
            draw();
    }
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    draw();
}

void setEnvColor(const QColor& c)
{
    SetEnvColor(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
}

// The 16-bit pattern and the repeat factor (0 counts as 1) of a stipple value.
struct Stipple {
    GLushort pattern;
    GLint factor;
};

Stipple stippleOf(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const GLint factor = GLint((v >> 16) & 0xFF);
    return {GLushort(v & 0xFFFF), factor ? factor : 1};
}

// Solid lines need no stippling.
void applyStipple(const Stipple& stipple)
{
    if (stipple.pattern == 0xFFFF)
        return;
    glLineStipple(stipple.factor, stipple.pattern);
    glEnable(GL_LINE_STIPPLE);
}

void drawLinePoints(const FPoint* points, int count, bool strip)
{
    glBegin(strip ? GL_LINE_STRIP : GL_LINES);
    for (int i = 0; i < count; ++i)
        glVertex2f(points[i].x + kLineOffset, points[i].y + kLineOffset);
    glEnd();
}

// The current colour of a colour pass; false when it is too faint to draw.
bool setColour(const QColor& colour, bool* translucent)
{
    const float alpha = clampUnit(colour.alphaF());
    if (alpha < kMinAlpha)
        return false;
    glColor4f(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), alpha);
    *translucent = alpha < 1.0f;
    return true;
}

void translucentOn()
{
    glEnable(GL_ALPHA_TEST);
    blendOver();
}

void translucentOff()
{
    blendOff();
    glDisable(GL_ALPHA_TEST);
}

// Draws in the colour, blending only when it is not opaque, and puts back
// the line width, the stipple and the blending.
template <class Draw>
void colouredPass(const QColor& colour, Draw draw)
{
    bool translucent = false;
    if (!setColour(colour, &translucent))
        return;
    if (translucent)
        translucentOn();
    draw();
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    if (translucent)
        translucentOff();
}

} // namespace

uint32_t GPUWidget::CurrentExtensions() const
{
    return currentCaps_ ? currentCaps_->extensions : 0;
}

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
        SelectTextureUnit(unit);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    SelectTextureUnit(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Tile passes

// Binds the tile on the active unit; the pass pattern takes the coordinates
// of unit 0 and the tile those of unit 1.
void GPUWidget::DrawPatternTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture)
{
    if (!quad || !usableTexture(texture) || !usableTexture(passPattern_))
        return;
    texture->Bind();
    const CornerCoords pattern = patternCoords(quad, origin, *passPattern_);
    const CornerCoords tile = tileCoords(*texture, content);
    drawQuad(quad, &pattern, &tile);
}

bool GPUWidget::BeginCheckerUnderlay(GLTexture* pattern)
{
    if (!usableTexture(pattern))
        return false;
    const uint32_t ext = CurrentExtensions();
    passPattern_ = pattern;
    patternThenTileUnit(pattern, ext);
    // The tile over the pattern by its alpha.
    ApplyCombineStage({Interpolate(kTexColor, kPrevColor, kTexAlpha), Replace(kPrevAlpha)}, ext);
    return true;
}

void GPUWidget::DrawCheckerUnderlayTile(const FPoint* quad, const FPoint& origin, const ISize& content,
                                        GLTexture* texture)
{
    DrawPatternTile(quad, origin, content, texture);
}

void GPUWidget::EndCheckerUnderlay()
{
    passPattern_ = nullptr;
    SelectTextureUnit(1);
    ResetTextureUnit();
    SelectTextureUnit(0);
    ResetTextureUnit();
}

bool GPUWidget::BeginPatternByAlpha(GLTexture* pattern, float opacity)
{
    const float o = clampUnit(opacity);
    if (o < kMinAlpha || !usableTexture(pattern))
        return false;
    const uint32_t ext = CurrentExtensions();
    glEnable(GL_ALPHA_TEST);
    blendOver();
    passPattern_ = pattern;
    patternThenTileUnit(pattern, ext);
    // The pattern's colour with the tile's alpha.
    ApplyColorCombine(Replace(kPrevColor), ext);
    if (o == 1.0f) {
        ApplyAlphaCombine(Replace(kTexAlpha), ext);
    } else {
        SetEnvColor(1.0f, 1.0f, 1.0f, o);
        ApplyAlphaCombine(Modulate(kTexAlpha, kConstAlpha), ext);
    }
    return true;
}

void GPUWidget::DrawPatternByAlphaTile(const FPoint* quad, const FPoint& origin, const ISize& content,
                                       GLTexture* texture)
{
    if (texture && texture->state < 0)
        return;
    DrawPatternTile(quad, origin, content, texture);
}

void GPUWidget::EndPatternByAlpha()
{
    EndCheckerUnderlay();
    translucentOff();
}

bool GPUWidget::BeginTileOpacity(int textureFormat, float opacity)
{
    const float o = clampUnit(opacity);
    if (o < kMinAlpha)
        return false;
    const uint32_t ext = CurrentExtensions();
    translucentOn();
    SelectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    ApplyColorCombine(Replace(kTexColor), ext);
    if (o > 0.99999f) {
        ApplyAlphaCombine(Replace(kTexAlpha), ext);
    } else {
        SetEnvColor(1.0f, 1.0f, 1.0f, o);
        ApplyAlphaCombine(TextureFormatHasAlpha(textureFormat) ? Modulate(kTexAlpha, kConstAlpha)
                                                               : Replace(kConstAlpha),
                          ext);
    }
    return true;
}

void GPUWidget::DrawTileOpacityTile(const FPoint* quad, const FPoint&, const ISize& content, GLTexture* texture)
{
    if (texture && texture->state < 0)
        return;
    drawOnce(quad, content, texture);
}

void GPUWidget::EndTileOpacity()
{
    ResetTextureUnit();
    translucentOff();
}

bool GPUWidget::BeginAlphaAsGray()
{
    const uint32_t ext = CurrentExtensions();
    unit0Stage({Replace(kTexAlpha), Replace(kConstAlpha)}, ext);
    SetEnvColor(1.0f, 1.0f, 1.0f, 1.0f);
    return true;
}

void GPUWidget::DrawAlphaAsGrayTile(const FPoint* quad, const FPoint&, const ISize& content, GLTexture* texture)
{
    drawOnce(quad, content, texture);
}

void GPUWidget::EndAlphaAsGray()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

bool GPUWidget::BeginAlphaThreeLevel()
{
    const uint32_t ext = CurrentExtensions();
    glEnable(GL_ALPHA_TEST);
    unit0Stage({Replace(kConstColor), Replace(kTexAlpha)}, ext);
    return true;
}

// Dark grey everywhere, then black where the alpha is exactly 0 and white
// where it is exactly 1.
void GPUWidget::DrawAlphaThreeLevelTile(const FPoint* quad, const FPoint&, const ISize& content,
                                        GLTexture* texture)
{
    withTile(quad, content, texture, [](auto draw) {
        setEnvColor(QColor(Qt::darkGray));
        glAlphaFunc(GL_ALWAYS, 1.0f);
        draw();
        setEnvColor(QColor(Qt::black));
        glAlphaFunc(GL_EQUAL, 0.0f);
        draw();
        setEnvColor(QColor(Qt::white));
        glAlphaFunc(GL_EQUAL, 1.0f);
        draw();
    });
}

void GPUWidget::EndAlphaThreeLevel()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_ALPHA_TEST);
}

bool GPUWidget::PassColorIsTransparent() const
{
    return !(passColor_.alphaF() >= double(kMinAlpha));
}

bool GPUWidget::BeginMaskTint(GLTexture* pattern, const QColor& colour, bool direct)
{
    const bool transparent = !(clampUnit(colour.alphaF()) >= kMinAlpha);
    // A transparent tint shows the pattern, which must then exist.
    if (transparent && !usableTexture(pattern))
        return false;
    const uint32_t ext = CurrentExtensions();
    passPattern_ = pattern;
    passColor_ = colour;
    translucentOn();
    SelectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    const CombineSource mask = direct ? kTexAlpha : kTexInvAlpha;
    if (!transparent) {
        unit0Stage({Replace(kConstColor), Modulate(mask, kConstAlpha)}, ext);
        setEnvColor(colour);
        return true;
    }
    patternThenTileUnit(pattern, ext);
    ApplyCombineStage({Replace(kPrevColor), Replace(mask)}, ext);
    return true;
}

// Uniform mask tiles are drawn too: a transparent one is fully tinted when
// the tint goes where the mask is low.
void GPUWidget::DrawMaskTintTile(const FPoint* quad, const FPoint& origin, const ISize& content, GLTexture* texture)
{
    if (PassColorIsTransparent()) {
        DrawPatternTile(quad, origin, content, texture);
        return;
    }
    drawOnce(quad, content, texture);
}

void GPUWidget::EndMaskTint()
{
    passPattern_ = nullptr;
    if (PassColorIsTransparent()) {
        SelectTextureUnit(1);
        ResetTextureUnit();
        SelectTextureUnit(0);
    }
    ResetTextureUnit();
    translucentOff();
}

bool GPUWidget::BeginContrastMask()
{
    const uint32_t ext = CurrentExtensions();
    glEnable(GL_ALPHA_TEST);
    unit0Stage({Replace(kTexAlpha), Replace(kTexAlpha)}, ext);
    glEnable(GL_BLEND);
    return true;
}

void GPUWidget::DrawContrastMaskTile(const FPoint* quad, const FPoint&, const ISize& content, GLTexture* texture)
{
    if (texture && texture->state < 0)
        return;
    const bool blendSquare = (CurrentExtensions() & kExtBlendSquare) != 0;
    withTile(quad, content, texture, [&](auto draw) { contrastSequence(blendSquare, draw); });
}

void GPUWidget::EndContrastMask()
{
    blendOff();
    ResetTextureUnit();
    glDisable(GL_ALPHA_TEST);
}

// ---------------------------------------------------------------------------
// Depth mask of the partial redraw

bool GPUWidget::CurrentContextHasDepth() const
{
    return currentContext_ && currentContext_->format.depthBits > 0;
}

// The marked areas get the depth of z = 0; a clear to 0.0 marks the areas
// outside instead, and filled shapes then mark at depth -1.
void GPUWidget::BeginDepthMask(bool clear, float depth)
{
    if (!CurrentContextHasDepth())
        return;
    glDepthMask(GL_TRUE);
    if (clear) {
        glClearDepth(depth);
        GLbitfield buffers = GL_DEPTH_BUFFER_BIT;
        if (currentContext_->format.stencilBits > 0)
            buffers |= GL_STENCIL_BUFFER_BIT;
        glClear(buffers);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NOTEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (depth == 0.0f)
        shapeDepth_ = -1.0f;
}

// Without a depth buffer colour writes are still on, and the rectangles
// would be painted over the picture in transparent black.
void GPUWidget::DrawMaskRects(const std::vector<Detail::RectT<int>>& rects)
{
    if (!CurrentContextHasDepth())
        return;
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (const Detail::RectT<int>& r : rects) {
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(float(r.x0), float(r.y0));
        glVertex2f(float(r.x1), float(r.y0));
        glVertex2f(float(r.x0), float(r.y1));
        glVertex2f(float(r.x1), float(r.y1));
        glEnd();
    }
}

void GPUWidget::UseDepthMask()
{
    glDepthFunc(GL_EQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    shapeDepth_ = 0.0f;
}

void GPUWidget::EndDepthMask()
{
    glDisable(GL_DEPTH_TEST);
}

// ---------------------------------------------------------------------------
// Line and fill passes

void GPUWidget::DrawLinesColored(const FPoint* points, int count, bool strip, const QColor& colour, int32_t stipple,
                                 float width)
{
    const Stipple s = stippleOf(stipple);
    if (!points || count <= 0 || s.pattern == 0)
        return;
    colouredPass(colour, [&] {
        applyStipple(s);
        glLineWidth(width);
        drawLinePoints(points, count, strip);
    });
}

// The pattern runs along the viewport and moves by a ten-thousandth of its
// width per animation tick.
void GPUWidget::DrawLinesPattern(const FPoint* points, int count, bool strip, GLTexture* pattern,
                                 const QColor& colour)
{
    if (!points || count <= 0 || !usableTexture(pattern))
        return;
    const uint32_t ext = CurrentExtensions();
    SelectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    pattern->Bind();
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    const bool plain = (r == 255 && g == 255 && b == 255) || (r == 0 && g == 0 && b == 0);
    if (plain) {
        ApplyColorCombine(Replace(kTexColor), ext);
    } else {
        setEnvColor(colour);
        ApplyColorCombine(Modulate(kTexColor, kConstColor), ext);
    }
    ApplyAlphaCombine(Replace(kTexAlpha), ext);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(-float(animationStamp_ % 10000u) / 10000.0f, 0.0f, 0.0f);
    const float pw = float(pattern->width);
    const float ph = float(pattern->height);
    glBegin(strip ? GL_LINE_STRIP : GL_LINES);
    for (int i = 0; i < count; ++i) {
        UnitTexCoord(0, points[i].x / pw, points[i].y / ph);
        glVertex2f(points[i].x + kLineOffset, points[i].y + kLineOffset);
    }
    glEnd();
    ResetTextureUnit();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void GPUWidget::DrawLinesContrast(const FPoint* points, int count, bool strip, int32_t stipple, float width)
{
    const Stipple s = stippleOf(stipple);
    if (!points || count <= 0 || s.pattern == 0)
        return;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    applyStipple(s);
    glLineWidth(width);
    glEnable(GL_BLEND);
    contrastSequence((CurrentExtensions() & kExtBlendSquare) != 0, [&] { drawLinePoints(points, count, strip); });
    blendOff();
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
}

void GPUWidget::FillQuadColored(const FPoint* quad, const QColor& colour)
{
    if (!quad)
        return;
    colouredPass(colour, [&] {
        static const int kOrder[4] = {0, 1, 3, 2};
        glBegin(GL_TRIANGLE_STRIP);
        for (int i : kOrder)
            glVertex3f(quad[i].x, quad[i].y, shapeDepth_);
        glEnd();
    });
}

void GPUWidget::FillFanColored(const FPoint& centre, const FPoint* points, int count, const QColor& colour)
{
    if (!points || count <= 0)
        return;
    bool translucent = false;
    if (!setColour(colour, &translucent))
        return;
    translucentOn();
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(centre.x, centre.y, 0.0f);
    for (int i = 0; i < count; ++i)
        glVertex3f(points[i].x, points[i].y, shapeDepth_);
    glEnd();
    translucentOff();
}

} // namespace GPU
} // namespace Vorla
