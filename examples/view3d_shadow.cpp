// view3d_shadow.cpp - an engine program as the compiler emits it: a textured
// pyramid that turns and breathes (two frames, blended) above a floor, lit by
// a directional light and a warm point light, with fog in the distance and
// the pyramid's stencil shadow on the floor, until Escape.
//
// The program writes its two objects as text object files and loads them:
// every face has its own corners, so each face is lit flat; faces are wound
// counter-clockwise seen from outside, which the shadow volumes rely on.
//
// Started with "screenshot=FILE" it saves frame 60 to FILE (PNG) and ends.
#include <cmath>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/platform/platform_info.h"

namespace {

DebugProgramStart gStaticInit;
RtArray<int32_t> pixels;
RtString file_Str;
RtString key_Str;

int32_t Argb(int32_t r, int32_t g, int32_t b) { return r | g << 8 | b << 16 | 255 << 24; }

// A checked texture with a bright frame round every square.
void MakeTexture(int32_t sprite) {
    const int32_t side = 64;
    Dim(pixels, side * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            bool edge = x % 16 == 0 || y % 16 == 0;
            bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            At(pixels, y * side + x) = edge ? Argb(255, 230, 150) : dark ? Argb(200, 70, 40) : Argb(250, 170, 60);
        }
    MemoryToSprite(pixels, sprite, side, side);
}

RtString Num(double v) { return RtString(v); }

// One polygon line of a text object file: colour, corners with their texture indices.
void WritePolygon(const char* colour, int32_t first, int32_t count, int32_t textureFirst) {
    RtString line(colour);
    line += RtString(" ") + count;
    for (int32_t i = 0; i < count; ++i) line += RtString("  ") + (first + i) + " " + (textureFirst + i);
    WriteLine(1, line);
}

void WriteCorner(double x, double y, double z, double nx, double ny, double nz) {
    WriteLine(1, Num(x) + " " + Num(y) + " " + Num(z) + "  " + Num(nx) + " " + Num(ny) + " " + Num(nz));
}

// The pyramid: four sides and a base; frame 1 has the apex higher and the base narrower.
void WritePyramid(const RtString& path) {
    OpenFile(1, path, 0);
    WriteLine(1, RtString("DDDA 1.1"));
    WriteLine(1, RtString("# texture coordinates: a side's base corners and apex, then the base"));
    WriteLine(1, RtString("7  0 -1  1 -1  0.5 0  0 0  1 0  1 -1  0 -1"));
    WriteLine(1, RtString("5"));
    for (int32_t side = 0; side < 4; ++side) WritePolygon("255 255 255", side * 3, 3, 0);
    WritePolygon("255 255 255", 12, 4, 3);
    WriteLine(1, RtString("2"));
    for (int32_t frame = 0; frame < 2; ++frame) {
        const double half = frame == 0 ? 1.0 : 0.8, apex = frame == 0 ? 2.0 : 2.6;
        const double base[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        WriteLine(1, RtString("16"));
        for (int32_t side = 0; side < 4; ++side) {
            // Counter-clockwise from outside: the next base corner, this one, the apex.
            const double* a = base[(side + 1) % 4];
            const double* b = base[side];
            const double mx = (a[0] + b[0]) / 2, mz = (a[1] + b[1]) / 2;
            const double length = std::sqrt(mx * mx + mz * mz), rise = half / apex;
            const double n = std::sqrt(1 + rise * rise);
            const double nx = mx / length / n, nz = mz / length / n, ny = rise / n;
            WriteCorner(a[0], 0, a[1], nx, ny, nz);
            WriteCorner(b[0], 0, b[1], nx, ny, nz);
            WriteCorner(0, apex, 0, nx, ny, nz);
        }
        for (int32_t k = 0; k < 4; ++k) WriteCorner(base[k][0], 0, base[k][1], 0, -1, 0);
    }
    CloseFile(1);
}

// The floor: one square facing up, grey.
void WriteFloor(const RtString& path) {
    OpenFile(1, path, 0);
    WriteLine(1, RtString("DDDA 1.1"));
    WriteLine(1, RtString("0"));
    WriteLine(1, RtString("1"));
    WriteLine(1, RtString("190 190 200  4  0 0  1 0  2 0  3 0"));
    WriteLine(1, RtString("1"));
    WriteLine(1, RtString("4"));
    WriteCorner(-8, 0, -8, 0, 1, 0);
    WriteCorner(-8, 0, 8, 0, 1, 0);
    WriteCorner(8, 0, 8, 0, 1, 0);
    WriteCorner(8, 0, -8, 0, 1, 0);
    CloseFile(1);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "view3dshadow";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeTexture(1);
    key_Str = "TEMP";
    file_Str = PlatformInfo(key_Str) + "view3d_pyramid.ddd";
    WritePyramid(file_Str);
    LoadObject(1, file_Str);
    KillFile(file_Str);
    file_Str = PlatformInfo(key_Str) + "view3d_floor.ddd";
    WriteFloor(file_Str);
    LoadObject(2, file_Str);
    KillFile(file_Str);
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x503828);
        Make3D(0.5, 60, 55);
        Camera(0, 5.5, 9, 0, 1, 0);
        Fog(0x503828, 0, 10, 24);
        Light(0, 0xB0B0B0, 0, 0, 0, -0.4, -1, -0.5, 180);          // directional, from above left
        Light(1, 0x3070FF, 4, 3, 3, 0, 0, 0, 120);                 // a warm point light, right front
        Movement(0, 0, 0);
        DrawObject(2, 0, -1);
        const double breath = 0.5 - 0.5 * std::cos(frame * 0.05);  // 0 .. 1 .. 0
        Movement(0, 0.6, 0);
        Rotation(frame * 1.5, 0, 1, 0);
        DrawObject(1, breath, 1);
        // The shadow: the pass starts, the pyramid is drawn again as its volume.
        Light(-3, 0x000000, 4, 6, 2, 0, 0, 0, 1);
        Movement(0, 0.6, 0);
        Rotation(frame * 1.5, 0, 1, 0);
        DrawObject(1, breath, 1);
        Make2D();  // ends the pass: the shadow is laid on the floor
        if (shot && frame == 60) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
