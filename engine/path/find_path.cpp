// find_path.cpp - FindPath over number and integer maps into integer and
// number path arrays.
//
// Every call builds a planner for the one request, searches once and drops
// it. The integer map is read in place and a number path is written in place:
// the cells and the result are those of going through temporary arrays of the
// other kind, without the copies.
#include "engine/path/find_path.h"

#include <type_traits>

#include "engine/path/planner.h"

namespace {

template <class M, class P>
int32_t FindPathIn(const RtArray<M>& map, RtArray<P>& path, double weight, int32_t startX,
                   int32_t startY, int32_t goalX, int32_t goalY) {
    PathRequest request{};
    request.startX = startX;
    request.startY = startY;
    request.goalX = goalX;
    request.goalY = goalY;
    request.diagonalCostsSqrt2 = true;
    request.diagonalMoves = false;
    request.nodeCapacity = 0;
    request.openCapacity = 0;
    request.closedBits = 8;
    request.weight = !(weight > 0) ? 0.0f : weight < 1 ? static_cast<float>(weight) : 1.0f;
    request.width = map.size0;
    request.height = map.size1;
    if (int64_t{map.size0} * map.size1 > map.total) return 0;  // not a two-dimensional map
    if constexpr (std::is_same_v<M, double>)
        request.values = map.elements;
    else
        request.intValues = map.elements;

    AStarPlanner planner;
    if (!planner.Setup(request)) return 0;
    planner.Begin();
    planner.Search();
    int32_t n = planner.PathLength();
    if (n == 0) {
        Dim(path, 0);
    } else {
        Dim(path, n, 2);
        // Cell i: x at (i, 0), y at (i, 1), i.e. elements[i] and elements[i + n].
        int32_t i = n;
        for (const Node* p = planner.Result(); p && i > 0; p = p->parent) {
            --i;
            path.elements[i] = static_cast<P>(p->x);
            path.elements[i + n] = static_cast<P>(p->y);
        }
    }
    planner.Clear();
    return n;
}

}  // namespace

int32_t FindPath(RtArray<double>& map, RtArray<int32_t>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY) {
    return FindPathIn(map, path, weight, startX, startY, goalX, goalY);
}

int32_t FindPath(RtArray<double>& map, RtArray<double>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY) {
    return FindPathIn(map, path, weight, startX, startY, goalX, goalY);
}

int32_t FindPath(RtArray<int32_t>& map, RtArray<int32_t>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY) {
    return FindPathIn(map, path, weight, startX, startY, goalX, goalY);
}
