// view3d_pick.cpp - an engine program as the compiler emits it: nine turning
// cubes on a grid; the pointer's position is turned into a ray through the
// scene (ScreenToWorld at the near and the far plane), every cube is asked
// where the ray meets it (CollideRay under the cube's own transform), and the
// nearest one is drawn gold with a marker at the point hit, until Escape.
//
// Started with "screenshot=FILE" it aims at a fixed point of the screen
// instead of the pointer, saves frame 30 to FILE (PNG) and ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "engine/input/input.h"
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

// A cube of side 2: six squares, counter-clockwise from outside, normals out.
const char* const kCube[] = {
    "DDDA 1.1",
    "4  0 0  1 0  1 -1  0 -1",
    "6",
    "255 255 255  4  0 0  1 1  2 2  3 3",
    "255 255 255  4  4 0  5 1  6 2  7 3",
    "255 255 255  4  8 0  9 1  10 2  11 3",
    "255 255 255  4  12 0  13 1  14 2  15 3",
    "255 255 255  4  16 0  17 1  18 2  19 3",
    "255 255 255  4  20 0  21 1  22 2  23 3",
    "1",
    "24",
    "-1 -1  1  0 0 1",   "1 -1  1  0 0 1",   "1  1  1  0 0 1",   "-1  1  1  0 0 1",
    "1 -1 -1  0 0 -1",   "-1 -1 -1  0 0 -1", "-1  1 -1  0 0 -1", "1  1 -1  0 0 -1",
    "1 -1  1  1 0 0",    "1 -1 -1  1 0 0",   "1  1 -1  1 0 0",   "1  1  1  1 0 0",
    "-1 -1 -1  -1 0 0",  "-1 -1  1  -1 0 0", "-1  1  1  -1 0 0", "-1  1 -1  -1 0 0",
    "-1  1  1  0 1 0",   "1  1  1  0 1 0",   "1  1 -1  0 1 0",   "-1  1 -1  0 1 0",
    "-1 -1 -1  0 -1 0",  "1 -1 -1  0 -1 0",  "1 -1  1  0 -1 0",  "-1 -1  1  0 -1 0",
};

// A square texture of one colour with a darker border.
void MakeTexture(int32_t sprite, int32_t r, int32_t g, int32_t b) {
    const int32_t side = 32;
    Dim(pixels, side * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const bool border = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            const int32_t k = border ? 2 : 1;
            At(pixels, y * side + x) = (r / k) | (g / k) << 8 | (b / k) << 16 | 255 << 24;
        }
    MemoryToSprite(pixels, sprite, side, side);
}

// The transform of cube i: its place on the grid and its own turn.
void PlaceCube(int32_t i, int32_t frame) {
    Movement((i % 3 - 1) * 3.2, 0, (i / 3 - 1) * 3.2);
    Rotation(frame * 0.8 + i * 20, 0, 1, 0);
    Rotation(25, 1, 0, 0);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "view3dpick";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    MakeTexture(1, 90, 150, 230);
    MakeTexture(2, 255, 200, 60);
    key_Str = "TEMP";
    file_Str = PlatformInfo(key_Str) + "view3d_cube.ddd";
    OpenFile(1, file_Str, 0);
    for (const char* line : kCube) WriteLine(1, RtString(line));
    CloseFile(1);
    if (!LoadObject(1, file_Str)) {
        printf("%s\n", (RtString("cannot load ") + file_Str).c_str());
        return 0;
    }
    KillFile(file_Str);
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x302020);
        Make3D(1, 100, 50);
        Camera(0, 9, 11, 0, 0, 0);
        Light(0, 0xF0F0F0, 0, 0, 0, -0.3, -1, -0.6, 180);
        CameraLight(1, 0x707070);  // a fill light from the viewer's side
        double mx = 0, my = 0, left = 0, right = 0;
        MouseState(mx, my, left, right);
        if (shot) mx = 400, my = 250;
        // The pointer's ray: from the near plane to the far plane.
        double nx = 0, ny = 0, nz = 0, fx = 0, fy = 0, fz = 0;
        ScreenToWorld(mx, my, 0, &nx, &ny, &nz);
        ScreenToWorld(mx, my, 1, &fx, &fy, &fz);
        int32_t picked = -1;
        double nearest = 0;
        for (int32_t i = 0; i < 9; ++i) {
            PlaceCube(i, frame);
            const double d = CollideRay(1, 0, nx, ny, nz, fx - nx, fy - ny, fz - nz);
            if (d > 0 && (picked < 0 || d < nearest)) picked = i, nearest = d;
        }
        for (int32_t i = 0; i < 9; ++i) {
            PlaceCube(i, frame);
            DrawObject(1, 0, i == picked ? 2 : 1);
        }
        if (picked >= 0) {
            const double length = std::sqrt((fx - nx) * (fx - nx) + (fy - ny) * (fy - ny) + (fz - nz) * (fz - nz));
            const double t = nearest / length;
            Dot3D(nx + (fx - nx) * t, ny + (fy - ny) * t, nz + (fz - nz) * t, 14, 0x2020FF);
        }
        Make2D();
        if (shot && frame == 30) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
