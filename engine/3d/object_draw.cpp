// object_draw.cpp - drawing a loaded object's triangles under the current
// transform: vertex colours, normals for the lights, an optional sprite
// texture, and animation by blending two frames.
//
// The prepared triangle lists are handed to OpenGL as vertex arrays straight
// from the object; only a blended frame is written into a scratch array
// (positions and normals), which keeps its capacity from draw to draw.
#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/3d/objects3d.h"
#include "engine/3d/shadows3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"

namespace {

constexpr GLsizei kStride = sizeof(Vertex3D);

// Positions then normals of `a` blended toward `b` by `t`, six floats a vertex.
const float* Blend(const TriangleFrame& a, const TriangleFrame& b, float t, std::vector<float>& out) {
    const size_t n = std::min(a.vertices.size(), b.vertices.size());
    out.resize(n * 6);
    for (size_t i = 0; i < n; ++i) {
        const Vertex3D &va = a.vertices[i], &vb = b.vertices[i];
        float* o = &out[i * 6];
        for (int k = 0; k < 3; ++k) {
            o[k] = va.position[k] + (vb.position[k] - va.position[k]) * t;
            o[3 + k] = va.normal[k] + (vb.normal[k] - va.normal[k]) * t;
        }
    }
    return out.data();
}

// Texture coordinates 0..1 cover the sprite's image, which may fill only part
// of its texture.
void ScaleTextureToImage(int32_t texture) {
    if (texture < 0) return;
    const SpriteRecord& r = SpriteAt(texture);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(r.uExtent, r.vExtent, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

void DrawTriangles(const TriangleFrame& frame, const float* blended, int32_t texture) {
    const Vertex3D* v = frame.vertices.data();
    const GLsizei count = static_cast<GLsizei>(blended ? gMeridian3D->blended.size() / 6 : frame.vertices.size());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (blended) {
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), blended);
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), blended + 3);
    } else {
        glVertexPointer(3, GL_FLOAT, kStride, v->position);
        glNormalPointer(GL_FLOAT, kStride, v->normal);
    }
    glColorPointer(4, GL_FLOAT, kStride, v->rgba);
    if (texture >= 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, &v->u);
    }
    glDrawArrays(GL_TRIANGLES, 0, count - count % 3);
    if (texture >= 0) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void DrawObject(int32_t object, double frame, int32_t texture) {
    const Object3D* o = ObjectSlot(object);
    if (!o || !View3DHasContext() || !(frame >= 0.0)) return;
    Meridian3D& s = *gMeridian3D;
    ComposeTransform();
    const Mat4& model = s.levels[s.level].current;
    const bool volumes = s.shadowPassActive;
    if (!volumes) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(model.m);
        BindSpriteTextures(texture, -1);
        ScaleTextureToImage(texture);
    }
    for (const SubMesh3D& mesh : o->subMeshes) {
        const size_t frames = mesh.frames.size();
        if (frames == 0) continue;
        const double whole = std::floor(frame);
        const size_t first = static_cast<size_t>(std::fmod(whole, static_cast<double>(frames)));
        const float t = static_cast<float>(frame - whole);
        const TriangleFrame& a = mesh.frames[first];
        if (a.vertices.empty()) continue;
        const float* blended = nullptr;
        if (t > 0.0f && frames > 1) blended = Blend(a, mesh.frames[(first + 1) % frames], t, s.blended);
        if (!volumes) {
            DrawTriangles(a, blended, texture);
        } else if (blended) {
            DrawShadowVolume(blended, static_cast<int32_t>(s.blended.size() / 6), 6 * sizeof(float), model);
        } else {
            DrawShadowVolume(a.vertices[0].position, static_cast<int32_t>(a.vertices.size()), kStride, model);
        }
    }
    if (volumes) return;
    glPopMatrix();
    if (texture >= 0) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    BindSpriteTextures(-1, -1);
    // The colour array left OpenGL's current colour undefined: make it known again.
    memset(gGlCache.colour, 0x7F, sizeof gGlCache.colour);
    GlColour(1, 1, 1, gMeridian ? gMeridian->globalAlpha : 1.0f);
}
