// collision3d.cpp - whether a sphere, a box or a ray meets the triangles of a
// loaded object placed by the current transform, and a sphere against a box.
//
// The shapes are brought into the object's space with the rigid inverse of
// the current transform, so scaling in the transform is not undone. Triangles
// are tested in order; runs of triangles whose bounding box the shape cannot
// reach are skipped whole, which changes no result (a skipped triangle could
// not have hit) and leaves the order of the rest as it was.
#include <algorithm>
#include <cmath>

#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "runtime/core/project_settings.h"

namespace {

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Of(const float p[3]) { return {p[0], p[1], p[2]}; }
V3 Corner(const TriangleFrame& f, size_t i) { return Of(f.vertices[i].position); }
float Component(V3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

V3 ToObject(V3 world) {
    const float p[3] = {world.x, world.y, world.z};
    float out[3];
    RigidInverse(p, out);
    return Of(out);
}

// The frame a query reads, or null when the sub-mesh has no such frame or the
// frame holds no triangle.
const TriangleFrame* QueryFrame(const SubMesh3D& mesh, int32_t frame) {
    if (frame < 0 || static_cast<size_t>(frame) >= mesh.frames.size()) return nullptr;
    const TriangleFrame& f = mesh.frames[static_cast<size_t>(frame)];
    return f.vertices.size() > 2 ? &f : nullptr;
}

// Calls test(first vertex index) for every triangle in order, skipping the
// runs whose box `reach` rejects; stops at the first true.
template <class Reach, class Test>
bool EachTriangle(const TriangleFrame& f, Reach reach, Test test) {
    const size_t count = f.vertices.size() / 3 * 3;
    const size_t run = static_cast<size_t>(kChunkTriangles) * 3;
    for (size_t c = 0; c * run < count; ++c) {
        if (c < f.chunks.size() && !reach(f.chunks[c])) continue;
        for (size_t i = c * run; i < std::min(count, (c + 1) * run); i += 3)
            if (test(i)) return true;
    }
    return false;
}

float ChunkDiagonal(const TriangleChunk& box) {
    const V3 d = Of(box.high) - Of(box.low);
    return std::sqrt(Dot(d, d));
}

// The closest point of the segment a-b to p.
V3 ClosestOnSegment(V3 p, V3 a, V3 b) {
    const V3 ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    if (lengthSquared < 1e-16f) return a;
    const float t = Dot(p - a, ab) / lengthSquared;
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return a + ab * t;
}

bool SphereMeetsTriangle(V3 p, float r, V3 t0, V3 t1, V3 t2) {
    V3 n = Cross(t2 - t0, t1 - t0);
    const float nn = Dot(n, n);
    if (nn > 1e-7f) n = n * (1.0f / std::sqrt(nn));
    const float d = Dot(n, p) - Dot(n, t0);
    if (std::fabs(d) >= r) return false;
    const V3 q = p - n * d;
    const V3 corners[3] = {t0, t1, t2};
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const V3 a = corners[k] - q, b = corners[(k + 1) % 3] - q;
        const float aa = Dot(a, a), bb = Dot(b, b);
        const float la = aa > 1e-7f ? std::sqrt(aa) : 0.0f, lb = bb > 1e-7f ? std::sqrt(bb) : 0.0f;
        const float product = la * lb;
        if (product <= 1e-8f) continue;
        sum += std::acos(std::clamp(Dot(a, b) / product, -1.0f, 1.0f));
    }
    if (sum >= 6.2203536f) return true;
    for (int k = 0; k < 3; ++k) {
        const V3 x = ClosestOnSegment(p, corners[k], corners[(k + 1) % 3]);
        const V3 gap = p - x;
        if (r * r > Dot(gap, gap)) return true;
    }
    return false;
}

// Separating axes of a solid box (centre c, half-axis vectors a[3]) and a
// triangle; touching is overlap. Axes shorter than a tolerance relative to the
// shapes (parallel edges) separate nothing and are skipped.
bool BoxMeetsTriangle(V3 c, const V3 a[3], V3 t0, V3 t1, V3 t2) {
    const V3 v[3] = {t0 - c, t1 - c, t2 - c};
    const V3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto separates = [&](V3 axis) {
        const float ll = Dot(axis, axis);
        if (ll < 1e-20f) return false;
        const float p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
        const float radius = std::fabs(Dot(a[0], axis)) + std::fabs(Dot(a[1], axis)) + std::fabs(Dot(a[2], axis));
        const float slack = 1e-6f * (radius + std::fabs(p0) + std::fabs(p1) + std::fabs(p2));
        return std::min({p0, p1, p2}) > radius + slack || std::max({p0, p1, p2}) < -radius - slack;
    };
    for (int k = 0; k < 3; ++k)
        if (separates(a[k])) return false;
    if (separates(Cross(e[0], e[1]))) return false;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            if (separates(Cross(a[k], e[j]))) return false;
    return true;
}

// The line parameter t where the line s + w t meets the triangle, or 0 for none.
float RayMeetsTriangle(V3 s, V3 w, V3 t0, V3 t1, V3 t2) {
    const V3 e0 = t1 - t0, e1 = t2 - t0, n = Cross(e0, e1);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0.0f;
    const float nw = Dot(n, w);
    if (nw == 0.0f) return 0.0f;
    const float t = -Dot(n, s - t0) / nw;
    const V3 p = s + w * t - t0;
    const float e01 = Dot(e0, e1), e00 = Dot(e0, e0), e11 = Dot(e1, e1);
    const float pe0 = Dot(p, e0), pe1 = Dot(p, e1);
    const float d2 = e01 * e01 - e00 * e11;
    const float u = (e01 * pe1 - e11 * pe0) / d2;
    if (u < 0.0f || u > 1.0f) return 0.0f;
    const float v = (e01 * pe0 - e00 * pe1) / d2;
    if (v < 0.0f || u + v > 1.0f) return 0.0f;
    return t;
}

// Whether the infinite line s + w t passes through the box (grown a little,
// so rounding in the triangle test cannot reach past it).
bool LineReachesBox(V3 s, V3 w, const TriangleChunk& box) {
    float low = -INFINITY, high = INFINITY;
    const float grow = 1e-4f * (1.0f + ChunkDiagonal(box));
    for (int k = 0; k < 3; ++k) {
        const float sk = Component(s, k), wk = Component(w, k);
        const float lo = box.low[k] - grow, hi = box.high[k] + grow;
        if (wk == 0.0f) {
            if (sk < lo || sk > hi) return false;
            continue;
        }
        float a = (lo - sk) / wk, b = (hi - sk) / wk;
        if (a > b) std::swap(a, b);
        low = std::max(low, a);
        high = std::min(high, b);
        if (low > high) return false;
    }
    return true;
}

float BoxDistanceSquared(V3 p, const TriangleChunk& box) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float v = Component(p, k);
        const float gap = v < box.low[k] ? box.low[k] - v : v > box.high[k] ? v - box.high[k] : 0.0f;
        sum += gap * gap;
    }
    return sum;
}

