// lights3d.cpp - fog, the eight lights, the light from the camera, and the
// shadow settings that share the Light command (negative light numbers).
//
// Light positions are given in world space: the view matrix is the model-view
// while a light is set, whatever the program drew before.
#include <GL/gl.h>

#include <cmath>

#include "engine/3d/shadows3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/gl_state_cache.h"
#include "runtime/core/project_settings.h"

namespace {

// The debug markers of a placed light and of a spot's direction, with red in the low byte.
constexpr int32_t kLightMarkerColour = 0x80C8FF;
constexpr int32_t kSpotMarkerColour = 0x6CAAE1;

// Red comes from the low byte: 0x80C8FF gives 1.0, 200/255 and 128/255.
void ColourFloats(int32_t colour, float alpha, float out[4]) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = alpha;
}

// A cutoff within 0.00001 of zero switches shadows off and keeps the last colour and light
// position. Number -3 selects mode 3, -1 mode 1 and any other negative mode 2; only -3 also starts
// the shadow pass or finishes the shadows at once.
void SetShadows(int32_t number, int32_t colour, float x, float y, float z, double cutoff) {
    Meridian3D& s = *gMeridian3D;
    s.shadowsOn = std::fabs(cutoff) >= 0.00001;
    if (s.shadowsOn) {
        s.shadowColour = colour;
        s.shadowLight[0] = x;
        s.shadowLight[1] = y;
        s.shadowLight[2] = z;
    }
    s.shadowMode = number == -3 ? 3 : number == -1 ? 1 : 2;
    if (number != -3) return;
    if (s.shadowsOn) ShadowPassBegin();
    else FinishShadows();
}

// The bit is cleared even without a context, so the mask still follows the program's calls;
// lighting as a whole goes off with the last light.
void SwitchOff(int32_t n) {
    Meridian3D& s = *gMeridian3D;
    s.lightsMask = static_cast<uint8_t>(s.lightsMask & ~(1u << n));
    if (!View3DHasContext()) return;
    glDisable(GL_LIGHT0 + n);
    if (s.lightsMask == 0) GlDisable(kCapLighting);
}

}  // namespace

// Colour -1 switches fog off. Linear fog with start and end both 0 takes the view's near and far
// planes instead.
void Fog(int32_t colour, int32_t exponential, double startOrDensity, double end) {
    if (!gMeridian3D || !View3DHasContext()) return;
    if (colour == -1) {
        GlDisable(kCapFog);
        return;
    }
    GlEnable(kCapFog);
    if (exponential) {
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, static_cast<float>(startOrDensity));
    } else {
        float a = static_cast<float>(startOrDensity), b = static_cast<float>(end);
        if (a == 0.0f && b == 0.0f) {
            a = gMeridian3D->nearPlane;
            b = gMeridian3D->farPlane;
        }
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, a);
        glFogf(GL_FOG_END, b);
    }
    float c[4];
    ColourFloats(colour, 0.0f, c);
    glFogfv(GL_FOG_COLOR, c);
}

// Negative numbers set shadows; others are taken modulo 8, so light 9 is light 1. Cutoff 0
// switches the light off. The mask bit is set before the context check, so it is kept without a
// context.
void Light(int32_t number, int32_t colour, double x, double y, double z, double dx, double dy, double dz,
           double cutoff) {
    if (!gMeridian3D) return;
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    float d[3] = {static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)};
    if (number < 0) {
        SetShadows(number, colour, p[0], p[1], p[2], cutoff);
        return;
    }
    const int32_t n = number % 8;
    if (cutoff == 0.0) {
        SwitchOff(n);
        return;
    }
    Meridian3D& s = *gMeridian3D;
    s.lightsMask = static_cast<uint8_t>(s.lightsMask | (1u << n));
    if (!View3DHasContext()) return;
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(n);
    GlEnable(kCapLighting);
    glEnable(light);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    GlEnable(kCapColorMaterial);
    // With only the view matrix loaded, GL_POSITION and GL_SPOT_DIRECTION are transformed by the
    // view alone, which makes them world-space.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(s.view.m);
    float c[4];
    ColourFloats(colour, 1.0f, c);
    const float none[4] = {0, 0, 0, 1};
    float position[4] = {p[0], p[1], p[2], 1.0f};
    float spotCutoff = 180.0f;
    bool specular = true;
    // A light whose position and direction are all zero counts as not placed: it gets a w = 0
    // position, no specular and no debug marker.
    const bool placed = p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f || d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f;
    const float dLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!placed) {  // ambient-like: from the viewer's side, no highlight
        position[0] = position[1] = 0.0f;
        position[2] = 1.0f;
        position[3] = 0.0f;
        specular = false;
    } else if (cutoff == 180.0) {  // directional, shining along the direction
        for (int k = 0; k < 3; ++k) position[k] = dLength > 0.0f ? -d[k] / dLength : 0.0f;
        position[3] = 0.0f;
        specular = false;
    } else if (cutoff <= 90.0) {  // spot
        spotCutoff = static_cast<float>(std::fabs(cutoff));
        if (dLength * dLength > 1e-7f)
            for (float& k : d) k /= dLength;
        glLightfv(light, GL_SPOT_DIRECTION, d);
    }
    // Set on every call, so a light that was a spot before stops being one.
    glLightf(light, GL_SPOT_CUTOFF, spotCutoff);
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_DIFFUSE, c);
    glLightfv(light, GL_SPECULAR, specular ? c : none);
    glPopMatrix();
    // Markers are drawn only in debug mode and only for a placed light; a spot also gets a
    // 500-unit line along its direction.
    if (!gSettings.debugMode || !placed) return;
    Dot3D(p[0], p[1], p[2], 40, kLightMarkerColour);
    if (spotCutoff < 180.0f)
        Line3D(p[0], p[1], p[2], p[0] + d[0] * 500.0f, p[1] + d[1] * 500.0f, p[2] + d[2] * 500.0f, 3, kSpotMarkerColour);
}

// A directional light shining from the camera's eye toward the origin; an eye at the origin gives
// an unplaced light.
void CameraLight(int32_t number, int32_t colour) {
    if (!gMeridian3D) return;
    const float* e = gMeridian3D->cameraEye;
    Light(number, colour, e[0], e[1], e[2], -e[0], -e[1], -e[2], 180.0);
}
