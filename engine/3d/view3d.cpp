// view3d.cpp - the 3D state's life, and the view commands: projection,
// camera, culling and depth.
//
// The projection and view matrices are computed here, kept, and loaded into
// OpenGL as they are, so the queries read exactly what the rasteriser uses.
#include <GL/gl.h>

#include <cmath>

#include "engine/3d/view3d.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/surfaces.h"

// Null until View3DStartup. Every command checks it first and does nothing without it.
Meridian3D* gMeridian3D = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;
// The culling tangent is capped here, because the tangent grows without bound as the angle
// approaches 90 degrees.
constexpr float kWidestTangentAngle = 1.553343f;  // 89 degrees in radians

// The screen's turn for an orientation, as the 2D projection starts.
Mat4 OrientationRotation(int32_t orientation) {
    Mat4 r = Mat4Identity();
    // Orientations 1 and 3 are quarter turns in opposite directions, and 2 negates x and y. Any
    // other value leaves the identity.
    switch (orientation) {
        case 1: r.m[0] = r.m[5] = 0; r.m[1] = -1; r.m[4] = 1; break;
        case 2: r.m[0] = r.m[5] = -1; break;
        case 3: r.m[0] = r.m[5] = 0; r.m[1] = 1; r.m[4] = -1; break;
        default: break;
    }
    return r;
}

// The six planes of clip = projection × view, each normalised by its normal's length.
void DeriveFrustumPlanes(Meridian3D& s) {
    const Mat4 clip = Mat4Multiply(s.projection, s.view);
    // row(r, k) reads row r, column k of a column-major matrix. Plane p is row 3 plus (even p) or
    // minus (odd p) row p/2, giving the x, y and z pairs in that order. A zero-length normal
    // leaves the plane unnormalised.
    auto row = [&](int r, int k) { return clip.m[k * 4 + r]; };
    for (int p = 0; p < 6; ++p) {
        const int axis = p / 2;
        const float sign = (p % 2 == 0) ? 1.0f : -1.0f;
        float* plane = s.frustumPlanes[p];
        for (int k = 0; k < 4; ++k) plane[k] = row(3, k) + sign * row(axis, k);
        const float l = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (l > 0.0f)
            for (int k = 0; k < 4; ++k) plane[k] /= l;
    }
}

// The renderer's logical viewport size, or its logical screen when none is set.
void LogicalViewport(const OpenGLMeridian* r, float* width, float* height) {
    *width = *height = 1.0f;
    // Without a renderer the size stays 1 by 1, so the aspect is 1.
    if (!r) return;
    if (r->viewportWidth > 0 && r->viewportHeight > 0) {
        *width = static_cast<float>(r->viewportWidth);
        *height = static_cast<float>(r->viewportHeight);
    } else if (r->width > 0 && r->height > 0) {
        // An odd orientation means a quarter turn, so width and height swap.
        const bool quarter = (r->orientation & 1) != 0;
        *width = static_cast<float>(quarter ? r->height : r->width);
        *height = static_cast<float>(quarter ? r->width : r->height);
    }
}

void ApplyCullMode(int32_t mode) {
    if (mode == 0) {
        GlDisable(kCapCullFace);
        return;
    }
    // A positive mode treats clockwise triangles as front faces, so counter-clockwise ones are
    // culled; a negative mode does the reverse.
    glFrontFace(mode > 0 ? GL_CW : GL_CCW);
    glCullFace(GL_BACK);
    GlEnable(kCapCullFace);
}

// The fixed state of a fresh 3D view.
void Enter3DState() {
    GlEnable(kCapCullFace);
    glFrontFace(GL_CCW);
    for (GlCap cap : {kCapFog, kCapLineSmooth, kCapPointSmooth, kCapPolygonSmooth, kCapAutoNormal, kCapStencilTest,
                      kCapNormalize, kCapLighting})
        GlDisable(cap);
    glDisable(GL_POLYGON_OFFSET_POINT);
    GlEnable(kCapDither);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    GlEnable(kCapDepthTest);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

}  // namespace

Meridian3D::Meridian3D(OpenGLMeridian* boundRenderer) : renderer(boundRenderer) {
    projection = Mat4Identity();
    view = Mat4Identity();
    for (TransformLevel& l : levels) {
        l = TransformLevel{};
        l.current = Mat4Identity();
        l.scaling[0] = l.scaling[1] = l.scaling[2] = 1.0f;
        l.composed = true;
    }
}

Meridian3D::~Meridian3D() = default;

bool View3DHasContext() { return gMeridian3D && gMeridian3D->renderer && gMeridian3D->renderer->window; }

void View3DStartup(OpenGLMeridian* renderer) {
    // Any earlier state is destroyed, so pointers into it become invalid.
    delete gMeridian3D;
    gMeridian3D = new Meridian3D(renderer);
    // The 2D side can now end a pending shadow pass by calling FinishShadows.
    GfxSetShadowFinish(FinishShadows);
}

void View3DShutdown() {
    // The hook is removed before the state it reads is deleted.
    GfxSetShadowFinish(nullptr);
    delete gMeridian3D;
    gMeridian3D = nullptr;
}

