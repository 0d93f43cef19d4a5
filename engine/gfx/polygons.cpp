// polygons.cpp - free polygons built vertex by vertex and drawn in one call as
// a fan, separate triangles or strips.
//
// Several strips go into one draw: a new strip repeats the last vertex of the
// old one and the first of the new one, and the degenerate triangles between
// them cover no pixel. Vertex storage only grows, so a polygon drawn every
// frame allocates nothing after its first frame.
#include <GL/gl.h>

#include <cstdlib>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/sprite_state.h"

namespace {

struct PolyVertex {
    float x, y, u, v;
    uint8_t red, green, blue, alpha;
};
static_assert(sizeof(PolyVertex) == 20);

struct PolygonState {
    PolyVertex* vertices = nullptr;
    int32_t count = 0, capacity = 0;
    int32_t mode = 0;  // 0 fan, 1 triangles, 2 strip
    int32_t sprite = -1;
    float inverseWidth = 0, inverseHeight = 0;
    bool vertexColours = false;
    bool newStrip = false;
};
PolygonState gPoly;

bool Reserve(int32_t n) {
    if (n <= gPoly.capacity) return true;
    int32_t capacity = gPoly.capacity < 16 ? 16 : gPoly.capacity;
    while (capacity < n) capacity *= 2;
    auto* grown = static_cast<PolyVertex*>(realloc(gPoly.vertices, static_cast<size_t>(capacity) * sizeof(PolyVertex)));
    if (!grown) return false;
    gPoly.vertices = grown;
    gPoly.capacity = capacity;
    return true;
}

void Append(const PolyVertex& v) {
    if (!Reserve(gPoly.count + 1)) {
        gPoly.count = 0;  // no room: the polygon is dropped
        return;
    }
    gPoly.vertices[gPoly.count++] = v;
}

}  // namespace

void PolygonsRelease() {
    free(gPoly.vertices);
    gPoly = PolygonState{};
}

void StartPoly(int32_t sprite, int32_t mode) {
    BindSpriteTextures(sprite >= 0 ? sprite : -1, -1);
    gPoly.count = 0;
    Reserve(3);
    gPoly.vertexColours = false;
    gPoly.mode = mode;
    gPoly.sprite = sprite;
    if (sprite >= 0) {
        const SpriteRecord& r = SpriteAt(sprite);
        gPoly.inverseWidth = r.textureWidth > 0 ? 1.0f / r.textureWidth : 0.0f;
        gPoly.inverseHeight = r.textureHeight > 0 ? 1.0f / r.textureHeight : 0.0f;
    }
    gPoly.newStrip = false;
}

void PolyVector(double x, double y, double textureX, double textureY, int32_t colour) {
    PolyVertex v{static_cast<float>(x), static_cast<float>(y), 0, 0, 255, 255, 255, 255};
    if (gPoly.sprite >= 0) {
        v.u = static_cast<float>(textureX) * gPoly.inverseWidth;
        v.v = static_cast<float>(SpriteAt(gPoly.sprite).height - textureY) * gPoly.inverseHeight;
    }
    if ((colour & 0xFFFFFF) != 0xFFFFFF) {
        v.red = static_cast<uint8_t>(colour & 0xFF);
        v.green = static_cast<uint8_t>((colour >> 8) & 0xFF);
        v.blue = static_cast<uint8_t>((colour >> 16) & 0xFF);
        gPoly.vertexColours = true;
    }
    const float alpha = gMeridian ? gMeridian->globalAlpha : 1.0f;
    if (gMeridian && static_cast<uint32_t>(colour & 0xFFFFFF) == (gMeridian->colourKey & 0xFFFFFF)) v.alpha = 0;
    else if (alpha != 1.0f) v.alpha = static_cast<uint8_t>(alpha * 255.0f);
    Append(v);
    if (gPoly.newStrip) {
        Append(v);
        gPoly.newStrip = false;
    }
}

void PolyNewStrip() {
    if (gPoly.count < 1 || gPoly.newStrip) return;
    gPoly.newStrip = true;
    Append(gPoly.vertices[gPoly.count - 1]);
}

void EndPoly() {
    if (!gMeridian || gPoly.count == 0) return;
    static constexpr GLenum kModes[3] = {GL_TRIANGLE_FAN, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    const GLenum primitive = kModes[gPoly.mode >= 0 && gPoly.mode <= 2 ? gPoly.mode : 0];
    const bool textured = gPoly.sprite >= 0;
    const bool colours = gPoly.vertexColours || gMeridian->globalAlpha != 1.0f;
    const PolyVertex* v = gPoly.vertices;
    if (textured) ApplySpriteFilter();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(PolyVertex), &v->x);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(PolyVertex), &v->u);
    }
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PolyVertex), &v->red);
        GlEnable(kCapDither);
        glShadeModel(GL_SMOOTH);
    }
    glDrawArrays(primitive, 0, gPoly.count);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (colours) {
        glDisableClientState(GL_COLOR_ARRAY);
        // The colour array left the current colour undefined: the cache must
        // not believe it still holds its value.
        gGlCache.colour[0] = -1.0f;
        SpriteRestoreWhite();
        glShadeModel(GL_FLAT);
        GlDisable(kCapDither);
    }
}
