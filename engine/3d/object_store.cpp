// object_store.cpp - the object slots, and turning a loaded object's marked
// vertex lists into the triangle lists and bounding spheres that drawing and
// collision read.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/3d/objects3d.h"
#include "runtime/diag/errors.h"

// Holds the object slots; `slots` stays empty until the first LoadObject, and ObjectSlot returns
// null until then.
Objects3DState gObjects3D;

namespace {

enum class GroupMode { kList, kStrip, kFan };

// Groups of fewer than three vertices add nothing. A list keeps whole triples only (7 vertices
// give 6). A strip or fan of n vertices gives n-2 triangles. In a strip, odd i swaps its first two
// vertices: for i = 1 the triangle is 2,1,3 instead of 1,2,3.
void AppendGroup(std::vector<Vertex3D>& out, const Vertex3D* group, size_t count, GroupMode mode) {
    if (count < 3) return;
    switch (mode) {
    case GroupMode::kList:
        out.insert(out.end(), group, group + count / 3 * 3);
        break;
    case GroupMode::kStrip:
        for (size_t i = 0; i + 2 < count; ++i) {
            bool odd = (i & 1) != 0;
            out.push_back(group[odd ? i + 1 : i]);
            out.push_back(group[odd ? i : i + 1]);
            out.push_back(group[i + 2]);
        }
        break;
    case GroupMode::kFan:
        for (size_t i = 1; i + 1 < count; ++i) {
            out.push_back(group[0]);
            out.push_back(group[i]);
            out.push_back(group[i + 1]);
        }
        break;
    }
}

// kNotColourFirst is not a marker, so a vertex with that colour stays inside its group as an
// ordinary vertex.
bool IsMarker(uint32_t colour) { return colour == kMarkerList || colour == kMarkerStrip || colour == kMarkerFan; }

// Any value other than the strip and fan markers falls back to list mode.
GroupMode ModeOf(uint32_t marker) {
    if (marker == kMarkerStrip) return GroupMode::kStrip;
    if (marker == kMarkerFan) return GroupMode::kFan;
    return GroupMode::kList;
}

// Centre: the mean of the positions; radius: the largest distance from it,
// squared distances of at most 1e-7 counting as 0.
void BoundingSphere(TriangleFrame& frame) {
    // An empty frame ends with centre 0,0,0 and radius 0.
    frame.centre[0] = frame.centre[1] = frame.centre[2] = 0.0f;
    frame.radius = 0.0f;
    if (frame.vertices.empty()) return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const Vertex3D& v : frame.vertices)
        for (int k = 0; k < 3; ++k) sum[k] += v.position[k];
    double n = static_cast<double>(frame.vertices.size());
    for (int k = 0; k < 3; ++k) frame.centre[k] = static_cast<float>(sum[k] / n);
    float largest = 0.0f;
    for (const Vertex3D& v : frame.vertices) {
        float dx = v.position[0] - frame.centre[0];
        float dy = v.position[1] - frame.centre[1];
        float dz = v.position[2] - frame.centre[2];
        float squared = dx * dx + dy * dy + dz * dz;
        // Squared distances of 1e-7 or less are skipped, so a frame whose vertices all sit on the
        // centre keeps radius 0.
        if (squared > 1e-7f && squared > largest) largest = squared;
    }
    frame.radius = std::sqrt(largest);
}

void ChunkBoxes(TriangleFrame& frame) {
    const size_t triangles = frame.vertices.size() / 3;
    const size_t perChunk = static_cast<size_t>(kChunkTriangles);
    // The chunk count rounds up: 70 triangles at 32 per chunk give 3 chunks, the last covering 6
    // triangles. An empty frame gets no chunks, so frame.vertices[first] below is never read.
    frame.chunks.resize((triangles + perChunk - 1) / perChunk);
    for (size_t c = 0; c < frame.chunks.size(); ++c) {
        TriangleChunk& box = frame.chunks[c];
        const size_t first = c * perChunk * 3, end = std::min(frame.vertices.size() / 3 * 3, first + perChunk * 3);
        // The box is seeded with the chunk's first vertex, so min and max start from a real point
        // rather than from zero.
        for (int k = 0; k < 3; ++k) box.low[k] = box.high[k] = frame.vertices[first].position[k];
        for (size_t i = first; i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                box.low[k] = std::min(box.low[k], frame.vertices[i].position[k]);
                box.high[k] = std::max(box.high[k], frame.vertices[i].position[k]);
            }
    }
}

}  // namespace

void ObjectReset(Object3D& object) {
    // Swapping with a temporary releases the capacity, which clear() would keep.
    std::vector<Frame3D>().swap(object.frames);
    std::vector<uint32_t>().swap(object.palette);
    std::vector<SubMesh3D>().swap(object.subMeshes);
}

void ObjectPrepare(Object3D& object) {
    // Replaces any earlier sub-meshes, so a prepared object always has exactly one.
    object.subMeshes.assign(1, SubMesh3D{});
    std::vector<TriangleFrame>& frames = object.subMeshes[0].frames;
    frames.resize(object.frames.size());
    for (size_t f = 0; f < object.frames.size(); ++f) {
        const std::vector<Vertex3D>& in = object.frames[f].vertices;
        TriangleFrame& out = frames[f];
        out.vertices.reserve(in.size());
        GroupMode mode = GroupMode::kList;
        size_t start = 0;
        // The loop runs one past the end so the last group is flushed. Each marker closes the
        // group before it and is itself skipped (start = i + 1). For example, a,b,c,STRIP,d,e,f,g
        // gives one list triangle and two strip triangles.
        for (size_t i = 0; i <= in.size(); ++i) {
            if (i < in.size() && !IsMarker(in[i].colour)) continue;
            AppendGroup(out.vertices, in.data() + start, i - start, mode);
            if (i < in.size()) mode = ModeOf(in[i].colour);
            start = i + 1;
        }
        BoundingSphere(out);
        ChunkBoxes(out);
    }
}

Object3D* ObjectSlot(int32_t number) {
    if (number < 0 || number >= kObjectSlots) return nullptr;
    if (gObjects3D.slots.empty()) return nullptr;
    return &gObjects3D.slots[static_cast<size_t>(number)];
}

bool LoadObject(int32_t number, const RtString& path) {
    // A slot number out of range is reported with kErrOutOfMemory.
    if (number < 0 || number >= kObjectSlots) {
        RuntimeError(kErrOutOfMemory);
        return false;
    }
    // All kObjectSlots slots are created together on the first load.
    if (gObjects3D.slots.empty()) gObjects3D.slots.resize(kObjectSlots);
    Object3D& object = gObjects3D.slots[static_cast<size_t>(number)];
    if (!LoadDddObject(object, path)) {
        RuntimeError(kErrNoSuchFile);
        return false;
    }
    try {
        ObjectPrepare(object);
    } catch (const std::bad_alloc&) {
        // Emptying the object after a failed allocation leaves no half-built sub-mesh behind.
        ObjectReset(object);
        RuntimeError(kErrOutOfMemory);
        return false;
    }
    return true;
}

void ClearObject(int32_t number) {
    if (Object3D* object = ObjectSlot(number)) ObjectReset(*object);
}

// After this call, ObjectSlot returns null until the next LoadObject creates the slots again.
void Objects3DShutdown() { std::vector<Object3D>().swap(gObjects3D.slots); }
