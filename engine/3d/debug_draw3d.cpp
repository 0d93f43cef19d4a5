// debug_draw3d.cpp - points and lines in world space, and the outlines of
// the collision queries that a debug build draws after testing them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/3d/view3d.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"

namespace {

// Colours are packed with red in the low byte, as WorldMarks unpacks them: a miss draws green, a
// hit red, and a ray with a negative result yellow.
constexpr int32_t kMissColour = 0x00FF00;
constexpr int32_t kHitColour = 0x0000FF;
constexpr int32_t kBehindColour = 0x00FFFF;

// The drawing state of a world-space point or line, and back afterwards.
class WorldMarks {
public:
    // The view matrix is loaded as the model-view, so the vertices the caller gives are taken in
    // world space. Lighting is turned off only while some light is on, and the destructor turns it
    // back on under the same test, so lightsMask must not change while a WorldMarks lives.
    WorldMarks(int32_t colour, float size, bool points) : points_(points) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(gMeridian3D->view.m);
        GlEnable(kCapColorMaterial);
        GlColour(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
        GlEnable(points ? kCapPointSmooth : kCapLineSmooth);
        if (gMeridian3D->lightsMask) GlDisable(kCapLighting);
        BindSpriteTextures(-1, -1);
        if (points) glPointSize(size);
        else glLineWidth(size);
    }
    // Undoes the constructor: point or line size back to 1, smoothing off, colour back to white
    // with the global alpha, and the model-view matrix pushed there popped.
    ~WorldMarks() {
        if (points_) glPointSize(1.0f);
        else glLineWidth(1.0f);
        GlDisable(points_ ? kCapPointSmooth : kCapLineSmooth);
        GlColour(1, 1, 1, gMeridian ? gMeridian->globalAlpha : 1.0f);
        GlDisable(kCapColorMaterial);
        if (gMeridian3D->lightsMask) GlEnable(kCapLighting);
        glPopMatrix();
    }
    // A copy would restore the state and pop the matrix a second time.
    WorldMarks(const WorldMarks&) = delete;
    WorldMarks& operator=(const WorldMarks&) = delete;

private:
    bool points_;
};

// Sizes and widths are held to 1..512 pixels: 0.5 draws as 1, 1000 as 512.
float Clamped(double size) { return static_cast<float>(std::clamp(size, 1.0, 512.0)); }

// The unit icosahedron, each face split once into four, points on the unit sphere.
void SphereLoops(const float centre[3], float radius) {
    // A corner such as (X, 0, Z) has length 1, since X² + Z² = 1, so the twelve corners lie on the
    // unit sphere before they are scaled by radius.
    constexpr float X = 0.525731112119133606f, Z = 0.850650808352039932f;
    static const float corners[12][3] = {{-X, 0, Z}, {X, 0, Z},   {-X, 0, -Z}, {X, 0, -Z}, {0, Z, X},  {0, Z, -X},
                                         {0, -Z, X}, {0, -Z, -X}, {Z, X, 0},   {-Z, X, 0}, {Z, -X, 0}, {-Z, -X, 0}};
    static const int faces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                     {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                     {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                     {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
    auto loop = [&](const float* a, const float* b, const float* c) {
        glBegin(GL_LINE_LOOP);
        for (const float* p : {a, b, c})
            glVertex3f(centre[0] + p[0] * radius, centre[1] + p[1] * radius, centre[2] + p[2] * radius);
        glEnd();
    };
    // The midpoint of an edge, pushed out onto the unit sphere; the two corners of an edge are
    // never opposite, so their sum is not zero.
    auto middle = [](const float* a, const float* b, float* out) {
        float l = 0.0f;
        for (int k = 0; k < 3; ++k) {
            out[k] = a[k] + b[k];
            l += out[k] * out[k];
        }
        l = std::sqrt(l);
        for (int k = 0; k < 3; ++k) out[k] /= l;
    };
    // Each of the 20 faces becomes four triangle outlines (three at the corners, one in the
    // middle), 80 in all; an edge shared by two triangles is drawn twice.
    for (const auto& f : faces) {
        const float *a = corners[f[0]], *b = corners[f[1]], *c = corners[f[2]];
        float ab[3], bc[3], ca[3];
        middle(a, b, ab);
        middle(b, c, bc);
        middle(c, a, ca);
        loop(a, ab, ca);
        loop(b, bc, ab);
        loop(c, ca, bc);
        loop(ab, bc, ca);
    }
}

}  // namespace

void Line3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, int32_t colour) {
    if (!View3DHasContext()) return;
    WorldMarks marks(colour, Clamped(width), false);
    glBegin(GL_LINES);
    glVertex3d(x1, y1, z1);
    glVertex3d(x2, y2, z2);
    glEnd();
}

void Dot3D(double x, double y, double z, double size, int32_t colour) {
    if (!View3DHasContext()) return;
    WorldMarks marks(colour, Clamped(size), true);
    glBegin(GL_POINTS);
    glVertex3d(x, y, z);
    glEnd();
}

// A hit draws red at width 5, a miss green at width 1.
void DebugDrawSphere(const float centre[3], float radius, bool hit) {
    if (!View3DHasContext()) return;
    WorldMarks marks(hit ? kHitColour : kMissColour, hit ? 5.0f : 1.0f, false);
    SphereLoops(centre, radius);
}

// Draws the twelve edges: for each axis, the four edges along it, at the ±0.5 corners of the other
// two axes; size is the full extent. For axis 0 and corner 3 the edge runs from (-0.5, 0.5, 0.5)
// to (0.5, 0.5, 0.5), times size, around centre.
void DebugDrawBox(const float centre[3], const float size[3], bool hit) {
    if (!View3DHasContext()) return;
    WorldMarks marks(hit ? kHitColour : kMissColour, hit ? 5.0f : 1.0f, false);
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            float a[3], b[3];
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            a[axis] = -0.5f;
            b[axis] = 0.5f;
            a[u] = b[u] = (corner & 1) ? 0.5f : -0.5f;
            a[v] = b[v] = (corner & 2) ? 0.5f : -0.5f;
            glVertex3f(centre[0] + a[0] * size[0], centre[1] + a[1] * size[1], centre[2] + a[2] * size[2]);
            glVertex3f(centre[0] + b[0] * size[0], centre[1] + b[1] * size[1], centre[2] + b[2] * size[2]);
        }
    glEnd();
}

// A zero result draws 1000 units along direction, thin and red; a positive one draws result units,
// thick and green; a negative one draws backwards, thick and yellow, so -20 ends at start - 20 ×
// direction.
void DebugDrawRay(const float start[3], const float direction[3], float result) {
    if (!View3DHasContext()) return;
    const float length = result != 0.0f ? result : 1000.0f;
    const int32_t colour = result > 0.0f ? kMissColour : result < 0.0f ? kBehindColour : kHitColour;
    WorldMarks marks(colour, result != 0.0f ? 5.0f : 1.0f, false);
    glBegin(GL_LINES);
    glVertex3fv(start);
    glVertex3f(start[0] + direction[0] * length, start[1] + direction[1] * length, start[2] + direction[2] * length);
    glEnd();
}
