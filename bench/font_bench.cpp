// font_bench.cpp - 100,000 characters a frame: frames per second of PrintText
// (1,000 lines of 100 characters, proportional, built-in font) against a plain
// OpenGL loop that draws the same textured quads from the same glyph table
// (one bind and one vertex-array draw of GL_QUADS per line) on the same window
// in the same run.
//
// Runs on the display named by DISPLAY (an X server or Xvfb), or offscreen
// when there is none. Both loops end each frame with a swap and a clear.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "bench_window.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"

namespace {

constexpr int kLines = 1000;
constexpr int kLineLength = 100;
constexpr int kFrames = 4;
constexpr int kRepetitions = 5;

struct Line {
    RtString text;
    double x, y;
};
std::vector<Line> gLines;
std::vector<float> gQuads;  // x, y, u, v per vertex, made once

template <class Draw>
double Fps(Draw draw) {
    ztx_bench::EndFrame();
    double start = ztx_bench::Now();
    for (int f = 0; f < kFrames; ++f) {
        for (const Line& line : gLines) draw(line);
        ztx_bench::EndFrame();
    }
    glFinish();
    return kFrames / (ztx_bench::Now() - start);
}

// The same quads as proportional text: glyph advance wide, the glyph's u span,
// the character's row of an 8-row font.
void PlainLine(const Line& line) {
    const SpriteRecord& r = SpriteAt(kFontSpriteBase);
    const GlyphMetrics* glyphs = gFonts.glyphs[0];
    const float ch = static_cast<float>(r.height / 8), vStep = r.vExtent / 8;
    float pen = static_cast<float>(std::ceil(line.x));
    const float top = static_cast<float>(std::ceil(line.y)), bottom = top + ch;
    float* q = gQuads.data();
    int n = 0;
    for (uint32_t i = 0; i < line.text.length; ++i, ++n) {
        const int c = static_cast<uint8_t>(line.text.c_str()[i]) % 128;
        const float v0 = vStep * static_cast<float>(7 - c / 16), v1 = v0 + vStep;
        const GlyphMetrics& g = glyphs[c];
        const float w = g.advance;
        const float quad[16] = {pen, bottom, g.uLeft, v0, pen + w, bottom, g.uRight, v0,
                                pen + w, top, g.uRight, v1, pen, top, g.uLeft, v1};
        for (float value : quad) *q++ = value;
        pen += w;
    }
    glBindTexture(GL_TEXTURE_2D, r.texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), gQuads.data());
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), gQuads.data() + 2);
    glDrawArrays(GL_QUADS, 0, n * 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void EngineLine(const Line& line) { PrintText(line.text, line.x, line.y, 1); }

void MakeLines() {
    srand(11);
    for (int i = 0; i < kLines; ++i) {
        RtString text;
        for (int k = 0; k < kLineLength; ++k) text += static_cast<char>(33 + rand() % 94);
        gLines.push_back({text, (i * 7) % 100 + 0.25, (i * 5) % 470 + 0.5});
    }
    gQuads.resize(static_cast<size_t>(kLineLength) * 16);
}

}  // namespace

int main() {
    setenv("TMPDIR", "/tmp", 0);
    ztx_bench::OpenBenchWindow();
    CreateDefaultFont(0);
    SetFont(0, 1);
    MakeLines();
    printf("video driver %s, renderer %s\n", HostVideoDriver(), GfxRendererName());
    std::vector<double> plain, engine;
    for (int r = 0; r < kRepetitions; ++r) {
        // The plain loop draws with the state the engine's commands leave.
        BindSpriteTextures(kFontSpriteBase, -1);
        plain.push_back(Fps(PlainLine));
        engine.push_back(Fps(EngineLine));
    }
    const double p = ztx_bench::Median(plain), e = ztx_bench::Median(engine);
    printf("%d characters a frame (%d lines of %d), median of %d runs of %d frames\n", kLines * kLineLength, kLines,
           kLineLength, kRepetitions, kFrames);
    printf("plain GL quads  %7.2f frames/s\n", p);
    printf("PrintText       %7.2f frames/s   %5.2fx plain (reach: at least 0.8x)\n", e, e / p);
    GfxShutdown();  // closes the window and deletes the renderer
    return 0;
}
