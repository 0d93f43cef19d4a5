// Collision queries against brute-force references computed here in double
// precision over every triangle (point-triangle distance, the triangle
// clipped by the box, the ray meeting each triangle's plane), on random
// triangles and a closed mesh placed by random transforms, plus the edge cases.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>

#include "engine/3d/objects3d.h"
#include "view3d_fixture.h"

namespace ztx_test {
namespace {

using D3 = std::array<double, 3>;
// The reference answers are computed with these double-precision helpers on plain arrays, apart
// from the engine's float vertices.
D3 Sub(D3 a, D3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 Add(D3 a, D3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
D3 Mul(D3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(D3 a, D3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 Cross(D3 a, D3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double Length(D3 a) { return std::sqrt(Dot(a, a)); }

using Triangle = std::array<D3, 3>;

// Closest point of a triangle to p, by its Voronoi regions.
D3 ClosestOnTriangle(D3 p, const Triangle& t) {
    const D3 a = t[0], b = t[1], c = t[2];
    const D3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    // The point lies behind both edges that leave a, so a is the nearest point.
    if (d1 <= 0 && d2 <= 0) return a;
    const D3 bp = Sub(p, b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    // The point is past b along ab and no nearer to c's side, so b is the nearest point.
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    // vc <= 0 puts p outside edge ab, so the foot lies on ab at d1 / (d1 - d3); with d1 = 1 and d3
    // = -1 that is its midpoint.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return Add(a, Mul(ab, d1 / (d1 - d3)));
    const D3 cp = Sub(p, c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    // This is the vertex region of c, tested the same way as for b.
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    // This is the edge region of ac, with the foot at d2 / (d2 - d6) along ac.
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return Add(a, Mul(ac, d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    // This is the edge region of bc, with the foot placed along b to c by the two differences.
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return Add(b, Mul(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    // The point projects inside the face, and va, vb and vc are its barycentric weights scaled by
    // one common factor, so dividing by their sum gives the point a + ab v + ac w.
    const double denom = 1.0 / (va + vb + vc);
    return Add(a, Add(Mul(ab, vb * denom), Mul(ac, vc * denom)));
}

double Distance(D3 p, const Triangle& t) { return Length(Sub(p, ClosestOnTriangle(p, t))); }

// Whether any part of the triangle lies inside the axis-aligned box |x_k| <= h_k
// (in the box's own frame): the triangle clipped by the six planes.
bool ClippedTriangleRemains(const Triangle& t, D3 h) {
    // The triangle is clipped by one plane at a time (x = h, x = -h, then y, then z), and the
    // polygon left after each plane feeds the next.
    std::vector<D3> poly(t.begin(), t.end());
    for (int axis = 0; axis < 3; ++axis)
        for (double side : {1.0, -1.0}) {
            std::vector<D3> out;
            for (size_t i = 0; i < poly.size(); ++i) {
                const D3 a = poly[i], b = poly[(i + 1) % poly.size()];
                // da and db are how far a and b lie on the inner side of the plane side * x = h;
                // zero or more counts as inside, so the box is closed.
                const double da = h[axis] - side * a[axis], db = h[axis] - side * b[axis];
                if (da >= 0) out.push_back(a);
                // When an edge crosses the plane, the crossing at fraction da / (da - db) is
                // inserted; da = 1 and db = -3 put it a quarter of the way from a to b.
                if ((da >= 0) != (db >= 0)) out.push_back(Add(a, Mul(Sub(b, a), da / (da - db))));
            }
            poly.swap(out);
            // Once every vertex is cut away, no later plane can bring any part back.
            if (poly.empty()) return false;
        }
    // A polygon that survives all six planes means part of the triangle lies in the box.
    return true;
}

// The ray parameter where s + d t meets the triangle, none when parallel or outside.
std::optional<double> RayParameter(D3 s, D3 d, const Triangle& t, double* margin) {
    // det is zero when d lies in the triangle's plane, and below 1e-12 the ray is taken as
    // parallel.
    const D3 e1 = Sub(t[1], t[0]), e2 = Sub(t[2], t[0]), p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (std::fabs(det) < 1e-12) return std::nullopt;
    const D3 q = Sub(s, t[0]);
    // u and v are the barycentric coordinates of the plane hit; the triangle holds it only when u,
    // v and 1 - u - v are all non-negative.
    const double u = Dot(q, p) / det;
    const D3 r = Cross(q, e1);
    const double v = Dot(d, r) / det;
    *margin = std::min({*margin, std::fabs(u), std::fabs(v), std::fabs(1 - u - v)});
    if (u < 0 || v < 0 || u + v > 1) return std::nullopt;
    // The distance along d, negative when the plane is met behind s; it is a distance because
    // callers pass a unit d.
    return Dot(e2, r) / det;
}

// An object of one frame from triangles (object space), put in slot `slot`.
void MakeObject(int32_t slot, const std::vector<Triangle>& triangles) {
    // The slot table is sized on first use, so any slot below kObjectSlots can be filled.
    if (gObjects3D.slots.empty()) gObjects3D.slots.resize(kObjectSlots);
    Object3D& o = gObjects3D.slots[static_cast<size_t>(slot)];
    ObjectReset(o);
    Frame3D frame;
    // Each triangle adds its three corners in order, so triangle i is vertices 3i to 3i + 2, and
    // the tests compare CollisionFace with these triangle indices.
    for (const Triangle& t : triangles)
        for (const D3& c : t) {
            Vertex3D v{};
            for (int k = 0; k < 3; ++k) v.position[k] = static_cast<float>(c[k]);
            v.colour = 0x808080;
            frame.vertices.push_back(v);
        }
    o.frames.push_back(frame);
    // Preparation runs once the frame holds every vertex.
    ObjectPrepare(o);
}

// Random triangles of a few sizes scattered in a 20-unit cube.
std::vector<Triangle> RandomTriangles(std::mt19937& rng, int count) {
    // Centres lie in [-10, 10] on each axis, and each corner is moved from the centre by up to s
    // on each axis, with s in [0.2, 4].
    std::uniform_real_distribution<double> where(-10, 10), size(0.2, 4);
    std::vector<Triangle> out;
    for (int i = 0; i < count; ++i) {
        const D3 c = {where(rng), where(rng), where(rng)};
        const double s = size(rng);
        std::uniform_real_distribution<double> offset(-s, s);
        Triangle t;
        // The corners are drawn independently, so thin and nearly flat triangles occur too.
        for (D3& corner : t) corner = {c[0] + offset(rng), c[1] + offset(rng), c[2] + offset(rng)};
        out.push_back(t);
    }
    return out;
}

// A closed sphere-like mesh of rings, neighbouring triangles stored together.
std::vector<Triangle> Ball(double radius, int rings, int segments) {
    // a runs from 0 to pi across the rings and b once round the segments, so ring 0 is the pole
    // (0, radius, 0), and segment `segments` meets segment 0, which closes the mesh.
    auto at = [&](int ring, int segment) {
        const double a = 3.14159265358979 * ring / rings, b = 2 * 3.14159265358979 * segment / segments;
        return D3{radius * std::sin(a) * std::cos(b), radius * std::cos(a), radius * std::sin(a) * std::sin(b)};
    };
    std::vector<Triangle> out;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const D3 p00 = at(r, s), p01 = at(r, s + 1), p10 = at(r + 1, s), p11 = at(r + 1, s + 1);
            // On the first ring p00 and p01 are both the pole, and on the last ring p10 and p11
            // are, so those flat triangles are left out; Ball(6, 24, 48) gives 2 * 24 * 48 - 2 *
            // 48 = 2208 triangles.
            if (r > 0) out.push_back({p00, p11, p01});
            if (r < rings - 1) out.push_back({p00, p10, p11});
        }
    return out;
}

// A random rigid placement, applied by the engine's transform and by Place().
struct Placement {
    D3 move;
    double angle;
    D3 axis;
    // The engine's transform is set by Movement and then Rotation, and the test's answers rely on
    // Place() putting points where the engine does.
    void Apply() const {
        Movement(move[0], move[1], move[2]);
        Rotation(angle, axis[0], axis[1], axis[2]);
    }
    D3 Place(D3 p) const {  // Rodrigues' rotation, then the movement
        // The angle is in degrees, the unit Apply passes to Rotation, and 0.017453292 converts it
        // to radians; the axis is normalised here, so any length serves.
        const D3 k = Mul(axis, 1.0 / Length(axis));
        const double a = angle * 0.017453292, c = std::cos(a), s = std::sin(a);
        // The formula is p cos + (k x p) sin + k (k . p)(1 - cos); 90 degrees about z turns (1, 0,
        // 0) into (0, 1, 0).
        const D3 turned = Add(Add(Mul(p, c), Mul(Cross(k, p), s)), Mul(k, Dot(k, p) * (1 - c)));
        // The point is turned about the origin first and moved afterwards.
        return Add(turned, move);
    }
    std::vector<Triangle> Place(const std::vector<Triangle>& ts) const {
        std::vector<Triangle> out = ts;
        for (Triangle& t : out)
            for (D3& c : t) c = Place(c);
        return out;
    }
};

Placement RandomPlacement(std::mt19937& rng) {
    std::uniform_real_distribution<double> d(-5, 5), angle(-180, 180);
    // The movement and the axis components lie in [-5, 5], with the axis z shifted by 0.5, and the
    // angle lies in [-180, 180] degrees.
    return {{d(rng), d(rng), d(rng)}, angle(rng), {d(rng), d(rng), d(rng) + 0.5}};
}

using CollisionTest = View3DTest;

TEST_F(CollisionTest, SphereQueriesAgreeWithThePointTriangleDistance) {
    // A fixed seed makes every run draw the same queries.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> where(-14, 14), radius(0.1, 3);
    const std::vector<std::vector<Triangle>> shapes = {RandomTriangles(rng, 400), Ball(6, 24, 48)};
    int hits = 0, checked = 0;
    for (const auto& shape : shapes) {
        // The object is built once per shape in object space; each query only changes the
        // transform.
        MakeObject(1, shape);
        for (int q = 0; q < 400; ++q) {
            const Placement place = RandomPlacement(rng);
            // The reference copy in world space, from the same placement that Apply gives the
            // engine.
            const std::vector<Triangle> world = place.Place(shape);
            const D3 p = {where(rng), where(rng), where(rng)};
            const double r = radius(rng);
            // The inside test admits points just outside a triangle (its
            // angle tolerance): cases that close to the surface are skipped.
            double nearest = 1e30;
            // world.size() means no triangle within r has been seen yet.
            size_t first = world.size();
            bool ambiguous = false;
            for (size_t i = 0; i < world.size(); ++i) {
                const double d = Distance(p, world[i]);
                // A query counts as ambiguous when any triangle lies within 0.05 plus 2% of its
                // first edge's length of the sphere's surface; an edge of 5 gives a band of 0.15.
                if (std::fabs(d - r) < 0.05 + 0.02 * Length(Sub(world[i][1], world[i][0]))) ambiguous = true;
                // The first triangle in storage order that reaches inside the sphere is the face
                // the engine should report.
                if (d < r && first == world.size()) first = i;
                nearest = std::min(nearest, d);
            }
            // When the sphere holds the frame's first vertex, the expected face is 0 rather than a
            // triangle index, as the face check below requires.
            const bool firstVertex = Length(Sub(p, world[0][0])) <= r;
            // The skip comes after the whole scan, so a single close triangle rules out the query.
            if (ambiguous) continue;
            ++checked;
            place.Apply();
            // The arguments are object slot, frame, radius, then the centre in world space.
            const bool hit = CollideSphere(1, 0, r, p[0], p[1], p[2]);
            ASSERT_EQ(hit, nearest < r) << "query " << q << " nearest " << nearest << " radius " << r;
            hits += hit;
            // A miss, and a hit on the first vertex, both read as face 0.
            EXPECT_EQ(CollisionFace(), hit && !firstVertex ? static_cast<int32_t>(first) : 0);
        }
    }
    // Both counts must pass 20, so the comparison has been made for hits and for misses alike.
    EXPECT_GT(hits, 20);
    EXPECT_GT(checked - hits, 20);
}

TEST_F(CollisionTest, BoxQueriesAgreeWithTheClippedTriangle) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> where(-14, 14), size(0.1, 6);
    const std::vector<std::vector<Triangle>> shapes = {RandomTriangles(rng, 300), Ball(6, 20, 40)};
    int hits = 0, checked = 0;
    for (const auto& shape : shapes) {
        MakeObject(2, shape);
        for (int q = 0; q < 400; ++q) {
            const Placement place = RandomPlacement(rng);
            const std::vector<Triangle> world = place.Place(shape);
            const D3 c = {where(rng), where(rng), where(rng)};
            // Half extents lie in [0.05, 3].
            const D3 h = {size(rng) / 2, size(rng) / 2, size(rng) / 2};  // width, height, depth halves
            // The box is axis-aligned in the world: its own frame is a shift.
            size_t first = world.size();
            bool ambiguous = false;
            for (size_t i = 0; i < world.size(); ++i) {
                Triangle local = world[i];
                for (D3& v : local) v = Sub(v, c);
                // The box is grown and shrunk by 1e-3; when the two disagree, the triangle lies
                // within 1e-3 of the box's surface and rounding decides, so the query is skipped.
                const bool grown = ClippedTriangleRemains(local, Add(h, {1e-3, 1e-3, 1e-3}));
                const bool shrunk = ClippedTriangleRemains(local, Sub(h, {1e-3, 1e-3, 1e-3}));
                if (grown != shrunk) ambiguous = true;
                if (shrunk && first == world.size()) first = i;
            }
            if (ambiguous) continue;
            ++checked;
            place.Apply();
            // CollideBox takes full sizes, so the halves are doubled.
            const bool hit = CollideBox(2, 0, c[0], c[1], c[2], 2 * h[0], 2 * h[1], 2 * h[2]);
            ASSERT_EQ(hit, first < world.size()) << "query " << q;
            hits += hit;
            // There is no first-vertex exception here: a hit reports the first overlapping
            // triangle.
            EXPECT_EQ(CollisionFace(), hit ? static_cast<int32_t>(first) : 0);
        }
    }
    EXPECT_GT(hits, 20);
    EXPECT_GT(checked - hits, 20);
}

TEST_F(CollisionTest, RayQueriesReturnTheNearestTriangleAheadElseBehind) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> where(-14, 14), dir(-1, 1);
    const std::vector<std::vector<Triangle>> shapes = {RandomTriangles(rng, 300), Ball(6, 24, 48)};
    int ahead = 0, behind = 0, none = 0;
    for (const auto& shape : shapes) {
        MakeObject(3, shape);
        for (int q = 0; q < 500; ++q) {
            const Placement place = RandomPlacement(rng);
            const std::vector<Triangle> world = place.Place(shape);
            // Starts lie within [-7, 7] on each axis, so many begin inside the radius-6 ball.
            const D3 s = {where(rng) / 2, where(rng) / 2, where(rng) / 2};
            D3 d = {dir(rng), dir(rng), dir(rng)};
            const double length = Length(d);
            // Very short directions are skipped so the unit vector stays well defined.
            if (length < 0.1) continue;
            // The reference uses the unit direction, while the engine below gets three times the
            // raw direction, so its answer must be a distance, independent of the direction's
            // length.
            const D3 unit = Mul(d, 1 / length);
            // 0 means "none yet" for positive and negative; margin starts at 1 and only drops.
            double positive = 0, negative = 0, margin = 1;
            size_t positiveAt = 0, negativeAt = 0;
            for (size_t i = 0; i < world.size(); ++i) {
                const std::optional<double> t = RayParameter(s, unit, world[i], &margin);
                if (!t) continue;
                // Ahead, the smallest positive distance wins; behind, the negative distance
                // nearest zero wins.
                if (*t > 0 && (positive == 0 || *t < positive)) positive = *t, positiveAt = i;
                if (*t < 0 && (negative == 0 || *t > negative)) negative = *t, negativeAt = i;
            }
            // The margin was built from every triangle, so a ray grazing any edge is skipped.
            if (margin < 1e-4) continue;  // grazes an edge: either answer is right
            place.Apply();
            const double got = CollideRay(3, 0, s[0], s[1], s[2], d[0] * 3, d[1] * 3, d[2] * 3);
            // A hit ahead wins; only with nothing ahead does the nearest hit behind count, and 0
            // means none.
            const double want = positive != 0 ? positive : negative;
            // The tolerance grows with the distance: want = -8 allows 0.009.
            ASSERT_NEAR(got, want, 1e-3 * (1 + std::fabs(want))) << "query " << q;
            // The face is checked only when something was hit.
            const size_t face = positive != 0 ? positiveAt : negative != 0 ? negativeAt : 0;
            if (want != 0) {
                EXPECT_EQ(CollisionFace(), static_cast<int32_t>(face));
            }
            (want > 0 ? ahead : want < 0 ? behind : none)++;
        }
    }
    // All three outcomes must occur more than 20 times.
    EXPECT_GT(ahead, 20);
    EXPECT_GT(behind, 20);
    EXPECT_GT(none, 20);
}

// A closed cube of side 2 round the origin, 12 triangles.
std::vector<Triangle> Cube() {
    std::vector<Triangle> out;
    for (int axis = 0; axis < 3; ++axis)
        for (double side : {-1.0, 1.0}) {
            // u and v are the other two axes, in cyclic order.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](double a, double b) {
                D3 p{};
                p[axis] = side;
                p[u] = a;
                p[v] = b;
                return p;
            };
            // Each face is split along its (-1, -1) to (1, 1) diagonal, and the faces come in the
            // order x = -1, x = 1, y = -1, y = 1, z = -1, z = 1, so triangles 2k and 2k + 1 share
            // a face and triangle 0 starts at (-1, -1, -1).
            out.push_back({corner(-1, -1), corner(1, -1), corner(1, 1)});
            out.push_back({corner(-1, -1), corner(1, 1), corner(-1, 1)});
        }
    return out;
}

// want is the signed distance expected from CollideRay: negative behind the start, 0 for no hit.
struct RayCase {
    const char* what;
    D3 start, direction;
    double want;
};

TEST_F(CollisionTest, RayEdgeCases) {
    MakeObject(4, Cube());
    const RayCase cases[] = {
        {"from inside: the wall ahead", {0, 0, 0.25}, {0, 0, 1}, 0.75},
        {"a long direction is the same ray", {0, 0, 0.25}, {0, 0, 2}, 0.75},
        {"everything behind: the nearest behind, negative", {0, 0, 5}, {0, 0, 1}, -4},
        {"from outside: the near wall", {0.5, 0.5, -4}, {0, 0, 1}, 3},
        {"past the cube: nothing", {3, 3, -4}, {0, 0, 1}, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cube stays at the origin for every case.
        Movement(0, 0, 0);
        // Behind (0, 0, 5) lie the walls z = 1 at -4 and z = -1 at -6, and the answer is the
        // nearer one; (3, 3, -4) passes outside the x and y range [-1, 1].
        EXPECT_NEAR(CollideRay(4, 0, c.start[0], c.start[1], c.start[2], c.direction[0], c.direction[1], c.direction[2]),
                    c.want, 1e-5);
    }
}

TEST_F(CollisionTest, SphereEdgeCasesAndTheFaceNumber) {
    MakeObject(5, Cube());
    Movement(0, 0, 0);
    // The frame's first vertex is (-1,-1,-1): a sphere enclosing it hits at once.
    EXPECT_TRUE(CollideSphere(5, 0, 0.5, -1.2, -1.2, -1.2));
    EXPECT_EQ(CollisionFace(), 0);
    // Touching the z = 1 wall's second triangle (face 3's triangles are 6, 7).
    EXPECT_TRUE(CollideSphere(5, 0, 0.5, 0.5, -0.5, 1.3));
    EXPECT_GT(CollisionFace(), 0);
    // The centre is 2 from the cube, beyond the radius.
    EXPECT_FALSE(CollideSphere(5, 0, 0.5, 0, 0, 3));
    EXPECT_EQ(CollisionFace(), 0) << "a miss reads as face 0";
    // A sphere in the middle of an edge, not reaching the faces' interiors.
    EXPECT_TRUE(CollideSphere(5, 0, 0.2, 1.1, 1.1, 0.3)) << "near an edge, off the corners";
    // Corner to corner: the box [0.9, 2.9]^3 overlaps the cube [-1, 1]^3 although
    // its centre lies farther than the root of the two bounding radii squared.
    EXPECT_TRUE(CollideBox(5, 0, 1.9, 1.9, 1.9, 2, 2, 2));
    // The box spans [1.05, 3.05] on each axis, a gap of 0.05 from the cube on all three.
    EXPECT_FALSE(CollideBox(5, 0, 2.05, 2.05, 2.05, 2, 2, 2));
    // Frames that do not exist, and objects that do not exist.
    EXPECT_FALSE(CollideSphere(5, 1, 100, 0, 0, 0));
    EXPECT_FALSE(CollideSphere(5, -1, 100, 0, 0, 0));
    EXPECT_FALSE(CollideSphere(4095, 0, 100, 0, 0, 0));
    EXPECT_FALSE(CollideSphere(-3, 0, 100, 0, 0, 0));
    EXPECT_FALSE(CollideBox(70000, 0, 0, 0, 0, 9, 9, 9));
    // A missing frame makes CollideRay return 0, the same as a ray that meets nothing.
    EXPECT_EQ(CollideRay(5, 3, 0, 0, 0, 0, 0, 1), 0.0);
}

TEST_F(CollisionTest, AFrameOfTwoVerticesNeverHits) {
    if (gObjects3D.slots.empty()) gObjects3D.slots.resize(kObjectSlots);
    Object3D& o = gObjects3D.slots[6];
    ObjectReset(o);
    // The object is built by hand, without ObjectPrepare: one sub-mesh with one frame of two
    // vertices, fewer than one triangle needs.
    o.subMeshes.resize(1);
    o.subMeshes[0].frames.resize(1);
    o.subMeshes[0].frames[0].vertices.resize(2);
    Movement(0, 0, 0);
    // A radius of 100, a box of 100 and a ray through the origin would reach any triangle here, so
    // a miss shows the two vertices form none.
    EXPECT_FALSE(CollideSphere(6, 0, 100, 0, 0, 0));
    EXPECT_FALSE(CollideBox(6, 0, 0, 0, 0, 100, 100, 100));
    EXPECT_EQ(CollideRay(6, 0, 0, 0, -1, 0, 0, 1), 0.0);
}

struct SphereBoxCase {
    const char* what;
    D3 centre;
    double radius;
    bool want;
};

TEST_F(CollisionTest, SphereTouchesBoxPlacedByTheTransform) {
    const SphereBoxCase cases[] = {
        {"touching the +x face exactly", {12, 0, 0}, 1, true},
        {"just off the +x face", {12.001, 0, 0}, 1, false},
        {"near a corner, outside", {11.9, 2.9, 3.9}, 1, false},
        {"near a corner, inside the rounding", {11.5, 2.5, 3.5}, 1, true},
        {"centre inside", {10, 0, 0}, 0.01, true},
    };
    for (const SphereBoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The box spans x [9, 11], y [-2, 2] and z [-3, 3], so a centre at x = 12 with radius 1
        // just touches, and touching counts.
        Movement(10, 0, 0);  // box 2 x 4 x 6 centred at (10, 0, 0)
        // No object is involved: the box is 2 x 4 x 6 and is placed by the current transform.
        EXPECT_EQ(SphereTouchesBox(c.centre[0], c.centre[1], c.centre[2], c.radius, 2, 4, 6), c.want);
    }
    // Turned a quarter about z: the width (half 1) lies along y, the height (half 2) along x.
    Movement(0, 0, 0);
    Rotation(90, 0, 0, 1);
    // After the turn the box spans y [-1, 1] and x [-2, 2], so (0, 2.5, 0) is 1.5 away and misses,
    // while (2.5, 0, 0) is 0.5 away and touches.
    EXPECT_FALSE(SphereTouchesBox(0, 2.5, 0, 1, 2, 4, 6));
    EXPECT_TRUE(SphereTouchesBox(2.5, 0, 0, 1, 2, 4, 6));
}

}  // namespace
}  // namespace ztx_test
