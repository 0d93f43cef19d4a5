// Preparing loaded objects: marker vertices turned into triangle lists, the
// bounding sphere of each frame, and the object slots.
#include <cmath>

#include "ddd_fixture.h"
#include "runtime/diag/errors.h"

namespace ztx_test {
namespace {

// A vertex numbered by its x coordinate, or a marker.
Vertex3D V(int id) {
    // Value-initialisation zeroes every field. The id then goes in x so it can be read back after
    // preparing, and 0x123456 gives the vertex an ordinary colour.
    Vertex3D v{};
    v.position[0] = static_cast<float>(id);
    v.colour = 0x123456;
    return v;
}
Vertex3D Marker(uint32_t colour) {
    Vertex3D v{};
    v.position[0] = -1000.0f;  // would show up if a marker became a corner
    v.colour = colour;
    return v;
}

// The ids of the prepared triangle list of frame 0.
std::vector<int> Triangles(const std::vector<Vertex3D>& frame) {
    // Builds a one-frame object, prepares it and reads the ids back from sub-mesh 0. Exactly one
    // sub-mesh is expected, even for frames that give no triangles.
    Object3D object;
    object.frames.push_back({frame});
    ObjectPrepare(object);
    std::vector<int> ids;
    EXPECT_EQ(object.subMeshes.size(), 1u);
    for (const Vertex3D& v : object.subMeshes[0].frames[0].vertices) ids.push_back(static_cast<int>(v.position[0]));
    return ids;
}

struct GroupCase {
    const char* what;
    std::vector<Vertex3D> frame;
    std::vector<int> triangles;
};

TEST(ObjectPrepare, MarkersTurnListsStripsAndFansIntoTriangleLists) {
    // In a strip, triangle k uses corners k, k+1 and k+2, with the first two swapped on odd k, so
    // (1,2,3) becomes (2,1,3). A fan of n corners gives n - 2 triangles that all share its first
    // corner.
    const GroupCase cases[] = {
        {"a frame starts as a list; a remainder is dropped", {V(0), V(1), V(2), V(3), V(4), V(5), V(6), V(7)},
         {0, 1, 2, 3, 4, 5}},
        {"strip keeps its winding", {Marker(kMarkerStrip), V(0), V(1), V(2), V(3), V(4)},
         {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"fan of five", {Marker(kMarkerFan), V(0), V(1), V(2), V(3), V(4)}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"two fans in a row are two polygons", {Marker(kMarkerFan), V(0), V(1), V(2), V(3), Marker(kMarkerFan), V(4), V(5), V(6)},
         {0, 1, 2, 0, 2, 3, 4, 5, 6}},
        {"a list marker after a fan", {Marker(kMarkerFan), V(0), V(1), V(2), V(3), Marker(kMarkerList), V(4), V(5), V(6), V(7), V(8), V(9)},
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a list marker restarts the count of three", {V(0), V(1), Marker(kMarkerList), V(2), V(3), V(4)}, {2, 3, 4}},
        {"groups of fewer than three corners give nothing", {Marker(kMarkerStrip), V(0), V(1), Marker(kMarkerFan), V(2)}, {}},
        {"0xFFFFFFFC is a white corner, not a marker",
         {Marker(kMarkerFan), V(0), V(1), [] { Vertex3D v = V(2); v.colour = kNotColourFirst; return v; }()}, {0, 1, 2}},
        {"empty frame", {}, {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Triangles(c.frame), c.triangles);
    }
}

Vertex3D At(float x, float y, float z) {
    Vertex3D v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    return v;
}

// Frame 0's corners average to (1, 2, 13/3). (1,2,7) lies 7 - 13/3 = 8/3 from that centre, while
// the other two corners lie sqrt(1 + 16/9) = 5/3 from it. So the centre is the corners' mean and
// the radius is the largest distance from it.
TEST(ObjectPrepare, EachFrameGetsTheBoundingSphereOfItsTriangleCorners) {
    Object3D object;
    // Frame 0: a triangle list around (1, 2, 3); the marker's position is not a corner.
    object.frames.push_back({{Marker(kMarkerList), At(0, 2, 3), At(2, 2, 3), At(1, 2, 7)}});
    // Frame 1: all corners within the 1e-7 squared distance of the centre.
    object.frames.push_back({{At(5, 5, 5), At(5, 5, 5.0002f), At(5, 5, 4.9998f)}});
    // Frame 2: nothing to draw.
    object.frames.push_back({{At(9, 9, 9)}});
    ObjectPrepare(object);
    const auto& frames = object.subMeshes.at(0).frames;
    ASSERT_EQ(frames.size(), 3u);

    EXPECT_FLOAT_EQ(frames[0].centre[0], 1.0f);
    EXPECT_FLOAT_EQ(frames[0].centre[1], 2.0f);
    EXPECT_FLOAT_EQ(frames[0].centre[2], 13.0f / 3.0f);
    // Farthest corner: (1, 2, 7), 8/3 from the centre.
    EXPECT_FLOAT_EQ(frames[0].radius, 8.0f / 3.0f);

    EXPECT_FLOAT_EQ(frames[1].centre[2], 5.0f);
    // Each corner lies 0.0002 from the centre, a squared distance of 4e-8, so the radius comes out
    // as exactly 0.
    EXPECT_EQ(frames[1].radius, 0.0f);

    // A single corner in list mode makes no triangle. The frame still keeps its place in the
    // sub-mesh, with no vertices and a zero radius.
    EXPECT_TRUE(frames[2].vertices.empty());
    EXPECT_EQ(frames[2].radius, 0.0f);
}

TEST_F(DddTest, LoadObjectFillsAPreparedSlotAndReportsErrors) {
    WriteFile(files / "tri.ddd", "DDDA 1.0 0 1 255 0 0 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0");
    // Clearing first means the 0 checked below cannot be a code left over from earlier.
    ClearError();
    ASSERT_TRUE(LoadObject(4095, Rt(files / "tri.ddd")));
    EXPECT_EQ(gError.lastErrorCode, 0);
    Object3D* slot = ObjectSlot(4095);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->subMeshes.size(), 1u);
    ASSERT_EQ(slot->subMeshes[0].frames.size(), 1u);
    EXPECT_EQ(slot->subMeshes[0].frames[0].vertices.size(), 3u);

    // Slot 4095 is accepted and 4096 and -1 are not. Both refusals set code 7 and create no slot.
    EXPECT_FALSE(LoadObject(4096, Rt(files / "tri.ddd")));
    EXPECT_EQ(gError.lastErrorCode, 7);
    EXPECT_FALSE(LoadObject(-1, Rt(files / "tri.ddd")));
    EXPECT_EQ(gError.lastErrorCode, 7);
    EXPECT_EQ(ObjectSlot(4096), nullptr);

    EXPECT_FALSE(LoadObject(4095, Rt(files / "missing.ddd")));
    EXPECT_EQ(gError.lastErrorCode, 3);
    // A failed load into a slot that held an object empties the slot instead of keeping the old
    // object.
    EXPECT_TRUE(ObjectSlot(4095)->frames.empty());
    EXPECT_TRUE(ObjectSlot(4095)->subMeshes.empty());

    ASSERT_TRUE(LoadObject(7, Rt(files / "tri.ddd")));
    ClearObject(7);
    EXPECT_TRUE(ObjectSlot(7)->subMeshes.empty());
    // After shutdown the slots are gone, and ObjectSlot returns null even for a slot that loaded.
    Objects3DShutdown();
    EXPECT_EQ(ObjectSlot(7), nullptr);
}

}  // namespace
}  // namespace ztx_test
