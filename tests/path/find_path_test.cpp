// find_path_test.cpp - FindPath against a literal reference search on random
// maps, against Dijkstra for the cost of the path, and on the cases where the
// rules show: ties, blocked cells, invalid requests, weights out of range,
// the three array kinds, odd map values and memory running short.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/path/find_path.h"
#include "engine/path/planner.h"
#include "path_reference.h"
#include "runtime/core/rt_alloc.h"

namespace {

// Checks FindPath and AStarPlanner against a reference search, against Dijkstra for the path's
// cost, and on hand-made cases. FindPath fills a path array with the cells from a start to a goal
// over a two-dimensional cost map. A request is held as a RefRequest, made from digit rows by
// FromRows or at random by RandomRequest. MapArray copies it into an RtArray map, and Find passes
// that map to FindPath. Cells reads the returned path back as n rows of x and y for comparison
// with ReferenceFindPath. Marked and ExpectMarked show that a refused request left the path
// untouched. Planner tests point a PathRequest at the request's values and call Setup, Begin and
// Search before reading PathLength, PathCells or Result, and call Clear before searching again.
template <class T>
RtArray<T> MapArray(const RefRequest& q) {
    RtArray<T> a;
    Dim(a, q.width, q.height);
    for (int32_t y = 0; y < q.height; ++y)
        for (int32_t x = 0; x < q.width; ++x) At(a, x, y) = static_cast<T>(q.map[x + y * q.width]);
    return a;
}

// Rows of digits, top row first: map[x][y] is row y, column x; '0' blocks.
RefRequest FromRows(const std::vector<std::string>& rows) {
    // Each digit becomes one cell's value, row after row, so map[x + y * width] is column x of row
    // y. The width comes from the first row, so at least one row is needed and every row must be
    // that long.
    RefRequest q;
    q.height = static_cast<int32_t>(rows.size());
    q.width = static_cast<int32_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row) q.map.push_back(c - '0');
    return q;
}

// Reads a path array of size0 rows by two columns, with x in column 0 and y in column 1, into
// cells. An empty array gives no cells, and any other second size fails the test. Templated so
// that int32_t and double paths read alike.
template <class P>
std::vector<RefCell> Cells(RtArray<P>& path) {
    std::vector<RefCell> cells;
    if (path.total == 0) return cells;
    EXPECT_EQ(path.size1, 2);
    for (int32_t i = 0; i < path.size0; ++i)
        cells.push_back(RefCell{static_cast<int32_t>(At(path, i, 0)), static_cast<int32_t>(At(path, i, 1))});
    return cells;
}

// Builds a double map from the request and runs FindPath with the given weight. The weight may
// differ from q.weight, so one map can be tried at several weights.
int32_t Find(const RefRequest& q, RtArray<int32_t>& path, double weight) {
    RtArray<double> map = MapArray<double>(q);
    return FindPath(map, path, weight, q.startX, q.startY, q.goalX, q.goalY);
}

// A path array holding something recognisable, to see that it was not touched.
RtArray<int32_t> Marked() {
    // A 3 by 2 array holding 100 to 105; ExpectMarked checks both its shape and its contents.
    RtArray<int32_t> a;
    Dim(a, 3, 2);
    for (int32_t i = 0; i < 6; ++i) a.elements[i] = 100 + i;
    return a;
}

void ExpectMarked(const RtArray<int32_t>& a) {
    ASSERT_EQ(a.size0, 3);
    ASSERT_EQ(a.size1, 2);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(a.elements[i], 100 + i);
}

