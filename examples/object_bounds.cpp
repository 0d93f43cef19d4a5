// object_bounds.cpp - example program: writes a small text 3D object file (a
// pyramid in two frames, the second twice as large), loads it into object 1
// and prints, for each frame, its triangles and bounding sphere. Written as the
// compiler emits a program with debugging off, with the object's frames read
// straight from its slot. Its source:
//
//    file$ = PlatformInfo("TEMP") + "pyramid.ddd"
//    OpenFile 1, file$, 0
//    Restore pyramid: Read n: For i = 1 To n: Read line$: WriteLine 1, line$: Next
//    CloseFile 1
//    If LoadObject(1, file$) = 0 Then Print "cannot load " + file$: End
//    For f = 0 To <frames of object 1> - 1
//      Print "frame " + f + ": " + <triangles> + " triangles, centre (" + x + ", " + y + ", " + z + "), radius " + r
//    Next
//    KillFile file$
#include <cstdio>

#include "app/frame/frame.h"
#include "engine/3d/objects3d.h"
#include "runtime/core/numbers.h"
#include "runtime/diag/debug.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/platform/platform_info.h"

namespace {

DebugProgramStart gStaticInit;

// A pyramid: base corners 0..3 at y = 0, apex 4 at y = 2; four red sides and
// a grey base, as polygons over the corners.
const char* const kPyramid[] = {
    "DDDA 1.1",
    "# texture coordinates: none",
    "0",
    "# polygons: red green blue, corner count, corner and texture index pairs",
    "5",
    "255 0 0  3  0 0  1 0  4 0",
    "255 0 0  3  1 0  2 0  4 0",
    "255 0 0  3  2 0  3 0  4 0",
    "255 0 0  3  3 0  0 0  4 0",
    "128 128 128  4  0 0  3 0  2 0  1 0",
    "# frames: corner count, then x y z nx ny nz per corner",
    "2",
    "5",
    "-1 0 -1  0 -1 0",
    " 1 0 -1  0 -1 0",
    " 1 0  1  0 -1 0",
    "-1 0  1  0 -1 0",
    " 0 2  0  0  1 0",
    "5",
    "-2 0 -2  0 -1 0",
    " 2 0 -2  0 -1 0",
    " 2 0  2  0 -1 0",
    "-2 0  2  0 -1 0",
    " 0 4  0  0  1 0",
};

RtString file_Str;
RtString key_Str;

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "objectbounds";
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    key_Str = "TEMP";
    file_Str = PlatformInfo(key_Str) + "pyramid.ddd";
    OpenFile(1, file_Str, 0);
    for (const char* line : kPyramid) WriteLine(1, RtString(line));
    CloseFile(1);
    if (!LoadObject(1, file_Str)) {
        printf("%s\n", (RtString("cannot load ") + file_Str).c_str());
        return 0;
    }
    const SubMesh3D& mesh = ObjectSlot(1)->subMeshes[0];
    for (size_t f = 0; f < mesh.frames.size(); ++f) {
        const TriangleFrame& frame = mesh.frames[f];
        RtString line = RtString("frame ") + static_cast<int32_t>(f) + ": " +
                        static_cast<int32_t>(frame.vertices.size() / 3) + " triangles, centre (" +
                        static_cast<double>(frame.centre[0]) + ", " + static_cast<double>(frame.centre[1]) + ", " +
                        static_cast<double>(frame.centre[2]) + "), radius " + static_cast<double>(frame.radius);
        printf("%s\n", line.c_str());
    }
    KillFile(file_Str);
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
