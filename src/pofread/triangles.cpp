/*
 * Fans a polygon from corner 0: five corners give (0 1 2), (0 2 3), (0 3 4).
 */
#include "pofread/triangles.h"

namespace pofread {

std::vector<FanTriangle> fan_triangles(size_t corners) {
    std::vector<FanTriangle> out;
    for (size_t k = 1; k + 1 < corners; ++k) out.push_back({{0, k, k + 1}});
    return out;
}

} // namespace pofread