// Sides run from 1 to maxSide, so one-cell and one-row maps occur. One cost kind is drawn for the
// whole map. Blocked cells are 0 or -3.5, covering a zero and a negative value, and make up 0, 10,
// 25 or 40 percent of the map.
RefRequest RandomRequest(std::mt19937& rng, int32_t maxSide) {
    std::uniform_real_distribution<double> unit(0, 1);
    RefRequest q;
    q.width = 1 + static_cast<int32_t>(rng() % maxSide);
    q.height = 1 + static_cast<int32_t>(rng() % maxSide);
    const double blockedShare[] = {0, 0.1, 0.25, 0.4};
    double blocked = blockedShare[rng() % 4];
    int kind = static_cast<int>(rng() % 4);
    for (int32_t i = 0; i < q.width * q.height; ++i) {
        double v;
        if (unit(rng) < blocked)
            v = (rng() % 2) ? 0.0 : -3.5;
        else if (kind == 0)
            v = 1 + rng() % 3;  // few distinct costs: many equal f
        else if (kind == 1)
            v = 0.01 + unit(rng) * 100;
        else if (kind == 2)
            v = 7;  // uniform
        else
            v = (rng() % 5) ? 1 : 10;
        q.map.push_back(v);
    }
    const float weights[] = {0, 0.25f, 0.5f, 0.75f, 1};
    // In five draws of six the weight is one of the listed values; otherwise it is uniform in [0,
    // 1).
    q.weight = (rng() % 6) ? weights[rng() % 5] : static_cast<float>(unit(rng));
    // Start and goal are drawn independently and may coincide, a request FindPath refuses.
    q.startX = static_cast<int32_t>(rng() % q.width);
    q.startY = static_cast<int32_t>(rng() % q.height);
    q.goalX = static_cast<int32_t>(rng() % q.width);
    q.goalY = static_cast<int32_t>(rng() % q.height);
    return q;
}

// One line naming the size, weight, ends and diagonal settings. SCOPED_TRACE prints it so a
// failing random case can be rebuilt.
std::string Describe(const RefRequest& q) {
    std::string s = std::to_string(q.width) + "x" + std::to_string(q.height) + " w=" +
                    std::to_string(q.weight) + " (" + std::to_string(q.startX) + "," +
                    std::to_string(q.startY) + ")->(" + std::to_string(q.goalX) + "," +
                    std::to_string(q.goalY) + ") diag=" + std::to_string(q.diagonalMoves) +
                    " sqrt2=" + std::to_string(q.diagonalCostsSqrt2);
    return s;
}

// ---- agreement with the reference ---------------------------------------------------

TEST(FindPathReference, RandomMapsGiveTheReferenceCellsAndCount) {
    std::mt19937 rng(19);
    int longPaths = 0, unreachable = 0, reopening = 0;
    // 1500 maps of up to 22 by 22 cells from a fixed seed, so any failure repeats.
    for (int trial = 0; trial < 1500; ++trial) {
        RefRequest q = RandomRequest(rng, 22);
        RefResult want = ReferenceFindPath(q);
        RtArray<int32_t> path = Marked();
        int32_t n = Find(q, path, q.weight);
        SCOPED_TRACE(Describe(q));
        // When the reference calls a request invalid, FindPath must return 0 and leave the marked
        // path as it was.
        if (!want.valid) {
            EXPECT_EQ(n, 0);
            ExpectMarked(path);
            continue;
        }
        ASSERT_EQ(n, static_cast<int32_t>(want.path.size()));
        ASSERT_EQ(Cells(path), want.path);
        // A valid but unreachable request returns n == 0; it is counted apart from the invalid
        // ones skipped above.
        longPaths += n >= 12;
        unreachable += n == 0;
        reopening += want.reopened > 0;
    }
    // The set exercised what it is meant to.
    EXPECT_GT(longPaths, 150);
    EXPECT_GT(unreachable, 20);
    EXPECT_GT(reopening, 20);
}

TEST(FindPathReference, DiagonalPlannersGiveTheReferenceCells) {
    std::mt19937 rng(1911);
    int reopening = 0;
    for (int trial = 0; trial < 600; ++trial) {
        RefRequest q = RandomRequest(rng, 18);
        // FindPath takes no diagonal option, so this test drives AStarPlanner directly. Even
        // trials cost diagonals as sqrt 2, odd trials do not.
        q.diagonalMoves = true;
        q.diagonalCostsSqrt2 = trial % 2 == 0;
        RefResult want = ReferenceFindPath(q);
        PathRequest r{};
        r.startX = q.startX;
        r.startY = q.startY;
        r.goalX = q.goalX;
        r.goalY = q.goalY;
        r.diagonalMoves = true;
        r.diagonalCostsSqrt2 = q.diagonalCostsSqrt2;
        r.closedBits = 8;
        r.weight = q.weight;
        r.width = q.width;
        r.height = q.height;
        r.values = q.map.data();
        AStarPlanner planner;
        SCOPED_TRACE(Describe(q));
        // Setup must accept exactly the requests the reference finds valid.
        ASSERT_EQ(planner.Setup(r), want.valid);
        if (!want.valid) continue;
        planner.Begin();
        planner.Search();
        EXPECT_TRUE(planner.Finished());
        int32_t n = planner.PathLength();
        ASSERT_EQ(n, static_cast<int32_t>(want.path.size()));
        std::vector<int32_t> xs(n), ys(n);
        planner.PathCells(xs.data(), ys.data());
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ((RefCell{xs[i], ys[i]}), want.path[i]) << "cell " << i;
        }
        if (n) {
            // The planner's goal cost must equal the reference's exactly, not just nearly.
            EXPECT_EQ(planner.Result()->g, want.goalG);
        }
        reopening += want.reopened > 0;
        planner.Clear();
    }
    EXPECT_GT(reopening, 10);
}

