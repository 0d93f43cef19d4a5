// shader_effect.cpp - an engine program as the compiler emits it: a plasma
// drawn by a fragment shader behind everything, a sprite drawn plain and again
// through a toning shader, and text drawn with no shader selected, until
// Escape (or closing the window). The shader files are in media/ beside the
// program.
//
// Started with "screenshot=FILE" it saves frame 45 to FILE (PNG) and ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/sprites.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {

DebugProgramStart gStaticInit;
RtArray<int32_t> pixels;

constexpr int32_t kPlasma = 1, kSepia = 2;
constexpr int32_t kPicture = 1;

int32_t Argb(int32_t r, int32_t g, int32_t b, int32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A round picture: coloured rings on a checker board.
void MakePicture(int32_t sprite, int32_t size) {
    Dim(pixels, size * size);
    const double c = (size - 1) / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            const int32_t ring = static_cast<int32_t>(d * 6);
            const bool check = ((x / 16) + (y / 16)) % 2 == 0;
            const int32_t colours[3][3] = {{230, 60, 50}, {60, 200, 90}, {70, 110, 240}};
            const int32_t* k = colours[ring % 3];
            const int32_t shade = check ? 255 : 190;
            At(pixels, y * size + x) =
                d < 1.0 ? Argb(k[0] * shade / 255, k[1] * shade / 255, k[2] * shade / 255, 255) : Argb(0, 0, 0, 0);
        }
    MemoryToSprite(pixels, sprite, size, size);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "shadereffect";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;  // shader logs go to the debugger output
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakePicture(kPicture, 160);
    const bool plasma = LoadShader(kPlasma, RtString("media/pass.vert"), RtString("media/plasma.frag"));
    const bool sepia = LoadShader(kSepia, RtString("media/pass.vert"), RtString("media/sepia.frag"));
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x201010);
        UseShader(kPlasma);
        SetShaderFloat(RtString("time"), frame / 20.0);
        DrawRect(0, 0, 640, 480, 0xFFFFFF);
        UseShader(kShaderNone);
        DrawSprite(kPicture, 80, 120);
        UseShader(kSepia);
        SetShaderFloat(RtString("warmth"), 0.5 + 0.5 * std::sin(frame / 30.0));
        DrawSprite(kPicture, 400, 120);
        UseShader(kShaderNone);
        SetFont(0, 2);
        PrintText(RtString("fixed function"), 48, 300, 0);
        PrintText(RtString("toned by a shader"), 360, 300, 0);
        PrintText(RtString(plasma && sepia ? "shaders loaded" : "shaders missing"), 20, 440, 0);
        if (shot && frame == 45) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
