// projection3d.cpp - converting points between the world and the screen
// through the camera's view and projection matrices.
//
// Screen points are logical pixels (origin top-left, y down) inside the
// renderer's logical viewport. The unprojection counts rows from the bottom
// of the window, as pixels are read back, so it maps screen row y to the
// centre-line of that row plus one: a point projected and unprojected again
// lands one row lower, which keeps the long-standing behaviour of picking.
// On a turned screen the projection starts with the screen's turn; points are
// turned back into the logical screen the program draws on.
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"

namespace {

struct Viewport {
    float x, y, width, height, windowHeight;
};

// The viewport in logical pixels, with the logical window's height.
Viewport CurrentViewport() {
    const OpenGLMeridian* r = gMeridian3D ? gMeridian3D->renderer : nullptr;
    Viewport v{0, 0, 1, 1, 1};
    if (!r) return v;
    const bool quarter = (gMeridian3D->projectionTurn & 1) != 0;
    const int32_t windowWidth = quarter ? r->height : r->width, windowHeight = quarter ? r->width : r->height;
    v.x = static_cast<float>(r->viewportX);
    v.y = static_cast<float>(r->viewportY);
    v.width = static_cast<float>(r->viewportWidth > 0 ? r->viewportWidth : windowWidth);
    v.height = static_cast<float>(r->viewportHeight > 0 ? r->viewportHeight : windowHeight);
    v.windowHeight = static_cast<float>(windowHeight);
    return v;
}

// Turns (x, y) as the projection's base does, `turns` quarter turns of
// (x, y) -> (y, -x); four turns are none.
void Turn(int32_t turns, float* x, float* y) {
    for (int32_t k = 0; k < (turns & 3); ++k) {
        const float t = *x;
        *x = *y;
        *y = -t;
    }
}

}  // namespace

void WorldToScreen(double x, double y, double z, double* screenX, double* screenY, double* depth) {
    if (!gMeridian3D) return;
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    float e[4], c[4];
    Mat4Apply(gMeridian3D->view, p, 1.0f, e);
    Mat4Apply(gMeridian3D->projection, e, e[3], c);
    if (c[3] == 0.0f) return;
    float n[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    Turn(4 - gMeridian3D->projectionTurn, &n[0], &n[1]);
    const Viewport v = CurrentViewport();
    *screenX = v.x + v.width * (n[0] + 1.0f) / 2.0f;
    *screenY = v.y + v.height * (1.0f - n[1]) / 2.0f;
    *depth = (n[2] + 1.0f) / 2.0f;
}

void ScreenToWorld(double screenX, double screenY, double depth, double* x, double* y, double* z) {
    if (!gMeridian3D) return;
    const Viewport v = CurrentViewport();
    Mat4 a;
    if (!Mat4Inverse(Mat4Multiply(gMeridian3D->projection, gMeridian3D->view), &a)) a = Mat4Identity();
    const float fromBottom = v.windowHeight - 1.0f - static_cast<float>(screenY);
    const float viewportBottom = v.windowHeight - v.y - v.height;
    float ndc[3] = {2.0f * (static_cast<float>(screenX) - v.x) / v.width - 1.0f,
                    2.0f * (fromBottom - viewportBottom) / v.height - 1.0f,
                    2.0f * static_cast<float>(depth) - 1.0f};
    Turn(gMeridian3D->projectionTurn, &ndc[0], &ndc[1]);
    float q[4];
    Mat4Apply(a, ndc, 1.0f, q);
    if (q[3] == 0.0f) return;
    *x = q[0] / q[3];
    *y = q[1] / q[3];
    *z = q[2] / q[3];
}
