// path_chase.cpp - an engine program as the compiler emits it (debugging
// off): a hunter finds its way through a walled garden to a wanderer with the
// A* path finder. Walls block, marsh costs six times as much as grass, so the
// hunter goes round the marsh when that is cheaper. The path is planned again
// each time the hunter reaches a cell and is drawn as dots; the wanderer walks
// a fixed round, and the arrow keys move it instead once one is pressed. When
// the hunter reaches the wanderer, the count of catches goes up and the
// hunter starts again from its corner. The wanderer is a small 3D object, a
// lit cube turning in its cell, drawn through the 3D view over the 2D map.
// Escape ends the program.
//
// Started with "screenshot=FILE" it saves frame 150 to FILE (PNG) and ends,
// printing each catch and the length of the last planned path.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "engine/input/input.h"
#include "engine/path/find_path.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/platform/platform_info.h"

namespace {

DebugProgramStart gStaticInit;

// 20 x 15 cells of 32 pixels: '#' wall, '~' marsh, '.' grass.
const char* const kGarden[] = {
    "####################",
    "#.......#..........#",
    "#.####..#..~~~~~~..#",
    "#.#.....#..~~~~~~..#",
    "#.#..####..~~~~~~..#",
    "#.#........~~~~~~..#",
    "#.#####.####.#######",
    "#......~~~~~.......#",
    "#.####.~~~~~.####..#",
    "#....#.......#.....#",
    "####.#######.#.###.#",
    "#....#.....#.#...#.#",
    "#.####.###.#.###.#.#",
    "#..........#.......#",
    "####################",
};
constexpr int32_t kW = 20, kH = 15, kCell = 32;
// The wanderer's round: it walks from corner to corner of the garden.
const int32_t kRound[][2] = {{18, 13}, {18, 7}, {12, 9}, {18, 1}, {9, 1}, {6, 13}};

// A cube of side 0.44 as a text 3D object file: six squares, counter-clockwise
// seen from outside, normals out.
const char* const kCube[] = {
    "DDDA 1.1",
    "4  0 0  1 0  1 -1  0 -1",
    "6",
    "90 230 110  4  0 0  1 1  2 2  3 3",
    "90 230 110  4  4 0  5 1  6 2  7 3",
    "90 230 110  4  8 0  9 1  10 2  11 3",
    "90 230 110  4  12 0  13 1  14 2  15 3",
    "90 230 110  4  16 0  17 1  18 2  19 3",
    "90 230 110  4  20 0  21 1  22 2  23 3",
    "1",
    "24",
    "-.22 -.22 .22 0 0 1",   ".22 -.22 .22 0 0 1",   ".22 .22 .22 0 0 1",   "-.22 .22 .22 0 0 1",
    ".22 -.22 -.22 0 0 -1",  "-.22 -.22 -.22 0 0 -1", "-.22 .22 -.22 0 0 -1", ".22 .22 -.22 0 0 -1",
    ".22 -.22 .22 1 0 0",    ".22 -.22 -.22 1 0 0",   ".22 .22 -.22 1 0 0",   ".22 .22 .22 1 0 0",
    "-.22 -.22 -.22 -1 0 0", "-.22 -.22 .22 -1 0 0",  "-.22 .22 .22 -1 0 0",  "-.22 .22 -.22 -1 0 0",
    "-.22 .22 .22 0 1 0",    ".22 .22 .22 0 1 0",     ".22 .22 -.22 0 1 0",   "-.22 .22 -.22 0 1 0",
    "-.22 -.22 -.22 0 -1 0", ".22 -.22 -.22 0 -1 0",  ".22 -.22 .22 0 -1 0",  "-.22 -.22 .22 0 -1 0",
};
RtString file_Str, key_Str;
bool haveCube = false;

RtArray<double> garden;
RtArray<int32_t> path;
int32_t steps = 0;           // cells in the planned path
int32_t hunterX = 1, hunterY = 1, wandererX = 18, wandererY = 13;
int32_t roundLeg = 0, catches = 0, frame = 0;
bool keysTookOver = false;

bool Open(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kW && y < kH && At(garden, x, y) > 0; }

void BuildGarden() {
    Dim(garden, kW, kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const char c = kGarden[y][x];
            At(garden, x, y) = c == '#' ? 0 : c == '~' ? 6 : 1;
        }
}

// One step of the wanderer along its round (or by the arrow keys).
void MoveWanderer() {
    int32_t dx = 0, dy = 0;
    if (KeyState(203)) dx = -1;
    if (KeyState(205)) dx = 1;
    if (KeyState(200)) dy = -1;
    if (KeyState(208)) dy = 1;
    if (dx || dy) keysTookOver = true;
    if (!keysTookOver) {
        // Its own short way to the next corner of the round.
        RtArray<int32_t> own;
        const int32_t* corner = kRound[roundLeg];
        if (wandererX == corner[0] && wandererY == corner[1]) {
            roundLeg = (roundLeg + 1) % static_cast<int32_t>(std::size(kRound));
            return;
        }
        if (FindPath(garden, own, 1.0, wandererX, wandererY, corner[0], corner[1]) < 2) return;
        dx = At(own, 1, 0) - wandererX;
        dy = At(own, 1, 1) - wandererY;
    }
    if (Open(wandererX + dx, wandererY + dy)) {
        wandererX += dx;
        wandererY += dy;
    }
}

// Plans the hunter's way and takes its first step.
void MoveHunter() {
    steps = FindPath(garden, path, 0.5, hunterX, hunterY, wandererX, wandererY);
    if (steps >= 2) {
        hunterX = At(path, 1, 0);
        hunterY = At(path, 1, 1);
    }
    if (hunterX == wandererX && hunterY == wandererY) {
        ++catches;
        printf("caught at frame %d\n", frame);
        fflush(stdout);
        hunterX = 1;
        hunterY = 1;
        steps = 0;
    }
}

void DrawGarden() {
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const double cost = At(garden, x, y);
            const int32_t colour = cost <= 0 ? 0x503830 : cost > 1 ? 0x806838 : ((x + y) % 2 ? 0x2F6A3A : 0x2A6035);
            DrawRect(x * kCell, y * kCell, kCell, kCell, colour);
        }
}

