// path_bench.cpp - FindPath against the Boost Graph Library's astar_search on
// the same random cost maps (20 % blocked, weight 0.5, corner to corner), in
// the same run; prints both times, the ratio and both path costs.
//
// FindPath is timed as a program calls it: building the cost grid, the search
// and writing the path array. Boost gets its graph (a compressed sparse row
// graph of the passable cells, a step costing the cost of the cell entered)
// and its property maps ready-made outside the timing, the Manhattan distance
// as its (admissible) heuristic, and stops when the goal is examined. Both see
// the same normalised costs, so the cheapest cost must agree.
//
// Times are processor time, best of 7 rounds (3 for sides over 1024).
// Usage: path_bench [side...]   (default: 512 2048)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include "engine/path/find_path.h"

namespace {

// Processor time of the process (user and system, page faults included): the
// machine is shared, and wall time there measures the neighbours too.
double Now() { return double(std::clock()) / CLOCKS_PER_SEC; }

struct EdgeCost {
    double weight;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

struct Map {
    int32_t side;
    std::vector<double> values;  // x + y * side
    std::vector<double> cost;    // normalised as the path finder does; -1 blocked
};

Map MakeMap(int32_t side, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Map m{side, {}, {}};
    m.values.resize(size_t(side) * side);
    for (double& v : m.values) v = unit(rng) < 0.2 ? 0.0 : 1 + unit(rng) * 9;
    m.values.front() = m.values.back() = 1;
    float largest = 0;
    for (double v : m.values) largest = std::max(largest, static_cast<float>(v));
    for (double v : m.values) m.cost.push_back(v > 0 ? static_cast<float>(v) / largest + 1.0f : -1.0);
    return m;
}

struct GoalReached {};
struct StopAtGoal : boost::default_astar_visitor {
    Vertex goal;
    template <class G>
    void examine_vertex(Vertex u, const G&) {
        if (u == goal) throw GoalReached{};
    }
};

struct Manhattan : boost::astar_heuristic<Graph, double> {
    int32_t side;
    int32_t goalX, goalY;
    double operator()(Vertex v) const {
        int32_t x = int32_t(v % side), y = int32_t(v / side);
        return std::abs(goalX - x) + std::abs(goalY - y);
    }
};

bool Measure(int32_t side, int rounds) {
    Map map;
    Graph* graph = nullptr;
    std::vector<std::pair<Vertex, Vertex>> edges;
    std::vector<EdgeCost> weights;
    for (uint32_t seed = 1;; ++seed) {  // the first map whose corners connect
        map = MakeMap(side, seed);
        RtArray<double> probe;
        Dim(probe, side, side);
        std::copy(map.values.begin(), map.values.end(), probe.elements);
        RtArray<int32_t> path;
        if (FindPath(probe, path, 0.5, 0, 0, side - 1, side - 1) > 0) break;
    }
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            if (map.cost[x + size_t(y) * side] < 0) continue;
            const int32_t dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int32_t nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
                double c = map.cost[nx + size_t(ny) * side];
                if (c < 0) continue;
                edges.push_back({Vertex(x + size_t(y) * side), Vertex(nx + size_t(ny) * side)});
                weights.push_back({c});
            }
        }
    }
    size_t n = size_t(side) * side;
    graph = new Graph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), weights.begin(), n);

    RtArray<double> rtMap;
    Dim(rtMap, side, side);
    std::copy(map.values.begin(), map.values.end(), rtMap.elements);
    RtArray<int32_t> path;

    std::vector<Vertex> pred(n);
    std::vector<double> dist(n), rank(n);
    std::vector<boost::default_color_type> color(n);
    Vertex start = 0, goal = Vertex(n - 1);

    double ours = 1e9, theirs = 1e9, ourCost = 0, theirCost = 0;
    int32_t cells = 0;
    for (int r = 0; r < rounds; ++r) {
        double t0 = Now();
        cells = FindPath(rtMap, path, 0.5, 0, 0, side - 1, side - 1);
        double t1 = Now();
        ours = std::min(ours, t1 - t0);

        StopAtGoal visitor;
        visitor.goal = goal;
        Manhattan h;
        h.side = side, h.goalX = side - 1, h.goalY = side - 1;
        auto index = boost::get(boost::vertex_index, *graph);
        t0 = Now();
        try {
            boost::astar_search(
                *graph, start, h,
                boost::visitor(visitor)
                    .weight_map(boost::get(&EdgeCost::weight, *graph))
                    .predecessor_map(boost::make_iterator_property_map(pred.begin(), index))
                    .distance_map(boost::make_iterator_property_map(dist.begin(), index))
                    .rank_map(boost::make_iterator_property_map(rank.begin(), index))
                    .color_map(boost::make_iterator_property_map(color.begin(), index)));
        } catch (const GoalReached&) {
        }
        t1 = Now();
        theirs = std::min(theirs, t1 - t0);
        theirCost = dist[goal];
    }
    for (int32_t i = 1; i < cells; ++i) ourCost += map.cost[At(path, i, 0) + size_t(At(path, i, 1)) * side];
    bool same = std::fabs(ourCost - theirCost) <= 1e-5 * theirCost;
    std::printf("%dx%d, 20%% blocked, weight 0.5, corner to corner: %d cells\n", side, side, cells);
    std::printf("  FindPath      %9.2f ms   path cost %.4f\n", ours * 1e3, ourCost);
    std::printf("  astar_search  %9.2f ms   path cost %.4f\n", theirs * 1e3, theirCost);
    std::printf("  ratio %.2fx (reach: at most 1.00x); costs %s\n", ours / theirs,
                same ? "equal" : "DIFFER");
    delete graph;
    return same && ours <= theirs;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int32_t> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {512, 2048};
    bool reached = true;
    for (int32_t side : sides) {
        if (side < 2) continue;
        reached &= Measure(side, side <= 1024 ? 7 : 3);
    }
    std::printf("%s\n", reached ? "reach met" : "reach NOT met");
    return 0;
}