bool SphereSubMesh(const SubMesh3D& mesh, int32_t frame, float r, V3 centre) {
    gMeridian3D->lastCollisionTriangle = -1;
    const TriangleFrame* f = QueryFrame(mesh, frame);
    if (!f) return false;
    const V3 p = ToObject(centre);
    const V3 toCentre = p - Of(f->centre);
    if ((r + f->radius) * (r + f->radius) < Dot(toCentre, toCentre)) return false;
    const V3 first = p - Corner(*f, 0);
    if (r * r >= Dot(first, first)) return true;
    // The inside test's angle tolerance admits points a little outside a
    // triangle (under 1% of its size): runs are skipped only beyond that.
    auto reach = [&](const TriangleChunk& box) {
        const float limit = r + 0.05f * ChunkDiagonal(box);
        return BoxDistanceSquared(p, box) <= limit * limit;
    };
    return EachTriangle(*f, reach, [&](size_t i) {
        if (!SphereMeetsTriangle(p, r, Corner(*f, i), Corner(*f, i + 1), Corner(*f, i + 2))) return false;
        gMeridian3D->lastCollisionTriangle = static_cast<int32_t>(i);
        return true;
    });
}

bool BoxSubMesh(const SubMesh3D& mesh, int32_t frame, V3 centre, const V3 halfAxes[3]) {
    gMeridian3D->lastCollisionTriangle = -1;
    const TriangleFrame* f = QueryFrame(mesh, frame);
    if (!f) return false;
    const V3 c = ToObject(centre);
    V3 a[3];
    for (int k = 0; k < 3; ++k) a[k] = ToObject(centre + halfAxes[k]) - c;
    const V3 corner = a[0] + a[1] + a[2];
    const float reachRadius = f->radius + std::sqrt(Dot(corner, corner));
    const V3 toCentre = c - Of(f->centre);
    if (reachRadius * reachRadius < Dot(toCentre, toCentre)) return false;
    float extent[3];
    for (int k = 0; k < 3; ++k)
        extent[k] = std::fabs(Component(a[0], k)) + std::fabs(Component(a[1], k)) + std::fabs(Component(a[2], k));
    auto reach = [&](const TriangleChunk& box) {
        const float grow = 1e-4f * (1.0f + ChunkDiagonal(box));
        for (int k = 0; k < 3; ++k) {
            const float ck = Component(c, k);
            if (ck - extent[k] > box.high[k] + grow || ck + extent[k] < box.low[k] - grow) return false;
        }
        return true;
    };
    return EachTriangle(*f, reach, [&](size_t i) {
        if (!BoxMeetsTriangle(c, a, Corner(*f, i), Corner(*f, i + 1), Corner(*f, i + 2))) return false;
        gMeridian3D->lastCollisionTriangle = static_cast<int32_t>(i);
        return true;
    });
}