// ---- cost against Dijkstra --------------------------------------------------------------

// Cheapest cost from start to goal over the same normalised costs (the cost of
// a step is the cost of the cell entered), or infinity.
double Dijkstra(const std::vector<double>& cost, int32_t w, int32_t h, RefCell s, RefCell g) {
    // Distances start at infinity. The queue is a min-heap of (distance, index) pairs.
    std::vector<double> dist(cost.size(), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[s.x + s.y * w] = 0;
    queue.push({0, s.x + s.y * w});
    while (!queue.empty()) {
        auto [d, i] = queue.top();
        queue.pop();
        // Stale entries, pushed before a cheaper distance was found, are skipped.
        if (d > dist[i]) continue;
        int32_t x = i % w, y = i / w;
        const int32_t dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int32_t nx = x + dx[k], ny = y + dy[k];
            // Off-map cells and cells of negative cost, which stand for blocked cells, are never
            // entered. Only the four axis moves are tried, as in FindPath's unit steps.
            if (nx < 0 || nx >= w || ny < 0 || ny >= h || cost[nx + ny * w] < 0) continue;
            int32_t j = nx + ny * w;
            // Each step pays the cost of the cell entered, so the start cell's own cost is never
            // counted.
            if (d + cost[j] < dist[j]) {
                dist[j] = d + cost[j];
                queue.push({dist[j], j});
            }
        }
    }
    return dist[g.x + g.y * w];
}

TEST(FindPathCost, WeightHalfCostsWhatDijkstraFinds) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    int compared = 0;
    for (int trial = 0; trial < 120; ++trial) {
        RefRequest q;
        // Sides from 8 to 64.
        q.width = 8 + static_cast<int32_t>(rng() % 57);
        q.height = 8 + static_cast<int32_t>(rng() % 57);
        bool integers = trial % 2 == 0;
        for (int32_t i = 0; i < q.width * q.height; ++i)
            q.map.push_back(unit(rng) < 0.2 ? 0.0 : integers ? double(1 + rng() % 9) : 0.1 + unit(rng) * 50);
        q.startX = static_cast<int32_t>(rng() % q.width);
        q.startY = static_cast<int32_t>(rng() % q.height);
        q.goalX = static_cast<int32_t>(rng() % q.width);
        q.goalY = static_cast<int32_t>(rng() % q.height);
        // Skipped, because FindPath refuses a request whose start is its goal.
        if (q.startX == q.goalX && q.startY == q.goalY) continue;
        // Start and goal are made passable, so an infinite cost can only mean the goal is walled
        // off.
        q.map[q.startX + q.startY * q.width] = 1;
        q.map[q.goalX + q.goalY * q.width] = 1;

        // Normalises as the planner is expected to: with m the largest value taken as a float,
        // each passable v costs v / m + 1 in float and each blocked cell -1. For example, with m =
        // 10, v = 5 costs 1.5.
        float m = 0;
        for (double v : q.map) m = std::max(m, static_cast<float>(v));
        std::vector<double> cost;
        for (double v : q.map) cost.push_back(v > 0 ? static_cast<float>(v) / m + 1.0f : -1.0);
        double best = Dijkstra(cost, q.width, q.height, {q.startX, q.startY}, {q.goalX, q.goalY});

        RtArray<int32_t> path;
        int32_t n = Find(q, path, 0.5);
        SCOPED_TRACE(Describe(q));
        if (std::isinf(best)) {
            EXPECT_EQ(n, 0);
            continue;
        }
        std::vector<RefCell> cells = Cells(path);
        ASSERT_EQ(static_cast<int32_t>(cells.size()), n);
        ASSERT_GE(n, 2);
        EXPECT_EQ(cells.front(), (RefCell{q.startX, q.startY}));
        EXPECT_EQ(cells.back(), (RefCell{q.goalX, q.goalY}));
        double paid = 0;
        for (int32_t i = 1; i < n; ++i) {
            // Every step moves to one of the four neighbours.
            ASSERT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1);
            double c = cost[cells[i].x + cells[i].y * q.width];
            ASSERT_GT(c, 0) << "path crosses a blocked cell";
            paid += c;
        }
        // Equal up to the rounding of single-precision sums along the path.
        EXPECT_NEAR(paid, best, best * 2e-6 * n);
        ++compared;
    }
    // Most trials must reach a comparison rather than be skipped.
    EXPECT_GT(compared, 60);
}

