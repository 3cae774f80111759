// The import conventions: which nodes become groups and how they hang, where
// vertices land, which way faces turn, what normals, texture coordinates and
// materials become, how wide faces are split, and the report.
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <tuple>

using namespace kit;

namespace {

struct GroupRow {
    std::string name;
    int32_t parent;
    std::vector<std::string> objects; // mesh names of its objects, in order
};

std::vector<GroupRow> groups_of(const kf::Scene& s) {
    std::vector<GroupRow> rows;
    for (const kf::CobSection& section : s.cob_section) rows.push_back({section.name, section.parent, {}});
    // Objects are numbered in the order they were made; the chunk of a face
    // tells its object, the section its group.
    std::map<int32_t, int32_t> section_of_chunk;
    for (const kf::CobFace& f : s.cob_face) section_of_chunk[f.chunk] = f.section;
    for (const auto& [chunk, section] : section_of_chunk) rows[static_cast<size_t>(section)].objects.push_back(std::to_string(chunk));
    return rows;
}

struct HierarchyCase {
    const char* name;
    SceneBuilder (*make)();
    std::vector<GroupRow> groups; // objects as chunk numbers
};

// root (no mesh) -> a (mesh) -> a_leaf (no mesh); root -> c (no mesh) -> d (mesh);
// root -> e (no mesh, no children)
SceneBuilder mixed_tree() {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle("m"));
    const uint32_t a_leaf = b.node("a_leaf");
    const uint32_t a = b.node("a", {m}, {a_leaf});
    const uint32_t d = b.node("d", {m});
    const uint32_t c = b.node("c", {}, {d});
    const uint32_t e = b.node("e");
    b.roots({b.node("root", {}, {a, c, e})});
    return b;
}

// Depth first: root, then a and all below it, then b.
SceneBuilder depth_first() {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle("m"));
    const uint32_t a1 = b.node("a1", {m});
    const uint32_t a2 = b.node("a2", {m});
    const uint32_t a = b.node("a", {m}, {a1, a2});
    const uint32_t bb = b.node("b", {m});
    b.roots({b.node("root", {m}, {a, bb})});
    return b;
}

// Several roots in the order `roots` gives (not the nodes' order); a root
// listed twice counts once.
SceneBuilder several_roots() {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle("m"));
    const uint32_t first = b.node("listed_second", {m});
    const uint32_t child = b.node("child", {m});
    const uint32_t second = b.node("listed_first", {m}, {child});
    const uint32_t third = b.node("detail1", {m});
    b.roots({second, first, second, third});
    return b;
}

// A mesh on two nodes is two objects; a node with two meshes holds both; a
// mesh whose faces are all points and lines holds no geometry.
SceneBuilder instances() {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle("m"));
    kf::ImportMesh lines = small_triangle("lines");
    lines.face_sizes = {2, 1};
    const uint32_t l = b.mesh(lines);
    const uint32_t only_lines = b.node("only_lines", {l});
    const uint32_t twice = b.node("twice", {m, l, m});
    b.roots({b.node("root", {m}, {twice, only_lines})});
    return b;
}

const HierarchyCase hierarchy_cases[] = {
    {"MixedTree", mixed_tree, {{"root", 0, {}}, {"a", 0, {"0"}}, {"c", 0, {}}, {"d", 2, {"1"}}}},
    {"DepthFirst", depth_first,
     {{"root", 0, {"0"}}, {"a", 0, {"1"}}, {"a1", 1, {"2"}}, {"a2", 1, {"3"}}, {"b", 0, {"4"}}}},
    {"SeveralRoots", several_roots,
     {{"listed_first", 0, {"0"}}, {"child", 0, {"1"}}, {"listed_second", 0, {"2"}}, {"detail1", 0, {"3"}}}},
    {"Instances", instances, {{"root", 0, {"0"}}, {"twice", 0, {"1", "2"}}}},
};

class Hierarchy : public ::testing::TestWithParam<HierarchyCase> {};

} // namespace

