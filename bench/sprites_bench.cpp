// sprites_bench.cpp - 10,000 sprites a frame: frames per second of DrawSprite
// and of RotoZoomSprite against a plain OpenGL loop that draws the same quads
// the same way (one bind per sprite; immediate-mode quads for the whole sprite,
// a pushed, turned matrix and a four-vertex fan from client arrays for the
// turned one) on the same window in the same run.
//
// Runs on the display named by DISPLAY (an X server or Xvfb), or offscreen
// when there is none. Both loops end each frame with a swap and a clear.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "bench_window.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kFrames = 4;
constexpr int kRepetitions = 5;
constexpr int kSide = 32;
constexpr int kKinds = 4;  // sprites drawn in turn, so binds really change

struct Place {
    int32_t x, y;
    float angle;
};
std::vector<Place> gPlaces;

template <class Draw>
double Fps(Draw draw) {
    ztx_bench::EndFrame();
    double start = ztx_bench::Now();
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < kSprites; ++i) draw(i, gPlaces[i]);
        ztx_bench::EndFrame();
    }
    glFinish();
    return kFrames / (ztx_bench::Now() - start);
}

// The plain loop's textures: the same names the sprites own, bound the same way.
void PlainQuad(int i, const Place& p) {
    const SpriteRecord& r = SpriteAt(1 + i % kKinds);
    glBindTexture(GL_TEXTURE_2D, r.texture);
    glBegin(GL_QUADS);
    glTexCoord2f(r.uExtent, r.vExtent);
    glVertex2i(p.x + r.width, p.y);
    glTexCoord2f(0, r.vExtent);
    glVertex2i(p.x, p.y);
    glTexCoord2f(0, 0);
    glVertex2i(p.x, p.y + r.height);
    glTexCoord2f(r.uExtent, 0);
    glVertex2i(p.x + r.width, p.y + r.height);
    glEnd();
}

void PlainTurned(int i, const Place& p) {
    const SpriteRecord& r = SpriteAt(1 + i % kKinds);
    glBindTexture(GL_TEXTURE_2D, r.texture);
    const float hw = r.width * 0.75f, hh = r.height * 0.75f;
    const float xy[8] = {-hw, hh, hw, hh, hw, -hh, -hw, -hh};
    const float u0 = 0.5f / r.textureWidth, u1 = (r.width - 0.5f) / r.textureWidth;
    const float v0 = 0.5f / r.textureHeight, v1 = (r.height - 0.5f) / r.textureHeight;
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    glPushMatrix();
    glTranslatef(static_cast<float>(p.x + r.width / 2), static_cast<float>(p.y + r.height / 2), 0);
    glRotatef(p.angle, 0, 0, -1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void EngineQuad(int i, const Place& p) { DrawSprite(1 + i % kKinds, p.x, p.y); }
void EngineTurned(int i, const Place& p) { RotoZoomSprite(1 + i % kKinds, p.x, p.y, p.angle, 1.5); }

void MakeSprites() {
    PixelBuffer image;
    for (int k = 0; k < kKinds; ++k) {
        PixelBufferResize(image, kSide, kSide);
        for (int i = 0; i < kSide * kSide; ++i) {
            uint8_t* px = image.data + i * 4;
            px[0] = static_cast<uint8_t>(60 * k + i);
            px[1] = static_cast<uint8_t>(i / kSide * 8);
            px[2] = 200;
            px[3] = (i % kSide + i / kSide) % 7 == 0 ? 0 : 255;
        }
        CreateSpriteFromPixels(1 + k, image, false);
    }
    srand(7);
    for (int i = 0; i < kSprites; ++i)
        gPlaces.push_back({rand() % (640 - kSide), rand() % (480 - kSide), static_cast<float>(rand() % 360)});
}

}  // namespace

int main() {
    setenv("TMPDIR", "/tmp", 0);
    ztx_bench::OpenBenchWindow();
    MakeSprites();
    SmoothShading(1);
    printf("video driver %s, renderer %s\n", HostVideoDriver(), GfxRendererName());
    std::vector<double> plain, engine, plainTurned, engineTurned;
    for (int r = 0; r < kRepetitions; ++r) {
        // The plain loop draws with the state the engine's commands leave.
        BindSpriteTextures(1, -1);
        ApplySpriteFilter();
        plain.push_back(Fps(PlainQuad));
        engine.push_back(Fps(EngineQuad));
        BindSpriteTextures(1, -1);
        plainTurned.push_back(Fps(PlainTurned));
        engineTurned.push_back(Fps(EngineTurned));
    }
    const double p = ztx_bench::Median(plain), e = ztx_bench::Median(engine);
    const double pt = ztx_bench::Median(plainTurned), et = ztx_bench::Median(engineTurned);
    printf("%d sprites of %dx%d a frame, median of %d runs of %d frames\n", kSprites, kSide, kSide, kRepetitions, kFrames);
    printf("plain GL quads        %7.2f frames/s\n", p);
    printf("DrawSprite            %7.2f frames/s   %5.2fx plain (reach: at least 0.8x)\n", e, e / p);
    printf("plain GL turned fans  %7.2f frames/s\n", pt);
    printf("RotoZoomSprite        %7.2f frames/s   %5.2fx plain (reach: at least 0.8x)\n", et, et / pt);
    GfxShutdown();  // closes the window and deletes the renderer
    return 0;
}
