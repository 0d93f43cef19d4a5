// objects3d.h - the engine's 3D objects: the table of 4096 object slots, what
// a loaded object holds, and the commands that fill and empty the slots.
//
// A loaded object keeps two views of its geometry. `frames` is the file's
// content as read: per frame a vertex list in which marker vertices (colours
// 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD) switch between triangle list, strip and
// fan. `subMeshes` is what drawing and collision read: per frame a plain
// triangle list (every three vertices one triangle) with its bounding sphere,
// made once by ObjectPrepare when the object is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/rt_string.h"

struct Vertex3D {
    float position[3];
    float normal[3];
    float u, v;
    uint32_t colour;    // 0xBBGGRR; 0xFFFFFFFC..0xFFFFFFFF are not colours
    float rgba[4];      // colour components / 255 and alpha 1; all 1 for non-colours
    uint32_t paletteIndex;
};

// Colour values that carry no colour; the upper three are markers.
constexpr uint32_t kMarkerList = 0xFFFFFFFFu;
constexpr uint32_t kMarkerStrip = 0xFFFFFFFEu;
constexpr uint32_t kMarkerFan = 0xFFFFFFFDu;
constexpr uint32_t kNotColourFirst = 0xFFFFFFFCu;

struct Frame3D {
    std::vector<Vertex3D> vertices;
};

// The box around a run of kChunkTriangles consecutive triangles of a frame:
// the collision queries skip the runs their shape cannot reach.
constexpr int32_t kChunkTriangles = 32;
struct TriangleChunk {
    float low[3], high[3];
};

// One frame as drawing and collision see it.
struct TriangleFrame {
    std::vector<Vertex3D> vertices;  // every three consecutive vertices form a triangle
    float centre[3];                 // bounding sphere
    float radius;
    std::vector<TriangleChunk> chunks;  // one per kChunkTriangles triangles, in order
};

struct SubMesh3D {
    std::vector<TriangleFrame> frames;
};

struct Object3D {
    std::vector<Frame3D> frames;      // as loaded, markers included
    std::vector<uint32_t> palette;    // the object's distinct colours
    std::vector<SubMesh3D> subMeshes; // prepared by ObjectPrepare
};

constexpr int32_t kObjectSlots = 4096;

struct Objects3DState {
    std::vector<Object3D> slots;  // kObjectSlots once the first object is loaded
};
extern Objects3DState gObjects3D;

// Frames, palette and sub-meshes emptied.
void ObjectReset(Object3D& object);
// The object's loaded frames turned into one sub-mesh of triangle-list frames,
// each with its bounding sphere. A frame starts in list mode; a marker starts a
// new group in its mode: list (every three vertices one triangle, a remainder
// dropped), strip (triangle i from vertices i, i+1, i+2, every second one
// turned round so that all keep the strip's winding), fan (vertex 0 with each
// following pair, as one polygon).
void ObjectPrepare(Object3D& object);

// Reads a 3D object file (binary or text encoding) into `object`; see
// ddd_file.cpp. False leaves the object empty; the log then names the file
// (unless it could not be opened at all).
bool LoadDddObject(Object3D& object, const RtString& path);

// The slot, or null for a number outside 0..4095 or before the first load.
Object3D* ObjectSlot(int32_t number);
// Loads a file into the slot and prepares it for drawing and collision.
// Runtime error 7 for a number out of range, 3 for a file that cannot be
// loaded (the slot is then empty).
bool LoadObject(int32_t number, const RtString& path);
// Empties the slot (nothing for a number out of range).
void ClearObject(int32_t number);
// Shutdown: every slot released.
void Objects3DShutdown();
