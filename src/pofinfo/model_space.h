// Where a model's subobjects lie and how its polygons become triangles,
// shared by the preview and the exports.
#pragma once

#include "pofinfo/pofread.h"

#include <cstddef>
#include <vector>

namespace pofinfo {

// The subobjects along the parent chain of subobject i, i first. The walk
// stops where the chain leaves the file's subobjects or comes back to a
// subobject already on it, so a looping chain is never followed round.
std::vector<size_t> parent_chain(const pofread::Model& m, size_t i);

// A point in model space, in double precision.
struct ModelPoint {
    double x = 0, y = 0, z = 0;
};

// Each subobject's offset in model space: its own plus every parent's along
// the chain, summed in double.
std::vector<ModelPoint> model_space_offsets(const pofread::Model& m);

// A polygon of n corners as a fan of n - 2 triangles around its first
// corner: corners (0, k, k + 1) for k = 1 .. n - 2. Nothing for fewer than
// three corners.
struct FanTriangle {
    size_t corner[3];
};
std::vector<FanTriangle> fan_triangles(size_t corners);

} // namespace pofinfo
