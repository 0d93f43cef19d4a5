// draw_state.cpp - pixels, lines and filled rectangles, reading a pixel back,
// and the drawing state the 2D commands share: alpha mode, alpha test and
// texture filtering.
//
// Points and lines are shifted by 0.375 pixel so that integer coordinates hit
// pixel centres on every rasteriser; a line ends with a point of its own so
// that both end points are lit.
#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/sprite_state.h"
#include "engine/gfx/surfaces.h"

namespace {

void ShiftedProjection(bool on) {
    glMatrixMode(GL_PROJECTION);
    if (on) {
        glPushMatrix();
        glTranslatef(0.375f, 0.375f, 0);
    } else {
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void SetPixel(int32_t x, int32_t y, int32_t colour) {
    if (!gMeridian) return;
    SpriteSetDrawColour(colour);
    BindSpriteTextures(-1, -1);
    ShiftedProjection(true);
    glBegin(GL_POINTS);
    glVertex2i(x, y);
    glEnd();
    ShiftedProjection(false);
    SpriteRestoreWhite();
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    if (!gMeridian) return;
    SpriteSetDrawColour(colour);
    BindSpriteTextures(-1, -1);
    ShiftedProjection(true);
    glBegin(GL_LINES);
    glVertex2i(x1, y1);
    glVertex2i(x2, y2);
    glEnd();
    glBegin(GL_POINTS);
    glVertex2i(x2, y2);
    glEnd();
    ShiftedProjection(false);
    SpriteRestoreWhite();
}

void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
    if (!gMeridian) return;
    SpriteSetDrawColour(colour);
    BindSpriteTextures(-1, -1);
    const GLint xy[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_INT, 0, xy);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    SpriteRestoreWhite();
}

int32_t GetPixel(int32_t x, int32_t y) {
    if (!gMeridian || !gMeridian->window) return 0;
    // A bound surface is read from its colour attachment, which is never turned.
    int32_t surfaceWidth, surfaceHeight, row;
    if (SurfaceBound() && SurfaceViewportTarget(&surfaceWidth, &surfaceHeight, &row)) {
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        row = row - y - 1;
    } else {
        MapPointToWindow(&x, &y);
        glReadBuffer(GL_BACK);
        row = gMeridian->height - y - 1;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    uint8_t p[4] = {0, 0, 0, 0};
    if (gMeridian->bgraUpload) {
        glReadPixels(x, row, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
        return p[2] | p[1] << 8 | p[0] << 16;
    }
    glReadPixels(x, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] | p[1] << 8 | p[2] << 16;
}

void AlphaMode(double a) {
    if (!gMeridian) return;
    if (a == 0) {
        GlDisable(kCapBlend);
        gMeridian->globalAlpha = 1.0f;
    } else {
        GlEnable(kCapBlend);
        glBlendFunc(GL_SRC_ALPHA, a > 0 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        const double m = a > 0 ? a : -a;
        gMeridian->globalAlpha = static_cast<float>(m > 1 ? 1 : m);
    }
    SpriteRestoreWhite();
}

void AlphaTesting(double threshold) {
    if (!gMeridian) return;
    if (threshold >= 1) {
        GlDisable(kCapAlphaTest);
        gMeridian->alphaTestReference = 1.0f;
        return;
    }
    gMeridian->alphaTestReference = static_cast<float>(threshold);
    glAlphaFunc(GL_GREATER, gMeridian->alphaTestReference);
    GlEnable(kCapAlphaTest);
}

void SmoothShading(int32_t flag) {
    if (gMeridian) gMeridian->smoothFiltering = flag != 0 ? 1 : 0;
}
