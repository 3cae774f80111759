// How the preview and the exports turn a polygon into triangles.
#pragma once

#include <cstddef>
#include <vector>

namespace pofread {

// A polygon of n corners as a fan of n - 2 triangles around its first
// corner: corners (0, k, k + 1) for k = 1 .. n - 2. Nothing for fewer than
// three corners.
struct FanTriangle {
    size_t corner[3];
};
std::vector<FanTriangle> fan_triangles(size_t corners);

} // namespace pofread
