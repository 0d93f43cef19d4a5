// gl_state_cache.h - the one path for OpenGL enables, disables and the current
// colour: OpenGL is called only when the cached value differs.
//
// A capability is 0, 1 or unknown (every byte 0x7F); after Reset2DState every
// entry is unknown, so the next change of each reaches OpenGL whatever a 3D
// pass or a shader left behind.
#pragma once

#include <cstdint>

enum GlCap : int32_t {
    kCapBlend,
    kCapAlphaTest,
    kCapDepthTest,
    kCapCullFace,
    kCapLighting,
    kCapStencilTest,
    kCapFog,
    kCapDither,
    kCapLineSmooth,
    kCapPointSmooth,
    kCapPolygonSmooth,
    kCapNormalize,
    kCapPolygonOffsetFill,
    kCapColorMaterial,
    kCapAutoNormal,
    kCapTexture2D,
    kCapCount
};

constexpr int32_t kGlCapUnknown = 0x7F7F7F7F;

struct GlStateCache {
    int32_t caps[kCapCount];
    float colour[4];
};
extern GlStateCache gGlCache;

// Every capability and the colour become unknown.
void GlCacheForget();
void GlEnable(GlCap cap);
void GlDisable(GlCap cap);
void GlSetCap(GlCap cap, bool on);
void GlColour(float r, float g, float b, float a);
// The OpenGL enum of a capability.
uint32_t GlCapEnum(GlCap cap);
