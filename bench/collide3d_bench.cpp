// collide3d_bench.cpp - CollideRay and CollideSphere against one object of
// 100,000 triangles (a bumpy ball placed by a turned transform), in queries
// per second, against a brute-force loop over the same triangles in the same
// run: every triangle tested in order with the same per-triangle arithmetic,
// the query brought into object space once. The engine skips runs of 32
// triangles whose bounding box the query cannot reach; both must agree on
// every answer, which the benchmark checks.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_clock.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"

namespace {

constexpr int kRings = 251, kSegments = 200;  // 2 * 251 * 200 - 2 * 200 = 100,000 triangles
// Each query is one ray and one ball; the brute-force loops are timed on a tenth of them.
constexpr int kQueries = 2000;
constexpr int kRepetitions = 5;

struct V {
    float x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// a runs from 0 to π across the rings and b around each ring. The radius is 10 ± 0.4, and y is the
// polar axis, so ring 0 collapses to the point (0, r, 0).
V Bumpy(int ring, int segment) {
    const double a = M_PI * ring / kRings, b = 2 * M_PI * segment / kSegments;
    const double r = 10 + 0.4 * std::sin(7 * a) * std::cos(5 * b);
    return {static_cast<float>(r * std::sin(a) * std::cos(b)), static_cast<float>(r * std::cos(a)),
            static_cast<float>(r * std::sin(a) * std::sin(b))};
}

void MakeBall() {
    gObjects3D.slots.resize(kObjectSlots);
    Object3D& o = gObjects3D.slots[1];
    Frame3D frame;
    auto put = [&](V p) {
        Vertex3D v{};
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        v.colour = 0xFFFFFF;
        frame.vertices.push_back(v);
    };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const V p00 = Bumpy(r, s), p01 = Bumpy(r, s + 1), p10 = Bumpy(r + 1, s), p11 = Bumpy(r + 1, s + 1);
            // At r == 0, p00 and p01 both sit on the pole, so the upper triangle would have no
            // area and is skipped. The last ring skips the lower one for the same reason at a = π.
            if (r > 0) put(p00), put(p11), put(p01);
            if (r < kRings - 1) put(p00), put(p10), put(p11);
        }
    o.frames.push_back(frame);
    // The brute-force loops read slot 1's subMeshes[0], not the frames pushed here, so they see
    // the mesh as ObjectPrepare leaves it.
    ObjectPrepare(o);
}

void Place() {
    // The transform is set again before every query, so the engine call and RigidInverse in the
    // brute-force loops both work from the same placement.
    Movement(1, -2, 3);
    Rotation(30, 1, 1, 0);
}

V ToObject(V p) {
    const float in[3] = {p.x, p.y, p.z};
    float out[3];
    RigidInverse(in, out);
    return {out[0], out[1], out[2]};
}

// The vertices form a flat list, three per triangle; Corner(i) reads one of them.
const std::vector<Vertex3D>& Triangles() { return gObjects3D.slots[1].subMeshes[0].frames[0].vertices; }
V Corner(size_t i) {
    const float* p = Triangles()[i].position;
    return {p[0], p[1], p[2]};
}

// ---- the brute-force loops -----------------------------------------------------

float BruteRay(V start, V dir) {
    Place();
    // Both endpoints go through RigidInverse as points, so the translation cancels in their
    // difference, leaving the direction in object space.
    const V s = ToObject(start), w = ToObject(start + dir) - s;
    float positive = 0, negative = 0;
    const size_t n = Triangles().size();
    // i + 2 < n stops before any incomplete triangle at the end of the list.
    for (size_t i = 0; i + 2 < n; i += 3) {
        const V t0 = Corner(i), e0 = Corner(i + 1) - t0, e1 = Corner(i + 2) - t0, nrm = Cross(e0, e1);
        const float nw = Dot(nrm, w);
        // Triangles with a zero normal and rays parallel to the triangle's plane are skipped,
        // which avoids dividing by zero below.
        if ((nrm.x == 0 && nrm.y == 0 && nrm.z == 0) || nw == 0) continue;
        // t solves Dot(nrm, s + w*t - t0) = 0, the ray parameter where the ray meets the plane.
        const float t = -Dot(nrm, s - t0) / nw;
        const V p = s + w * t - t0;
        const float e01 = Dot(e0, e1), e00 = Dot(e0, e0), e11 = Dot(e1, e1), pe0 = Dot(p, e0), pe1 = Dot(p, e1);
        const float d2 = e01 * e01 - e00 * e11;
        // u and v solve p = u*e0 + v*e1; d2 is the negated Gram determinant. For e0=(1,0,0),
        // e1=(0,1,0), p=(0.2,0.3,0): d2=-1, u=0.2, v=0.3, which is inside.
        const float u = (e01 * pe1 - e11 * pe0) / d2;
        if (u < 0 || u > 1) continue;
        const float v = (e01 * pe0 - e00 * pe1) / d2;
        // t == 0 is rejected because zero marks "no hit" in positive and negative.
        if (v < 0 || u + v > 1 || t == 0) continue;
        if (t > 0 && (positive == 0 || t < positive)) positive = t;
        if (t < 0 && (negative == 0 || t > negative)) negative = t;
    }
    // The nearest hit ahead wins; otherwise the nearest hit behind is returned, and 0 means no
    // triangle was crossed.
    return positive != 0 ? positive : negative;
}

V Closest(V p, V a, V b) {
    const V ab = b - a;
    const float l = Dot(ab, ab);
    // An edge of near-zero length yields its start point, avoiding division by l.
    if (l < 1e-16f) return a;
    const float t = Dot(p - a, ab) / l;
    // The projection parameter is clamped to [0, 1], so the result stays on the segment.
    return t <= 0 ? a : t >= 1 ? b : a + ab * t;
}

bool BruteSphere(V centre, float r) {
    Place();
    const V p = ToObject(centre);
    const TriangleFrame& f = gObjects3D.slots[1].subMeshes[0].frames[0];
    const V toCentre = p - V{f.centre[0], f.centre[1], f.centre[2]};
    // When the ball does not reach the frame's bounding sphere, no triangle can touch it.
    if ((r + f.radius) * (r + f.radius) < Dot(toCentre, toCentre)) return false;
    // A first corner inside the ball counts as a hit without scanning.
    if (r * r >= Dot(p - Corner(0), p - Corner(0))) return true;
    const size_t n = Triangles().size();
    for (size_t i = 0; i + 2 < n; i += 3) {
        const V c[3] = {Corner(i), Corner(i + 1), Corner(i + 2)};
        V nrm = Cross(c[2] - c[0], c[1] - c[0]);
        const float nn = Dot(nrm, nrm);
        // The normal is normalized only when it is not tiny, so d below is a true distance for
        // every non-degenerate triangle.
        if (nn > 1e-7f) nrm = nrm * (1 / std::sqrt(nn));
        const float d = Dot(nrm, p) - Dot(nrm, c[0]);
        // A plane at distance r or more cannot be touched by the ball, so edge tests are skipped
        // too.
        if (std::fabs(d) >= r) continue;
        const V q = p - nrm * d;
        float sum = 0;
        for (int k = 0; k < 3; ++k) {
            const V a = c[k] - q, b = c[(k + 1) % 3] - q;
            const float aa = Dot(a, a), bb = Dot(b, b);
            // Lengths below the cutoff count as 0, so a q sitting on a corner contributes no angle
            // instead of dividing by zero.
            const float pr = (aa > 1e-7f ? std::sqrt(aa) : 0) * (bb > 1e-7f ? std::sqrt(bb) : 0);
            // The cosine is clamped to [-1, 1] so that rounding cannot push acos out of its
            // domain.
            if (pr > 1e-8f) sum += std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b) / pr)));
        }
        // Inside the triangle the three angles sum to 2π (about 6.283), so sums at or above the
        // constant count as inside.
        if (sum >= 6.2203536f) return true;
        // When the projection lies outside the triangle, contact can still happen through an edge
        // within r of the centre.
        for (int k = 0; k < 3; ++k) {
            const V gap = p - Closest(p, c[k], c[(k + 1) % 3]);
            if (r * r > Dot(gap, gap)) return true;
        }
    }
    return false;
}