TEST_P(Hierarchy, GroupsHangFromTheirNearestGroupAncestor) {
    const SceneBuilder b = GetParam().make();
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    const std::vector<GroupRow> got = groups_of(r.scene);
    ASSERT_EQ(got.size(), GetParam().groups.size());
    for (size_t g = 0; g < got.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(got[g].name, GetParam().groups[g].name);
        EXPECT_EQ(got[g].parent, GetParam().groups[g].parent);
        EXPECT_EQ(got[g].objects, GetParam().groups[g].objects);
    }
    // Every vertex and face carries its group and object as the COB reader sets them.
    for (const kf::CobFace& f : r.scene.cob_face)
        for (const kf::CobCorner& c : r.scene.corners(f)) {
            EXPECT_EQ(r.scene.cob_vertex[static_cast<size_t>(c.vertex)].section, f.section);
            EXPECT_EQ(r.scene.cob_vertex[static_cast<size_t>(c.vertex)].chunk, f.chunk);
        }
    std::set<int32_t> chunks;
    for (const kf::CobFace& f : r.scene.cob_face) chunks.insert(f.chunk);
    EXPECT_EQ(r.scene.chunknum, chunks.size());
}

INSTANTIATE_TEST_SUITE_P(Trees, Hierarchy, ::testing::ValuesIn(hierarchy_cases),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// The world point of `p` under `m`, in scene axes (Z, X, Y), as floats.
kf::vec3 expected_scene_point(const Matrix& m, std::array<double, 3> p) {
    const double x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const double y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const double z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    return {static_cast<float>(z), static_cast<float>(x), static_cast<float>(y)};
}

void expect_near(kf::vec3 a, kf::vec3 b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(Placement, VerticesTakeTheWholeWorldTransformAndGroupsItsOrigin) {
    // A parent moved and a child turned, stretched and moved again: a matrix
    // and a product of transforms, as a reader gives either.
    const Matrix parent = translation(1, 2, 3);
    const Matrix child = translation(0, 5, 0) * rotation_y(90) * scaling(2, 1, 3);
    SceneBuilder b;
    const std::vector<std::array<double, 3>> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t m = b.mesh(triangles("m", points, {0, 1, 2, 0, 2, 3}));
    const uint32_t c = b.node("child", {m}, {}, child);
    b.roots({b.node("parent", {m}, {c}, parent)});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.scene.cob_section.size(), 2u);
    expect_near(r.scene.cob_section[0].position, {3, 1, 2});
    expect_near(r.scene.cob_section[1].position, {3, 1, 7});
    const Matrix world = parent * child;
    std::set<std::tuple<float, float, float>> want, got;
    for (const auto& p : points) {
        const kf::vec3 v = expected_scene_point(world, p);
        want.insert({v.x, v.y, v.z});
    }
    for (const kf::CobVertex& v : r.scene.cob_vertex)
        if (v.section == 1) got.insert({v.position.x, v.position.y, v.position.z});
    EXPECT_EQ(got, want);
    // At scale 1 the model point of a format point (X, Y, Z) is (-X, Y, Z):
    // the child's point (0, 0, 1) lies at (4, 7, 3) in the format's world.
    const kf::Model model = model_of(r.scene);
    bool found = false;
    for (const kf::ModelVertex& v : model.vertex) {
        if (v.segment != 1) continue;
        const kf::vec3 absolute = kf::vec3_add(v.position, model.segment[1].offset);
        if (std::abs(absolute.x + 4) < 1e-5 && std::abs(absolute.y - 7) < 1e-5 && std::abs(absolute.z - 3) < 1e-5) found = true;
    }
    EXPECT_TRUE(found);
}

TEST(Placement, ScaleMultipliesModelPositions) {
    SceneBuilder b;
    const uint32_t m = b.mesh(triangles("m", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {0, 1, 2}));
    const uint32_t c = b.node("child", {m}, {}, translation(1, 1, 1));
    b.roots({b.node("root", {m}, {c})});
    const Imported r = import_scene(b.scene, 2.5);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.scene.model_scale, 2.5);
    const kf::Model model = model_of(r.scene);
    expect_near(model.segment[1].offset, {-2.5f, 2.5f, 2.5f});
    expect_near(model.vertex[0].position, {-2.5f, 5.0f, 7.5f});
}