// ---- the rules, one case each ---------------------------------------------------------

TEST(FindPathCases, AdjacentPassableCellsGiveTwoCells) {
    RefRequest q = FromRows({"111", "111"});
    RtArray<int32_t> path;
    q.startX = 2, q.startY = 1, q.goalX = 2, q.goalY = 0;
    // Two adjacent cells: the path lists both ends, start first.
    EXPECT_EQ(Find(q, path, 0.5), 2);
    EXPECT_EQ(Cells(path), (std::vector<RefCell>{{2, 1}, {2, 0}}));
}

TEST(FindPathCases, InvalidRequestsLeaveThePathAsItWas) {
    RefRequest q = FromRows({"1111", "1111", "1111"});
    struct Case {
        const char* what;
        int32_t sx, sy, gx, gy;
    } cases[] = {
        {"start left of the map", -1, 0, 2, 2},  {"start above the map", 0, -1, 2, 2},
        {"start right of the map", 4, 0, 2, 2},  {"goal below the map", 0, 0, 2, 3},
        {"goal far off", 0, 0, INT32_MIN, INT32_MAX}, {"start is the goal", 2, 1, 2, 1},
    };
    // Each case puts a cell off the 4 by 3 map or makes the start its goal. Every one must return
    // 0 and leave the marked path as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q.startX = c.sx, q.startY = c.sy, q.goalX = c.gx, q.goalY = c.gy;
        RtArray<int32_t> path = Marked();
        EXPECT_EQ(Find(q, path, 0.5), 0);
        ExpectMarked(path);
    }
    RefRequest none = FromRows({"000", "000"});
    // Turns each 0 into -2, so every cell, start and goal included, is blocked by a negative
    // value.
    for (double& v : none.map) v = -v - 2;  // all negative
    none.goalX = 2;
    RtArray<int32_t> path = Marked();
    EXPECT_EQ(Find(none, path, 0.5), 0);
    ExpectMarked(path);

    RtArray<double> line;  // one dimension: no height
    Dim(line, 5);
    for (int32_t i = 0; i < 5; ++i) At(line, i) = 1;
    // The same path array is reused for the last two calls and checked once after both.
    EXPECT_EQ(FindPath(line, path, 0.5, 0, 0, 4, 0), 0);
    RtArray<double> empty;
    EXPECT_EQ(FindPath(empty, path, 0.5, 0, 0, 1, 0), 0);
    ExpectMarked(path);
}