struct RayResult {
    float positive = 0.0f, negative = 0.0f;  // 0: none
    int32_t positiveTriangle = -1, negativeTriangle = -1;
    void Take(float t, int32_t triangle) {
        if (t > 0.0f && (positive == 0.0f || t < positive)) {
            positive = t;
            positiveTriangle = triangle;
        } else if (t < 0.0f && (negative == 0.0f || t > negative)) {
            negative = t;
            negativeTriangle = triangle;
        }
    }
};

// The sub-mesh's nearest value ahead (else behind); false when it has no such frame.
bool RaySubMesh(const SubMesh3D& mesh, int32_t frame, V3 start, V3 end, RayResult* out) {
    const TriangleFrame* f = QueryFrame(mesh, frame);
    if (!f) return false;
    const V3 s = ToObject(start), w = ToObject(end) - s;
    RayResult result;
    EachTriangle(*f, [&](const TriangleChunk& box) { return LineReachesBox(s, w, box); },
                 [&](size_t i) {
                     const float t = RayMeetsTriangle(s, w, Corner(*f, i), Corner(*f, i + 1), Corner(*f, i + 2));
                     if (t != 0.0f) result.Take(t, static_cast<int32_t>(i));
                     return false;
                 });
    *out = result;
    return true;
}

V3 Point(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }

}  // namespace

bool CollideSphere(int32_t object, int32_t frame, double radius, double x, double y, double z) {
    if (!gMeridian3D) return false;
    const Object3D* o = ObjectSlot(object);
    const float r = static_cast<float>(radius);
    const V3 centre = Point(x, y, z);
    bool hit = false;
    gMeridian3D->lastCollisionTriangle = -1;
    if (o)
        for (const SubMesh3D& mesh : o->subMeshes)
            if ((hit = SphereSubMesh(mesh, frame, r, centre))) break;
    if (gSettings.debugMode) {
        const float c[3] = {centre.x, centre.y, centre.z};
        DebugDrawSphere(c, r, hit);
    }
    return hit;
}

bool CollideBox(int32_t object, int32_t frame, double x, double y, double z, double width, double height,
                double depth) {
    if (!gMeridian3D) return false;
    const Object3D* o = ObjectSlot(object);
    const V3 centre = Point(x, y, z);
    const float w = static_cast<float>(width), h = static_cast<float>(height), d = static_cast<float>(depth);
    const V3 halfAxes[3] = {{w / 2, 0, 0}, {0, 0, d / 2}, {0, h / 2, 0}};
    bool hit = false;
    gMeridian3D->lastCollisionTriangle = -1;
    if (o)
        for (const SubMesh3D& mesh : o->subMeshes)
            if ((hit = BoxSubMesh(mesh, frame, centre, halfAxes))) break;
    if (gSettings.debugMode) {
        const float c[3] = {centre.x, centre.y, centre.z}, size[3] = {w, h, d};
        DebugDrawBox(c, size, hit);
    }
    return hit;
}

double CollideRay(int32_t object, int32_t frame, double x, double y, double z, double dx, double dy, double dz) {
    if (!gMeridian3D) return 0.0;
    const V3 start = Point(x, y, z);
    V3 dir = Point(dx, dy, dz);
    const float ll = Dot(dir, dir);
    if (ll > 1e-7f && std::sqrt(ll) != 0.0f) dir = dir * (1.0f / std::sqrt(ll));
    RayResult all;
    if (const Object3D* o = ObjectSlot(object))
        for (const SubMesh3D& mesh : o->subMeshes) {
            RayResult one;
            if (!RaySubMesh(mesh, frame, start, start + dir, &one)) continue;
            gMeridian3D->lastCollisionTriangle = one.positive != 0.0f ? one.positiveTriangle : one.negativeTriangle;
            if (one.positive != 0.0f) all.Take(one.positive, one.positiveTriangle);
            if (one.negative != 0.0f) all.Take(one.negative, one.negativeTriangle);
        }
    const float result = all.positive != 0.0f ? all.positive : all.negative;
    if (gSettings.debugMode) {
        const float s[3] = {start.x, start.y, start.z}, d[3] = {dir.x, dir.y, dir.z};
        DebugDrawRay(s, d, result);
    }
    return result;
}

bool SphereTouchesBox(double x, double y, double z, double radius, double width, double height, double depth) {
    if (!gMeridian3D) return false;
    const V3 p = ToObject(Point(x, y, z));
    const float half[3] = {static_cast<float>(width) / 2, static_cast<float>(height) / 2, static_cast<float>(depth) / 2};
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float v = Component(p, k);
        if (v < -half[k]) sum += (v + half[k]) * (v + half[k]);
        else if (v > half[k]) sum += (v - half[k]) * (v - half[k]);
    }
    const float r = static_cast<float>(radius);
    return sum <= r * r;
}

int32_t CollisionFace() { return gMeridian3D ? gMeridian3D->lastCollisionTriangle / 3 : 0; }