namespace {

struct WindingCase {
    const char* name;
    Matrix matrix;
    kf::vec3 model_normal; // the outward face normal in model axes
};

// The triangle (0,0,0), (1,0,0), (0,1,0) faces +z in the file (counter-
// clockwise); the model mirrors x, so it faces the model's +z. Under a
// mirroring transform glTF's front faces are the clockwise ones, and the
// face still faces where its transform puts its front.
const WindingCase winding_cases[] = {
    {"Plain", IDENTITY, {0, 0, 1}},
    {"TurnedHalfRound", rotation_y(180), {0, 0, -1}},
    {"MirroredInX", scaling(-1, 1, 1), {0, 0, 1}},
    {"MirroredInZ", scaling(1, 1, -1), {0, 0, -1}},
    {"MirroredTwice", scaling(-1, -1, 1), {0, 0, 1}},
};

class Winding : public ::testing::TestWithParam<WindingCase> {};

} // namespace

TEST_P(Winding, FacesKeepFacingOutwards) {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle());
    b.roots({b.node("n", {m}, {}, GetParam().matrix)});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    const kf::Model model = model_of(r.scene);
    ASSERT_EQ(model.model_poly.size(), 1u);
    expect_near(model.model_poly[0].normal, GetParam().model_normal);
    // Without a mirroring transform, the first corner stays first and the
    // others are turned round: (0, 1, 2) becomes (0, 2, 1), as pofinfo's
    // export turns each fan triangle.
    const auto corners = r.scene.corners(r.scene.cob_face[0]);
    const kf::vec3 first = r.scene.cob_vertex[static_cast<size_t>(corners[0].vertex)].position;
    expect_near(first, {0, 0, 0});
}

INSTANTIATE_TEST_SUITE_P(Transforms, Winding, ::testing::ValuesIn(winding_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Normals, GivenNormalsGoThroughTheInverseTransposeAndTheMirror) {
    // A stretch along x tilts a normal of (1, 1, 0) towards y; the model
    // mirrors x. Faces without normals stay faceted.
    SceneBuilder b;
    kf::ImportMesh with = small_triangle("with");
    const double h = std::sqrt(0.5);
    with.normals = {{h, h, 0}, {h, h, 0}, {0, 0, 1}};
    const uint32_t m = b.mesh(with);
    const uint32_t plain = b.mesh(small_triangle("plain"));
    b.roots({b.node("n", {m, plain}, {}, rotation_y(90) * scaling(2, 1, 1))});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.scene.cob_face.size(), 2u);
    EXPECT_TRUE(r.scene.cob_face[0].given_normals);
    EXPECT_FALSE(r.scene.cob_face[1].given_normals);
    EXPECT_EQ(r.scene.cob_face[1].facet, 'f');
    ASSERT_EQ(r.scene.corner_normal.size(), r.scene.cob_corner.size());
    const kf::Model model = model_of(r.scene);
    // (h, h, 0) under diag(1/2, 1, 1): (0.5, 1, 0)/|..|; turned 90 degrees
    // about y: x goes to -z; mirrored in x for the model.
    const double l = std::sqrt(1.25);
    const kf::vec3 tilted{0.0f, static_cast<float>(1 / l), static_cast<float>(-0.5 / l)};
    const kf::ModelPoly& p = model.model_poly[0];
    ASSERT_TRUE(p.given_normals);
    // The face's corners are (0, 2, 1): corner 1 is position 2, whose normal is +z, turned to +x, mirrored to -x.
    expect_near(model.given_normal[p.first_corner + 0], tilted, 1e-6);
    expect_near(model.given_normal[p.first_corner + 1], {-1, 0, 0}, 1e-6);
    expect_near(model.given_normal[p.first_corner + 2], tilted, 1e-6);
    EXPECT_FALSE(model.model_poly[1].given_normals);
}