void DrawPlan() {
    for (int32_t i = 1; i + 1 < steps; ++i)
        DrawRect(At(path, i, 0) * kCell + 13, At(path, i, 1) * kCell + 13, 6, 6, 0x40E0FF);
}

// The wanderer: the cube turning over its cell. The cell's centre is carried
// into the scene along the ray through it, onto the plane z = 0.
void DrawWanderer() {
    Make3D(1, 100, 50);
    Camera(0, 0, 10, 0, 0, 0);
    Light(0, 0xF0F0F0, 0, 0, 0, -0.4, -0.8, -1, 180);
    CameraLight(1, 0x606060);
    const double sx = wandererX * kCell + kCell / 2.0, sy = wandererY * kCell + kCell / 2.0;
    double nx = 0, ny = 0, nz = 0, fx = 0, fy = 0, fz = 0;
    ScreenToWorld(sx, sy, 0, &nx, &ny, &nz);
    ScreenToWorld(sx, sy, 1, &fx, &fy, &fz);
    const double t = nz / (nz - fz);
    Movement(nx + (fx - nx) * t, ny + (fy - ny) * t, 0);
    Rotation(frame * 2.0, 0, 1, 0);
    Rotation(30, 1, 0, 0);
    DrawObject(1, 0, -1);
    Make2D();
}

void DrawCreature(int32_t cellX, int32_t cellY, int32_t body, int32_t eyes) {
    const int32_t x = cellX * kCell, y = cellY * kCell;
    DrawRect(x + 6, y + 6, 20, 20, body);
    DrawRect(x + 10, y + 11, 4, 4, eyes);
    DrawRect(x + 18, y + 11, 4, 4, eyes);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "pathchase";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    BuildGarden();
    key_Str = "TEMP";
    file_Str = PlatformInfo(key_Str) + "path_chase_cube.ddd";
    OpenFile(1, file_Str, 0);
    for (const char* line : kCube) WriteLine(1, RtString(line));
    CloseFile(1);
    haveCube = LoadObject(1, file_Str);
    KillFile(file_Str);
    for (frame = 0;; ++frame) {
        if (frame % 20 == 10) MoveWanderer();
        if (frame % 12 == 0) MoveHunter();
        ClearScreen(0);
        DrawGarden();
        DrawPlan();
        if (haveCube)
            DrawWanderer();
        else
            DrawCreature(wandererX, wandererY, 0x50F070, 0x103010);
        DrawCreature(hunterX, hunterY, 0x3030E0, 0xFFFFFF);
        for (int32_t i = 0; i < catches; ++i) DrawRect(8 + i * 14, 4, 10, 10, 0x3030E0);
        if (shot && frame == 150) {
            printf("catches %d, path of %d cells\n", catches, steps);
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