struct Ray {
    V start, dir;
};
struct Ball {
    V centre;
    float radius;
};

template <class F>
double QueriesPerSecond(int count, F f) {
    std::vector<double> runs;
    for (int rep = 0; rep < kRepetitions; ++rep) {
        const double start = ztx_bench::Now();
        for (int i = 0; i < count; ++i) f(i);
        // Each repetition yields count divided by elapsed seconds; the median of the five rates is
        // reported.
        runs.push_back(count / (ztx_bench::Now() - start));
    }
    return ztx_bench::Median(runs);
}

}  // namespace

int main() {
    View3DStartup(nullptr);
    MakeBall();
    // The fixed seed makes the queries the same on every run.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> unit(-1, 1), radius(0.1f, 1.0f);
    // Points are drawn in the unit ball, rejecting ones near the origin, then scaled to length r.
    auto onSphere = [&](float r) {
        V v;
        do v = {unit(rng), unit(rng), unit(rng)};
        while (Dot(v, v) < 0.01f || Dot(v, v) > 1);
        return v * (r / std::sqrt(Dot(v, v)));
    };
    std::vector<Ray> rays;
    std::vector<Ball> balls;
    for (int i = 0; i < kQueries; ++i) {
        // Rays start on a radius-30 sphere and aim at a point within 8 of the origin, inside the
        // ball of radius about 10, so many of them hit.
        const V from = onSphere(30), to = onSphere(8) * unit(rng);
        rays.push_back({from, to - from});
        // Centres lie 8 to 12 from the origin with radii 0.1 to 1, straddling the surface near 10,
        // so the answers mix hits and misses.
        balls.push_back({onSphere(8 + 4 * std::fabs(unit(rng))), radius(rng)});
    }
    int rayDisagree = 0, sphereDisagree = 0, rayHits = 0, sphereHits = 0;
    for (int i = 0; i < kQueries; ++i) {
        const Ray& q = rays[i];
        const V unitDir = q.dir * (1 / std::sqrt(Dot(q.dir, q.dir)));
        Place();
        const double got = CollideRay(1, 0, q.start.x, q.start.y, q.start.z, q.dir.x, q.dir.y, q.dir.z);
        const float want = BruteRay(q.start, unitDir);
        rayDisagree += static_cast<float>(got) != want;
        rayHits += got != 0;
        const Ball& b = balls[i];
        Place();
        const bool hit = CollideSphere(1, 0, b.radius, b.centre.x, b.centre.y, b.centre.z);
        sphereDisagree += hit != BruteSphere(b.centre, b.radius);
        sphereHits += hit;
    }
    const double rayEngine = QueriesPerSecond(kQueries, [&](int i) {
        Place();
        CollideRay(1, 0, rays[i].start.x, rays[i].start.y, rays[i].start.z, rays[i].dir.x, rays[i].dir.y, rays[i].dir.z);
    });
    // The brute-force loops run only the first 200 queries, but rates per second still compare
    // with the engine's 2000.
    const double rayBrute = QueriesPerSecond(kQueries / 10, [&](int i) {
        BruteRay(rays[i].start, rays[i].dir * (1 / std::sqrt(Dot(rays[i].dir, rays[i].dir))));
    });
    const double sphereEngine = QueriesPerSecond(kQueries, [&](int i) {
        Place();
        CollideSphere(1, 0, balls[i].radius, balls[i].centre.x, balls[i].centre.y, balls[i].centre.z);
    });
    const double sphereBrute = QueriesPerSecond(kQueries / 10, [&](int i) { BruteSphere(balls[i].centre, balls[i].radius); });
    // The vertex count divided by three gives triangles.
    printf("object: %zu triangles; %d rays (%d hit), %d spheres (%d hit)\n", Triangles().size() / 3, kQueries, rayHits,
           kQueries, sphereHits);
    printf("answers differing from the brute-force loop: rays %d, spheres %d\n", rayDisagree, sphereDisagree);
    printf("CollideRay:    %10.0f queries/s, brute force %8.0f queries/s, ratio %.1fx (reach: 1x)\n", rayEngine, rayBrute,
           rayEngine / rayBrute);
    printf("CollideSphere: %10.0f queries/s, brute force %8.0f queries/s, ratio %.1fx (reach: 1x)\n", sphereEngine,
           sphereBrute, sphereEngine / sphereBrute);
    View3DShutdown();
    // Any disagreement makes the exit status 1.
    return rayDisagree == 0 && sphereDisagree == 0 ? 0 : 1;
}
