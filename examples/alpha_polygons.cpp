// alpha_polygons.cpp - an engine program as the compiler emits it: the alpha
// modes (added and blended light discs), the alpha test, and free polygons
// (a fan with vertex colours, strips joined in one draw, a textured fan)
// with lines, pixels and rectangles, until Escape (or closing the window).
//
// Started with "screenshot=FILE" it saves frame 30 to FILE (PNG) and ends.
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

// A soft disc: white, alpha falling from the centre to the edge.
void MakeGlow(int32_t sprite, int32_t size, int32_t r, int32_t g, int32_t b) {
    Dim(pixels, size * size);
    const double c = (size - 1) / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c) / (size / 2.0);
            int32_t a = d < 1.0 ? int32_t(255 * (1.0 - d * d)) : 0;
            At(pixels, y * size + x) = Argb(r, g, b, a);
        }
    MemoryToSprite(pixels, sprite, size, size);
}

// A checker board for the textured polygon.
void MakeChecker(int32_t sprite) {
    Dim(pixels, 32 * 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            At(pixels, y * 32 + x) = ((x / 8 + y / 8) & 1) ? Argb(240, 240, 240, 255) : Argb(200, 40, 60, 255);
    MemoryToSprite(pixels, sprite, 32, 32);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "alphapolygons";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeGlow(1, 96, 255, 60, 60);
    MakeGlow(2, 96, 60, 255, 60);
    MakeGlow(3, 96, 60, 90, 255);
    MakeChecker(4);
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x201010);
        DrawRect(0, 0, 640, 12, 0x505050);
        // Added light: the three discs sum to white where they overlap.
        AlphaMode(1);
        DrawSprite(1, 20, 30);
        DrawSprite(2, 80, 30);
        DrawSprite(3, 50, 80);
        // Blended at half opacity.
        AlphaMode(-0.5);
        DrawSprite(1, 220, 30);
        DrawSprite(2, 280, 30);
        DrawSprite(3, 250, 80);
        // Alpha test: only the inner part of the discs is drawn, solid.
        AlphaMode(0);
        AlphaTesting(0.6);
        DrawSprite(1, 420, 30);
        DrawSprite(2, 480, 30);
        DrawSprite(3, 450, 80);
        AlphaTesting(1);
        AlphaMode(-1);
        // A fan with a colour per vertex.
        StartPoly(-1, 0);
        PolyVector(120, 330, 0, 0, 0xFFFFFF);
        for (int32_t i = 0; i <= 10; ++i) {
            double a = i * 3.14159265 / 5;
            double r = (i & 1) ? 40 : 100;
            int32_t colour = (i & 1) ? 0x00C0FF : 0xFF4020;
            PolyVector(120 + r * std::cos(a), 330 + r * std::sin(a), 0, 0, colour);
        }
        EndPoly();
        // Three strips joined into one draw.
        StartPoly(-1, 2);
        for (int32_t s = 0; s < 3; ++s) {
            if (s > 0) PolyNewStrip();
            for (int32_t i = 0; i <= 8; ++i) {
                double x = 250 + i * 15, y = 250 + s * 55 + 10 * std::sin((i + frame * 0.1) * 0.8);
                PolyVector(x, y, 0, 0, 0x40FF40 + s * 0x30);
                PolyVector(x, y + 30, 0, 0, 0x208020);
            }
        }
        EndPoly();
        // A textured, turned square: texture positions in image pixels.
        StartPoly(4, 0);
        for (int32_t i = 0; i < 4; ++i) {
            double a = (i * 90 + 20) * 3.14159265 / 180;
            static const double tx[4] = {0, 32, 32, 0}, ty[4] = {0, 0, 32, 32};
            PolyVector(530 + 70 * std::cos(a), 340 + 70 * std::sin(a), tx[i], ty[i], 0xFFFFFF);
        }
        EndPoly();
        // Lines fanning out and a row of single pixels.
        for (int32_t i = 0; i < 12; ++i) DrawLine(20, 470, 20 + i * 20, 440, 0xFFFF00 - i * 0x1500);
        for (int32_t i = 0; i < 100; ++i) SetPixel(300 + i * 3, 465, i & 1 ? 0xFFFFFF : 0x00FFFF);
        if (shot && frame == 30) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
