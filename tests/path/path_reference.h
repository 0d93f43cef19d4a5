// path_reference.h - a plain, literal weighted A* over a cost grid, written
// for the tests as the oracle of the path finder's cells: a list sorted by f
// in descending order with binary-search insertion, the best node taken from
// its back, 256 closed-set buckets searched by cell, and the open list
// searched from the back for a cell's node. Slow on purpose; small maps only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

struct RefCell {
    int32_t x, y;
    bool operator==(const RefCell&) const = default;
};

struct RefResult {
    bool valid = false;  // false: the request was refused before searching
    std::vector<RefCell> path;  // start first, goal last; empty when unreachable
    float goalG = 0;
    int reopened = 0;  // closed nodes queued again (so tests can tell they ran the case)
};

struct RefRequest {
    std::vector<double> map;  // map[x][y] at x + y * width
    int32_t width = 0, height = 0;
    int32_t startX = 0, startY = 0, goalX = 0, goalY = 0;
    float weight = 0.5f;
    bool diagonalMoves = false;
    bool diagonalCostsSqrt2 = true;
};

inline RefResult ReferenceFindPath(const RefRequest& q) {
    RefResult out;
    auto onMap = [&](int32_t x, int32_t y) { return x >= 0 && x < q.width && y >= 0 && y < q.height; };
    if (!onMap(q.startX, q.startY) || !onMap(q.goalX, q.goalY)) return out;
    if (q.startX == q.goalX && q.startY == q.goalY) return out;

    std::vector<float> cost(q.map.size());
    float m = 0;
    bool anyPositive = false;
    for (size_t i = 0; i < q.map.size(); ++i) {
        if (q.map[i] <= 0) {
            cost[i] = -1;
        } else {
            cost[i] = static_cast<float>(q.map[i]);
            if (!anyPositive || cost[i] > m) m = cost[i];
            anyPositive = true;
        }
    }
    if (!anyPositive) return out;
    for (float& c : cost)
        if (c != -1) c = c / m + 1;
    float w = q.weight < 0 ? 0 : q.weight > 1 ? 1 : q.weight;
    out.valid = true;

    struct N {
        int parent;
        int32_t x, y;
        float f, g;
    };
    std::vector<N> nodes;
    std::vector<int> open;                     // descending f; back is expanded next
    std::vector<std::vector<int>> closed(256);  // bucket = x mod 16 + (y mod 16) * 16
    auto bucket = [](int32_t x, int32_t y) { return (x % 16) + (y % 16) * 16; };
    auto insertOpen = [&](int k) {
        size_t lo = 0, hi = open.size();
        while (lo < hi) {  // first position whose f <= the new f
            size_t mid = (lo + hi) / 2;
            if (nodes[open[mid]].f <= nodes[k].f)
                hi = mid;
            else
                lo = mid + 1;
        }
        open.insert(open.begin() + static_cast<long>(lo), k);
    };

    nodes.push_back(N{-1, q.startX, q.startY, 0, 0});
    open.push_back(0);
    int result = -1;
    const int dxs[8] = {-1, 0, 1, 1, -1, -1, 0, 1};
    const int dys[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const float k = q.diagonalCostsSqrt2 ? 1.4142137f : 1.0f;
    while (!open.empty()) {
        int n = open.back();
        open.pop_back();
        if (nodes[n].x == q.goalX && nodes[n].y == q.goalY) {
            closed[bucket(nodes[n].x, nodes[n].y)].insert(closed[bucket(nodes[n].x, nodes[n].y)].begin(), n);
            result = n;
            break;
        }
        for (int s = 0; s < 8; ++s) {
            bool diagonal = dxs[s] != 0 && dys[s] != 0;
            if (diagonal && !q.diagonalMoves) continue;
            int32_t x = nodes[n].x + dxs[s], y = nodes[n].y + dys[s];
            if (!onMap(x, y)) continue;
            float c = cost[x + y * q.width];
            if (c == -1) continue;
            float g = diagonal ? nodes[n].g + c * k : nodes[n].g + c;
            float h = static_cast<float>(std::abs(q.goalX - x) + std::abs(q.goalY - y));
            float f = g + w * (h - g);

            std::vector<int>& b = closed[bucket(x, y)];
            bool done = false;
            for (size_t i = 0; i < b.size(); ++i) {
                if (nodes[b[i]].x == x && nodes[b[i]].y == y) {
                    if (g < nodes[b[i]].g) {
                        int r = b[i];
                        b.erase(b.begin() + static_cast<long>(i));
                        ++out.reopened;
                        nodes[r].parent = n;
                        nodes[r].g = g;
                        nodes[r].f = f;
                        insertOpen(r);
                    }
                    done = true;
                    break;
                }
            }
            if (done) continue;
            for (size_t i = open.size(); i-- > 0;) {
                if (nodes[open[i]].x == x && nodes[open[i]].y == y) {
                    if (g < nodes[open[i]].g) {
                        int r = open[i];
                        open.erase(open.begin() + static_cast<long>(i));
                        nodes[r].parent = n;
                        nodes[r].g = g;
                        nodes[r].f = f;
                        insertOpen(r);
                    }
                    done = true;
                    break;
                }
            }
            if (done) continue;
            nodes.push_back(N{n, x, y, f, g});
            insertOpen(static_cast<int>(nodes.size()) - 1);
        }
        closed[bucket(nodes[n].x, nodes[n].y)].insert(closed[bucket(nodes[n].x, nodes[n].y)].begin(), n);
    }
    if (result < 0) return out;
    out.goalG = nodes[result].g;
    for (int p = result; p >= 0; p = nodes[p].parent) out.path.insert(out.path.begin(), RefCell{nodes[p].x, nodes[p].y});
    return out;
}