TEST(Normals, TheTableIsEmptyOrParallelToTheCorners) {
    SceneBuilder b;
    const uint32_t plain = b.mesh(small_triangle("plain"));
    b.roots({b.node("n", {plain, plain})});
    const Imported none = import_scene(b.scene);
    ASSERT_EQ(none.error, "");
    EXPECT_TRUE(none.scene.corner_normal.empty());
    // Faces without normals before and after one with them.
    kf::ImportMesh with = small_triangle("with");
    with.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    b.scene.nodes[0].meshes = {plain, b.mesh(with), plain};
    const Imported mixed = import_scene(b.scene);
    ASSERT_EQ(mixed.error, "");
    ASSERT_EQ(mixed.scene.corner_normal.size(), mixed.scene.cob_corner.size());
    for (size_t c = 0; c < 9; ++c) EXPECT_EQ(mixed.scene.corner_normal[c].x, c >= 3 && c < 6 ? 1.0f : 0.0f) << c;
}

TEST(Vertices, CornersWeldByPositionWithinAnObjectOnly) {
    // A quad as two triangles with a vertex per corner, as glTF exports
    // often store one, and a position no face uses.
    SceneBuilder b;
    const uint32_t quad = b.mesh(triangles("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {9, 9, 9}},
                                           {0, 1, 2, 3, 4, 5}));
    b.roots({b.node("n", {quad, quad})});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.scene.cob_vcount(), 8u); // 4 per object, the unused one never
    EXPECT_EQ(r.scene.cob_pcount(), 4u);
    std::set<int32_t> first_object;
    for (const kf::CobCorner& c : r.scene.corners(r.scene.cob_face[0])) first_object.insert(c.vertex);
    for (const kf::CobCorner& c : r.scene.corners(r.scene.cob_face[1])) first_object.insert(c.vertex);
    EXPECT_EQ(first_object, (std::set<int32_t>{0, 1, 2, 3}));
}

TEST(TextureCoordinates, KeepTheirValueAndCountFromTheImageTop) {
    SceneBuilder b;
    kf::ImportMesh with = triangles("with", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    with.uvs = {{0.25, 0.75}, {1, 0}, {0.5, 0.125}, {0.5, 0.125}};
    const uint32_t m = b.mesh(with);
    const uint32_t plain = b.mesh(small_triangle("plain"));
    b.roots({b.node("n", {m, plain})});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    // Equal coordinates share an entry; a mesh without them has one (0, 0).
    EXPECT_EQ(r.scene.UVcount(), 4u);
    const kf::Model model = model_of(r.scene);
    std::set<std::pair<float, float>> got;
    for (const kf::ModelCorner& c : model.model_corner) got.insert({c.u, c.v});
    EXPECT_EQ(got, (std::set<std::pair<float, float>>{{0.25f, 0.75f}, {1, 0}, {0.5f, 0.125f}, {0, 0}}));
}

namespace {

// A regular polygon of n corners, counter-clockwise seen from +z.
kf::ImportMesh polygon(uint32_t n) {
    kf::ImportMesh m;
    m.name = "polygon";
    for (uint32_t k = 0; k < n; ++k) {
        const double a = 2 * std::acos(-1.0) * k / n;
        m.positions.push_back({std::cos(a), std::sin(a), 0});
        m.indices.push_back(k);
    }
    m.face_sizes = {n};
    return m;
}

using Triangle = std::array<int32_t, 3>;

// The fan triangles of every face, by scene vertex.
std::multiset<Triangle> fan_triangles(const kf::Scene& s) {
    std::multiset<Triangle> out;
    for (const kf::CobFace& f : s.cob_face) {
        const auto c = s.corners(f);
        for (size_t k = 1; k + 1 < c.size(); ++k) out.insert({c[0].vertex, c[k].vertex, c[k + 1].vertex});
    }
    return out;
}

struct SplitCase {
    uint32_t corners;
    std::vector<uint32_t> pieces;
};

class WideFaces : public ::testing::TestWithParam<SplitCase> {};

} // namespace

TEST_P(WideFaces, SplitIntoFansOfAtMostTwentyCorners) {
    SceneBuilder b;
    b.roots({b.node("n", {b.mesh(polygon(GetParam().corners))})});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    std::vector<uint32_t> pieces;
    for (const kf::CobFace& f : r.scene.cob_face) pieces.push_back(f.n_points);
    EXPECT_EQ(pieces, GetParam().pieces);
    // The pieces' fans are the whole face's fan, turned round: each scene
    // vertex is found as the position it came from.
    const uint32_t n = GetParam().corners;
    const kf::ImportMesh& mesh = b.scene.meshes[0];
    std::vector<int32_t> vertex_of(n, -1);
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t v = 0; v < r.scene.cob_vcount(); ++v) {
            const kf::vec3 p = r.scene.cob_vertex[v].position; // scene axes: (Z, X, Y)
            if (p.y == static_cast<float>(mesh.positions[k][0]) && p.z == static_cast<float>(mesh.positions[k][1]))
                vertex_of[k] = static_cast<int32_t>(v);
        }
    std::multiset<Triangle> want;
    for (uint32_t k = 1; k + 1 < n; ++k) want.insert({vertex_of[0], vertex_of[k + 1], vertex_of[k]});
    EXPECT_EQ(fan_triangles(r.scene), want);
    const kf::Model model = model_of(r.scene);
    for (const kf::ModelPoly& p : model.model_poly) expect_near(p.normal, {0, 0, 1});
}