void Make3D(double nearZ, double farZ, double fieldOfView) {
    if (!gMeridian3D) return;
    Meridian3D& s = *gMeridian3D;
    // A pending shadow pass is resolved first, because the depth clear and state reset below would
    // otherwise break it.
    FinishShadows();
    const bool gl = View3DHasContext();
    if (gl) glClear(GL_DEPTH_BUFFER_BIT);
    s.nearPlane = static_cast<float>(nearZ);
    s.farPlane = static_cast<float>(farZ);
    s.cameraUp[0] = 0.0f;
    s.cameraUp[1] = 1.0f;
    s.cameraUp[2] = 0.0f;
    const float fov = static_cast<float>(fieldOfView);
    // The culling tangent uses the field of view plus 5 degrees, capped at 89. A fov of 60 gives
    // tan 65° ≈ 2.14; a fov of 90 gives 95 > 89, so tan 89° ≈ 57.3.
    s.cullingTangent = fov + 5.0f > 89.0f ? std::tan(kWidestTangentAngle) : std::tan((fov + 5.0f) * kPi / 180.0f);
    OpenGLMeridian* r = s.renderer;
    if (gl) SetViewport(r->viewportX, r->viewportY, r->viewportWidth, r->viewportHeight);
    float vw, vh;
    LogicalViewport(r, &vw, &vh);
    const float aspect = vw / vh;
    // A surface is never turned: its projection starts from the identity.
    int32_t surfaceWidth, surfaceHeight, targetHeight;
    const bool onSurface = SurfaceViewportTarget(&surfaceWidth, &surfaceHeight, &targetHeight);
    // Only the window projection takes the screen's orientation; a surface target or a missing
    // renderer gets turn 0.
    s.projectionTurn = onSurface || !r ? 0 : r->orientation;
    Mat4 base = OrientationRotation(s.projectionTurn);
    if (fov > 0.0f) {
        // fov is in degrees, so kPi/360 gives the half angle in radians. With near 1 and fov 90, h
        // = 1; with aspect 4/3 the x range is ±1.333.
        const float h = s.nearPlane * std::tan(fov * kPi / 360.0f);
        s.projection = Mat4Multiply(base, Mat4Frustum(-aspect * h, aspect * h, -h, h, s.nearPlane, s.farPlane));
    } else {
        // A zero or negative fov selects orthographic, 100 times wider than the matching
        // perspective: near 1 and fov -90 give h = 100. Culling then uses the widest tangent.
        const float h = s.nearPlane * std::tan(-fov * kPi / 360.0f) * 100.0f;
        s.projection = Mat4Multiply(base, Mat4Ortho(-aspect * h, aspect * h, -h, h, s.nearPlane, s.farPlane));
        s.cullingTangent = std::tan(kWidestTangentAngle);
    }
    // A new 3D view resets the camera, the transform stack, culling, lights and shadows. The GL
    // calls below match these values.
    s.view = Mat4Identity();
    DeriveFrustumPlanes(s);
    ResetTransformStack();
    s.cullMode = 0;
    s.lightsMask = 0;
    s.shadowsOn = false;
    // Without a window the kept matrices are updated but OpenGL is not touched.
    if (!gl) return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(s.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Enter3DState();
    // All eight fixed lights are switched off, matching lightsMask 0.
    for (int n = 0; n < 8; ++n) glDisable(GL_LIGHT0 + n);
    ApplyCullMode(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GlDisable(kCapTexture2D);
    SetShaderTextureUnits();
}

void Make2D() {
    FinishShadows();
    if (gMeridian) gMeridian->Reset2DState();
}

// Only stored here; it takes effect at the next Camera call, and Make3D resets it to (0, 1, 0).
void CameraUp(double x, double y, double z) {
    if (!gMeridian3D) return;
    gMeridian3D->cameraUp[0] = static_cast<float>(x);
    gMeridian3D->cameraUp[1] = static_cast<float>(y);
    gMeridian3D->cameraUp[2] = static_cast<float>(z);
}

void Camera(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ) {
    if (!gMeridian3D) return;
    Meridian3D& s = *gMeridian3D;
    const float eye[3] = {static_cast<float>(eyeX), static_cast<float>(eyeY), static_cast<float>(eyeZ)};
    const float target[3] = {static_cast<float>(targetX), static_cast<float>(targetY), static_cast<float>(targetZ)};
    for (int k = 0; k < 3; ++k) {
        s.cameraEye[k] = eye[k];
        s.cameraTarget[k] = target[k];
    }
    s.view = Mat4LookAt(eye, target, s.cameraUp);
    DeriveFrustumPlanes(s);
    // A new camera drops every object transform level back to the identity.
    ResetTransformStack();
    if (!View3DHasContext()) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(s.view.m);
}

void CullMode(int32_t mode) {
    if (!gMeridian3D) return;
    // Any mode is reduced to its sign, so only -1, 0 and 1 are stored.
    gMeridian3D->cullMode = mode > 0 ? 1 : mode < 0 ? -1 : 0;
    if (View3DHasContext()) ApplyCullMode(gMeridian3D->cullMode);
}

void DepthTest(int32_t on) {
    if (!View3DHasContext()) return;
    if (on) {
        GlEnable(kCapDepthTest);
        // Turning the test back on also restores GL_LESS.
        glDepthFunc(GL_LESS);
    } else {
        GlDisable(kCapDepthTest);
    }
}

void ClearDepth() {
    FinishShadows();
    if (View3DHasContext()) glClear(GL_DEPTH_BUFFER_BIT);
}

// Reapplies the stored mode after other code changed culling; FinishShadows calls this at its end.
void View3DApplyCullMode() {
    if (gMeridian3D && View3DHasContext()) ApplyCullMode(gMeridian3D->cullMode);
}
