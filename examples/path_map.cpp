// path_map.cpp - example program: finds a cheapest path across a small map
// with walls and marsh and prints the map with the path drawn on it. Written
// as the compiler emits a program with debugging off. Its source:
//
//    Data "#########..."                   ' the 12 rows of the map below
//    Dim rows$(12): Read rows$             ' '#' wall, '~' marsh (cost 6), '.' ground (cost 1)
//    w = Len(rows$(0)): h = 12
//    Dim map#(w, h)
//    For y = 0 To h - 1: For x = 0 To w - 1
//      c = AscAt(rows$(y), x)
//      If c = 35 Then map#(x, y) = 0 ElseIf c = 126 Then map#(x, y) = 6 Else map#(x, y) = 1
//    Next: Next
//    n = FindPath(map#, path, 0.5, 1, 1, w - 2, h - 2)
//    Print "path of " + n + " cells from (1,1) to (" + (w - 2) + "," + (h - 2) + ")"
//    Dim onPath(w, h)
//    For i = 0 To n - 1: onPath(path(i, 0), path(i, 1)) = 1: Next
//    For y = 0 To h - 1
//      line$ = ""
//      For x = 0 To w - 1
//        If onPath(x, y) Then line$ = line$ + "*" Else line$ = line$ + Mid(rows$(y), x, 1)
//      Next
//      Print line$
//    Next
#include <cstdio>

#include "app/frame/frame.h"
#include "engine/path/find_path.h"
#include "runtime/core/numbers.h"
#include "runtime/core/rt_array.h"
#include "runtime/diag/debug.h"

namespace {

DebugProgramStart gStaticInit;

const char* const kRows[] = {
    "########################################",
    "#......#.........~~~~~~.........#......#",
    "#......#.........~~~~~~.........#......#",
    "#......#....#######~~~~####.....#......#",
    "#...........#.....#~~~~#..#............#",
    "#...........#.....#~~~~#..#............#",
    "######.######.....#~~~~#..######.#######",
    "#.................#~~~~#...............#",
    "#..~~~~~~~~~~.....######...~~~~~~~~....#",
    "#..~~~~~~~~~~..............~~~~~~~~....#",
    "#..~~~~~~~~~~..............~~~~~~~~....#",
    "########################################",
};

RtArray<RtString> rows_Str;
RtArray<double> map;
RtArray<int32_t> path;
RtArray<int32_t> onPath;
RtString line_Str;
int32_t w = 0, h = 0, n = 0, c = 0;

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "pathmap";
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    FillFromList(rows_Str, 12, kRows);
    w = Len(At(rows_Str, 0));
    h = 12;
    Dim(map, w, h);
    for (int32_t y = 0; y <= h - 1; ++y) {
        for (int32_t x = 0; x <= w - 1; ++x) {
            c = AscAt(At(rows_Str, y), x);
            if (c == 35)
                At(map, x, y) = 0;
            else if (c == 126)
                At(map, x, y) = 6;
            else
                At(map, x, y) = 1;
        }
    }
    n = FindPath(map, path, 0.5, 1, 1, w - 2, h - 2);
    printf("%s\n", (RtString("path of ") + n + " cells from (1,1) to (" + (w - 2) + "," + (h - 2) + ")").c_str());
    Dim(onPath, w, h);
    for (int32_t i = 0; i <= n - 1; ++i) At(onPath, At(path, i, 0), At(path, i, 1)) = 1;
    for (int32_t y = 0; y <= h - 1; ++y) {
        line_Str = "";
        for (int32_t x = 0; x <= w - 1; ++x) {
            if (At(onPath, x, y))
                line_Str = line_Str + "*";
            else
                line_Str = line_Str + Mid(At(rows_Str, y), x, 1);
        }
        printf("%s\n", line_Str.c_str());
    }
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
