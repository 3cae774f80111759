// What an imported scene may not be: every table limit at the limit and one
// past it, with the COB reader's messages, and every malformed scene with its
// one error line.
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kit;

namespace {

// n triangles, each over three positions of its own (3n positions), on one node.
SceneBuilder separate_triangles(uint32_t n) {
    SceneBuilder b;
    kf::ImportMesh m;
    m.name = "m";
    for (uint32_t i = 0; i < n; ++i) {
        const double x = i;
        // Triangle i owns positions 3i, 3i+1 and 3i+2, all at x = i, so no two triangles share a
        // point; for i = 2 the indices are 6, 7 and 8.
        m.positions.insert(m.positions.end(), {{x, 0, 0}, {x, 1, 0}, {x, 0, 1}});
        m.indices.insert(m.indices.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    // One face size per triangle, so the corners the faces claim (3n) always match the index list.
    m.face_sizes.assign(n, 3);
    b.roots({b.node("n", {b.mesh(m)})});
    return b;
}

// `vertices` distinct vertices: triangles of three new vertices each, and one
// more that reuses two.
SceneBuilder vertices(uint32_t count) {
    // Whole triangles cover 3 * (count / 3) positions, and the loop below adds the remaining zero
    // to two; for count 7 that is two triangles (6 positions) plus one more triangle with position
    // 6.
    SceneBuilder b = separate_triangles(count / 3);
    kf::ImportMesh& m = b.scene.meshes[0];
    // Each extra position sits at x = -1 - k, away from the triangles' x >= 0, so it adds exactly
    // one distinct vertex while its triangle reuses positions 0 and 1.
    for (uint32_t k = 0; k < count % 3; ++k) {
        m.positions.push_back({-1.0 - k, 5, 5});
        m.indices.insert(m.indices.end(), {0, 1, static_cast<uint32_t>(m.positions.size() - 1)});
        m.face_sizes.push_back(3);
    }
    return b;
}

// `faces` triangles over the same three vertices.
SceneBuilder faces(uint32_t count) {
    SceneBuilder b;
    kf::ImportMesh m = small_triangle("m");
    // The positions from small_triangle stay, so the vertex count stays at 3 however many faces
    // are listed.
    m.indices.clear();
    for (uint32_t i = 0; i < count; ++i) m.indices.insert(m.indices.end(), {0, 1, 2});
    m.face_sizes.assign(count, 3);
    b.roots({b.node("n", {b.mesh(m)})});
    return b;
}

// `count` texture coordinates: triangles whose corners all lie on the same
// three points, each corner with coordinates of its own.
SceneBuilder texture_coordinates(uint32_t count) {
    SceneBuilder b;
    kf::ImportMesh m;
    m.name = "m";
    for (uint32_t i = 0; i < count; ++i) {
        // By i % 3 the positions cycle through (0,0,0), (1,0,0) and (0,1,0), so only three
        // distinct points exist, while each corner gets its own coordinate (i, 0).
        m.positions.push_back({static_cast<double>(i % 3 == 1), static_cast<double>(i % 3 == 2), 0});
        m.uvs.push_back({static_cast<double>(i), 0});
    }
    // The padding completes the last triangle. positions[size % 3] continues the same cycle, and
    // reusing uvs[0] repeats an existing coordinate, so the count stays at `count`: for count 4,
    // two corners are added at (1,0,0) and (0,1,0), both with coordinate (0, 0).
    while (m.positions.size() % 3 != 0) {
        m.positions.push_back(m.positions[m.positions.size() % 3]);
        m.uvs.push_back(m.uvs[0]);
    }
    for (uint32_t i = 0; i < m.positions.size(); ++i) m.indices.push_back(i);
    m.face_sizes.assign(m.positions.size() / 3, 3);
    const uint32_t tex = b.material("t", {1, 1, 1}, "t.png");
    m.material = static_cast<int32_t>(tex);
    b.roots({b.node("n", {b.mesh(m)})});
    return b;
}

// `count` objects: one node holding a triangle mesh that many times.
SceneBuilder objects(uint32_t count) {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle());
    // The node lists the same mesh index count times; each listing is meant to become its own
    // object.
    b.roots({b.node("n", std::vector<uint32_t>(count, m))});
    return b;
}

// `count` groups: a root and its children, each with a triangle.
SceneBuilder groups(uint32_t count) {
    SceneBuilder b;
    const uint32_t m = b.mesh(small_triangle());
    std::vector<uint32_t> children;
    // Children g1 to g(count - 1) plus the root make count nodes, each holding the triangle; for
    // count 3, these are g1, g2 and root.
    for (uint32_t i = 1; i < count; ++i) children.push_back(b.node("g" + std::to_string(i), {m}));
    b.roots({b.node("root", {m}, children)});
    return b;
}

// `count` materials, the first on the one triangle.
SceneBuilder materials(uint32_t count) {
    SceneBuilder b;
    // Every material is flat and named "m<i>"; only material 0 is used, but all count enter the
    // table.
    for (uint32_t i = 0; i < count; ++i) b.material("m" + std::to_string(i), {0.5, 0.5, 0.5});
    b.roots({b.node("n", {b.mesh(small_triangle("t", 0))})});
    return b;
}

// `count` distinct texture images.
SceneBuilder textures(uint32_t count) {
    SceneBuilder b;
    // Every material has the same name, and only the image name differs ("t0.png", "t1.png", ...),
    // so each one adds one texture.
    for (uint32_t i = 0; i < count; ++i) b.material("m", {1, 1, 1}, "t" + std::to_string(i) + ".png");
    b.roots({b.node("n", {b.mesh(small_triangle("t", 0))})});
    return b;
}

struct LimitCase {
    const char* name;
    // Builds a scene whose table holds exactly the given number of entries.
    SceneBuilder (*make)(uint32_t);
    uint32_t limit;
    // Compared exactly with the import error, leading space included.
    const char* message;
    // Reads the size of the table that the import filled, to check that the scene at the limit
    // really reached it.
    std::function<uint32_t(const kf::Scene&)> counter;
};

const LimitCase limit_cases[] = {
    {"Vertices", vertices, kf::VEC_MAX, " Error: Vertices > VEC_MAX", [](const kf::Scene& s) { return s.cob_vcount(); }},
    {"Faces", faces, kf::POLY_MAX, " Error: Polygons > POLY_MAX", [](const kf::Scene& s) { return s.cob_pcount(); }},
    {"TextureCoordinates", texture_coordinates, kf::UV_MAX, " Error: UVcount > VEC_MAX*2",
     [](const kf::Scene& s) { return s.UVcount(); }},
    {"Objects", objects, kf::SOBJ_MAX, " Error: chunk number > SOBJ_MAX", [](const kf::Scene& s) { return s.chunknum; }},
    {"Groups", groups, kf::SOBJ_MAX, " Error: Sections > SOBJ_MAX", [](const kf::Scene& s) { return s.cob_scount(); }},
    {"Materials", materials, kf::MATL_MAX, " Error: Matlcount > MATL_MAX", [](const kf::Scene& s) { return s.Matlcount(); }},
    {"Textures", textures, kf::TEXTURE_MAX, " Error: Textures > TEXTURE_MAX",
     [](const kf::Scene& s) { return s.n_textures(); }},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

} // namespace

TEST_P(Limits, TheLimitIsAcceptedOneMoreEndsTheRun) {
    const LimitCase& c = GetParam();
    // At the limit the import must succeed and fill the table exactly; one more entry must fail
    // with that table's message.
    const Imported at = import_scene(c.make(c.limit).scene);
    ASSERT_EQ(at.error, "");
    EXPECT_EQ(c.counter(at.scene), c.limit);
    const Imported past = import_scene(c.make(c.limit + 1).scene);
    EXPECT_EQ(past.error, c.message);
}

INSTANTIATE_TEST_SUITE_P(Tables, Limits, ::testing::ValuesIn(limit_cases),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// One node "n" holding mesh "m", a triangle; each case breaks it.
SceneBuilder good() {
    // The baseline that every malformed case edits; the test first asserts that it imports without
    // error, so the error seen comes from the damage.
    SceneBuilder b;
    b.roots({b.node("n", {b.mesh(small_triangle("m"))})});
    return b;
}

struct BadCase {
    const char* name;
    std::function<void(SceneBuilder&)> damage;
    const char* message;
};

const BadCase bad_cases[] = {
    {"IndexOutsideItsMesh", [](SceneBuilder& b) { b.scene.meshes[0].indices[2] = 3; },
     " Error: mesh 0 \"m\": corner 2 names position 3, outside its 3 positions"},
    {"FacesAndIndicesDisagree", [](SceneBuilder& b) { b.scene.meshes[0].face_sizes = {3, 3}; },
     " Error: mesh 0 \"m\": its faces have 6 corners, its index list 3"},
    {"MaterialPastTheList", [](SceneBuilder& b) { b.scene.meshes[0].material = 0; },
     " Error: mesh 0 \"m\": material 0 is not a material of the scene"},
    {"MaterialBelowNone", [](SceneBuilder& b) { b.scene.meshes[0].material = -2; },
     " Error: mesh 0 \"m\": material -2 is not a material of the scene"},
    {"FaceMaterialsShort", [](SceneBuilder& b) { b.scene.meshes[0].face_materials = {-1, -1}; },
     " Error: mesh 0 \"m\": 2 face materials for 1 faces"},
    {"FaceMaterialPastTheList", [](SceneBuilder& b) { b.scene.meshes[0].face_materials = {4}; },
     " Error: mesh 0 \"m\": material 4 is not a material of the scene"},
    {"NormalsShort", [](SceneBuilder& b) { b.scene.meshes[0].normals = {{0, 0, 1}, {0, 0, 1}}; },
     " Error: mesh 0 \"m\": 2 normals for 3 positions"},
    {"TextureCoordinatesShort", [](SceneBuilder& b) { b.scene.meshes[0].uvs = {{0, 0}}; },
     " Error: mesh 0 \"m\": 1 texture coordinates for 3 positions"},
    {"PositionNotANumber", [](SceneBuilder& b) { b.scene.meshes[0].positions[1][2] = NaN; },
     " Error: mesh 0 \"m\": position 1 is not finite"},
    {"NormalInfinite", [](SceneBuilder& b) { b.scene.meshes[0].normals = {{0, 0, 1}, {0, 0, 1}, {0, INF, 1}}; },
     " Error: mesh 0 \"m\": normal 2 is not finite"},
    {"NormalWithoutDirection", [](SceneBuilder& b) { b.scene.meshes[0].normals = {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}}; },
     " Error: mesh 0 \"m\": normal 1 has no direction"},
    {"TextureCoordinateNotANumber", [](SceneBuilder& b) { b.scene.meshes[0].uvs = {{0, 0}, {NaN, 0}, {0, 0}}; },
     " Error: mesh 0 \"m\": texture coordinate 1 is not finite"},
    {"TransformInfinite", [](SceneBuilder& b) { b.scene.nodes[0].matrix[13] = -INF; },
     " Error: node 0 \"n\": its transform is not finite"},
    {"TransformOverflowsInTheScene",
     [](SceneBuilder& b) {
         // A scale of 1e300 is finite on each node, but the child's world scale is the product,
         // 1e600, which overflows a double to infinity.
         b.scene.nodes[0].matrix = scaling(1e300, 1, 1);
         // The child "c" is node 1 and holds mesh 0 again, so it is read and its world transform
         // is computed.
         b.scene.nodes[0].children = {b.node("c", {0}, {}, scaling(1e300, 1, 1))};
     },
     " Error: node 1 \"c\": its transform in the scene is not finite"},
    {"ChildIsNoNode", [](SceneBuilder& b) { b.scene.nodes[0].children = {5}; },
     " Error: node 0 \"n\" names child 5, which is not a node"},
    {"MeshIsNoMesh", [](SceneBuilder& b) { b.scene.nodes[0].meshes = {0, 3}; },
     " Error: node 0 \"n\" names mesh 3, which is not a mesh"},
    {"RootIsNoNode", [](SceneBuilder& b) { b.scene.roots = {0, 7}; }, " Error: root 7 is not a node of the scene"},
    {"NodeItsOwnChild", [](SceneBuilder& b) { b.scene.nodes[0].children = {0}; }, " Error: node 0 \"n\" contains itself"},
    {"LoopOfTwo",
     [](SceneBuilder& b) {
         // "other" is node 1 with node 0 as its child; making node 1 a child of node 0 closes a
         // loop of two, which is reported at node 0.
         const uint32_t other = b.node("other", {}, {0});
         b.scene.nodes[0].children = {other};
     },
     " Error: node 0 \"n\" contains itself"},
    {"TwoParents",
     [](SceneBuilder& b) {
         // "shared" is node 1, and "left" and "right" both list it, so the walk reaches it a
         // second time.
         const uint32_t shared = b.node("shared", {0});
         const uint32_t left = b.node("left", {}, {shared});
         const uint32_t right = b.node("right", {}, {shared});
         b.scene.nodes[0].children = {left, right};
     },
     " Error: node 1 \"shared\" is reached twice in the node tree"},
    {"ChildListedTwice",
     [](SceneBuilder& b) {
         // The same child listed twice is reported the same way as a node with two parents.
         const uint32_t c = b.node("c", {0});
         b.scene.nodes[0].children = {c, c};
     },
     " Error: node 1 \"c\" is reached twice in the node tree"},
    {"RootThatIsAChild",
     [](SceneBuilder& b) {
         // Node c hangs under node 0 and is also a root, so it is reached once from each.
         const uint32_t c = b.node("c", {0});
         b.scene.nodes[0].children = {c};
         b.scene.roots = {0, c};
     },
     " Error: node 1 \"c\" is reached twice in the node tree"},
    {"NameWithALineBreak",
     [](SceneBuilder& b) {
         // The message shows the line break as '?'. The self-loop on the next line is only there
         // to produce an error that names the node.
         b.scene.nodes[0].name = "two\nlines";
         b.scene.nodes[0].children = {0};
     },
     " Error: node 0 \"two?lines\" contains itself"},
    {"ColourNotANumber",
     [](SceneBuilder& b) {
         // good() has no materials, so the material added here is material 0, and the mesh is
         // pointed at it.
         b.material("c", {0.5, NaN, 0.5});
         b.scene.meshes[0].material = 0;
     },
     " Error: material 0 \"c\": its colour is not a number"},
    {"NoFaces", [](SceneBuilder& b) { b.scene.meshes[0].face_sizes = {1, 2}; }, " Error: the scene has no faces to convert"},
    {"NoRoots", [](SceneBuilder& b) { b.scene.roots.clear(); }, " Error: the scene has no faces to convert"},
};

class Malformed : public ::testing::TestWithParam<BadCase> {};

} // namespace

TEST_P(Malformed, EndsWithOneErrorLine) {
    SceneBuilder b = good();
    ASSERT_EQ(import_scene(b.scene).error, "");
    GetParam().damage(b);
    // The whole error must equal the case's message, not just contain it.
    EXPECT_EQ(import_scene(b.scene).error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Malformed, ::testing::ValuesIn(bad_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NodeTree, OnlyWhatTheRootsReachIsRead) {
    // A loop and a broken mesh that no root reaches are never looked at
    // (the mesh checks look at every mesh, so the broken part is a node).
    SceneBuilder b = good();
    // Node a is added after node 0 but never listed in roots.
    const uint32_t a = b.node("a");
    b.scene.nodes[a].children = {a};
    // A non-finite transform that would be an error on a reached node.
    b.scene.nodes[a].matrix[0] = NaN;
    const Imported r = import_scene(b.scene);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.scene.cob_scount(), 1u);
}

TEST(NodeTree, AChainOfAnyDepthIsWalked) {
    // A quarter of a million nested nodes: the walk keeps its own stack.
    SceneBuilder b = good();
    // A chain this deep rules out any walk that recurses once per level.
    const uint32_t depth = 250000;
    uint32_t below = b.node("deepest");
    // Each link takes the previous node as its only child, so `below` ends as the top link of the
    // chain.
    for (uint32_t i = 1; i < depth; ++i) below = b.node("link", {}, {below});
    b.scene.nodes[0].children = {below};
    const Imported r = import_scene(b.scene);
    EXPECT_EQ(r.error, "");
    // No link holds a mesh, so none becomes a group, and n stays the only one.
    EXPECT_EQ(r.scene.cob_scount(), 1u);
    // With a face at the bottom every link is a group: past the limit.
    b.scene.nodes[1].meshes = {0};
    EXPECT_EQ(import_scene(b.scene).error, " Error: Sections > SOBJ_MAX");
}
