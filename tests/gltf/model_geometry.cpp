#include "model_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace kgt {

namespace {

struct Corner {
    std::array<double, 8> values; // position, normal, u, v
};

struct Triangle {
    std::string look; // "texture NAME", "colour RRGGBB", or "" for any
    bool textured = false;
    std::array<Corner, 3> corners;
    double key = 0; // the centroid's x, to find candidates
};

std::string look_of(const pofread::Model& m, const pofread::Polygon& p, bool& textured) {
    textured = p.kind == kf::POLY_TMAPPED;
    if (!textured) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "colour %06x", static_cast<unsigned>(p.color_or_texture) & 0xffffff);
        return colour;
    }
    const auto t = static_cast<size_t>(p.color_or_texture);
    return p.color_or_texture >= 0 && t < m.textures.size() ? "texture " + m.textures[t] : "";
}

std::vector<Triangle> subobject_triangles(const pofread::Model& m, const pofread::Subobject& s) {
    std::vector<Triangle> out;
    for (const pofread::Polygon& p : s.polygons)
        for (size_t k = 1; k + 1 < p.corners.size(); ++k) {
            Triangle t;
            t.look = look_of(m, p, t.textured);
            const size_t at[3] = {0, k, k + 1};
            for (size_t c = 0; c < 3; ++c) {
                const pofread::Corner& corner = p.corners[at[c]];
                const kf::vec3 v = s.vertices[corner.vertex], n = s.normals[corner.normal];
                t.corners[c].values = {v.x, v.y, v.z, n.x, n.y, n.z, corner.u, corner.v};
                t.key += v.x / 3.0;
            }
            out.push_back(t);
        }
    return out;
}

std::vector<Triangle> shield_triangles(const pofread::Shield& shield) {
    std::vector<Triangle> out;
    for (const pofread::ShieldFace& f : shield.faces) {
        Triangle t;
        for (size_t c = 0; c < 3; ++c) {
            const kf::vec3 v = shield.vertices[static_cast<size_t>(f.vertex[c])];
            t.corners[c].values = {v.x, v.y, v.z, 0, 0, 0, 0, 0};
            t.key += v.x / 3.0;
        }
        out.push_back(t);
    }
    return out;
}

// Texture coordinates count where both corners have them.
bool near(const Corner& a, const Corner& b, size_t values, double tolerance) {
    for (size_t k = 0; k < values; ++k)
        if (!(std::abs(a.values[k] - b.values[k]) <= tolerance)) return false;
    return true;
}

// The same triangle, the same way round: the corners may start anywhere.
bool same(const Triangle& a, const Triangle& b, double tolerance) {
    if (!a.look.empty() && a.look != b.look) return false;
    const size_t values = a.textured && b.textured ? 8 : 6;
    for (size_t r = 0; r < 3; ++r)
        if (near(a.corners[0], b.corners[r], values, tolerance) &&
            near(a.corners[1], b.corners[(r + 1) % 3], values, tolerance) &&
            near(a.corners[2], b.corners[(r + 2) % 3], values, tolerance))
            return true;
    return false;
}

std::string describe(const Triangle& t) {
    std::ostringstream out;
    out << "triangle [" << (t.look.empty() ? "any look" : t.look) << "]";
    for (const Corner& c : t.corners) out << " (" << c.values[0] << ", " << c.values[1] << ", " << c.values[2] << ")";
    return out.str();
}

// Each triangle of `a` matched to one of `b`, found among those whose
// centroid's x is near.
std::string compare_triangles(std::vector<Triangle> a, std::vector<Triangle> b, double tolerance) {
    if (a.size() != b.size())
        return std::to_string(a.size()) + " triangles against " + std::to_string(b.size());
    auto by_key = [](const Triangle& x, const Triangle& y) { return x.key < y.key; };
    std::sort(b.begin(), b.end(), by_key);
    std::vector<bool> used(b.size(), false);
    for (const Triangle& t : a) {
        Triangle low = t, high = t;
        low.key -= tolerance;
        high.key += tolerance;
        const auto first = std::lower_bound(b.begin(), b.end(), low, by_key);
        const auto last = std::upper_bound(b.begin(), b.end(), high, by_key);
        bool found = false;
        for (auto it = first; it != last && !found; ++it) {
            const auto i = static_cast<size_t>(it - b.begin());
            if (!used[i] && same(t, *it, tolerance)) used[i] = found = true;
        }
        if (!found) return describe(t) + " has no match";
    }
    return "";
}

std::string parent_name(const pofread::Model& m, const pofread::Subobject& s) {
    for (const pofread::Subobject& p : m.subobjects)
        if (p.number == s.parent) return p.name;
    return "(none)";
}

// The subobject's place in the header's detail list, -1 when it has none.
long detail_level(const pofread::Model& m, const pofread::Subobject& s) {
    const auto it = std::find(m.header.detail.begin(), m.header.detail.end(), s.number);
    return it == m.header.detail.end() ? -1 : it - m.header.detail.begin();
}

bool is_debris(const pofread::Model& m, const pofread::Subobject& s) {
    return std::find(m.header.debris.begin(), m.header.debris.end(), s.number) != m.header.debris.end();
}

} // namespace

std::string compare_geometry(const pofread::Model& a, const pofread::Model& b, double tolerance) {
    if (a.subobjects.size() != b.subobjects.size())
        return std::to_string(a.subobjects.size()) + " subobjects against " + std::to_string(b.subobjects.size());
    std::multimap<std::string, const pofread::Subobject*> in_b;
    for (const pofread::Subobject& s : b.subobjects) in_b.emplace(s.name, &s);
    for (const pofread::Subobject& s : a.subobjects) {
        const auto found = in_b.find(s.name);
        if (found == in_b.end()) return "subobject \"" + s.name + "\" is missing";
        const pofread::Subobject& t = *found->second;
        in_b.erase(found);
        const std::string where = "subobject \"" + s.name + "\": ";
        if (parent_name(a, s) != parent_name(b, t))
            return where + "parent " + parent_name(a, s) + " against " + parent_name(b, t);
        const kf::vec3 o = s.offset, p = t.offset;
        if (!(std::abs(o.x - p.x) <= tolerance && std::abs(o.y - p.y) <= tolerance && std::abs(o.z - p.z) <= tolerance))
            return where + "its offset differs";
        if (detail_level(a, s) != detail_level(b, t)) return where + "its detail level differs";
        if (is_debris(a, s) != is_debris(b, t)) return where + "its debris role differs";
        const std::string triangles = compare_triangles(subobject_triangles(a, s), subobject_triangles(b, t), tolerance);
        if (!triangles.empty()) return where + triangles;
    }
    if (a.shield.has_value() != b.shield.has_value()) return "one model has a shield, the other not";
    if (a.shield) {
        const std::string triangles = compare_triangles(shield_triangles(*a.shield), shield_triangles(*b.shield), tolerance);
        if (!triangles.empty()) return "shield: " + triangles;
    }
    return "";
}

} // namespace kgt
