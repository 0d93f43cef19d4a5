// find_path.h - FindPath, the program's command for a cheapest path over a
// cost map.
//
// The map is a two-dimensional array indexed map[x][y] (width its first
// dimension, height its second); a value <= 0 blocks a cell, any other value is
// the cell's cost. The path becomes an n x 2 array, path[i][0] = x and
// path[i][1] = y, from the start (i = 0) to the goal (i = n - 1), and n is
// returned. Moves are the four straight steps; the weight (clamped to 0 ... 1)
// trades cost (0) against distance (1): 0.5 gives a cheapest path.
//
// An invalid request (a cell off the map, start equal to goal, no passable
// cell, a map too large for memory) returns 0 and leaves the path array as it
// was; an unreachable goal returns 0 and leaves it with no elements. Nothing is
// raised.
#pragma once

#include <cstdint>

#include "runtime/core/rt_array.h"

int32_t FindPath(RtArray<double>& map, RtArray<int32_t>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY);
int32_t FindPath(RtArray<double>& map, RtArray<double>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY);
int32_t FindPath(RtArray<int32_t>& map, RtArray<int32_t>& path, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY);
