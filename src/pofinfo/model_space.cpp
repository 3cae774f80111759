/*
 * Follows each subobject's parent links to sum its model-space offset, and splits polygons into
 * fan triangles; model_space_offsets builds on parent_chain.
 */
#include "pofinfo/model_space.h"

namespace pofinfo {

std::vector<size_t> parent_chain(const pofread::Model& m, size_t i) {
    std::vector<size_t> chain;
    std::vector<bool> on_chain(m.subobjects.size(), false);
    // Stops at a negative parent or an index past the subobjects; on_chain ends a loop at its
    // first repeat.
    for (auto s = static_cast<int32_t>(i); s >= 0 && static_cast<size_t>(s) < m.subobjects.size();
         s = m.subobjects[static_cast<size_t>(s)].parent) {
        if (on_chain[static_cast<size_t>(s)]) break;
        on_chain[static_cast<size_t>(s)] = true;
        chain.push_back(static_cast<size_t>(s));
    }
    return chain;
}

std::vector<ModelPoint> model_space_offsets(const pofread::Model& m) {
    std::vector<ModelPoint> out(m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        for (size_t s : parent_chain(m, i)) {
            const kf::vec3& o = m.subobjects[s].offset;
            out[i] = {out[i].x + o.x, out[i].y + o.y, out[i].z + o.z};
        }
    return out;
}

std::vector<FanTriangle> fan_triangles(size_t corners) {
    std::vector<FanTriangle> out;
    for (size_t k = 1; k + 1 < corners; ++k) out.push_back({{0, k, k + 1}});
    return out;
}

} // namespace pofinfo
