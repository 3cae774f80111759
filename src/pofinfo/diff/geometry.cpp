// Compares what two models show: the subobjects matched by name, each one's
// place in the hierarchy and its triangles, and the shield's triangles; then
// says in one line what the comparison found. How the bytes are laid out
// (the order of the polygons, the shape of the BSP trees, the numbering of
// points, normals and textures) plays no part.
#include "pofinfo/diff/geometry.h"
#include "pofinfo/diff/diff_parts.h"
#include "pofinfo/diff/geometry_parts.h"
#include "pofread/hierarchy.h"
#include "pofread/triangles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace pofinfo {
namespace diff {
namespace {

using pofread::Model;
using pofread::ModelPoint;

// ---- the subobjects' names

// A subobject's name, and its place among the subobjects of that name in
// file order (0 for the first): what pairs it with a subobject of the other
// model.
struct Name {
    std::string text;
    size_t occurrence = 0;
    auto operator<=>(const Name&) const = default;
};

std::vector<Name> names_of(const Model& m) {
    std::map<std::string, size_t> seen;
    std::vector<Name> names;
    for (const pofread::Subobject& s : m.subobjects) names.push_back({s.name, seen[s.name]++});
    return names;
}

// One of the two models.
struct Side {
    const Model& model;
    pofread::Hierarchy hierarchy;
    std::vector<Name> names; // per subobject
};

// The texture names of both models, numbered once (see Fill).
struct TextureNames {
    std::map<std::string, int32_t> numbers;
    std::vector<std::string> list;
};

// A comparison under way.
struct Geometry {
    Side a, b;
    std::set<std::string> repeated; // names that more than one subobject of either model bears
    TextureNames textures;
    Diff d;
    // The lines of the differences in d.found that the list shows
    // otherwise than difference_line does, by their index.
    std::map<size_t, std::vector<std::string>> lines;
};

// `"hull"`, or `"hull" (#2)` for the second of a name that is repeated.
std::string name_text(const Geometry& g, const Name& n) {
    std::string text = quoted(n.text);
    if (g.repeated.contains(n.text)) text += " (#" + std::to_string(n.occurrence + 1) + ")";
    return text;
}

// The name as a string; a repeated one as {"name", "occurrence"}, counted
// from 1 as the text counts.
nlohmann::json name_json(const Geometry& g, const Name& n) {
    if (!g.repeated.contains(n.text)) return n.text;
    return {{"name", n.text}, {"occurrence", n.occurrence + 1}};
}

// The parent inside the subobject's piece, as the hierarchy has it.
std::optional<Name> parent_of(const Side& s, size_t i) {
    const int32_t p = s.hierarchy.parent[i];
    if (p < 0) return std::nullopt;
    return s.names[static_cast<size_t>(p)];
}

Value parent_value(const Geometry& g, const std::optional<Name>& parent) {
    if (!parent) return {"none", nullptr};
    return {name_text(g, *parent), name_json(g, *parent)};
}

// The places in the header's detail list that name the subobject (where
// the list is empty, subobject 0 stands in as detail level 0).
std::vector<int32_t> detail_places(const Side& s, size_t i) {
    std::vector<int32_t> places;
    for (size_t k = 0; k < s.hierarchy.detail_levels.size(); ++k)
        if (s.hierarchy.detail_levels[k].root == i) places.push_back(static_cast<int32_t>(k));
    return places;
}

bool is_debris(const Side& s, size_t i) {
    return std::ranges::any_of(s.hierarchy.debris, [&](const pofread::Piece& p) { return p.root == i; });
}

Value debris_value(bool listed) { return {listed ? "listed" : "not listed", listed}; }

// ---- model-space offsets, which the hierarchy sums in double

// The float's text where the sum is a float, as it mostly is; else the
// shortest decimal that gives the double back.
std::string real_text(double x) {
    const bool fits = !std::isfinite(x) || std::abs(x) <= std::numeric_limits<float>::max();
    if (fits && static_cast<double>(static_cast<float>(x)) == x) return number_text(static_cast<float>(x));
    char text[40];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        if (std::strtod(text, nullptr) == x) break;
    }
    return text;
}

nlohmann::json real_json(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return std::strtod(real_text(x).c_str(), nullptr);
}

Value model_point_value(const ModelPoint& p) {
    return {"(" + real_text(p.x) + ", " + real_text(p.y) + ", " + real_text(p.z) + ")",
            nlohmann::json::array({real_json(p.x), real_json(p.y), real_json(p.z)})};
}

using Coordinates = std::array<double, 3>;

Coordinates coordinates(pofread::Vec3 v) { return {v.x, v.y, v.z}; }
Coordinates coordinates(const ModelPoint& p) { return {p.x, p.y, p.z}; }

// Whether two points agree: equal as numbers (0 and -0 alike, as they show
// alike; a NaN only to the same bits), or with a tolerance at most that
// far apart.
bool same_point(const Diff& d, const Coordinates& a, const Coordinates& b) {
    bool equal = true;
    for (size_t k = 0; k < 3; ++k) equal = equal && (a[k] == b[k] || std::bit_cast<uint64_t>(a[k]) == std::bit_cast<uint64_t>(b[k]));
    if (equal) return true;
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return d.tolerance && std::sqrt(dx * dx + dy * dy + dz * dz) <= *d.tolerance;
}

// ---- triangles

Fill fill_of(const Model& m, const pofread::Polygon& p, TextureNames& names) {
    if (p.kind != kf::POLY_TMAPPED) return {Fill::COLOUR, p.color_or_texture};
    const int32_t t = p.color_or_texture;
    if (t < 0 || static_cast<size_t>(t) >= m.textures.size() || m.textures[static_cast<size_t>(t)].empty())
        return {Fill::NUMBERED_TEXTURE, t};
    const std::string& name = m.textures[static_cast<size_t>(t)];
    const auto [at, added] = names.numbers.emplace(name, static_cast<int32_t>(names.list.size()));
    if (added) names.list.push_back(name);
    return {Fill::NAMED_TEXTURE, at->second};
}

// The subobject's polygons, each fanned into triangles as every view of the
// model fans them.
std::vector<ShownTriangle> subobject_triangles(const Model& m, size_t i, TextureNames& names) {
    const pofread::Subobject& s = m.subobjects[i];
    std::vector<ShownTriangle> triangles;
    for (const pofread::Polygon& p : s.polygons) {
        const Fill fill = fill_of(m, p, names);
        const bool mapped = p.kind == kf::POLY_TMAPPED;
        for (const pofread::FanTriangle& f : pofread::fan_triangles(p.corners.size())) {
            ShownTriangle t{fill, {}};
            for (size_t k = 0; k < 3; ++k) {
                const pofread::Corner& c = p.corners[f.corner[k]];
                t.corner[k] = {s.vertices[c.vertex], s.normals[c.normal], mapped ? c.u : 0.0f, mapped ? c.v : 0.0f};
            }
            triangles.push_back(t);
        }
    }
    return triangles;
}

size_t triangle_count(const pofread::Subobject& s) {
    size_t n = 0;
    for (const pofread::Polygon& p : s.polygons) n += pofread::fan_triangles(p.corners.size()).size();
    return n;
}

std::vector<ShownTriangle> shield_triangles(const Model& m) {
    std::vector<ShownTriangle> triangles;
    if (!m.shield) return triangles;
    for (const pofread::ShieldFace& f : m.shield->faces) {
        ShownTriangle t{{Fill::SHIELD, 0}, {}};
        for (size_t k = 0; k < 3; ++k) t.corner[k] = {m.shield->vertices[static_cast<size_t>(f.vertex[k])], f.normal, 0, 0};
        triangles.push_back(t);
    }
    return triangles;
}

std::string uv_text(const ShownCorner& c) { return "(" + number_text(c.u) + ", " + number_text(c.v) + ")"; }

bool textured(const Fill& f) { return f.kind == Fill::NAMED_TEXTURE || f.kind == Fill::NUMBERED_TEXTURE; }

// `texture "plate": (0, 0, 0) normal (0, 0, 1) uv (0, 0); ...`, `colour
// #ff0000: (0, 0, 0) normal (0, 0, 1); ...`, or for the shield `face
// normal (0, 0, 1): (0, 0, 0); ...`: the corners in the file's order.
std::string triangle_text(const Geometry& g, const ShownTriangle& t) {
    const Fill& f = t.fill;
    std::string text = f.kind == Fill::COLOUR            ? "colour " + colour_text(f.value)
                       : f.kind == Fill::NAMED_TEXTURE    ? "texture " + quoted(g.textures.list[static_cast<size_t>(f.value)])
                       : f.kind == Fill::NUMBERED_TEXTURE ? "texture " + integer_text(f.value)
                                                          : "face normal " + vec_text(t.corner[0].normal);
    text += ":";
    for (size_t k = 0; k < 3; ++k) {
        const ShownCorner& c = t.corner[k];
        text += (k == 0 ? " " : "; ") + vec_text(c.point);
        if (f.kind != Fill::SHIELD) text += " normal " + vec_text(c.normal);
        if (textured(f)) text += " uv " + uv_text(c);
    }
    return text;
}

// {"texture": "plate" or 3 | "colour": 255, "corners": [{"point", "normal",
// "uv" when textured}, ...]}; for the shield {"normal", "corners": [point,
// ...]}.
nlohmann::json triangle_json(const Geometry& g, const ShownTriangle& t) {
    const Fill& f = t.fill;
    nlohmann::json j = nlohmann::json::object();
    nlohmann::json corners = nlohmann::json::array();
    if (f.kind == Fill::SHIELD) {
        j["normal"] = vec_json(t.corner[0].normal);
        for (const ShownCorner& c : t.corner) corners.push_back(vec_json(c.point));
        j["corners"] = corners;
        return j;
    }
    if (f.kind == Fill::COLOUR) j["colour"] = static_cast<uint32_t>(f.value);
    if (f.kind == Fill::NAMED_TEXTURE) j["texture"] = g.textures.list[static_cast<size_t>(f.value)];
    if (f.kind == Fill::NUMBERED_TEXTURE) j["texture"] = f.value;
    for (const ShownCorner& c : t.corner) {
        nlohmann::json corner = {{"point", vec_json(c.point)}, {"normal", vec_json(c.normal)}};
        if (textured(f)) corner["uv"] = nlohmann::json::array({number_json(c.u), number_json(c.v)});
        corners.push_back(corner);
    }
    j["corners"] = corners;
    return j;
}

// How many triangles in one model only the list shows, each side; the JSON
// gives the same ones.
constexpr size_t SHOWN_TRIANGLES = 5;

// "3 triangles"; as JSON {"count": 3, "triangles": [the first few]}.
Value triangles_value(const Geometry& g, const std::vector<ShownTriangle>& list, const std::vector<size_t>& alone) {
    Value v{count_of(alone.size(), "triangle", "triangles"), {{"count", alone.size()}, {"triangles", nlohmann::json::array()}}};
    for (size_t k = 0; k < alone.size() && k < SHOWN_TRIANGLES; ++k) v.data["triangles"].push_back(triangle_json(g, list[alone[k]]));
    return v;
}

void show_alone(std::vector<std::string>& lines, const Geometry& g, const std::vector<ShownTriangle>& list,
                const std::vector<size_t>& alone, const std::string& model) {
    for (size_t k = 0; k < alone.size() && k < SHOWN_TRIANGLES; ++k)
        lines.push_back("  only in " + model + ": " + triangle_text(g, list[alone[k]]));
    if (alone.size() > SHOWN_TRIANGLES)
        lines.push_back("  and " + std::to_string(alone.size() - SHOWN_TRIANGLES) + " more only in " + model);
}

// All the triangles that found no partner make one difference: `PATH: 3
// triangles only in A, 1 only in B`, and below it some of them.
void compare_triangles(Geometry& g, const Where& w, const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b) {
    const Unmatched alone = match_triangles(a, b, g.d.tolerance);
    if (alone.a.empty() && alone.b.empty()) return;
    note(g.d, w, "triangles", triangles_value(g, a, alone.a), triangles_value(g, b, alone.b));
    std::string head = w.path + ": ";
    if (!alone.a.empty()) head += count_of(alone.a.size(), "triangle", "triangles") + " only in A";
    if (!alone.a.empty() && !alone.b.empty()) head += ", " + std::to_string(alone.b.size()) + " only in B";
    if (alone.a.empty()) head += count_of(alone.b.size(), "triangle", "triangles") + " only in B";
    std::vector<std::string> lines = {head};
    show_alone(lines, g, a, alone.a, "A");
    show_alone(lines, g, b, alone.b, "B");
    g.lines[g.d.found.size() - 1] = std::move(lines);
}

// ---- the subobjects

// `parent "hull", 12 triangles`; as JSON {"name", "parent", "triangles"}.
Value subobject_value(const Geometry& g, const Side& s, size_t i) {
    const Value parent = parent_value(g, parent_of(s, i));
    const size_t triangles = triangle_count(s.model.subobjects[i]);
    return {"parent " + parent.text + ", " + count_of(triangles, "triangle", "triangles"),
            {{"name", s.model.subobjects[i].name}, {"parent", parent.data}, {"triangles", triangles}}};
}

void compare_subobject(Geometry& g, const Where& w, size_t ia, size_t ib) {
    const Side &a = g.a, &b = g.b;
    const auto parent_a = parent_of(a, ia), parent_b = parent_of(b, ib);
    if (parent_a != parent_b) note(g.d, w, "parent", parent_value(g, parent_a), parent_value(g, parent_b));
    // Below the same parent, the offset from it says where the subobject
    // stands; a root, or one whose parent changed, stands where its offset
    // in model space puts it.
    const pofread::Vec3 &own_a = a.model.subobjects[ia].offset, &own_b = b.model.subobjects[ib].offset;
    const ModelPoint &model_a = a.hierarchy.offset[ia], &model_b = b.hierarchy.offset[ib];
    if (parent_a && parent_b) {
        if (!same_point(g.d, coordinates(own_a), coordinates(own_b))) note(g.d, w, "offset", vec_value(own_a), vec_value(own_b));
    } else if (!same_point(g.d, coordinates(model_a), coordinates(model_b))) {
        note(g.d, w, "model-space offset", model_point_value(model_a), model_point_value(model_b));
    }
    const std::vector<int32_t> detail_a = detail_places(a, ia), detail_b = detail_places(b, ib);
    if (detail_a != detail_b) note(g.d, w, "detail level", numbers_value(detail_a), numbers_value(detail_b));
    if (is_debris(a, ia) != is_debris(b, ib)) note(g.d, w, "debris", debris_value(is_debris(a, ia)), debris_value(is_debris(b, ib)));
    compare_triangles(g, w, subobject_triangles(a.model, ia, g.textures), subobject_triangles(b.model, ib, g.textures));
}

std::set<std::string> repeated_names(const std::vector<Name>& a, const std::vector<Name>& b) {
    std::set<std::string> repeated;
    for (const auto* names : {&a, &b})
        for (const Name& n : *names)
            if (n.occurrence > 0) repeated.insert(n.text);
    return repeated;
}

void compare_subobjects(Geometry& g) {
    std::map<Name, size_t> in_b;
    for (size_t j = 0; j < g.b.names.size(); ++j) in_b[g.b.names[j]] = j;
    std::vector<bool> paired(g.b.names.size(), false);
    for (size_t i = 0; i < g.a.names.size(); ++i) {
        const std::string place = "subobject " + name_text(g, g.a.names[i]);
        const auto partner = in_b.find(g.a.names[i]);
        if (partner == in_b.end()) {
            note(g.d, {place, place}, "", subobject_value(g, g.a, i), std::nullopt);
            continue;
        }
        paired[partner->second] = true;
        compare_subobject(g, {place, place}, i, partner->second);
    }
    for (size_t j = 0; j < g.b.names.size(); ++j) {
        if (paired[j]) continue;
        const std::string place = "subobject " + name_text(g, g.b.names[j]);
        note(g.d, {place, place}, "", std::nullopt, subobject_value(g, g.b, j));
    }
}

std::string differences_text(const std::vector<Difference>& found) {
    std::set<std::string> places;
    for (const Difference& f : found) places.insert(f.place);
    return count_of(found.size(), "difference", "differences") + " in " + count_of(places.size(), "place", "places");
}

// Names and paths come from the file and the command line and need not be
// UTF-8: what is not is replaced.
std::string dump(const nlohmann::json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"; }

} // namespace
} // namespace diff

