// Where each subobject's node hangs and which scene holds it.
#include "pofinfo/export_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pofinfo::exporting {

namespace {

bool listed(const std::vector<size_t>& list, size_t i) { return std::find(list.begin(), list.end(), i) != list.end(); }

void add_once(std::vector<size_t>& list, size_t i) {
    if (!listed(list, i)) list.push_back(i);
}

// The header's entries that name subobjects of the file. (A model without
// subobjects still names subobject 0 as detail level 0.)
std::vector<size_t> subobjects_of(const std::vector<int32_t>& entries, size_t count) {
    std::vector<size_t> out;
    for (int32_t n : entries)
        if (n >= 0 && static_cast<size_t>(n) < count) out.push_back(static_cast<size_t>(n));
    return out;
}

} // namespace

std::string lay_out_nodes(const pofread::Model& m, bool with_shield, Layout& layout) {
    const size_t n = m.subobjects.size();
    layout = {};
    layout.offset = model_space_offsets(m);
    const std::vector<size_t> detail = subobjects_of(m.header.detail, n), debris = subobjects_of(m.header.debris, n);

    // Detail levels and debris pieces are roots; the rest hang from their parents.
    std::vector<size_t> scene_roots = detail;
    for (size_t i : debris) add_once(scene_roots, i);
    layout.parent.resize(n);
    layout.translation.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const pofread::Subobject& s = m.subobjects[i];
        if (listed(scene_roots, i) && s.parent != -1) {
            layout.parent[i] = -1;
            const ModelPoint& o = layout.offset[i];
            layout.translation[i] = {static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z)};
        } else {
            layout.parent[i] = s.parent;
            layout.translation[i] = s.offset;
        }
        const kf::vec3 t = layout.translation[i];
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) {
            char what[64];
            std::snprintf(what, sizeof what, "subobject %d ", s.number);
            return what + ("\"" + s.name + "\": its offset is not a finite number");
        }
    }

    // Scenes: each detail level, the debris, the roots that the header lists
    // nowhere, and the shield. A scene without nodes is left out.
    for (size_t level = 0; level < detail.size(); ++level)
        layout.scenes.push_back({"detail" + std::to_string(level), {detail[level]}});
    layout.has_detail0 = !detail.empty();
    if (!debris.empty()) layout.scenes.push_back({"debris", debris});
    Scene unlisted{"unlisted", {}};
    for (size_t i = 0; i < n; ++i)
        if (layout.parent[i] == -1 && !listed(scene_roots, i)) unlisted.roots.push_back(i);
    if (!unlisted.roots.empty()) layout.scenes.push_back(unlisted);
    if (with_shield) layout.scenes.push_back({"shield", {SHIELD_NODE}});

    // Detail level 0: its root and every node below it.
    layout.in_detail0.assign(n, false);
    if (layout.has_detail0) {
        layout.in_detail0[detail[0]] = true;
        for (size_t i = 0; i < n; ++i)
            for (size_t a = i, steps = 0; layout.parent[a] != -1 && steps < n; ++steps) {
                a = static_cast<size_t>(layout.parent[a]);
                if (a == detail[0]) layout.in_detail0[i] = true;
            }
    }
    return "";
}

} // namespace pofinfo::exporting
