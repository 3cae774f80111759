/*
 * Provides named test models on demand and works out what a glTF or OBJ export of a parsed POF
 * should hold. export_model converts each model once and caches the file in a static map. The
 * other functions take a pofread::Model and compute per-material triangles, material names, linear
 * colour factors, detail level 0 membership, triangle counts and model-space offsets. Tests can
 * then compare exporter output against them.
 */
#include "pofinfo/support/export_fixtures.h"

#include "pofinfo/support/fixtures.h"
#include "support/cob_builder.h"
#include "support/export_scenes.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace kft;

namespace pft {

namespace {

// The file of the export model `name`, converted now; none when there is no
// such model.
std::optional<std::vector<uint8_t>> make_export_model(const std::string& name) {
    if (name == "example") return example_pof();
    for (const char* scene : REAL_SCENES)
        if (name == scene) return convert(read_real_scene(std::string(scene) + ".cob"));
    for (const ExportScene& s : export_scenes())
        if (name == s.name) return convert(s.cob);
    if (name == "rich") return convert(rich_scene());
    if (name == "no_subobjects") return convert(CobBuilder().end().bytes());
    if (name == "empty_group") return convert(CobBuilder().grou("hull").polh(cube()).grou("empty").end().bytes());
    if (name == "shield_without_faces") return convert(CobBuilder().grou("hull").polh(cube()).grou("shield").end().bytes());
    // Structures that the converter does not write but a valid file may
    // hold: no detail level listed (subobject 0 stands in), a debris piece
    // that hangs from the hull, a hull without polygons whose child has
    // them, and a hull without polygons alone.
    if (name == "no_detail_list") return without_detail_list(export_model("example").pof);
    // Sets subobject 2's parent field to 0 in a copy of the example's bytes.
    if (name == "debris_on_hull") return with_parent(export_model("example").pof, 2, 0);
    if (name == "bare_hull_with_child") {
        CobBuilder bare_hull;
        bare_hull.grou("hull");
        bare_hull.grou("turret", {0, 0, 1}, std::nullopt, bare_hull.last_id()).polh(cube_at({0, 0, 1}, 0.5f))
            .mat1(flat_material(0, 1, 0, 0));
        bare_hull.grou("debris01").polh(cube_at({2, 0, 0}, 0.5f)).mat1(flat_material(0, 0, 1, 0));
        return convert(bare_hull.end().bytes());
    }
    if (name == "bare_hull")
        return convert(CobBuilder().grou("hull").grou("debris01").polh(cube()).mat1(flat_material(0, 0, 1, 0)).end().bytes());
    return std::nullopt;
}

} // namespace

const ExportModel& export_model(const std::string& name) {
    static std::map<std::string, ExportModel> made; // std::map: a model stays where it is as others are added
    // A hit returns the cached entry. A miss converts the model, and an unknown name throws before
    // anything is stored.
    if (const auto found = made.find(name); found != made.end()) return found->second;
    std::optional<std::vector<uint8_t>> pof = make_export_model(name);
    if (!pof) throw std::out_of_range("no export model " + name);
    return made.emplace(name, ExportModel{name, std::move(*pof)}).first->second;
}

kf::vec3 mirrored(kf::vec3 v) { return {-v.x, v.y, v.z}; }

namespace {

kf::vec3 unit_or_zero(kf::vec3 v) {
    const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // The negated test also catches NaN. A length that is zero, NaN or infinite gives (0, 0, 0).
    if (!(l > 0) || !std::isfinite(l)) return {};
    return {static_cast<float>(v.x / l), static_cast<float>(v.y / l), static_cast<float>(v.z / l)};
}

} // namespace

std::string material_name(const pofread::Model& m, const pofread::Polygon& p) {
    if (p.kind == kf::POLY_FLAT) {
        const auto c = static_cast<uint32_t>(p.color_or_texture);
        char name[32];
        // Red is in the low byte, so a stored 0x00332211 gives "colour_112233".
        std::snprintf(name, sizeof name, "colour_%02x%02x%02x", c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
        return name;
    }
    const int32_t t = p.color_or_texture;
    // Negative or out-of-range texture numbers fall through to the numeric form, for example
    // "texture_-1".
    if (t >= 0 && static_cast<size_t>(t) < m.textures.size()) return m.textures[static_cast<size_t>(t)];
    return "texture_" + std::to_string(t);
}

bool textured_material(const pofread::Model& m, const std::string& name) {
    for (const auto& s : m.subobjects)
        for (const auto& p : s.polygons)
            if (material_name(m, p) == name) return p.kind == kf::POLY_TMAPPED;
    return false;
}

std::map<std::string, std::vector<ExpectedTriangle>> expected_triangles(const pofread::Model& m, size_t subobject) {
    std::map<std::string, std::vector<ExpectedTriangle>> out;
    const pofread::Subobject& s = m.subobjects[subobject];
    for (const pofread::Polygon& p : s.polygons) {
        // A polygon with n corners gives n - 2 triangles: 4 corners give k = 1 and k = 2.
        for (size_t k = 1; k + 1 < p.corners.size(); ++k) {
            ExpectedTriangle t;
            t.polygon_normal = mirrored(p.normal);
            // Mirroring x reverses a triangle's winding, and swapping the last two corners
            // reverses it back. For 4 corners this emits (0, 2, 1) and then (0, 3, 2).
            const size_t order[3] = {0, k + 1, k};
            for (size_t i = 0; i < 3; ++i) {
                const pofread::Corner& c = p.corners[order[i]];
                t.corner[i].position = mirrored(s.vertices[c.vertex]);
                t.corner[i].normal = mirrored(unit_or_zero(s.normals[c.normal]));
                if (p.kind == kf::POLY_TMAPPED) {
                    t.corner[i].u = c.u;
                    t.corner[i].v = c.v;
                }
            }
            // std::map orders the groups by material name, while triangles within a group keep
            // polygon order.
            out[material_name(m, p)].push_back(t);
        }
    }
    return out;
}

double linear(uint8_t byte) {
    const double c = byte / 255.0;
    // This is the sRGB decoding curve: byte 0 gives 0, and byte 255 gives 1.0.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool listed_root(const pofread::Model& m, size_t i) {
    const auto n = static_cast<int32_t>(i);
    for (const auto* list : {&m.header.detail, &m.header.debris})
        if (std::find(list->begin(), list->end(), n) != list->end()) return true;
    // With no detail list, subobject 0 counts as a root even if neither list names it.
    return m.header.detail.empty() && i == 0;
}

std::vector<bool> detail0_subobjects(const pofread::Model& m) {
    const size_t n = m.subobjects.size();
    std::vector<bool> in(n, false);
    const int32_t level0 = m.header.detail.empty() ? 0 : m.header.detail[0];
    // A level 0 that is negative or not below the subobject count gives an all-false result.
    if (level0 < 0 || static_cast<size_t>(level0) >= n) return in;
    const auto root = static_cast<size_t>(level0);
    for (size_t i = 0; i < n; ++i)
        for (size_t a = i, steps = 0; steps <= n; ++steps) {
            if (a == root) {
                in[i] = true;
                break;
            }
            // Root is tested before this line, so root itself is included even though it is
            // listed. Any other listed root, or a subobject without a parent, ends the climb.
            if (listed_root(m, a) || m.subobjects[a].parent < 0) break;
            a = static_cast<size_t>(m.subobjects[a].parent);
        }
    return in;
}

namespace {

size_t fan_count(const pofread::Subobject& s) {
    size_t triangles = 0;
    // Polygons with fewer than three corners count as zero, which keeps the unsigned subtraction
    // from wrapping.
    for (const pofread::Polygon& p : s.polygons) triangles += p.corners.size() < 3 ? 0 : p.corners.size() - 2;
    return triangles;
}

} // namespace

size_t model_triangles(const pofread::Model& m) {
    // Each shield face adds one triangle.
    size_t triangles = m.shield ? m.shield->faces.size() : 0;
    for (const pofread::Subobject& s : m.subobjects) triangles += fan_count(s);
    return triangles;
}

size_t detail0_triangles(const pofread::Model& m) {
    const std::vector<bool> in0 = detail0_subobjects(m);
    size_t triangles = 0;
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        if (in0[i]) triangles += fan_count(m.subobjects[i]);
    return triangles;
}

std::vector<std::array<double, 3>> model_offsets(const pofread::Model& m) {
    std::vector<std::array<double, 3>> out(m.subobjects.size(), {0, 0, 0});
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        for (int32_t a = static_cast<int32_t>(i), steps = 0; a >= 0 && steps <= static_cast<int32_t>(m.subobjects.size());
             a = m.subobjects[static_cast<size_t>(a)].parent, ++steps) {
            const kf::vec3 o = m.subobjects[static_cast<size_t>(a)].offset;
            out[i] = {out[i][0] + o.x, out[i][1] + o.y, out[i][2] + o.z};
        }
    return out;
}

double winding(kf::vec3 a, kf::vec3 b, kf::vec3 c, kf::vec3 n) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    // This is the triple product. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and n = (0,0,1) it
    // gives 1, positive for a counter-clockwise turn seen from where n points.
    return (uy * vz - uz * vy) * n.x + (uz * vx - ux * vz) * n.y + (ux * vy - uy * vx) * n.z;
}

double double_area(kf::vec3 a, kf::vec3 b, kf::vec3 c) {
    // The winding against each axis is one component of the cross product, and hypot gives its
    // length. The example above gives 1, twice the triangle's area of 0.5.
    return std::hypot(winding(a, b, c, {1, 0, 0}), winding(a, b, c, {0, 1, 0}), winding(a, b, c, {0, 0, 1}));
}

} // namespace pft