GeometryComparison compare_geometry(const pofread::Model& a, const pofread::Model& b, std::optional<double> tolerance) {
    using namespace diff;
    Geometry g{{a, pofread::build_hierarchy(a), names_of(a)}, {b, pofread::build_hierarchy(b), names_of(b)}, {}, {}, {}, {}};
    g.repeated = repeated_names(g.a.names, g.b.names);
    g.d.tolerance = tolerance;
    compare_subobjects(g);
    compare_triangles(g, {"shield", "shield"}, shield_triangles(a), shield_triangles(b));

    GeometryComparison c;
    c.summary = g.d.found.empty() ? "identical" : differences_text(g.d.found);
    for (size_t k = 0; k < g.d.found.size(); ++k) {
        const auto lines = g.lines.find(k);
        c.differences.push_back({std::move(g.d.found[k]), {}});
        c.differences.back().lines =
            lines != g.lines.end() ? std::move(lines->second) : std::vector{difference_line(c.differences.back().difference)};
    }
    return c;
}

void print_geometry_comparison(FILE* out, const GeometryComparison& c) {
    for (const ShownDifference& d : c.differences)
        for (const std::string& line : d.lines) std::fprintf(out, "%s\n", line.c_str());
    std::fprintf(out, "%s\n", c.summary.c_str());
}

std::string geometry_comparison_json(const GeometryComparison& c, const std::string& path_a, const std::string& path_b) {
    nlohmann::json list = nlohmann::json::array();
    for (const ShownDifference& shown : c.differences) {
        const Difference& d = shown.difference;
        list.push_back({{"place", d.place},
                        {"path", d.path},
                        {"field", d.field},
                        {"a", d.a ? d.a->data : nlohmann::json(nullptr)},
                        {"b", d.b ? d.b->data : nlohmann::json(nullptr)}});
    }
    return diff::dump({{"a", path_a},
                       {"b", path_b},
                       {"identical", c.differences.empty()},
                       {"summary", c.summary},
                       {"differences", list}});
}

} // namespace pofinfo