INSTANTIATE_TEST_SUITE_P(Corners, WideFaces,
                         ::testing::Values(SplitCase{3, {3}}, SplitCase{20, {20}}, SplitCase{21, {20, 3}},
                                           SplitCase{38, {20, 20}}, SplitCase{39, {20, 20, 3}},
                                           SplitCase{45, {20, 20, 9}}),
                         [](const auto& p) { return std::to_string(p.param.corners); });

TEST(Materials, TexturedFlatAndNone) {
    SceneBuilder b;
    const uint32_t hull = b.material("Hull", {0.5, 0.5, 0.5}, "hull.png");
    const uint32_t red = b.material("Red", {1, 0, 0.2});
    const uint32_t again = b.material("HullAgain", {1, 1, 1}, "hull.png");
    const uint32_t wing = b.material("Wing", {1, 1, 1}, "wing.jpg");
    std::vector<uint32_t> meshes;
    for (int32_t m : {static_cast<int32_t>(hull), static_cast<int32_t>(red), static_cast<int32_t>(again),
                      static_cast<int32_t>(wing), -1})
        meshes.push_back(b.mesh(small_triangle("m" + std::to_string(m), m)));
    b.roots({b.node("n", meshes)});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.scene.texture_name, (std::vector<std::string>{"hull.png", "wing.jpg"}));
    ASSERT_EQ(r.scene.cob_face.size(), 5u);
    const struct {
        kf::FaceKind type;
        int32_t colour_or_texture;
        int32_t material_index;
    } want[] = {{kf::FACE_TMAPPED, 0, 0}, {kf::FACE_FLAT, 255 + 65536 * 51, 1}, {kf::FACE_TMAPPED, 0, 2},
                {kf::FACE_TMAPPED, 1, 3}, {kf::FACE_FLAT, 0xffffff, 0}};
    for (size_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(r.scene.cob_face[f].type, want[f].type);
        EXPECT_EQ(r.scene.cob_face[f].color_or_texture, want[f].colour_or_texture);
        EXPECT_EQ(r.scene.cob_face[f].material_index, want[f].material_index);
        EXPECT_EQ(r.scene.cob_face[f].facet, 'f');
    }
    // A record per material: number, faceted, the colour; placements all zero.
    ASSERT_EQ(r.scene.Matlcount(), 4u);
    EXPECT_EQ(r.scene.cob_material[1].number(), 1);
    EXPECT_EQ(r.scene.cob_material[1].facet(), 'f');
    EXPECT_EQ(r.scene.cob_material[1].red(), 1.0f);
    EXPECT_EQ(r.scene.cob_material[1].blue(), 0.2f);
    ASSERT_EQ(r.scene.texture_map.size(), 4u);
    for (const kf::TextureMap& t : r.scene.texture_map) {
        EXPECT_EQ(t.repeat_u, 0.0f);
        EXPECT_EQ(t.offset_v, 0.0f);
    }
}

