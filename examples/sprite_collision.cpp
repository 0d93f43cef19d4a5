// sprite_collision.cpp - an engine program as the compiler emits it: rings
// and a ball moving across each other; a pair is marked only where opaque
// pixels meet (a ball inside a ring's hole does not collide), until Escape.
//
// Started with "screenshot=FILE" it saves frame 40 to FILE (PNG) and ends.
#include <cmath>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {

DebugProgramStart gStaticInit;
RtArray<int32_t> pixels;

int32_t Argb(int32_t r, int32_t g, int32_t b, int32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A ring (inner radius > 0) or a disc, opaque only on its body.
void MakeRing(int32_t sprite, int32_t size, double inner, int32_t colour) {
    Dim(pixels, size * size);
    const double c = (size - 1) / 2.0, outer = size / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c);
            At(pixels, y * size + x) = d < outer && d >= inner ? colour | 255 << 24 : 0;
        }
    MemoryToSprite(pixels, sprite, size, size);
}

struct Body {
    int32_t sprite;
    int32_t x, y;
};

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "spritecollision";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeRing(1, 120, 40, Argb(90, 160, 255, 0));
    MakeRing(2, 30, 0, Argb(255, 210, 60, 0));
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x181818);
        // Three scenes: the ball in the hole, on the ring, and in the corner of the
        // ring's box (the boxes overlap, the pixels do not).
        const Body rings[3] = {{1, 40, 150}, {1, 260, 150}, {1, 480, 150}};
        const int32_t drift = static_cast<int32_t>(20 * std::sin(frame * 0.05));
        const Body balls[3] = {{2, 85 + drift / 4, 195}, {2, 260 + 10 + drift / 4, 180}, {2, 480 + 100, 150 + 100}};
        for (int32_t i = 0; i < 3; ++i) {
            bool hit = SpriteCollision(rings[i].sprite, rings[i].x, rings[i].y, balls[i].sprite, balls[i].x, balls[i].y);
            // The pair's bounding boxes, red when the pixels meet, grey otherwise.
            int32_t frameColour = hit ? 0x2020FF : 0x606060;
            int32_t x0 = rings[i].x - 6, y0 = rings[i].y - 6, x1 = rings[i].x + 126, y1 = rings[i].y + 126;
            DrawLine(x0, y0, x1, y0, frameColour);
            DrawLine(x1, y0, x1, y1, frameColour);
            DrawLine(x1, y1, x0, y1, frameColour);
            DrawLine(x0, y1, x0, y0, frameColour);
            if (hit) DrawRect(x0, y1 + 10, 132, 14, 0x2020FF);
            DrawSprite(rings[i].sprite, rings[i].x, rings[i].y);
            DrawSprite(balls[i].sprite, balls[i].x, balls[i].y);
        }
        if (shot && frame == 40) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
