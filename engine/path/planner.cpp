// planner.cpp - set-up of a path request (cost grid, capacities) and the
// weighted A* search.
//
// Costs are normalised to c / m + 1 (m the largest map value), so a passable
// cell costs more than 1 and at most 2, and the distance in whole cells never
// overestimates what is left to pay. f = g + w * (h - g): w = 0 orders by cost
// alone, w = 1 by distance alone, w = 0.5 by (g + h) / 2, which finds a
// cheapest path. A node is re-queued, closed or not, only when a strictly
// smaller g reaches it, so among equally cheap routes the neighbour order and
// the queue order decide, and the same request always gives the same cells.
#include "engine/path/planner.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"

static_assert(std::bit_cast<uint32_t>(kDiagonalFactor) == 0x3FB504F4u);

namespace {

struct Step {
    int32_t dx, dy;
    bool diagonal;
};
// The order in which a node's neighbours are examined.
constexpr Step kSteps[8] = {{-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
                            {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true}};

// A map value as a cost before normalisation: -1 for a blocked cell (a value
// <= 0, or not a number), else the value as a single, kept finite and above 0
// so that the largest one divides every other into (0, 1].
float RawCost(double v) {
    if (!(v > 0)) return -1.0f;
    if (v >= static_cast<double>(FLT_MAX)) return FLT_MAX;
    float c = static_cast<float>(v);
    return c > 0 ? c : std::numeric_limits<float>::denorm_min();
}

float ClampWeight(float w) {
    if (!(w > 0)) return 0.0f;  // NaN too
    return w < 1 ? w : 1.0f;
}

}  // namespace

// ---- Planner -------------------------------------------------------------------

Planner::~Planner() { Release(); }

void Planner::Release() {
    RtFree(cells_);
    cells_ = nullptr;
    width_ = height_ = 0;
    factory_.Reserve(0);
    open_.Reserve(0);
    result_ = nullptr;
    finished_ = true;
}

bool Planner::Setup(const PathRequest& request) {
    Release();
    const PathRequest& r = request;
    auto onMap = [&](int32_t x, int32_t y) { return x >= 0 && x < r.width && y >= 0 && y < r.height; };
    if (!onMap(r.startX, r.startY) || !onMap(r.goalX, r.goalY)) return false;
    if (r.startX == r.goalX && r.startY == r.goalY) return false;
    if (!r.values && !r.intValues) return false;
    int64_t count = int64_t{r.width} * r.height;
    if (count > INT32_MAX) return false;

    cells_ = static_cast<Cell*>(RtTryAlloc(static_cast<size_t>(count) * sizeof(Cell)));
    if (!cells_) return false;
    float largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        float c = RawCost(r.values ? r.values[i] : static_cast<double>(r.intValues[i]));
        cells_[i] = Cell{c, 0};
        if (c > largest) largest = c;
    }
    if (largest == 0) {
        Release();
        return false;
    }
    for (int64_t i = 0; i < count; ++i)
        if (cells_[i].cost > 0) cells_[i].cost = cells_[i].cost / largest + 1.0f;

    // Each cell has at most one node at a time, so the cell count always
    // suffices; a smaller capacity asked for is honoured.
    int32_t cellCount = static_cast<int32_t>(count);
    int32_t nodes = r.nodeCapacity > 0 && r.nodeCapacity < cellCount ? r.nodeCapacity : cellCount;
    int32_t queued = r.openCapacity > 0 && r.openCapacity < cellCount ? r.openCapacity : cellCount;
    if (!factory_.Reserve(nodes) || !open_.Reserve(static_cast<uint32_t>(queued))) {
        Release();
        return false;
    }
    width_ = r.width;
    height_ = r.height;
    request_ = r;
    request_.weight = ClampWeight(r.weight);
    result_ = nullptr;
    finished_ = true;
    return true;
}

void Planner::Begin() {
    finished_ = false;
    result_ = nullptr;
}

void Planner::Clear() {
    for (int32_t i = 0; i < factory_.Taken(); ++i) {
        const Node* n = factory_.At(i);
        cells_[n->x + int64_t{n->y} * width_].node = 0;
    }
    open_.Clear();
    factory_.Release(factory_.Taken());
    result_ = nullptr;
    finished_ = true;
}

int32_t Planner::PathLength() const {
    // Parents always have a smaller g, so the chain ends; the bound only keeps
    // a walk finite whatever rounding did to g on an enormous map.
    int32_t n = 0;
    for (const Node* p = result_; p && n <= factory_.Taken(); p = p->parent) ++n;
    return n <= factory_.Taken() ? n : 0;
}

void Planner::PathCells(int32_t* xs, int32_t* ys) const {
    int32_t i = PathLength();
    for (const Node* p = result_; p && i > 0; p = p->parent) {
        --i;
        xs[i] = p->x;
        ys[i] = p->y;
    }
}

// ---- AStarPlanner ----------------------------------------------------------------

AStarPlanner::~AStarPlanner() = default;

void AStarPlanner::Begin() {
    if (factory_.Taken() > 0) Clear();
    Planner::Begin();
    Node* start = cells_ ? factory_.Take() : nullptr;
    if (!start || open_.Full()) {
        finished_ = true;
        return;
    }
    *start = Node{nullptr, request_.startX, request_.startY, 0.0f, 0.0f, nullptr, kNodeNotOpen};
    cells_[request_.startX + int64_t{request_.startY} * width_].node = 1;
    open_.Push(start);
}

void AStarPlanner::Search() {
    if (finished_) return;
    const int32_t goalX = request_.goalX, goalY = request_.goalY;
    const float w = request_.weight;
    const float diagonalFactor = request_.diagonalCostsSqrt2 ? kDiagonalFactor : 1.0f;
    const int stepCount = request_.diagonalMoves ? 8 : 4;
    Step steps[8];
    for (int i = 0, k = 0; i < 8; ++i)
        if (request_.diagonalMoves || !kSteps[i].diagonal) steps[k++] = kSteps[i];

    while (!open_.Empty()) {
        Node* n = open_.PopBest();  // from here on it counts as closed
        if (n->x == goalX && n->y == goalY) {
            result_ = n;
            finished_ = true;
            return;
        }
        for (int s = 0; s < stepCount; ++s) {
            const int32_t x = n->x + steps[s].dx, y = n->y + steps[s].dy;
            if (x < 0 || x >= width_ || y < 0 || y >= height_) continue;
            Cell& cell = cells_[x + int64_t{y} * width_];
            if (cell.cost < 0) continue;
            const float g = steps[s].diagonal ? n->g + cell.cost * diagonalFactor : n->g + cell.cost;
            const float h = static_cast<float>(std::abs(int64_t{goalX} - x) + std::abs(int64_t{goalY} - y));
            const float f = g + w * (h - g);
            Node* m = NodeOf(cell);
            if (m) {
                if (!(g < m->g)) continue;
                const bool queued = m->openSlot != kNodeNotOpen;
                if (!queued && open_.Full()) continue;
                m->parent = n;
                m->g = g;
                m->f = f;
                if (queued)
                    open_.Requeue(m);
                else
                    open_.Push(m);
                continue;
            }
            if (open_.Full()) continue;
            m = factory_.Take();
            if (!m) continue;
            *m = Node{n, x, y, f, g, nullptr, kNodeNotOpen};
            cell.node = static_cast<uint32_t>(factory_.Taken());
            open_.Push(m);
        }
    }
    finished_ = true;
}
