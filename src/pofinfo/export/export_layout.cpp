// Where each subobject's node hangs and which scene holds it.
#include "pofinfo/export/export_parts.h"
#include "pofinfo/present/present.h"

#include <cmath>

namespace pofinfo::exporting {

namespace {

// Each piece's root, in the pieces' order, for a scene's root list.
std::vector<size_t> roots_of(const std::vector<pofread::Piece>& pieces) {
    std::vector<size_t> roots;
    for (const pofread::Piece& p : pieces) roots.push_back(p.root);
    return roots;
}

} // namespace

std::string subobject_problem(const pofread::Subobject& s, const std::string& what) {
    return "subobject " + std::to_string(s.number) + " \"" + clean(s.name) + "\": " + what;
}

void lay_out_nodes(const pofread::Model& m, bool with_shield, Layout& layout) {
    const size_t n = m.subobjects.size();
    // The layout is cleared first, so nothing from an earlier layout is left.
    layout = {};
    layout.hierarchy = pofread::build_hierarchy(m);
    const pofread::Hierarchy& h = layout.hierarchy;

    layout.translation.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const pofread::Subobject& s = m.subobjects[i];
        // A hierarchy root that the file hangs from a parent is cut loose there. It takes its
        // model-space offset, narrowed from double to float, in place of its offset to that
        // parent.
        if (h.parent[i] == -1 && s.parent != -1) {
            const ModelPoint& o = h.offset[i];
            layout.translation[i] = {static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z)};
        } else {
            layout.translation[i] = s.offset;
        }
        const kf::vec3 t = layout.translation[i];
        // The check comes after the choice, so a non-finite translation from either source is
        // reported with the subobject.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) {
            throw kf::Fatal(subobject_problem(s, "its offset is not a finite number"));
        }
    }

    // Scenes: each detail level, the debris, the roots that the header lists
    // nowhere, and the shield. A scene without nodes is left out.
    for (size_t level = 0; level < h.detail_levels.size(); ++level)
        layout.scenes.push_back({"detail" + std::to_string(level), {h.detail_levels[level].root}});
    // Each detail level gets a scene with its one root. Debris and unlisted appear only when they
    // have pieces.
    if (!h.debris.empty()) layout.scenes.push_back({"debris", roots_of(h.debris)});
    if (!h.unlisted.empty()) layout.scenes.push_back({"unlisted", roots_of(h.unlisted)});
    if (with_shield) layout.scenes.push_back({"shield", {SHIELD_NODE}});
}

} // namespace pofinfo::exporting
