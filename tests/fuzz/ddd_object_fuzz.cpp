// ddd_object_fuzz.cpp - 3D object files of either encoding (the magic decides),
// loaded from a memory file and prepared for drawing. A refused file leaves the
// object empty; a loaded one has every vertex's palette index inside the
// palette, naming its colour, and whole triangles in every prepared frame.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/3d/objects3d.h"
#include "fuzz_support.h"
#include "runtime/files/memory_files.h"

using ztx_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of its own, so that a read past the input is a read past a block.
    uint8_t* bytes = new uint8_t[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    RtString name = MemoryFileRegister(bytes, size);

    Object3D object;
    bool loaded = LoadDddObject(object, name);
    if (!loaded) {
        Require(object.frames.empty() && object.palette.empty());
    } else {
        size_t vertices = 0;
        for (const Frame3D& frame : object.frames) {
            for (const Vertex3D& v : frame.vertices) {
                Require(v.paletteIndex < object.palette.size());
                Require(object.palette[v.paletteIndex] == v.colour);
                Require(v.rgba[3] == 1.0f);
            }
            vertices += frame.vertices.size();
        }
        ObjectPrepare(object);
        Require(object.subMeshes.size() == 1 && object.subMeshes[0].frames.size() == object.frames.size());
        for (const TriangleFrame& frame : object.subMeshes[0].frames) {
            Require(frame.vertices.size() % 3 == 0);
            Require(!(frame.radius < 0.0f));
        }
        // Bounded by the input: no object far larger than its file.
        Require(vertices <= 16 * size + 65536);
    }
    MemoryFileUnregister(bytes);
    delete[] bytes;
    return 0;
}