TEST(FindPathCases, UnreachableGoalsEmptyThePath) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    } cases[] = {
        {"goal cell blocked", {"1110", "1111"}},
        {"goal walled off", {"1101", "1100"}},
        {"start walled in", {"1011", "0111"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefRequest q = FromRows(c.rows);
        // The goal is column 3 of row 0. The three maps block the goal, enclose it, or enclose the
        // start.
        q.goalX = 3;
        RtArray<int32_t> path = Marked();
        EXPECT_EQ(Find(q, path, 0.5), 0);
        // Unlike an invalid request, a valid one with no route clears the path array to no
        // dimensions.
        EXPECT_EQ(path.total, 0);
        EXPECT_EQ(path.size0, 0);
        EXPECT_EQ(path.dimensions, 0);
    }
}

TEST(FindPathCases, UniformMapGivesAShortestStraightPathCostingTwoAStep) {
    RefRequest q;
    q.width = 17, q.height = 11;
    // Every cell is 4, the largest value, so each step costs 4 / 4 + 1 = 2 and s steps cost 2s.
    // From (0, 0) to (16, 10) that is 26 steps, 27 cells and a cost of 52.
    q.map.assign(17 * 11, 4.0);
    struct Ends {
        int32_t sx, sy, gx, gy;
    } ends[] = {{0, 0, 16, 10}, {16, 10, 0, 0}, {3, 9, 12, 1}, {5, 5, 5, 0}};
    for (const Ends& e : ends) {
        RtArray<int32_t> path;
        q.startX = e.sx, q.startY = e.sy, q.goalX = e.gx, q.goalY = e.gy;
        int32_t n = Find(q, path, 0.5);
        int32_t steps = std::abs(e.gx - e.sx) + std::abs(e.gy - e.sy);
        // Both end cells are listed, hence steps + 1.
        ASSERT_EQ(n, steps + 1);
        std::vector<RefCell> cells = Cells(path);
        for (int32_t i = 1; i < n; ++i)
            EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1);
        PathRequest r{};
        r.startX = e.sx, r.startY = e.sy, r.goalX = e.gx, r.goalY = e.gy;
        r.weight = 0.5f, r.width = q.width, r.height = q.height, r.values = q.map.data();
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(r));
        planner.Begin();
        planner.Search();
        ASSERT_NE(planner.Result(), nullptr);
        EXPECT_EQ(planner.Result()->g, 2.0f * steps);
    }
}

TEST(FindPathCases, CostsAreNormalisedToTheLargestValue) {
    RefRequest q = FromRows({"111", "191", "111"});
    // The centre becomes 10, the largest value, so it costs 10 / 10 + 1 = 2 and each 1 costs 1 /
    // 10 + 1 = 1.1.
    q.map[1 + 1 * 3] = 10;
    PathRequest r{};
    r.goalX = 2, r.weight = 0.5f, r.width = 3, r.height = 3, r.values = q.map.data();
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(r));
    EXPECT_EQ(planner.CellCost(1, 1), 2.0f);
    EXPECT_EQ(planner.CellCost(0, 0), 1.1f);
    EXPECT_EQ(planner.CellCost(2, 1), 1.1f);

    // Through the expensive cell when there is no other way: 2 + 1.1.
    std::vector<double> row = {1, 10, 1};
    PathRequest line{};
    line.goalX = 2, line.weight = 0.5f, line.width = 3, line.height = 1, line.values = row.data();
    AStarPlanner p2;
    ASSERT_TRUE(p2.Setup(line));
    p2.Begin();
    p2.Search();
    ASSERT_NE(p2.Result(), nullptr);
    // The expected sum is computed in float, so g must match single-precision addition exactly.
    EXPECT_EQ(p2.Result()->g, 2.0f + 1.1f);
}

TEST(FindPathCases, EqualRoutesAreDecidedByNeighbourAndQueueOrder) {
    // From a corner of a uniform 2 x 2 map both routes cost the same; the
    // neighbour examined first (y - 1, then x + 1, then x - 1, then y + 1) is
    // queued first, expanded first, and the goal keeps the parent it got then.
    struct Case {
        int32_t sx, sy, gx, gy;
        std::vector<RefCell> want;
    } cases[] = {
        {0, 0, 1, 1, {{0, 0}, {1, 0}, {1, 1}}},
        {1, 1, 0, 0, {{1, 1}, {1, 0}, {0, 0}}},
        {0, 1, 1, 0, {{0, 1}, {0, 0}, {1, 0}}},
        {1, 0, 0, 1, {{1, 0}, {0, 0}, {0, 1}}},
    };
    // Trace from (0, 0) to (1, 1): y - 1 is off the map, so x + 1 queues (1, 0) before y + 1
    // queues (0, 1). (1, 0) is expanded first and gives the goal its parent. The same route must
    // come out at weights 0, 0.5 and 1.
    for (const Case& c : cases) {
        RefRequest q = FromRows({"55", "55"});
        q.startX = c.sx, q.startY = c.sy, q.goalX = c.gx, q.goalY = c.gy;
        for (double w : {0.0, 0.5, 1.0}) {
            RtArray<int32_t> path;
            ASSERT_EQ(Find(q, path, w), 3);
            EXPECT_EQ(Cells(path), c.want) << "from (" << c.sx << "," << c.sy << ") weight " << w;
        }
    }
    // A longer tie: across an open 5 x 5 map every monotone route costs the
    // same; which one is taken is checked cell for cell against the reference.
    RefRequest q = FromRows({"33333", "33333", "33333", "33333", "33333"});
    q.goalX = 4, q.goalY = 4;
    for (float w : {0.0f, 0.5f}) {
        q.weight = w;
        RtArray<int32_t> path;
        // Nine cells: eight steps from (0, 0) to (4, 4) plus the start.
        ASSERT_EQ(Find(q, path, w), 9);
        EXPECT_EQ(Cells(path), ReferenceFindPath(q).path);
    }
}

