/*
 * Turns a model's polygons into fanned triangles, each with a fill, corner points, normals and
 * texture coordinates, and compares two models' detail level 0 triangles in model space. Both
 * models share one TextureNumbers map, so a texture name gets the same number in either model. The
 * comparison runs in two passes. Triangles of `a` that exports carry as they are must match `b`
 * fully. The rest, with `b`'s leftovers, are then matched with fill, normals and coordinates
 * cleared, so only their points count.
 */
#include "model_geometry.h"

#include "pofread/hierarchy.h"
#include "pofread/triangles.h"

#include <sstream>

namespace kgt {

using pofinfo::diff::Fill;

namespace {

// A texture index outside the texture list, or one naming an empty string, keeps its raw number. A
// name takes the map's size when first seen, and emplace keeps an existing entry, so "hull",
// "wing", "hull" get 0, 1, 0.
Fill fill_of(const pofread::Model& m, const pofread::Polygon& p, TextureNumbers& numbers) {
    if (p.kind != kf::POLY_TMAPPED) return {Fill::COLOUR, p.color_or_texture};
    const auto t = static_cast<size_t>(p.color_or_texture);
    if (p.color_or_texture < 0 || t >= m.textures.size() || m.textures[t].empty())
        return {Fill::NUMBERED_TEXTURE, p.color_or_texture};
    const auto [at, added] = numbers.emplace(m.textures[t], static_cast<int32_t>(numbers.size()));
    return {Fill::NAMED_TEXTURE, at->second};
}

std::vector<ShownTriangle> detail0_triangles(const pofread::Model& m, TextureNumbers& numbers) {
    const pofread::Hierarchy h = pofread::build_hierarchy(m);
    std::vector<ShownTriangle> out;
    for (size_t i = 0; i < m.subobjects.size(); ++i) {
        if (!pofread::in_detail0(h, i)) continue;
        // Each subobject's points are shifted by its hierarchy offset so both models are compared
        // in one frame.
        const pofread::ModelPoint o = h.offset[i];
        for (ShownTriangle t : subobject_triangles(m, i, numbers)) {
            for (auto& c : t.corner)
                c.point = {static_cast<float>(c.point.x + o.x), static_cast<float>(c.point.y + o.y),
                           static_cast<float>(c.point.z + o.z)};
            out.push_back(t);
        }
    }
    return out;
}

// The triangle at its points only: one fill, no normals, no texture
// coordinates.
ShownTriangle points_of(ShownTriangle t) {
    // Clearing fill, normals and coordinates on both sides makes the pair compare by corner points
    // alone.
    t.fill = {};
    for (auto& c : t.corner) c = {c.point, {}, 0.0f, 0.0f};
    return t;
}

std::string describe(const ShownTriangle& t, const TextureNumbers& numbers) {
    std::ostringstream out;
    switch (t.fill.kind) {
    case Fill::NAMED_TEXTURE:
        // The map is keyed by name, so the name is found by scanning for the number; a number with
        // no name prints nothing.
        for (const auto& [name, number] : numbers)
            if (number == t.fill.value) out << "texture \"" << name << "\"";
        break;
    case Fill::NUMBERED_TEXTURE:
        out << "texture " << t.fill.value;
        break;
    default:
        out << "colour " << std::hex << t.fill.value << std::dec;
    }
    out << ":";
    for (const auto& c : t.corner)
        out << " (" << c.point.x << ", " << c.point.y << ", " << c.point.z << ") normal (" << c.normal.x << ", "
            << c.normal.y << ", " << c.normal.z << ") uv (" << c.u << ", " << c.v << ")";
    return out.str();
}

} // namespace

std::vector<ShownTriangle> subobject_triangles(const pofread::Model& m, size_t i, TextureNumbers& numbers) {
    const pofread::Subobject& s = m.subobjects[i];
    std::vector<ShownTriangle> out;
    for (const pofread::Polygon& p : s.polygons) {
        const bool mapped = p.kind == kf::POLY_TMAPPED;
        for (const pofread::FanTriangle& f : pofread::fan_triangles(p.corners.size())) {
            ShownTriangle t{fill_of(m, p, numbers), {}};
            for (size_t k = 0; k < 3; ++k) {
                const pofread::Corner& c = p.corners[f.corner[k]];
                // Only texture-mapped polygons keep their coordinates; other fills get (0, 0), so
                // a flat colour never differs by stray coordinates.
                t.corner[k] = {s.vertices[c.vertex], s.normals[c.normal], mapped ? c.u : 0.0f, mapped ? c.v : 0.0f};
            }
            out.push_back(t);
        }
    }
    return out;
}

bool carried_otherwise(const ShownTriangle& t) {
    if (t.fill.kind == Fill::NUMBERED_TEXTURE) return true;
    for (const auto& c : t.corner)
        if (c.normal.x == 0 && c.normal.y == 0 && c.normal.z == 0) return true;
    return false;
}

std::string compare_detail0(const pofread::Model& a, const pofread::Model& b, double tolerance) {
    TextureNumbers numbers;
    std::vector<ShownTriangle> kept, otherwise;
    // `a` is numbered before `b` with the same map, so a texture name shared by both gets the
    // number `a` gave it.
    for (const ShownTriangle& t : detail0_triangles(a, numbers)) (carried_otherwise(t) ? otherwise : kept).push_back(t);
    const std::vector<ShownTriangle> back = detail0_triangles(b, numbers);
    // The triangles carried as they are first; those of `b` left over then
    // pair with the others by their points.
    const pofinfo::diff::Unmatched alone = pofinfo::diff::match_triangles(kept, back, tolerance);
    std::vector<ShownTriangle> otherwise_points, left_points;
    for (const ShownTriangle& t : otherwise) otherwise_points.push_back(points_of(t));
    // left_points[k] stands for back[alone.b[k]], which is why the indices of the second pass are
    // mapped back through alone.b further down.
    for (size_t k : alone.b) left_points.push_back(points_of(back[k]));
    const pofinfo::diff::Unmatched alone_points = pofinfo::diff::match_triangles(otherwise_points, left_points, tolerance);
    // `b`'s first-pass leftovers count as differences only if the points-only pass also leaves
    // them unmatched.
    if (alone.a.empty() && alone_points.a.empty() && alone_points.b.empty()) return "";

    std::vector<const ShownTriangle*> only_a, only_b;
    for (size_t k : alone.a) only_a.push_back(&kept[k]);
    for (size_t k : alone_points.a) only_a.push_back(&otherwise[k]);
    for (size_t k : alone_points.b) only_b.push_back(&back[alone.b[k]]);
    std::ostringstream out;
    out << kept.size() + otherwise.size() << " triangles against " << back.size() << ": " << only_a.size()
        << " only in the first, " << only_b.size() << " only in the second";
    // At most three unpartnered triangles per model are described; the counts cover the rest.
    constexpr size_t SHOWN = 3;
    for (size_t k = 0; k < only_a.size() && k < SHOWN; ++k) out << "\n  only in the first: " << describe(*only_a[k], numbers);
    for (size_t k = 0; k < only_b.size() && k < SHOWN; ++k) out << "\n  only in the second: " << describe(*only_b[k], numbers);
    return out.str();
}

} // namespace kgt
