// sprite_show.cpp - an engine program as the compiler emits it: sprites made
// from number arrays, drawn whole, stretched, turned and zoomed, and an
// eight-frame animation, until Escape (or closing the window).
//
// Started with "screenshot=FILE" it saves frame 60 to FILE (PNG) and ends.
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

// A shaded ball, transparent outside its circle.
void MakeBall(int32_t sprite, int32_t size, int32_t r, int32_t g, int32_t b) {
    Dim(pixels, size * size);
    const double c = (size - 1) / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c) / (size / 2.0);
            double light = 1.0 - 0.6 * std::hypot(x - c * 0.6, y - c * 0.6) / size;
            int32_t a = d < 1.0 ? 255 : 0;
            At(pixels, y * size + x) = Argb(int32_t(r * light), int32_t(g * light), int32_t(b * light), a);
        }
    MemoryToSprite(pixels, sprite, size, size);
}

// An arrow pointing up on a dark square with a light frame: shows every turn.
void MakeArrow(int32_t sprite) {
    const int32_t w = 32, h = 32;
    Dim(pixels, w * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            bool head = y >= 4 && y < 16 && std::abs(x - 16) <= (y - 4);
            bool shaft = y >= 16 && y < 28 && x >= 12 && x < 20;
            int32_t colour = frame ? Argb(230, 230, 230, 255)
                             : head || shaft ? Argb(255, 200, 40, 255)
                                             : Argb(40, 60, 110, 255);
            At(pixels, y * w + x) = colour;
        }
    MemoryToSprite(pixels, sprite, w, h);
}

// Eight 24 x 24 frames in one row: a bar turning through the frames.
void MakeSpinner(int32_t sprite) {
    const int32_t fw = 24, frames = 8, w = fw * frames, h = 24;
    Dim(pixels, w * h);
    for (int32_t f = 0; f < frames; ++f) {
        double a = f * 3.14159265 / frames;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < fw; ++x) {
                double dx = x - 11.5, dy = y - 11.5;
                double along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
                bool bar = std::fabs(along) < 10 && std::fabs(across) < 3;
                At(pixels, y * w + f * fw + x) = bar ? Argb(80, 255, 120, 255) : Argb(0, 0, 0, 0);
            }
    }
    MemoryToSprite(pixels, sprite, w, h);
    SetSpriteAnim(sprite, fw, h);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "spriteshow";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeBall(1, 48, 255, 90, 60);
    MakeArrow(2);
    MakeSpinner(3);
    SmoothShading(0);
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x302018);
        // Whole and stretched.
        DrawSprite(1, 20, 20);
        StretchSprite(1, 90, 20, 96, 48);
        StretchSprite(1, 200, 20, 24, 72);
        // Turned in steps of 45 degrees, counter-clockwise.
        for (int32_t i = 0; i < 8; ++i) RotoSprite(2, 20 + i * 52, 130, i * 45.0);
        // Zoomed and turning with the frame count.
        SmoothShading(1);
        RotoZoomSprite(2, 120, 260, frame * 3.0, 3.0);
        RotoZoomSprite(1, 360, 270, 0, 0.5 + 0.02 * (frame % 50));
        SmoothShading(0);
        // The animation: every frame in a row, and one playing.
        for (int32_t f = 0; f < 8; ++f) DrawAnim(3, f, 300 + f * 30, 20);
        StretchAnim(3, frame / 4 % 8, 480, 220, 96, 96);
        RotoZoomAnim(3, frame / 4 % 8, 520, 380, 30, 2.0);
        if (shot && frame == 60) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
