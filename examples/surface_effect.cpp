// surface_effect.cpp - an engine program as the compiler emits it: every frame
// a small scene (bars, a turning sprite, text) is drawn into a 200 x 150
// offscreen surface, and the surface's sprite is then drawn as a tiled,
// turning and zoomed picture-in-picture, until Escape (or closing the window).
//
// Started with "screenshot=FILE" it saves frame 40 to FILE (PNG) and ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "engine/gfx/surfaces.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {

DebugProgramStart gStaticInit;
RtArray<int32_t> pixels;

constexpr int32_t kSurfaceSprite = 100;
constexpr int32_t kStar = 1;

int32_t Argb(int32_t r, int32_t g, int32_t b, int32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A five-pointed star, transparent around it.
void MakeStar(int32_t sprite, int32_t size) {
    Dim(pixels, size * size);
    const double c = (size - 1) / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, r = std::hypot(dx, dy) / c;
            const double a = std::atan2(dy, dx);
            const double edge = 0.55 + 0.45 * std::cos(5 * a) * 0.9;
            At(pixels, y * size + x) = r < edge ? Argb(255, 220, 60, 255) : Argb(0, 0, 0, 0);
        }
    MemoryToSprite(pixels, sprite, size, size);
}

// The scene inside the surface: its own coordinates run 0..199 and 0..149.
void DrawScene(int32_t frame) {
    ClearScreen(0x402010);
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t x = (i * 20 + frame * 2) % 220 - 20;
        DrawRect(x, 0, 10, 150, i % 2 ? 0x804020 : 0x603018);
    }
    RotoSprite(kStar, 100, 75, frame * 4.0);
    SetFont(0, 2);
    char text[32];
    snprintf(text, sizeof text, "surface %d", frame);
    PrintText(RtString(text), 8, 8, 0);
    DrawRect(0, 146, 200, 4, 0x20C0FF);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "surfaceeffect";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeStar(kStar, 64);
    if (!CreateScreen(0, kSurfaceSprite, 200, 150)) return 1;
    for (int32_t frame = 0;; ++frame) {
        UseScreen(0);
        DrawScene(frame);
        UseScreen(-1);
        ClearScreen(0x101010);
        // The surface as it is, then tiled small, then turned and zoomed.
        DrawSprite(kSurfaceSprite, 20, 20);
        for (int32_t i = 0; i < 4; ++i) StretchSprite(kSurfaceSprite, 240 + i * 95, 20, 90, 68);
        AlphaMode(-0.8);
        RotoZoomSprite(kSurfaceSprite, 420, 300, frame * 1.5, 1.4);
        AlphaMode(-1);
        RotoZoomSprite(kSurfaceSprite, 140, 300, -20.0, 0.8);
        SetFont(0, 2);
        PrintText(RtString("render to surface"), 20, 450, 0);
        if (shot && frame == 40) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
