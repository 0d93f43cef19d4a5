// viewport.cpp - the 2D viewport and projection on a screen that may be
// rotated, and the mapping of logical points to window pixels.
//
// Drawing addresses a logical screen, origin top-left, y down. Orientations 1
// and 3 turn it by a quarter (the logical screen is height x width of the
// window), 2 by a half. The projection first rotates, then maps the logical
// rectangle with an orthographic matrix the engine computes itself.
#include <GL/gl.h>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/surfaces.h"

namespace {

void LogicalScreenSize(const OpenGLMeridian& m, int32_t* w, int32_t* h) {
    bool quarter = (m.orientation & 1) != 0;
    *w = quarter ? m.height : m.width;
    *h = quarter ? m.width : m.height;
}

void LoadRotation(int32_t orientation) {
    GLfloat r[16] = {};
    r[0] = r[5] = r[10] = r[15] = 1;
    switch (orientation) {
        case 1: r[0] = r[5] = 0; r[1] = -1; r[4] = 1; break;
        case 2: r[0] = r[5] = -1; break;
        case 3: r[0] = r[5] = 0; r[1] = 1; r[4] = -1; break;
        default: break;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(r);
}

// glOrtho(0, width, height, 0, -1, 1) as a matrix.
void MultiplyOrtho(int32_t width, int32_t height) {
    GLfloat o[16] = {};
    o[0] = 2.0f / static_cast<GLfloat>(width);
    o[5] = -2.0f / static_cast<GLfloat>(height);
    o[10] = -1.0f;
    o[12] = -1.0f;
    o[13] = 1.0f;
    o[15] = 1.0f;
    glMultMatrixf(o);
}

}  // namespace

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!gMeridian) return;
    if (gGfx.finishShadows) gGfx.finishShadows();
    OpenGLMeridian& m = *gMeridian;
    int32_t surfaceWidth, surfaceHeight, targetHeight;
    int32_t wx, wy, ww, wh;  // the rectangle in pixels of the target, rows from the bottom
    if (SurfaceViewportTarget(&surfaceWidth, &surfaceHeight, &targetHeight)) {
        if (width <= 0 || height <= 0) {
            x = y = 0;
            width = surfaceWidth;
            height = surfaceHeight;
        }
        // Rows count from the bottom of what is drawn into: the surface's
        // image sits in the lower-left corner of its texture. A surface is
        // never turned.
        wx = x;
        wy = targetHeight - height - y;
        ww = width;
        wh = height;
        LoadRotation(0);
    } else {
        if (width <= 0 || height <= 0) {
            x = y = 0;
            LogicalScreenSize(m, &width, &height);
        }
        const int32_t W = m.width, H = m.height;
        wx = x;
        wy = y;
        ww = width;
        wh = height;
        switch (m.orientation) {
            case 1: wx = W - y - height; wy = x; ww = height; wh = width; break;
            case 2: wx = W - x - width; wy = H - y - height; break;
            case 3: wx = y; wy = H - x - width; ww = height; wh = width; break;
            default: break;
        }
        wy = H - wh - wy;
        LoadRotation(m.orientation);
    }
    glViewport(wx, wy, ww, wh);
    if (width > 0 && height > 0) MultiplyOrtho(width, height);
    m.viewportX = x;
    m.viewportY = y;
    m.viewportWidth = width;
    m.viewportHeight = height;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    const OpenGLMeridian* m = gMeridian;
    *x = m ? m->viewportX : 0;
    *y = m ? m->viewportY : 0;
    *width = m ? m->viewportWidth : 0;
    *height = m ? m->viewportHeight : 0;
}

void GetViewport(double* x, double* y, double* width, double* height) {
    int32_t ix, iy, iw, ih;
    GetViewport(&ix, &iy, &iw, &ih);
    *x = ix;
    *y = iy;
    *width = iw;
    *height = ih;
}

void SetOrientation(int32_t orientation) {
    if (!gMeridian) return;
    gMeridian->orientation = orientation < 0 ? 0 : orientation > 3 ? 3 : orientation;
    if (gGfx.finishShadows) gGfx.finishShadows();
    SetViewport(0, 0, 0, 0);
}

int32_t GetOrientation() { return gMeridian ? gMeridian->orientation : 0; }

void MapPointToWindow(int32_t* x, int32_t* y) {
    if (!gMeridian) return;
    const int32_t W = gMeridian->width, H = gMeridian->height, px = *x, py = *y;
    switch (gMeridian->orientation) {
        case 1: *x = W - 1 - py; *y = px; break;
        case 2: *x = W - 1 - px; *y = H - 1 - py; break;
        case 3: *x = py; *y = H - 1 - px; break;
        default: break;
    }
}

void MapVectorToWindow(int32_t* x, int32_t* y) {
    if (!gMeridian) return;
    const int32_t px = *x, py = *y;
    switch (gMeridian->orientation) {
        case 1: *x = -py; *y = px; break;
        case 2: *x = -px; *y = -py; break;
        case 3: *x = py; *y = -px; break;
        default: break;
    }
}