TEST(Materials, AMeshMayGiveEachFaceItsOwn) {
    SceneBuilder b;
    const uint32_t red = b.material("Red", {1, 0, 0});
    const uint32_t hull = b.material("Hull", {1, 1, 1}, "hull.png");
    kf::ImportMesh m = triangles("parts", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2, 0, 1, 3});
    m.face_materials = {static_cast<int32_t>(hull), -1, static_cast<int32_t>(red)};
    b.roots({b.node("n", {b.mesh(m)})});
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.scene.cob_face.size(), 3u);
    EXPECT_EQ(r.scene.cob_face[0].type, kf::FACE_TMAPPED);
    EXPECT_EQ(r.scene.cob_face[0].material_index, 1);
    EXPECT_EQ(r.scene.cob_face[1].color_or_texture, 0xffffff);
    EXPECT_EQ(r.scene.cob_face[2].color_or_texture, 255);
    EXPECT_EQ(r.scene.chunknum, 1u);
    EXPECT_EQ(r.scene.cob_vcount(), 4u); // shared across the materials
    EXPECT_NE(r.report.find("  Object 0 \"parts\": vertices = 4, faces = 3, materials 1, none (white), 0\n"),
              std::string::npos);
}

TEST(Materials, EveryEightBitColourComesBackAndNearbyValuesRound) {
    // A reader gives sRGB values; the export wrote v / 255, which comes back
    // with a small error either way.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        for (double error : {0.0, 0.49 / 255, -0.49 / 255}) {
            SceneBuilder b;
            const double c = v / 255.0 + error;
            const uint32_t m = b.material("c", {c, 0.5 * c, 1 - c});
            b.roots({b.node("n", {b.mesh(small_triangle("t", static_cast<int32_t>(m)))})});
            const Imported r = import_scene(b.scene);
            ASSERT_EQ(r.error, "");
            const auto packed = static_cast<uint32_t>(r.scene.cob_face[0].color_or_texture);
            EXPECT_EQ(packed & 0xff, static_cast<uint32_t>(v));
            EXPECT_EQ(packed >> 16, static_cast<uint32_t>(255 - v));
        }
    }
    // Values outside 0 .. 1 are held to it.
    SceneBuilder b;
    const uint32_t m = b.material("c", {-0.5, 1.5, 0.5});
    b.roots({b.node("n", {b.mesh(small_triangle("t", static_cast<int32_t>(m)))})});
    EXPECT_EQ(import_scene(b.scene).scene.cob_face[0].color_or_texture, 0 + 256 * 255 + 65536 * 128);
}

TEST(Report, SaysWhatWasRead) {
    SceneBuilder b;
    b.scene.format = "glTF";
    b.scene.notes = {"mesh 3 \"Wire\" primitive 0 holds lines, not faces"};
    const uint32_t red = b.material("Red", {1, 0, 0});
    const uint32_t hull = b.material("Hull\nPlate", {1, 1, 1}, "hull.png");
    const uint32_t a = b.mesh(triangles("Body", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, 1));
    const uint32_t c = b.mesh(small_triangle("Cap", static_cast<int32_t>(red)));
    const uint32_t t = b.node("turret", {c});
    b.roots({b.node("hull", {a, c}, {t})});
    (void)hull;
    const Imported r = import_scene(b.scene);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.report, " Reading glTF scene...\n"
                        " Left out: mesh 3 \"Wire\" primitive 0 holds lines, not faces\n"
                        " Material 0 \"Red\": flat colour red = 255, green = 0, blue = 0\n"
                        " Material 1 \"Hull?Plate\": texture 0 = \"hull.png\"\n"
                        " Group 0 \"hull\", parent 0\n"
                        "  Object 0 \"Body\": vertices = 4, faces = 2, material 1\n"
                        "  Object 1 \"Cap\": vertices = 3, faces = 1, material 0\n"
                        " Group 1 \"turret\", parent 0\n"
                        "  Object 2 \"Cap\": vertices = 3, faces = 1, material 0\n"
                        " Groups = 2, objects = 3, materials = 2, textures = 1\n");
}
