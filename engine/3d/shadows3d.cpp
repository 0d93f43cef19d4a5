// shadows3d.cpp - the stencil shadow pass: objects drawn during it mark the
// pixels inside their shadow volumes; finishing it darkens those pixels with
// the shadow colour at half strength and clears the marks.
//
// Each triangle that faces the shadow light is extruded into a closed prism
// (its own face, the same face pushed far away from the light, three sides).
// The stencil is inverted by every prism face in front of the scene, so a
// pixel ends marked when it lies inside an odd number of prisms: for a closed
// object whose surface a light ray crosses twice (any convex part) that is the
// object's shadow. Rays that pass through two separate parts of one object
// cancel; a program wanting both shadows draws the parts as separate objects.
#include "engine/3d/shadows3d.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "engine/3d/view3d.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"

namespace {

void Push(std::vector<float>& out, const float p[3]) { out.insert(out.end(), p, p + 3); }

void Quad(std::vector<float>& out, const float a[3], const float b[3], const float c[3], const float d[3]) {
    Push(out, a); Push(out, b); Push(out, c);
    Push(out, a); Push(out, c); Push(out, d);
}

}  // namespace

void ShadowPassBegin() {
    if (!gMeridian3D) return;
    gMeridian3D->shadowPassActive = true;
    if (!View3DHasContext()) return;
    glShadeModel(GL_FLAT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    GlEnable(kCapStencilTest);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
}

void FinishShadows() {
    if (!gMeridian3D || !gMeridian3D->shadowPassActive) return;
    Meridian3D& s = *gMeridian3D;
    s.shadowPassActive = false;  // first: the 2D reset below passes through the viewport again
    if (!View3DHasContext()) return;
    OpenGLMeridian& r = *s.renderer;
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    r.Reset2DState();
    GlEnable(kCapBlend);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    r.globalAlpha = 0.5f;
    GlEnable(kCapStencilTest);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawRect(0, 0, r.viewportWidth, r.viewportHeight, s.shadowColour);
    GlDisable(kCapBlend);
    r.globalAlpha = 1.0f;
    GlColour(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glShadeModel(GL_SMOOTH);
    GlEnable(kCapDepthTest);
    glDepthFunc(GL_LESS);
    GlDisable(kCapStencilTest);
    glClear(GL_STENCIL_BUFFER_BIT);
    // The 2D reset switched lighting off; a 3D frame that goes on stays lit.
    if (s.lightsMask) GlEnable(kCapLighting);
    GlEnable(kCapCullFace);
    View3DApplyCullMode();
}

void DrawShadowVolume(const float* positions, int32_t vertexCount, int32_t stride, const Mat4& model) {
    if (!gMeridian3D || !View3DHasContext()) return;
    Meridian3D& s = *gMeridian3D;
    Mat4 inverse;
    if (!Mat4Inverse(model, &inverse)) return;
    float light[4];
    Mat4Apply(inverse, s.shadowLight, 1.0f, light);
    const float reach = 4.0f * (s.farPlane > 0.0f ? s.farPlane : 1000.0f);
    std::vector<float>& volume = s.shadowVolume;
    volume.clear();
    auto at = [&](int32_t i) {
        return reinterpret_cast<const float*>(reinterpret_cast<const char*>(positions) + static_cast<size_t>(i) * stride);
    };
    for (int32_t i = 0; i + 2 < vertexCount; i += 3) {
        const float* t[3] = {at(i), at(i + 1), at(i + 2)};
        float e0[3], e1[3], toLight[3];
        for (int k = 0; k < 3; ++k) {
            e0[k] = t[1][k] - t[0][k];
            e1[k] = t[2][k] - t[0][k];
            toLight[k] = light[k] - t[0][k];
        }
        const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
        if (n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2] <= 0.0f) continue;
        float far[3][3];
        for (int c = 0; c < 3; ++c) {
            float away[3] = {t[c][0] - light[0], t[c][1] - light[1], t[c][2] - light[2]};
            float l = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
            if (l == 0.0f) l = 1.0f;
            for (int k = 0; k < 3; ++k) far[c][k] = t[c][k] + away[k] / l * reach;
        }
        Push(volume, t[0]); Push(volume, t[1]); Push(volume, t[2]);
        Push(volume, far[0]); Push(volume, far[2]); Push(volume, far[1]);
        for (int c = 0; c < 3; ++c) {
            const int next = (c + 1) % 3;
            Quad(volume, t[c], far[c], far[next], t[next]);
        }
    }
    if (volume.empty()) return;
    GlDisable(kCapCullFace);  // both faces of every prism count
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(model.m);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, volume.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(volume.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}