TEST(FindPathCases, WeightsOutsideZeroToOneActAsTheNearestEnd) {
    std::mt19937 rng(77);
    int differ = 0;
    // For each random request, weights -2.5, 7 and NaN must give the same count and cells as
    // weights 0, 1 and 0 respectively.
    for (int trial = 0; trial < 200; ++trial) {
        RefRequest q = RandomRequest(rng, 20);
        RtArray<int32_t> at0, at1, below, above, nan;
        int32_t n0 = Find(q, at0, 0), n1 = Find(q, at1, 1);
        EXPECT_EQ(Find(q, below, -2.5), n0);
        EXPECT_EQ(Find(q, above, 7), n1);
        EXPECT_EQ(Find(q, nan, std::nan("")), n0);
        EXPECT_EQ(Cells(below), Cells(at0));
        EXPECT_EQ(Cells(above), Cells(at1));
        EXPECT_EQ(Cells(nan), Cells(at0));
        differ += Cells(at0) != Cells(at1);
    }
    EXPECT_GT(differ, 10);  // the two ends really search differently
}

// ---- array kinds and odd values ---------------------------------------------------------

TEST(FindPathKinds, NumberPathsAndIntegerMapsGiveTheSameCells) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        RefRequest q = RandomRequest(rng, 16);
        // Costs are floored so that the int32_t map holds exactly the values of the double map.
        for (double& v : q.map) v = std::floor(v);
        RtArray<double> map = MapArray<double>(q);
        RtArray<int32_t> imap = MapArray<int32_t>(q);
        RtArray<int32_t> path = Marked(), fromInts = Marked();
        RtArray<double> numbers;
        // A double path array marked like Marked, to show that FindPath fills number paths as it
        // fills integer ones.
        Dim(numbers, 3, 2);
        for (int32_t i = 0; i < 6; ++i) numbers.elements[i] = 100 + i;
        int32_t n = FindPath(map, path, q.weight, q.startX, q.startY, q.goalX, q.goalY);
        SCOPED_TRACE(Describe(q));
        EXPECT_EQ(FindPath(imap, fromInts, q.weight, q.startX, q.startY, q.goalX, q.goalY), n);
        EXPECT_EQ(FindPath(map, numbers, q.weight, q.startX, q.startY, q.goalX, q.goalY), n);
        EXPECT_EQ(Cells(fromInts), Cells(path));
        EXPECT_EQ(Cells(numbers), Cells(path));
        EXPECT_EQ(numbers.size0, path.size0);
        EXPECT_EQ(numbers.size1, path.size1);
        // On an invalid request the number path keeps its marks, checked here through its last
        // element.
        if (!ReferenceFindPath(q).valid) {
            EXPECT_EQ(numbers.elements[5], 105.0);
        }
    }
}

