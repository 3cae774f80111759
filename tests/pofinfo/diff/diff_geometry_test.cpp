// pofinfo --diff --geometry: pairs of scenes converted after one edit each,
// those that change what the model shows (reported in the model's own
// terms) and those that change only how it is laid out (identical); the
// JSON values; the real scenes; the arguments and the failures; the
// triangle matching against a plain search of every pair; and the time it
// takes on the largest bench scene.
#include "pofinfo/support/fixtures.h"

#include "pofinfo/diff/diff.h"
#include "pofinfo/diff/geometry.h"
#include "pofinfo/diff/geometry_parts.h"
#include "pofread/pofread.h"
#include "support/bench_scenes.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>

using namespace kft;
using namespace pft;

namespace {

// ---- the scenes

// What the second scene of a pair changes in the first. Scene units are
// model units / 20.
struct Edit {
    bool faces_reversed = false;          // every object's faces in reverse order
    bool triangle_corners_turned = false; // every triangle face starts at its second corner
    bool quad_corners_turned = false;     // every quad of the hull starts at its second corner
    int top_as_triangles = 0;             // the hull's top quad as two triangles split along
                                          // diagonal 4-6 (1) or 5-7 (2)
    float lift = 0.0f;                    // the hull's vertex 6 moved up
    float red = 0.8f;                     // of the hull's flat faces
    std::string plate = "D:\\maps\\plate.bmp";
    bool textures_swapped = false;        // the hull's two textures read in the other order
    std::string turret = "turret";
    bool turret_on_wing = false;
    bool without_turret = false;
    bool groups_reordered = false;        // the wing's group after the turret's
    float detail_x = 0.0f;                // detail level 1 moved along x, with its points
    bool shield_faces_reversed = false;
    float shield_lift = 0.0f;             // the shield's vertex 0 moved up
};

void turn_face(Face& f) {
    std::rotate(f.vertices.begin(), f.vertices.begin() + 1, f.vertices.end());
    if (!f.uvs.empty()) std::rotate(f.uvs.begin(), f.uvs.begin() + 1, f.uvs.end());
}

// The object's own edits: the faces' order and each face's first corner.
Polh edited(Polh o, const Edit& e) {
    for (Face& f : o.faces)
        if (f.vertices.size() == 3 && e.triangle_corners_turned) turn_face(f);
    if (e.faces_reversed) std::reverse(o.faces.begin(), o.faces.end());
    return o;
}

Polh moved(Polh o, Point by) {
    for (Point& v : o.vertices) v = v + by;
    return o;
}

// The hull (a cube: faces 0 and 1 textured "plate", face 2 "hatch", the
// others flat), with a textured wing and a turret (a tetrahedron) under it;
// detail level 1, a debris piece and the shield.
std::vector<uint8_t> scene(const Edit& e) {
    CobBuilder cob;
    cob.grou("hull");
    const int32_t hull = cob.last_id();
    Polh body = cube(1.0f);
    body.vertices[6].z += e.lift;
    body.faces[2].material = 2;
    for (size_t f = 3; f < 6; ++f) body.faces[f].material = 1;
    if (e.quad_corners_turned)
        for (Face& f : body.faces) turn_face(f);
    if (e.top_as_triangles != 0) {
        const Face top = body.faces[1]; // corners 4 5 6 7, uvs 0 1 2 3
        const int split[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
        body.faces.erase(body.faces.begin() + 1);
        for (const auto& t : split[e.top_as_triangles - 1]) {
            Face half = top;
            half.vertices = {top.vertices[size_t(t[0])], top.vertices[size_t(t[1])], top.vertices[size_t(t[2])]};
            half.uvs = {top.uvs[size_t(t[0])], top.uvs[size_t(t[1])], top.uvs[size_t(t[2])]};
            body.faces.push_back(half);
        }
    }
    const Mat1 plate = textured_material(0, e.plate), hatch = textured_material(2, "D:\\maps\\hatch.bmp");
    cob.polh(edited(body, e));
    if (e.textures_swapped)
        cob.mat1(hatch).mat1(plate);
    else
        cob.mat1(plate).mat1(hatch);
    cob.mat1(flat_material(1, e.red, 0.2f, 0.1f));

    int32_t wing = 0;
    auto add_wing = [&] {
        cob.grou("wing", {-1.5f, 0, 0}, std::nullopt, hull);
        wing = cob.last_id();
        cob.polh(edited(triangle({-1.5f, 0, 0}, {-2.5f, 0, 0}, {-1.5f, 0.5f, 0}), e));
        cob.mat1(textured_material(0, "D:\\maps\\wing.bmp"));
    };
    auto add_turret = [&] {
        if (e.without_turret) return;
        cob.grou(e.turret, {0, 0, 1.5f}, std::nullopt, e.turret_on_wing ? wing : hull);
        cob.polh(edited(moved(tetrahedron(0.3f), {0, 0, 1.5f}), e)).mat1(flat_material(0, 0.3f, 0.3f, 0.3f));
    };
    if (e.groups_reordered) {
        add_turret(), add_wing();
    } else {
        add_wing(), add_turret();
    }

    cob.grou("detail1", {e.detail_x, 0, 0});
    cob.polh(edited(cube_at({e.detail_x, 0, 0}, 0.9f), e)).mat1(flat_material(0, 0.5f, 0.5f, 0.5f));
    cob.grou("debris01", {0, 3, 0});
    cob.polh(edited(triangle({0, 3, 0}, {1, 3, 0}, {0, 3, 1}), e)).mat1(flat_material(0, 0.6f, 0.6f, 0.6f));
    cob.grou("shield");
    Polh shield = tetrahedron(3.0f);
    shield.vertices[0].z += e.shield_lift;
    if (e.shield_faces_reversed) std::reverse(shield.faces.begin(), shield.faces.end());
    cob.polh(edited(shield, e)).mat1(flat_material(0, 0.2f, 0.6f, 1.0f));
    return cob.end().bytes();
}

struct Pair {
    std::vector<uint8_t> a, b;
};

const std::vector<uint8_t>& original() {
    static const std::vector<uint8_t> pof = convert(scene({}));
    return pof;
}

Pair edit(const Edit& e) { return {original(), convert(scene(e))}; }

size_t hdr2_body(const std::vector<uint8_t>& pof) { return nth_chunk(chunk_heads(pof), "HDR2").offset + 8; }

// The original with its detail levels 0 and 1 swapped in the header.
Pair detail_levels_swapped() {
    auto b = original();
    const size_t list = hdr2_body(b) + kf::HDR2_DETAIL_LIST;
    EXPECT_EQ(get_i32(b, list), 2);
    const int32_t first = get_i32(b, list + 4);
    put_i32(b, list + 4, get_i32(b, list + 8));
    put_i32(b, list + 8, first);
    return {original(), b};
}

// The original with its debris list emptied: a valid file still.
Pair debris_unlisted() {
    auto b = original();
    const ChunkAt hdr2 = nth_chunk(chunk_heads(b), "HDR2");
    const size_t detail = hdr2.offset + 8 + kf::HDR2_DETAIL_LIST;
    const size_t list = detail + 4 + 4 * static_cast<size_t>(get_i32(b, detail));
    EXPECT_EQ(get_i32(b, list), 1);
    b.erase(b.begin() + static_cast<ptrdiff_t>(list + 4), b.begin() + static_cast<ptrdiff_t>(list + 8));
    put_i32(b, list, 0);
    put_i32(b, hdr2.offset + 4, static_cast<int32_t>(hdr2.size - 4));
    return {original(), b};
}

// Two guns of one name under the hull, the second at x = `second_x`, and
// a sight on gun number `sight_on` (0 or 1), at the same place on either.
std::vector<uint8_t> guns(float second_x, size_t sight_on) {
    CobBuilder cob;
    cob.grou("hull");
    const int32_t hull = cob.last_id();
    cob.polh(cube(1.0f)).mat1(flat_material(0, 0.5f, 0.5f, 0.5f));
    const Point at[2] = {{0, 1.5f, 0}, {second_x, 1.5f, 0}};
    int32_t gun[2] = {};
    for (size_t k = 0; k < 2; ++k) {
        cob.grou("gun", at[k], std::nullopt, hull);
        gun[k] = cob.last_id();
        cob.polh(cube_at(at[k], 0.2f)).mat1(flat_material(0, 0.3f, 0.3f, 0.3f));
    }
    const Point sight = at[sight_on] + Point{0, 0, 0.3f};
    cob.grou("sight", sight, std::nullopt, gun[sight_on]);
    cob.polh(cube_at(sight, 0.05f)).mat1(flat_material(0, 0.9f, 0.9f, 0.9f));
    return convert(cob.end().bytes());
}

// The original with the texture number of the hull's hatch (its one
// polygon textured "hatch") made 9, which names no texture: a valid file
// still.
Pair texture_without_name() {
    auto b = original();
    const pofread::Model m = pofread::parse(b); // kept: a loop over a temporary's member would outlive it
    const auto hatch = std::ranges::find(m.textures, "hatch") - m.textures.begin();
    size_t changed = 0;
    for (const pofread::Polygon& p : m.subobjects.at(0).polygons)
        if (p.kind == kf::POLY_TMAPPED && p.color_or_texture == hatch) {
            put_i32(b, p.offset + kf::POLY_COLOR_OR_TEXTURE, 9);
            ++changed;
        }
    EXPECT_EQ(changed, 1u);
    return {original(), b};
}

// ---- the table

struct GeometryCase {
    const char* name;
    Pair (*make)();
    std::vector<std::string> options;
    int status;
    std::string out; // all of standard output
};

// The pairs that change only the layout: the byte comparison sees them.
const GeometryCase same_geometry[] = {
    {"FacesReversed", [] { return edit({.faces_reversed = true}); }, {}, 0, "identical\n"},
    {"TriangleCornersTurned", [] { return edit({.triangle_corners_turned = true}); }, {}, 0, "identical\n"},
    // The fan of the quad 4 5 6 7 runs along the diagonal 4-6, in the
    // POF as in the scene.
    {"QuadAsItsFanTriangles", [] { return edit({.top_as_triangles = 1}); }, {}, 0, "identical\n"},
    {"TexturesNumberedOtherwise", [] { return edit({.textures_swapped = true}); }, {}, 0, "identical\n"},
    {"GroupsReordered", [] { return edit({.groups_reordered = true}); }, {}, 0, "identical\n"},
    {"ShieldFacesReversed", [] { return edit({.shield_faces_reversed = true}); }, {}, 0, "identical\n"},
    {"VertexMovedWithinTolerance", [] { return edit({.lift = 0.0001f}); }, {"--tolerance", "0.01"}, 0, "identical\n"},
};

const GeometryCase other_geometry[] = {
    {"SameSceneTwice", [] { return Pair{original(), convert(scene({}))}; }, {}, 0, "identical\n"},
    // A quad that starts at another corner is fanned along its other
    // diagonal: other triangles, which the model shows otherwise.
    {"QuadCornersTurned", [] { return edit({.quad_corners_turned = true}); }, {}, 1,
     "subobject \"hull\": 12 triangles only in A, 12 only in B\n"
     "  only in A: texture \"hatch\": (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, -20, 20) normal (-1, -0, -0) uv (1, 0); (20, 20, 20) normal (-1, -0, -0) uv (1, -1)\n"
     "  only in A: texture \"hatch\": (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, 20, 20) normal (-1, -0, -0) uv (1, -1); (20, 20, -20) normal (-1, -0, -0) uv (0, -1)\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, 20) normal (0, -1, 0) uv (1, -1)\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in A: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, -20, 20) normal (0, 0, -1); "
     "(-20, 20, 20) normal (0, 0, -1)\n"
     "  and 7 more only in A\n"
     "  only in B: texture \"hatch\": (20, -20, 20) normal (-1, 0, 0) uv (1, 0); "
     "(20, 20, 20) normal (-1, 0, 0) uv (1, -1); (20, 20, -20) normal (-1, 0, 0) uv (0, -1)\n"
     "  only in B: texture \"hatch\": (20, -20, 20) normal (-1, 0, 0) uv (1, 0); "
     "(20, 20, -20) normal (-1, 0, 0) uv (0, -1); (20, -20, -20) normal (-1, 0, 0) uv (0, 0)\n"
     "  only in B: texture \"plate\": (20, 20, 20) normal (0, -1, 0) uv (1, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in B: texture \"plate\": (20, 20, 20) normal (0, -1, 0) uv (1, 0); "
     "(-20, 20, -20) normal (0, -1, 0) uv (0, -1); (20, 20, -20) normal (0, -1, 0) uv (0, 0)\n"
     "  only in B: colour #cc3319: (-20, -20, 20) normal (-0, -0, -1); (-20, 20, 20) normal (-0, -0, -1); "
     "(20, 20, 20) normal (-0, -0, -1)\n"
     "  and 7 more only in B\n"
     "1 difference in 1 place\n"},
    {"QuadSplitAlongTheOtherDiagonal", [] { return edit({.top_as_triangles = 2}); }, {}, 1,
     "subobject \"hull\": 2 triangles only in A, 2 only in B\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, 20) normal (0, -1, 0) uv (1, -1)\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in B: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in B: texture \"plate\": (20, 20, 20) normal (0, -1, 0) uv (1, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "1 difference in 1 place\n"},
    {"VertexMovedBeyondTolerance", [] { return edit({.lift = 0.0001f}); }, {"--tolerance", "0.0001"}, 1,
     "subobject \"hull\": 5 triangles only in A, 5 only in B\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, 20) normal (0, -1, 0) uv (1, -1)\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in A: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, -20, 20) normal (0, 0, -1); "
     "(-20, 20, 20) normal (0, 0, -1)\n"
     "  only in A: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, 20, 20) normal (0, 0, -1); "
     "(20, 20, 20) normal (0, 0, -1)\n"
     "  only in A: colour #cc3319: (-20, -20, 20) normal (1, 0, -0); (-20, 20, -20) normal (1, 0, -0); "
     "(-20, 20, 20) normal (1, 0, -0)\n"
     "  only in B: texture \"plate\": (20, 20, -20) normal (-5.002022e-05, -1, -0) uv (0, 0); "
     "(20, 20, 20) normal (-5.002022e-05, -1, -0) uv (1, 0); "
     "(-20, 20.002, 20) normal (-5.002022e-05, -1, -0) uv (1, -1)\n"
     "  only in B: texture \"plate\": (20, 20, -20) normal (-5.002022e-05, -1, -0) uv (0, 0); "
     "(-20, 20.002, 20) normal (-5.002022e-05, -1, -0) uv (1, -1); "
     "(-20, 20, -20) normal (-5.002022e-05, -1, -0) uv (0, -1)\n"
     "  only in B: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, -20, 20) normal (0, 0, -1); "
     "(-20, 20.002, 20) normal (0, 0, -1)\n"
     "  only in B: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, 20.002, 20) normal (0, 0, -1); "
     "(20, 20, 20) normal (0, 0, -1)\n"
     "  only in B: colour #cc3319: (-20, -20, 20) normal (1, 0, -0); (-20, 20, -20) normal (1, 0, -0); "
     "(-20, 20.002, 20) normal (1, 0, -0)\n"
     "1 difference in 1 place\n"},
    {"ColourChanged", [] { return edit({.red = 0.7f}); }, {}, 1,
     "subobject \"hull\": 6 triangles only in A, 6 only in B\n"
     "  only in A: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, -20, 20) normal (0, 0, -1); "
     "(-20, 20, 20) normal (0, 0, -1)\n"
     "  only in A: colour #cc3319: (20, -20, 20) normal (0, 0, -1); (-20, 20, 20) normal (0, 0, -1); "
     "(20, 20, 20) normal (0, 0, -1)\n"
     "  only in A: colour #cc3319: (20, -20, -20) normal (-0, 0, 1); (20, 20, -20) normal (-0, 0, 1); "
     "(-20, 20, -20) normal (-0, 0, 1)\n"
     "  only in A: colour #cc3319: (20, -20, -20) normal (-0, 0, 1); (-20, 20, -20) normal (-0, 0, 1); "
     "(-20, -20, -20) normal (-0, 0, 1)\n"
     "  only in A: colour #cc3319: (-20, -20, 20) normal (1, 0, -0); (-20, -20, -20) normal (1, 0, -0); "
     "(-20, 20, -20) normal (1, 0, -0)\n"
     "  and 1 more only in A\n"
     "  only in B: colour #b23319: (20, -20, 20) normal (0, 0, -1); (-20, -20, 20) normal (0, 0, -1); "
     "(-20, 20, 20) normal (0, 0, -1)\n"
     "  only in B: colour #b23319: (20, -20, 20) normal (0, 0, -1); (-20, 20, 20) normal (0, 0, -1); "
     "(20, 20, 20) normal (0, 0, -1)\n"
     "  only in B: colour #b23319: (20, -20, -20) normal (-0, 0, 1); (20, 20, -20) normal (-0, 0, 1); "
     "(-20, 20, -20) normal (-0, 0, 1)\n"
     "  only in B: colour #b23319: (20, -20, -20) normal (-0, 0, 1); (-20, 20, -20) normal (-0, 0, 1); "
     "(-20, -20, -20) normal (-0, 0, 1)\n"
     "  only in B: colour #b23319: (-20, -20, 20) normal (1, 0, -0); (-20, -20, -20) normal (1, 0, -0); "
     "(-20, 20, -20) normal (1, 0, -0)\n"
     "  and 1 more only in B\n"
     "1 difference in 1 place\n"},
    {"TextureRenamed", [] { return edit({.plate = "D:\\maps\\armour.bmp"}); }, {}, 1,
     "subobject \"hull\": 4 triangles only in A, 4 only in B\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, 20) normal (0, -1, 0) uv (1, -1)\n"
     "  only in A: texture \"plate\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in A: texture \"plate\": (20, -20, -20) normal (-0, 1, 0) uv (0, 0); "
     "(-20, -20, -20) normal (-0, 1, 0) uv (1, 0); (-20, -20, 20) normal (-0, 1, 0) uv (1, -1)\n"
     "  only in A: texture \"plate\": (20, -20, -20) normal (-0, 1, 0) uv (0, 0); "
     "(-20, -20, 20) normal (-0, 1, 0) uv (1, -1); (20, -20, 20) normal (-0, 1, 0) uv (0, -1)\n"
     "  only in B: texture \"armour\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(20, 20, 20) normal (0, -1, 0) uv (1, 0); (-20, 20, 20) normal (0, -1, 0) uv (1, -1)\n"
     "  only in B: texture \"armour\": (20, 20, -20) normal (0, -1, 0) uv (0, 0); "
     "(-20, 20, 20) normal (0, -1, 0) uv (1, -1); (-20, 20, -20) normal (0, -1, 0) uv (0, -1)\n"
     "  only in B: texture \"armour\": (20, -20, -20) normal (-0, 1, 0) uv (0, 0); "
     "(-20, -20, -20) normal (-0, 1, 0) uv (1, 0); (-20, -20, 20) normal (-0, 1, 0) uv (1, -1)\n"
     "  only in B: texture \"armour\": (20, -20, -20) normal (-0, 1, 0) uv (0, 0); "
     "(-20, -20, 20) normal (-0, 1, 0) uv (1, -1); (20, -20, 20) normal (-0, 1, 0) uv (0, -1)\n"
     "1 difference in 1 place\n"},
    {"SubobjectRenamed", [] { return edit({.turret = "gun"}); }, {}, 1,
     "subobject \"turret\" removed: parent \"hull\", 4 triangles\n"
     "subobject \"gun\" added: parent \"hull\", 4 triangles\n"
     "2 differences in 2 places\n"},
    {"SubobjectReparented", [] { return edit({.turret_on_wing = true}); }, {}, 1,
     "subobject \"turret\": parent \"hull\" -> \"wing\"\n"
     "subobject \"turret\": offset (-0, 30, 0) -> (0, 30, 30)\n"
     "2 differences in 1 place\n"},
    // A piece's root has no parent: where it stands in model space is compared.
    {"RootMoved", [] { return edit({.detail_x = 0.5f}); }, {}, 1,
     "subobject \"detail1\": model-space offset (-0, 0, 0) -> (-0, 0, 10)\n"
     "1 difference in 1 place\n"},
    // A texture number that names no texture compares as the number.
    {"TextureWithoutName", texture_without_name, {}, 1,
     "subobject \"hull\": 2 triangles only in A, 2 only in B\n"
     "  only in A: texture \"hatch\": (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, -20, 20) normal (-1, -0, -0) uv (1, 0); (20, 20, 20) normal (-1, -0, -0) uv (1, -1)\n"
     "  only in A: texture \"hatch\": (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, 20, 20) normal (-1, -0, -0) uv (1, -1); (20, 20, -20) normal (-1, -0, -0) uv (0, -1)\n"
     "  only in B: texture 9: (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, -20, 20) normal (-1, -0, -0) uv (1, 0); (20, 20, 20) normal (-1, -0, -0) uv (1, -1)\n"
     "  only in B: texture 9: (20, -20, -20) normal (-1, -0, -0) uv (0, 0); "
     "(20, 20, 20) normal (-1, -0, -0) uv (1, -1); (20, 20, -20) normal (-1, -0, -0) uv (0, -1)\n"
     "1 difference in 1 place\n"},
    {"SubobjectMissing", [] { return edit({.without_turret = true}); }, {}, 1,
     "subobject \"turret\" removed: parent \"hull\", 4 triangles\n"
     "1 difference in 1 place\n"},
    {"DetailLevelsSwapped", detail_levels_swapped, {}, 1,
     "subobject \"hull\": detail level 0 -> 1\n"
     "subobject \"detail1\": detail level 1 -> 0\n"
     "2 differences in 2 places\n"},
    {"DebrisUnlisted", debris_unlisted, {}, 1,
     "subobject \"debris01\": debris listed -> not listed\n"
     "1 difference in 1 place\n"},
    {"ShieldVertexMoved", [] { return edit({.shield_lift = 0.5f}); }, {}, 1,
     "shield: 3 triangles only in A, 3 only in B\n"
     "  only in A: face normal (0.57735026, 0.57735026, -0.57735026): (-60, 60, 60); (60, -60, 60); "
     "(-60, -60, -60)\n"
     "  only in A: face normal (-0.57735026, -0.57735026, -0.57735026): (-60, 60, 60); (60, 60, -60); "
     "(60, -60, 60)\n"
     "  only in A: face normal (0.57735026, -0.57735026, 0.57735026): (-60, -60, -60); (60, 60, -60); "
     "(-60, 60, 60)\n"
     "  only in B: face normal (0.59213376, 0.546585, -0.59213376): (-60, 70, 60); (60, -60, 60); "
     "(-60, -60, -60)\n"
     "  only in B: face normal (-0.60811436, -0.56133634, -0.56133634): (-60, 70, 60); (60, 60, -60); "
     "(60, -60, 60)\n"
     "  only in B: face normal (0.56133634, -0.56133634, 0.60811436): (-60, -60, -60); (60, 60, -60); "
     "(-60, 70, 60)\n"
     "1 difference in 1 place\n"},
    {"SecondOfTwoNamesMoved", [] { return Pair{guns(1.0f, 0), guns(1.25f, 0)}; }, {}, 1,
     "subobject \"gun\" (#2): offset (-30, 0, 20) -> (-30, 0, 25)\n"
     "1 difference in 1 place\n"},
    // The sight stands at the same offset from either gun.
    {"ChildMovedToTheOtherOfTwoNames", [] { return Pair{guns(1.0f, 0), guns(1.0f, 1)}; }, {}, 1,
     "subobject \"sight\": parent \"gun\" (#1) -> \"gun\" (#2)\n"
     "1 difference in 1 place\n"},
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

PofinfoRun run_geometry(const Pair& p, std::vector<std::string> options) {
    std::vector<std::string> args = {"--diff", "--geometry", "a.pof", "b.pof"};
    args.insert(args.end(), options.begin(), options.end());
    return run_pofinfo(args, p.a, "a.pof", {Placed("b.pof", p.b)});
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The text and the JSON of one pair agree: the same summary, one JSON
// difference per line that is not indented, each line starting with its
// path.
void expect_json_matches_text(const Pair& p, const std::vector<std::string>& options, int status, const std::string& text) {
    std::vector<std::string> with_json = options;
    with_json.push_back("--json");
    const PofinfoRun j = run_geometry(p, with_json);
    EXPECT_EQ(j.status, status);
    EXPECT_EQ(j.err, "");
    const nlohmann::json doc = nlohmann::json::parse(j.out);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(doc["a"], "a.pof");
    EXPECT_EQ(doc["b"], "b.pof");
    EXPECT_EQ(doc["identical"], status == 0);
    EXPECT_EQ(doc["summary"], lines.back());
    std::vector<std::string> heads;
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        if (!lines[k].starts_with("  ")) heads.push_back(lines[k]);
    ASSERT_EQ(doc["differences"].size(), heads.size()) << j.out;
    for (size_t k = 0; k < heads.size(); ++k) {
        const nlohmann::json& d = doc["differences"][k];
        EXPECT_TRUE(heads[k].starts_with(d["path"].get<std::string>())) << heads[k] << "\n" << d;
        EXPECT_FALSE(d["a"].is_null() && d["b"].is_null()) << d;
    }
}

class SameGeometry : public ::testing::TestWithParam<GeometryCase> {};
class OtherGeometry : public ::testing::TestWithParam<GeometryCase> {};

} // namespace

namespace {

// What pofinfo prints for the pair, as text and as JSON.
void expect_output(const GeometryCase& c, const Pair& p) {
    ASSERT_TRUE(pofread::parse(p.a).ok);
    ASSERT_TRUE(pofread::parse(p.b).ok) << pofread::parse(p.b).problem;
    const PofinfoRun r = run_geometry(p, c.options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
    expect_json_matches_text(p, c.options, c.status, r.out);
}

} // namespace

TEST_P(SameGeometry, IdenticalThoughLaidOutOtherwise) {
    const Pair p = GetParam().make();
    // The edit reached the file: the bytes, and the layout, differ.
    const PofinfoRun layout = run_pofinfo({"--diff", "a.pof", "b.pof"}, p.a, "a.pof", {Placed("b.pof", p.b)});
    EXPECT_EQ(layout.status, 1) << layout.out;
    expect_output(GetParam(), p);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameGeometry, ::testing::ValuesIn(same_geometry),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(OtherGeometry, ReportedInTheModelsTerms) { expect_output(GetParam(), GetParam().make()); }

INSTANTIATE_TEST_SUITE_P(Pairs, OtherGeometry, ::testing::ValuesIn(other_geometry),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// ---- the JSON values

// With --json the values are data: names as strings (a repeated one with
// its occurrence), no parent as null, points as [x, y, z], detail levels as
// an array, the debris role as a boolean, a subobject in one file only as
// an object of its fields.
struct JsonValue {
    const char* name;
    Pair (*make)();
    std::string field; // the first difference with this field
    std::string a, b;  // its values as JSON text
};

const JsonValue json_values[] = {
    {"ParentAsName", [] { return edit({.turret_on_wing = true}); }, "parent", R"("hull")", R"("wing")"},
    {"RepeatedParentWithOccurrence", [] { return Pair{guns(1.0f, 0), guns(1.0f, 1)}; }, "parent",
     R"({"name": "gun", "occurrence": 1})", R"({"name": "gun", "occurrence": 2})"},
    {"OffsetAsPoint", [] { return edit({.turret_on_wing = true}); }, "offset", "[0, 30, 0]", "[0, 30, 30]"},
    {"ModelSpaceOffsetAsPoint", [] { return edit({.detail_x = 0.5f}); }, "model-space offset", "[0, 0, 0]", "[0, 0, 10]"},
    {"DetailLevelAsArray", detail_levels_swapped, "detail level", "[0]", "[1]"},
    {"DebrisAsBoolean", debris_unlisted, "debris", "true", "false"},
    {"RemovedSubobjectAsObject", [] { return edit({.without_turret = true}); }, "",
     R"({"name": "turret", "parent": "hull", "triangles": 4})", "null"},
    {"AddedRootAsObject", [] { return Pair{edit({.without_turret = true}).b, original()}; }, "", "null",
     R"({"name": "turret", "parent": "hull", "triangles": 4})"},
};

void PrintTo(const JsonValue& c, std::ostream* os) { *os << c.name; }

class GeometryJson : public ::testing::TestWithParam<JsonValue> {};

nlohmann::json geometry_json(const Pair& p) {
    const PofinfoRun r = run_geometry(p, {"--json"});
    EXPECT_EQ(r.status, 1) << r.out;
    return nlohmann::json::parse(r.out);
}

} // namespace

TEST_P(GeometryJson, ValuesAreData) {
    const JsonValue& c = GetParam();
    const nlohmann::json doc = geometry_json(c.make());
    const auto& list = doc["differences"];
    const auto found = std::find_if(list.begin(), list.end(), [&](const nlohmann::json& d) { return d["field"] == c.field; });
    ASSERT_NE(found, list.end()) << doc;
    EXPECT_EQ((*found)["a"], nlohmann::json::parse(c.a)) << *found;
    EXPECT_EQ((*found)["b"], nlohmann::json::parse(c.b)) << *found;
}

INSTANTIATE_TEST_SUITE_P(Values, GeometryJson, ::testing::ValuesIn(json_values),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

bool is_point(const nlohmann::json& j) {
    return j.is_array() && j.size() == 3 && std::ranges::all_of(j, [](const nlohmann::json& x) { return x.is_number(); });
}

// The "triangles" difference of a subobject or the shield.
const nlohmann::json& triangles_at(const nlohmann::json& doc, const std::string& place) {
    for (const nlohmann::json& d : doc["differences"])
        if (d["place"] == place && d["field"] == "triangles") return d;
    throw std::runtime_error("no triangles difference at " + place);
}

} // namespace

// A set of triangles is {"count", "triangles": [the ones the text shows]};
// each triangle its texture's name (or number) or its colour as a number,
// and its corners with points and normals as [x, y, z] and, when textured,
// uv as [u, v]; a shield triangle its normal and its points.
TEST(DiffGeometry, TrianglesAsData) {
    const nlohmann::json flat = triangles_at(geometry_json(edit({.red = 0.7f})), "subobject \"hull\"");
    EXPECT_EQ(flat["a"]["count"], 6);
    ASSERT_EQ(flat["a"]["triangles"].size(), 5u);
    for (const nlohmann::json& t : flat["b"]["triangles"]) {
        EXPECT_EQ(t["colour"], 0xb2 + 0x33 * 256 + 0x19 * 65536) << t;
        EXPECT_FALSE(t.contains("texture"));
        ASSERT_EQ(t["corners"].size(), 3u);
        for (const nlohmann::json& corner : t["corners"]) {
            EXPECT_TRUE(is_point(corner["point"])) << corner;
            EXPECT_TRUE(is_point(corner["normal"])) << corner;
            EXPECT_FALSE(corner.contains("uv")) << corner;
        }
    }

    const nlohmann::json textured = triangles_at(geometry_json(texture_without_name()), "subobject \"hull\"");
    const nlohmann::json& named = textured["a"]["triangles"][0];
    EXPECT_EQ(named["texture"], "hatch");
    EXPECT_EQ(named["corners"][0]["point"], nlohmann::json::parse("[20, -20, -20]"));
    EXPECT_EQ(named["corners"][0]["normal"], nlohmann::json::parse("[-1, 0, 0]"));
    EXPECT_EQ(named["corners"][2]["uv"], nlohmann::json::parse("[1, -1]"));
    EXPECT_EQ(textured["b"]["triangles"][0]["texture"], 9);

    const nlohmann::json shield = triangles_at(geometry_json(edit({.shield_lift = 0.5f})), "shield");
    EXPECT_EQ(shield["b"]["count"], 3);
    const nlohmann::json& face = shield["b"]["triangles"][0];
    EXPECT_TRUE(is_point(face["normal"])) << face;
    ASSERT_EQ(face["corners"].size(), 3u);
    EXPECT_EQ(face["corners"][0], nlohmann::json::parse("[-60, 70, 60]"));
    EXPECT_TRUE(is_point(face["corners"][1]) && is_point(face["corners"][2])) << face;
}

// ---- real scenes

namespace {

// `pof` laid out otherwise with the same geometry: in each subobject the
// polygons of one opcode size trade places at random, and each triangle
// starts at a random corner (a polygon of more corners keeps its first,
// which chooses its diagonals).
std::vector<uint8_t> shuffled(std::vector<uint8_t> pof, uint32_t seed) {
    const pofread::Model m = pofread::parse(pof);
    const std::vector<uint8_t> before = pof;
    std::mt19937 rng(seed);
    for (const pofread::Subobject& s : m.subobjects) {
        std::map<int32_t, std::vector<size_t>> by_size; // opcode offsets
        for (const pofread::Op& op : s.ops)
            if (op.id == kf::OP_FLATPOLY || op.id == kf::OP_TMAPPOLY) by_size[op.id * 65536 + op.size].push_back(op.offset);
        for (auto& [key, places] : by_size) {
            std::vector<size_t> from = places;
            std::shuffle(from.begin(), from.end(), rng);
            const auto size = static_cast<size_t>(key % 65536);
            const size_t corner = key / 65536 == kf::OP_TMAPPOLY ? kf::TMAP_CORNER_SIZE : kf::FLAT_CORNER_SIZE;
            for (size_t k = 0; k < places.size(); ++k) {
                std::vector<uint8_t> op(before.begin() + static_cast<ptrdiff_t>(from[k]),
                                        before.begin() + static_cast<ptrdiff_t>(from[k] + size));
                if (get_i32(op, kf::POLY_N_POINTS) == 3) {
                    const auto corners = op.begin() + kf::POLY_CORNERS;
                    std::rotate(corners, corners + static_cast<ptrdiff_t>(corner * (rng() % 3)), corners + static_cast<ptrdiff_t>(3 * corner));
                }
                std::copy(op.begin(), op.end(), pof.begin() + static_cast<ptrdiff_t>(places[k]));
            }
        }
    }
    return pof;
}

// `pof` with every point moved by `by` along x.
std::vector<uint8_t> nudged(std::vector<uint8_t> pof, float by) {
    const pofread::Model m = pofread::parse(pof);
    for (const pofread::Subobject& s : m.subobjects) {
        size_t at = s.data_offset + static_cast<size_t>(get_i32(pof, s.data_offset + kf::DEFPOINTS_DATA_OFFSET));
        for (size_t i = 0; i < s.vertices.size(); ++i) {
            put_i32(pof, at, std::bit_cast<int32_t>(s.vertices[i].x + by));
            at += 12 * (size_t{1} + s.normal_counts[i]);
        }
    }
    return pof;
}

size_t triangles_of(const pofread::Model& m) {
    size_t n = 0;
    for (const pofread::Subobject& s : m.subobjects)
        for (const pofread::Polygon& p : s.polygons) n += p.corners.size() - 2;
    return n;
}

} // namespace

// Each real scene against itself and against its shuffled copy: identical,
// though the layout comparison sees the shuffle; the binary twins, which
// now convert to the same model.
TEST(DiffGeometry, RealScenes) {
    for (const char* name : REAL_SCENES) {
        SCOPED_TRACE(name);
        const auto pof = convert(read_real_scene(std::string(name) + ".cob"));
        ASSERT_FALSE(pof.empty());
        const PofinfoRun self = run_pofinfo({"--diff", "--geometry", "a.pof", "a.pof"}, pof, "a.pof");
        EXPECT_EQ(self.status, 0);
        EXPECT_EQ(self.out, "identical\n");
        const auto copy = shuffled(pof, 7);
        ASSERT_TRUE(pofread::parse(copy).ok);
        const PofinfoRun layout = run_pofinfo({"--diff", "a.pof", "b.pof"}, pof, "a.pof", {Placed("b.pof", copy)});
        EXPECT_EQ(layout.status, 1);
        const PofinfoRun r = run_geometry({pof, copy}, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "identical\n");
    }
    const auto spider_4_3 = convert(read_real_scene("spider_4_3.cob")), spider_6_6 = convert(read_real_scene("spider_6_6.cob"));
    const PofinfoRun twins = run_geometry({spider_4_3, spider_6_6}, {"--json"});
    EXPECT_EQ(twins.status, 0);
    EXPECT_EQ(nlohmann::json::parse(twins.out)["identical"], true);
}

// ---- the time it takes

namespace {

double seconds_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr double SECONDS_ALLOWED = 30.0; // the sanitizers make the code many times slower
#else
constexpr double SECONDS_ALLOWED = 1.0;
#endif

} // namespace

// The largest bench scene (15000 triangles in 99 subobjects) and the same
// number in one subobject, each against its shuffled copy: exactly, and
// with every point of the copy moved by 0.0001 within a tolerance of
// 0.001, so that every triangle is paired through the grid.
TEST(DiffGeometry, LargestBenchSceneShuffledInTime) {
    for (const BenchScene& spec : {BenchScene{}, BenchScene{.groups = 1}}) {
        SCOPED_TRACE(spec.label());
        const auto pof = convert(bench_scene(spec));
        const pofread::Model a = pofread::parse(pof), b = pofread::parse(shuffled(pof, 11)),
                             moved = pofread::parse(nudged(shuffled(pof, 11), 0.0001f));
        ASSERT_TRUE(a.ok && b.ok && moved.ok);
        ASSERT_EQ(triangles_of(a), 15000u);
        EXPECT_FALSE(pofinfo::compare_models({a, pof}, {b, shuffled(pof, 11)}, std::nullopt).differences.empty());

        pofinfo::GeometryComparison exact, within, beyond;
        const double t_exact = seconds_of([&] { exact = pofinfo::compare_geometry(a, b, std::nullopt); });
        const double t_within = seconds_of([&] { within = pofinfo::compare_geometry(a, moved, 0.001); });
        const double t_beyond = seconds_of([&] { beyond = pofinfo::compare_geometry(a, moved, 0.00001); });
        EXPECT_EQ(exact.summary, "identical");
        EXPECT_EQ(within.summary, "identical");
        size_t alone = 0;
        for (const pofinfo::ShownDifference& d : beyond.differences) alone += d.difference.a->data["count"].get<size_t>();
        EXPECT_EQ(alone, 15000u);
        std::printf("[ time     ] %s: exact %.1f ms, within the tolerance %.1f ms, beyond it %.1f ms\n",
                    spec.label().c_str(), 1000 * t_exact, 1000 * t_within, 1000 * t_beyond);
        EXPECT_LT(std::max({t_exact, t_within, t_beyond}), SECONDS_ALLOWED);
    }
}

// ---- the matching against a plain search of every pair

namespace {

using pofinfo::diff::Fill;
using pofinfo::diff::ShownCorner;
using pofinfo::diff::ShownTriangle;

// Partners as the comparison defines them, tried for every turn: the same
// fill and every corner's numbers equal (0 and -0 alike) or, with a
// tolerance, its point, normal and texture coordinates each at most that
// far apart.
bool plain_partners(const ShownTriangle& a, const ShownTriangle& b, std::optional<double> tolerance) {
    if (a.fill.kind != b.fill.kind || a.fill.value != b.fill.value) return false;
    auto near = [&](std::initializer_list<std::pair<float, float>> numbers) {
        double sum = 0;
        bool equal = true;
        for (auto [x, y] : numbers) {
            equal = equal && x == y;
            sum += (double(x) - double(y)) * (double(x) - double(y));
        }
        return equal || (tolerance && std::sqrt(sum) <= *tolerance);
    };
    for (size_t turn = 0; turn < 3; ++turn) {
        bool all = true;
        for (size_t k = 0; k < 3; ++k) {
            const ShownCorner &x = a.corner[k], &y = b.corner[(k + turn) % 3];
            all = all && near({{x.point.x, y.point.x}, {x.point.y, y.point.y}, {x.point.z, y.point.z}}) &&
                  near({{x.normal.x, y.normal.x}, {x.normal.y, y.normal.y}, {x.normal.z, y.normal.z}}) &&
                  near({{x.u, y.u}, {x.v, y.v}});
        }
        if (all) return true;
    }
    return false;
}

// The size of a maximum matching of all partner pairs, by augmenting paths
// from each triangle of `a` in turn.
size_t plain_pairs(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b, std::optional<double> tolerance) {
    std::vector<std::vector<size_t>> partners(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (plain_partners(a[i], b[j], tolerance)) partners[i].push_back(j);
    std::vector<size_t> owner(b.size(), SIZE_MAX);
    std::vector<bool> seen;
    std::function<bool(size_t)> place = [&](size_t i) {
        for (size_t j : partners[i]) {
            if (seen[j]) continue;
            seen[j] = true;
            if (owner[j] == SIZE_MAX || place(owner[j])) {
                owner[j] = i;
                return true;
            }
        }
        return false;
    };
    size_t pairs = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        seen.assign(b.size(), false);
        pairs += place(i);
    }
    return pairs;
}

// Clusters of a few triangles each, the triangles of a cluster about as
// far apart as the tolerance, with zeros of either sign among their
// numbers; and a second list made of them shuffled, each turned to start at
// a random corner and moved by up to the tolerance, a few left out and a
// few new ones added: many triangles have several candidates, and the
// nearest free one is not always the one that leaves the most pairs.
struct Lists {
    std::vector<ShownTriangle> a, b;
};

Lists generated_lists(std::mt19937& rng, double tolerance) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto signed_zero = [&] { return rng() % 2 ? 0.0f : -0.0f; };
    auto jitter = [&](float x, float by) { return x == 0.0f && rng() % 2 ? signed_zero() : x + by * unit(rng); };
    const auto t = static_cast<float>(tolerance);
    auto triangle_near = [&](pofread::Vec3 at) {
        ShownTriangle s{{rng() % 3 == 0 ? Fill::COLOUR : Fill::NAMED_TEXTURE, static_cast<int32_t>(rng() % 2)}, {}};
        for (ShownCorner& c : s.corner) {
            c.point = {at.x + 0.6f * t * unit(rng), at.y + 0.6f * t * unit(rng), at.z + 0.6f * t * unit(rng)};
            c.normal = {signed_zero(), rng() % 4 == 0 ? 0.5f * t * unit(rng) : 1.0f, signed_zero()};
            c.u = s.fill.kind == Fill::COLOUR ? 0.0f : t * unit(rng);
            c.v = s.fill.kind == Fill::COLOUR ? 0.0f : signed_zero();
        }
        return s;
    };
    Lists l;
    for (int cluster = 0; cluster < 30; ++cluster) {
        const pofread::Vec3 at = {10 * unit(rng), 10 * unit(rng), 10 * unit(rng)};
        for (size_t k = 1 + rng() % 8; k-- > 0;) l.a.push_back(triangle_near(at));
        if (rng() % 4 == 0) l.b.push_back(triangle_near(at));
    }
    for (const ShownTriangle& s : l.a) {
        if (rng() % 10 == 0) continue;
        ShownTriangle moved = s;
        const float by = rng() % 3 == 0 ? 0.0f : t * 0.55f;
        for (ShownCorner& c : moved.corner) {
            c.point = {jitter(c.point.x, by), jitter(c.point.y, by), jitter(c.point.z, by)};
            c.u = jitter(c.u, by / 2);
        }
        std::rotate(moved.corner, moved.corner + rng() % 3, moved.corner + 3);
        l.b.push_back(moved);
    }
    std::shuffle(l.b.begin(), l.b.end(), rng);
    return l;
}

} // namespace

// The passes by exact key, rounded key and distance leave as many triangles
// alone as a maximum matching over every pair does, and never two that are
// partners.
TEST(DiffGeometry, MatchingAgreesWithAPlainSearch) {
    std::mt19937 rng(20270907);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const double tolerance = round % 3 == 0 ? 0.05 : 0.4;
        const Lists l = generated_lists(rng, tolerance);
        for (const std::optional<double> t : {std::optional<double>(), std::optional(tolerance)}) {
            const pofinfo::diff::Unmatched alone = pofinfo::diff::match_triangles(l.a, l.b, t);
            const size_t pairs = plain_pairs(l.a, l.b, t);
            EXPECT_EQ(alone.a.size(), l.a.size() - pairs);
            EXPECT_EQ(alone.b.size(), l.b.size() - pairs);
            for (size_t i : alone.a)
                for (size_t j : alone.b) EXPECT_FALSE(plain_partners(l.a[i], l.b[j], t)) << i << " " << j;
        }
    }
}

// ---- failures and arguments

namespace {

std::vector<uint8_t> damaged(std::vector<uint8_t> pof) {
    put_i32(pof, 4, 7); // the version
    return pof;
}

struct Failure {
    const char* name;
    std::vector<std::string> args;
    bool b_damaged, b_missing;
    std::string out;
};

const Failure failures[] = {
    {"SecondInvalid", {"--diff", "--geometry", "a.pof", "b.pof"}, true, false,
     "pofinfo: b.pof: invalid: at byte 4 (0x4): format version 7, expected 2116\n"},
    {"SecondMissing", {"--geometry", "--diff", "a.pof", "b.pof"}, false, true,
     "pofinfo: cannot read b.pof: No such file or directory\n"},
    {"SecondInvalidAsJson", {"--diff", "--geometry", "--json", "a.pof", "b.pof"}, true, false,
     R"({"a":"a.pof","b":"b.pof","error":"b.pof: invalid: at byte 4 (0x4): format version 7, expected 2116"})"},
    {"SecondMissingAsJson", {"--diff", "a.pof", "b.pof", "--json", "--geometry"}, false, true,
     R"({"a":"a.pof","b":"b.pof","error":"cannot read b.pof: No such file or directory"})"},
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class GeometryFailure : public ::testing::TestWithParam<Failure> {};

} // namespace

TEST_P(GeometryFailure, NamesTheFileWithStatusTwo) {
    const Failure& c = GetParam();
    std::vector<Placed> placed;
    if (!c.b_missing) placed.emplace_back("b.pof", c.b_damaged ? damaged(original()) : original());
    const PofinfoRun r = run_pofinfo(c.args, original(), "a.pof", placed);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    if (c.out.starts_with("{"))
        EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(c.out)) << r.out;
    else
        EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Files, GeometryFailure, ::testing::ValuesIn(failures),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

struct Usage {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

const Usage usage_errors[] = {
    {"WithoutDiff", {"--geometry", "a.pof"}, "--geometry goes with --diff"},
    {"WithoutDiffWithTolerance", {"--geometry", "--tolerance", "1", "a.pof"}, "--geometry goes with --diff"},
    {"Twice", {"--diff", "--geometry", "a.pof", "b.pof", "--geometry"}, "--geometry given twice"},
    {"WithTree", {"--diff", "--geometry", "a.pof", "b.pof", "--tree"},
     "--diff cannot be combined with --tree, --png, --gltf or --obj"},
    {"OneFile", {"--diff", "--geometry", "a.pof"}, "--diff needs two files, 1 given"},
};

void PrintTo(const Usage& c, std::ostream* os) { *os << c.name; }

class GeometryUsage : public ::testing::TestWithParam<Usage> {};

} // namespace

TEST_P(GeometryUsage, GoesToStandardErrorWithStatusTwo) {
    const PofinfoRun r = run_pofinfo(GetParam().args, original(), "a.pof", {Placed("b.pof", original())});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pofinfo: " + GetParam().reason + "\n" + usage_lines);
}

INSTANTIATE_TEST_SUITE_P(Calls, GeometryUsage, ::testing::ValuesIn(usage_errors),
                         [](const auto& p) { return std::string(p.param.name); });

// The option may stand anywhere, as the others do; the help names it.
TEST(DiffGeometry, OptionInAnyPositionAndInTheHelp) {
    const Pair p = edit({.lift = 0.0001f});
    for (const auto& args : std::vector<std::vector<std::string>>{{"a.pof", "--geometry", "b.pof", "--diff"},
                                                                  {"--tolerance", "0.01", "a.pof", "b.pof", "--diff", "--geometry"},
                                                                  {"--diff", "--tolerance", "0.01", "--geometry", "--", "a.pof", "b.pof"}}) {
        const PofinfoRun r = run_pofinfo(args, p.a, "a.pof", {Placed("b.pof", p.b)});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, args[0] == "a.pof" ? 1 : 0) << args[0];
    }
    const PofinfoRun help = run_pofinfo({"--help"});
    EXPECT_NE(help.out.find("--diff [--geometry] A.pof B.pof"), std::string::npos);
    EXPECT_NE(help.out.find("  --geometry     with --diff:"), std::string::npos);
}
