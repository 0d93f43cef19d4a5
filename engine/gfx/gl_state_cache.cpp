// gl_state_cache.cpp - cached glEnable/glDisable and glColor4f.
#include "engine/gfx/gl_state_cache.h"

#include <GL/gl.h>

#include <cstring>

GlStateCache gGlCache;

namespace {
// Indexed by GlCap, so this order must match the enum's order.
constexpr GLenum kCapEnums[kCapCount] = {
    GL_BLEND,        GL_ALPHA_TEST,     GL_DEPTH_TEST,     GL_CULL_FACE,
    GL_LIGHTING,     GL_STENCIL_TEST,   GL_FOG,            GL_DITHER,
    GL_LINE_SMOOTH,  GL_POINT_SMOOTH,   GL_POLYGON_SMOOTH, GL_NORMALIZE,
    GL_POLYGON_OFFSET_FILL, GL_COLOR_MATERIAL, GL_AUTO_NORMAL, GL_TEXTURE_2D,
};
}  // namespace

uint32_t GlCapEnum(GlCap cap) { return kCapEnums[cap]; }

// Each cap becomes kGlCapUnknown, equal to neither 0 nor 1, so the next GlSetCap of every cap
// calls OpenGL.
void GlCacheForget() { memset(&gGlCache, 0x7F, sizeof gGlCache); }

void GlSetCap(GlCap cap, bool on) {
    int32_t want = on ? 1 : 0;
    // An unknown entry never matches want, so it always falls through to the OpenGL call.
    if (gGlCache.caps[cap] == want) return;
    if (on) glEnable(kCapEnums[cap]);
    else glDisable(kCapEnums[cap]);
    gGlCache.caps[cap] = want;
}

void GlEnable(GlCap cap) { GlSetCap(cap, true); }
void GlDisable(GlCap cap) { GlSetCap(cap, false); }

void GlColour(float r, float g, float b, float a) {
    float* c = gGlCache.colour;
    // The comparison is exact, so any changed component, however small, reaches glColor4f.
    if (c[0] == r && c[1] == g && c[2] == b && c[3] == a) return;
    glColor4f(r, g, b, a);
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}