TEST(FindPathKinds, OddMapValuesStayFiniteAndNotANumberBlocks) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With 1e300 the largest finite value, infinity and 1e300 cost 2, while 1 and 1e-320 cost 1 /
    // 1e300 + 1, which rounds to 1 in float. NaN is blocked at -1.
    std::vector<double> row = {inf, 1e300, 1, 1e-320, nan, 1};
    PathRequest r{};
    r.goalX = 3, r.weight = 0.5f, r.width = 6, r.height = 1, r.values = row.data();
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(r));
    EXPECT_EQ(planner.CellCost(0, 0), 2.0f);
    EXPECT_EQ(planner.CellCost(1, 0), 2.0f);
    EXPECT_EQ(planner.CellCost(2, 0), 1.0f);
    EXPECT_EQ(planner.CellCost(3, 0), 1.0f);
    EXPECT_EQ(planner.CellCost(4, 0), -1.0f);
    planner.Begin();
    planner.Search();
    // Goal at (3, 0): cells 0 to 3, four cells, all passable.
    EXPECT_EQ(planner.PathLength(), 4);

    RtArray<double> map;
    Dim(map, 6, 1);
    for (int32_t i = 0; i < 6; ++i) map.elements[i] = row[i];
    RtArray<int32_t> path;
    EXPECT_EQ(FindPath(map, path, 0.5, 0, 0, 5, 0), 0);  // past the NaN cell
    EXPECT_EQ(path.total, 0);
    EXPECT_EQ(FindPath(map, path, 0.5, 0, 0, 3, 0), 4);
}

TEST(FindPathKinds, MemoryRunningShortRefusesTheRequestAndKeepsThePath) {
    RefRequest q;
    q.width = 300, q.height = 200;
    q.map.assign(300 * 200, 2.0);
    q.goalX = 299, q.goalY = 199;
    const size_t cells = 300 * 200;
    // The cost grid first (any size), then the node pool (the largest block).
    for (size_t minBytes : {size_t{1}, cells * 9}) {
        SCOPED_TRACE(minBytes);
        RtArray<double> map = MapArray<double>(q);
        RtArray<int32_t> path = Marked();
        RtAllocFailNext(1, minBytes);
        // A failed allocation makes the request fail: 0 is returned and the marked path is kept.
        EXPECT_EQ(FindPath(map, path, 0.5, 0, 0, 299, 199), 0);
        RtAllocFailNext(0, 0);
        ExpectMarked(path);
        // Once RtAllocFailNext(0, 0) has been called the same request succeeds. Corner to corner
        // on the open 300 by 200 map is 299 + 199 steps plus the start, 499 cells.
        EXPECT_EQ(FindPath(map, path, 0.5, 0, 0, 299, 199), 300 + 200 - 1);
    }
}

// ---- planner life cycle -------------------------------------------------------------

TEST(PlannerLifeCycle, ClearGivesEveryNodeBackAndASecondRunMatches) {
    RefRequest q = FromRows({"1211", "1101", "2111", "1191"});
    PathRequest r{};
    r.goalX = 3, r.goalY = 3, r.weight = 0.25f, r.width = 4, r.height = 4, r.values = q.map.data();
    AStarPlanner planner;
    // A planner that has not been set up reports finished.
    EXPECT_TRUE(planner.Finished());
    ASSERT_TRUE(planner.Setup(r));
    planner.Begin();
    // Begin seeds the search, so the planner stays unfinished until Search runs.
    EXPECT_FALSE(planner.Finished());
    planner.Search();
    ASSERT_TRUE(planner.Finished());
    int32_t n = planner.PathLength();
    std::vector<int32_t> xs(n), ys(n), xs2(n), ys2(n);
    planner.PathCells(xs.data(), ys.data());
    planner.Clear();
    // Clear drops the result, so PathLength is 0 until another search.
    EXPECT_EQ(planner.Result(), nullptr);
    EXPECT_EQ(planner.PathLength(), 0);
    planner.Begin();
    planner.Begin();  // a second Begin starts over rather than seeding twice
    planner.Search();
    ASSERT_EQ(planner.PathLength(), n);
    planner.PathCells(xs2.data(), ys2.data());
    // A repeat search on the same setup yields the same cells.
    EXPECT_EQ(xs, xs2);
    EXPECT_EQ(ys, ys2);
    // Set up again on a smaller request: the old grid goes, the new one is used.
    r.goalX = 1, r.goalY = 0, r.width = 2, r.height = 1;
    std::vector<double> two = {3, 3};
    r.values = two.data();
    // Setup on a 2 by 1 request after a 4 by 4 one; the path from (0, 0) to (1, 0) has 2 cells.
    ASSERT_TRUE(planner.Setup(r));
    planner.Begin();
    planner.Search();
    EXPECT_EQ(planner.PathLength(), 2);
}

}  // namespace
