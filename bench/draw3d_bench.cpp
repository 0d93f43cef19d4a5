// draw3d_bench.cpp - frames per second of one lit object of 100,000 triangles
// (a bumpy ball, vertex colours, one directional light) drawn by the engine
// (Make3D, Camera, Light, DrawObject) against a plain OpenGL loop drawing the
// same vertex arrays with the same matrices and light, in the same run, the
// two taking turns.
//
// Runs on the display named by DISPLAY (an X server or Xvfb); every frame is
// cleared, drawn, presented and finished before the next one starts.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"

namespace {

constexpr int kRings = 251, kSegments = 200;  // 100,000 triangles
constexpr int kFrames = 20;
constexpr int kRepetitions = 5;

Vertex3D Bumpy(int ring, int segment) {
    const double a = M_PI * ring / kRings, b = 2 * M_PI * segment / kSegments;
    const double r = 10 + 0.4 * std::sin(7 * a) * std::cos(5 * b);
    Vertex3D v{};
    const double n[3] = {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)};
    for (int k = 0; k < 3; ++k) {
        v.position[k] = static_cast<float>(r * n[k]);
        v.normal[k] = static_cast<float>(n[k]);
    }
    v.colour = 0x40C0FF;
    v.rgba[0] = 1.0f, v.rgba[1] = 0.75f, v.rgba[2] = 0.25f, v.rgba[3] = 1.0f;
    return v;
}

void MakeBall() {
    gObjects3D.slots.resize(kObjectSlots);
    Object3D& o = gObjects3D.slots[1];
    Frame3D frame;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const Vertex3D p00 = Bumpy(r, s), p01 = Bumpy(r, s + 1), p10 = Bumpy(r + 1, s), p11 = Bumpy(r + 1, s + 1);
            if (r > 0) frame.vertices.insert(frame.vertices.end(), {p00, p11, p01});
            if (r < kRings - 1) frame.vertices.insert(frame.vertices.end(), {p00, p10, p11});
        }
    o.frames.push_back(frame);
    ObjectPrepare(o);
}

void EngineFrame(int i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Make3D(1, 100, 60);
    Camera(0, 10, 30, 0, 0, 0);
    Light(0, 0xFFFFFF, 0, 0, 0, -0.3, -1, -0.5, 180);
    Movement(0, 0, 0);
    Rotation(i * 3.0, 0, 1, 0);
    DrawObject(1, 0, -1);
}

// The same frame with OpenGL's own calls over the same arrays.
void PlainFrame(int i, const Mat4& projection, const Mat4& view) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.m);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    const float l = std::sqrt(0.09f + 1.0f + 0.25f);
    const float position[4] = {0.3f / l, 1.0f / l, 0.5f / l, 0.0f}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glRotatef(static_cast<float>(i * 3.0), 0, 1, 0);
    const std::vector<Vertex3D>& v = gObjects3D.slots[1].subMeshes[0].frames[0].vertices;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex3D), v[0].position);
    glNormalPointer(GL_FLOAT, sizeof(Vertex3D), v[0].normal);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex3D), v[0].rgba);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

template <class F>
double TimeFrames(F frame) {
    glFinish();
    const double start = ztx_bench::Now();
    for (int i = 0; i < kFrames; ++i) {
        frame(i);
        HostSwapBuffers(gMeridian->window);
        glFinish();
    }
    return kFrames / (ztx_bench::Now() - start);
}

}  // namespace

int main() {
    gMeridian = new OpenGLMeridian();
    if (!gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 0, 0)) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    gMeridian->EnterWindowedMode();
    HostSetSwapInterval(0);
    View3DStartup(gMeridian);
    MakeBall();
    EngineFrame(0);  // the matrices the plain loop loads
    const Mat4 projection = gMeridian3D->projection, view = gMeridian3D->view;
    // Turns taken in alternation, so that both see the same machine load; the
    // plain loop runs in the state the engine's frame leaves (blending,
    // shading, dithering as a program's 3D frame has them).
    std::vector<double> engineRuns, plainRuns;
    for (int rep = 0; rep < kRepetitions; ++rep) {
        plainRuns.push_back(TimeFrames([&](int i) { PlainFrame(i, projection, view); }));
        engineRuns.push_back(TimeFrames(EngineFrame));
    }
    const double engine = ztx_bench::Median(engineRuns), plain = ztx_bench::Median(plainRuns);
    printf("renderer: %s\n", GfxRendererName());
    printf("lit object of %zu triangles: engine %.1f frames/s, plain OpenGL loop %.1f frames/s, ratio %.2f (reach: 0.8)\n",
           gObjects3D.slots[1].subMeshes[0].frames[0].vertices.size() / 3, engine, plain, engine / plain);
    View3DShutdown();
    Objects3DShutdown();
    GfxShutdown();
    return 0;
}
