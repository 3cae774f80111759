#include "pofread/hierarchy.h"

namespace pofread {

namespace {

// The entries of a header list that name subobjects of the file. (A model
// without subobjects still names subobject 0 as its detail level 0.)
std::vector<size_t> subobjects_named(const std::vector<int32_t>& entries, size_t count) {
    std::vector<size_t> out;
    for (int32_t n : entries)
        if (n >= 0 && static_cast<size_t>(n) < count) out.push_back(static_cast<size_t>(n));
    return out;
}

Piece piece_of(const Hierarchy& h, size_t root) {
    Piece p{root, {}};
    for (size_t i = 0; i < h.root_of.size(); ++i)
        if (h.root_of[i] == root) p.subobjects.push_back(i);
    return p;
}

} // namespace

Hierarchy build_hierarchy(const Model& m) {
    const size_t n = m.subobjects.size();
    Hierarchy h;
    h.parent.assign(n, -1);
    h.offset.resize(n);
    h.root_of.resize(n);
    h.in_loop.assign(n, false);

    std::vector<size_t> detail = subobjects_named(m.header.detail, n);
    const std::vector<size_t> debris = subobjects_named(m.header.debris, n);
    h.detail_listed = !m.header.detail.empty();
    if (!h.detail_listed && n > 0) detail.push_back(0);
    std::vector<bool> listed(n, false);
    for (size_t i : detail) listed[i] = true;
    for (size_t i : debris) listed[i] = true;

    // Each chain is walked up to the first subobject already placed, and
    // placed from the top down: every subobject is visited once, however
    // long the chains, and a chain that comes back to itself is cut.
    enum State : uint8_t { NEW, ON_WALK, PLACED };
    std::vector<State> state(n, NEW);
    std::vector<size_t> walk;
    for (size_t start = 0; start < n; ++start) {
        if (state[start] != NEW) continue;
        walk.assign(1, start);
        state[start] = ON_WALK;
        for (;;) {
            const int32_t p = m.subobjects[walk.back()].parent;
            if (p < 0 || static_cast<size_t>(p) >= n || state[static_cast<size_t>(p)] == PLACED) break;
            const auto up = static_cast<size_t>(p);
            if (state[up] == ON_WALK) {
                // The chain loops: every subobject from `up` to here is its own ancestor.
                for (size_t k = walk.size(); k-- > 0;) {
                    h.in_loop[walk[k]] = true;
                    if (walk[k] == up) break;
                }
                break;
            }
            walk.push_back(up);
            state[up] = ON_WALK;
        }
        for (size_t k = walk.size(); k-- > 0;) {
            const size_t i = walk[k];
            const int32_t p = m.subobjects[i].parent;
            const bool has_parent = p >= 0 && static_cast<size_t>(p) < n && state[static_cast<size_t>(p)] == PLACED;
            const kf::vec3& own = m.subobjects[i].offset;
            h.offset[i] = {own.x, own.y, own.z};
            h.root_of[i] = i;
            if (has_parent) {
                const auto up = static_cast<size_t>(p);
                h.offset[i] = {h.offset[i].x + h.offset[up].x, h.offset[i].y + h.offset[up].y,
                               h.offset[i].z + h.offset[up].z};
                if (!listed[i]) {
                    h.parent[i] = p;
                    h.root_of[i] = h.root_of[up];
                }
            }
            state[i] = PLACED;
        }
    }

    for (size_t root : detail) h.detail_levels.push_back(piece_of(h, root));
    for (size_t root : debris) h.debris.push_back(piece_of(h, root));
    for (size_t i = 0; i < n; ++i)
        if (h.root_of[i] == i && !listed[i]) h.unlisted.push_back(piece_of(h, i));
    return h;
}

bool in_detail0(const Hierarchy& h, size_t i) {
    return !h.detail_levels.empty() && i < h.root_of.size() && h.root_of[i] == h.detail_levels[0].root;
}

} // namespace pofread
