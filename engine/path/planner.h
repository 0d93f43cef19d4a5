// planner.h - the path request and the planner classes: Planner holds one
// request's cost grid and containers, AStarPlanner runs the weighted A* search
// over them.
//
// A planner serves one request: Setup, Begin, Search, the result, Clear. Setup
// takes all the memory the search will use, so Search never allocates; a
// request that is invalid or does not fit in memory makes Setup return false
// and leaves the planner empty.
//
// Cells are found through a flat index (one record per cell holding its cost
// and its node), and closed nodes are the nodes that are neither queued nor
// being expanded, so no closed-set lookup is needed.
#pragma once

#include <cstdint>

#include "engine/path/open_list.h"
#include "engine/path/path_nodes.h"

struct PathRequest {
    int32_t startX, startY;
    int32_t goalX, goalY;
    bool diagonalCostsSqrt2;    // a diagonal step costs the cell's cost times ~1.4142
    bool diagonalMoves;         // diagonal steps are allowed at all
    int32_t nodeCapacity;       // 0: width x height
    int32_t openCapacity;       // 0: width x height
    int32_t closedBits;         // closed-set size 2^b (the flat cell index needs none)
    float weight;               // 0: by cost alone ... 1: by distance alone
    int32_t width, height;
    // The map, read as map[x][y] at x + y * width: numbers, or (when values is
    // null) integers. Values <= 0 block a cell.
    const double* values;
    const int32_t* intValues;
};

// The single-precision factor a diagonal step multiplies its cost by: one step
// above the single nearest to the square root of 2 (bit pattern 0x3FB504F4).
inline constexpr float kDiagonalFactor = 1.41421366f;

class Planner {
public:
    Planner() = default;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // Checks the request and builds the normalised cost grid and the containers.
    // False when a cell lies off the map, start and goal are one cell, no cell
    // is passable, or memory is short.
    bool Setup(const PathRequest& request);
    virtual void Begin();
    virtual void Search() = 0;
    // Gives every node back to the pool, empties the lists, forgets the result.
    virtual void Clear();

    bool Finished() const { return finished_; }
    // The goal node when a path was found, else null.
    const Node* Result() const { return result_; }
    // Normalised cost of a cell: -1 blocked, else in (1, 2]. Valid after Setup.
    float CellCost(int32_t x, int32_t y) const { return cells_[x + int64_t{y} * width_].cost; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Nodes on the result's parent chain (0 without a result).
    int32_t PathLength() const;
    // Cell i of the path (0 the start, PathLength() - 1 the goal) into xs/ys.
    void PathCells(int32_t* xs, int32_t* ys) const;

protected:
    struct Cell {
        float cost;     // -1 blocked
        uint32_t node;  // 1 + pool index of the cell's node; 0 none
    };
    Node* NodeOf(const Cell& cell) const { return cell.node ? factory_.At(cell.node - 1) : nullptr; }
    void Release();

    bool finished_ = true;
    NodeFactory factory_;
    PathRequest request_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    Cell* cells_ = nullptr;
    OpenList open_;
    Node* result_ = nullptr;
};

class AStarPlanner : public Planner {
public:
    AStarPlanner() = default;
    ~AStarPlanner() override;
    // Seeds the open list with the start cell.
    void Begin() override;
    void Search() override;
};
