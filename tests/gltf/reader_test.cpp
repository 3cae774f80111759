// The glTF reader on small files made in the test: which nodes and scenes it
// reads, transforms, primitive modes, the ways accessors store their
// numbers, materials and the names of their images, and where the buffers
// come from.
#include "gltf_builder.h"

#include "gltf/gltf.h"
#include "model/model.h"
#include "oracles/nested_normals.h"
#include "support/files.h"
#include "support/tiny_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace kgt;

namespace {

// A triangle mesh of its own, (0,0,0), (1,0,0), (0,1,0).
int add_triangle_mesh(GltfFile& g, const std::string& name, int material = -1) {
    const Json p = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}, material);
    return g.add("meshes", {{"name", name}, {"primitives", {p}}});
}

// A triangle list with 32-bit indices.
Json triangles_of(GltfFile& g, const std::vector<float>& positions, const std::vector<uint32_t>& indices) {
    return {{"attributes", {{"POSITION", g.floats(positions, 3)}}}, {"indices", g.indices(indices, UNSIGNED_INT)}};
}

// The file with one node holding `mesh`, in the default scene.
void one_node(GltfFile& g, int mesh) {
    const int n = g.add("nodes", {{"name", "n"}, {"mesh", mesh}});
    g.add("scenes", {{"nodes", {n}}});
}

void expect_matrix(const std::array<double, 16>& got, const std::array<double, 16>& want) {
    for (size_t k = 0; k < 16; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "element " << k;
}

} // namespace

TEST(Scenes, EverySceneIsReadTheDefaultFirst) {
    GltfFile g;
    const int m = add_triangle_mesh(g, "m");
    for (const char* name : {"a", "b", "c", "d"}) g.add("nodes", {{"name", name}, {"mesh", m}});
    g.add("scenes", {{"name", "first"}, {"nodes", {0}}});
    g.add("scenes", {{"name", "main"}, {"nodes", {1, 3}}});
    g.add("scenes", {{"name", "more"}, {"nodes", {2, 1}}});
    g.doc["scene"] = 1;
    for (const auto& bytes : {g.glb(), bytes_of(g.text())}) {
        const Read r = read(bytes);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.imported.roots, (std::vector<uint32_t>{1, 3, 0, 2}));
        ASSERT_EQ(r.scene.cob_scount(), 4u);
        EXPECT_EQ(r.scene.cob_section[0].name, "b"); // group 0: the default scene's first root
    }
}

TEST(Scenes, WithoutADefaultTheFirstSceneLeads) {
    GltfFile g;
    const int m = add_triangle_mesh(g, "m");
    g.add("nodes", {{"name", "a"}, {"mesh", m}});
    g.add("nodes", {{"name", "b"}, {"mesh", m}});
    g.add("scenes", {{"nodes", {1}}});
    g.add("scenes", {{"nodes", {0}}});
    EXPECT_EQ(read(g.glb()).imported.roots, (std::vector<uint32_t>{1, 0}));
}

TEST(Scenes, AFileWithoutScenesShowsItsParentlessNodes) {
    GltfFile g;
    const int m = add_triangle_mesh(g, "m");
    g.add("nodes", {{"name", "child"}, {"mesh", m}});
    g.add("nodes", {{"name", "top"}, {"mesh", m}, {"children", {0}}});
    g.add("nodes", {{"name", "other"}, {"mesh", m}});
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.imported.roots, (std::vector<uint32_t>{1, 2}));
}

TEST(Nodes, MatrixOrTranslationRotationScale) {
    GltfFile g;
    const double h = std::sqrt(0.5);
    // A quarter turn about y as a quaternion of length 2, made unit length.
    g.add("nodes", {{"name", "trs"}, {"translation", {1, 2, 3}}, {"rotation", {0, 2 * h, 0, 2 * h}}, {"scale", {2, 1, 1}}});
    g.add("nodes", {{"name", "matrix"}, {"matrix", {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 6, 7, 1}}, {"children", {0, 2}}});
    g.add("nodes", {{"name", "none"}});
    const Read r = read(g.glb());
    ASSERT_EQ(r.imported.nodes.size(), 3u);
    // T R S, column-major: x goes to -z (times 2), z to x.
    expect_matrix(r.imported.nodes[0].matrix, {0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1});
    expect_matrix(r.imported.nodes[1].matrix, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 6, 7, 1});
    expect_matrix(r.imported.nodes[2].matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(r.imported.nodes[1].children, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(r.imported.nodes[0].name, "trs");
}

TEST(Meshes, APrimitivesMeshIsOneMeshWithAMaterialPerFace) {
    // glTF splits a mesh by material; it becomes one mesh (one object per
    // node that shows it) again, except that primitives with normals and
    // those without make two.
    GltfFile g;
    g.add("images", {{"uri", "t.png"}});
    g.add("textures", {{"source", 0}});
    g.add("materials", {{"name", "red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}});
    g.add("materials", {{"name", "t"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    const Json red = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}, 0);
    const Json plain = triangles(g, {0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2});
    const Json textured = triangles(g, {0, 0, 2, 1, 0, 2, 0, 1, 2}, {2, 1, 0}, {}, {0.5f, 0.5f, 1, 0, 0, 1}, 1);
    const Json shaded = triangles(g, {5, 0, 0, 6, 0, 0, 5, 1, 0}, {0, 1, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {}, 0);
    const int m = g.add("meshes", {{"name", "parts"}, {"primitives", {red, plain, textured, shaded}}});
    const int one = g.add("meshes", {{"name", "one"}, {"primitives", {red, red}}});
    const int first = g.add("nodes", {{"name", "first"}, {"mesh", m}});
    const int second = g.add("nodes", {{"name", "second"}, {"mesh", m}});
    const int third = g.add("nodes", {{"name", "third"}, {"mesh", one}});
    g.add("scenes", {{"nodes", {first, second, third}}});
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.imported.meshes.size(), 3u);
    const kf::ImportMesh& parts = r.imported.meshes[0];
    EXPECT_EQ(parts.positions.size(), 9u);
    EXPECT_EQ(parts.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 8, 7, 6}));
    EXPECT_EQ(parts.face_materials, (std::vector<int32_t>{0, -1, 1}));
    // Texture coordinates for all positions, (0, 0) where a primitive had none.
    EXPECT_EQ(parts.uvs, (std::vector<std::array<double, 2>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.5, 0.5}, {1, 0}, {0, 1}}));
    EXPECT_EQ(r.imported.meshes[1].normals.size(), 3u);
    EXPECT_EQ(r.imported.meshes[1].material, 0);
    EXPECT_EQ(r.imported.meshes[2].face_materials, std::vector<int32_t>{});
    EXPECT_EQ(r.imported.meshes[2].material, 0);
    EXPECT_EQ(r.imported.nodes[0].meshes, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(r.imported.nodes[1].meshes, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(r.scene.chunknum, 5u);
    // Each face keeps its own look.
    EXPECT_EQ(r.scene.cob_face[0].color_or_texture, 255);
    EXPECT_EQ(r.scene.cob_face[1].color_or_texture, 0xffffff);
    EXPECT_EQ(r.scene.cob_face[2].type, kf::FACE_TMAPPED);
}

namespace {

struct ModeCase {
    const char* name;
    int mode; // -1: not given
    std::vector<uint32_t> corners; // the triangles' corners, or empty when left out
    std::string note;
};

// Five vertices; strips and fans turn every triangle the same way.
const ModeCase mode_cases[] = {
    {"Unset", -1, {0, 1, 2}, ""},
    {"Triangles", 4, {0, 1, 2}, ""},
    {"Strip", 5, {0, 1, 2, 1, 3, 2, 2, 3, 4}, ""},
    {"Fan", 6, {1, 2, 0, 2, 3, 0, 3, 4, 0}, ""},
    {"Points", 0, {}, "mesh 0 \"m\" primitive 0 holds points, not faces"},
    {"Lines", 1, {}, "mesh 0 \"m\" primitive 0 holds lines, not faces"},
    {"LineLoop", 2, {}, "mesh 0 \"m\" primitive 0 holds a line loop, not faces"},
    {"LineStrip", 3, {}, "mesh 0 \"m\" primitive 0 holds a line strip, not faces"},
};

class Modes : public ::testing::TestWithParam<ModeCase> {};

} // namespace

TEST_P(Modes, TrianglesListsStripsAndFansGiveFacesTheRestIsNoted) {
    GltfFile g;
    const std::vector<float> positions = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0};
    Json p{{"attributes", {{"POSITION", g.floats(positions, 3)}}}};
    // A list takes the first three vertices; the others all five.
    p["indices"] = g.indices(GetParam().mode == 4 || GetParam().mode == -1 ? std::vector<uint32_t>{0, 1, 2}
                                                                             : std::vector<uint32_t>{0, 1, 2, 3, 4});
    if (GetParam().mode >= 0) p["mode"] = GetParam().mode;
    const int mesh = g.add("meshes", {{"name", "m"}, {"primitives", {p}}});
    one_node(g, mesh);
    const Read r = read(g.glb());
    if (GetParam().corners.empty()) {
        EXPECT_TRUE(r.imported.meshes.empty());
        EXPECT_EQ(r.imported.notes, std::vector<std::string>{GetParam().note});
        EXPECT_EQ(r.error, " Error: the scene has no faces to convert");
        return;
    }
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.imported.meshes[0].indices, GetParam().corners);
    EXPECT_EQ(r.imported.meshes[0].face_sizes, std::vector<uint32_t>(GetParam().corners.size() / 3, 3));
}

INSTANTIATE_TEST_SUITE_P(Primitives, Modes, ::testing::ValuesIn(mode_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Meshes, PrimitivesWithoutPositionsOrWithMorphTargetsAreNoted) {
    GltfFile g;
    Json morph = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    morph["targets"] = Json::array({{{"POSITION", g.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)}}});
    const Json bare{{"attributes", {{"NORMAL", g.floats({0, 0, 1}, 3)}}}};
    const int mesh = g.add("meshes", {{"name", "m"}, {"primitives", {morph, bare}}});
    one_node(g, mesh);
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.imported.notes, (std::vector<std::string>{"mesh 0 \"m\" primitive 0: its morph targets (it keeps its stored shape)",
                                                          "mesh 0 \"m\" primitive 1 has no positions"}));
    EXPECT_EQ(r.imported.meshes.size(), 1u);
}

TEST(Accessors, InterleavedQuantisedSparseAndWithoutAView) {
    GltfFile g;
    // Positions and normals interleaved in one view, 24 bytes apart.
    const std::vector<float> interleaved = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    const int view = g.view(interleaved.data(), interleaved.size() * 4, 24);
    const int positions = g.add("accessors", {{"bufferView", view}, {"componentType", FLOAT}, {"count", 3}, {"type", "VEC3"}});
    const int normals = g.add("accessors", {{"bufferView", view}, {"byteOffset", 12}, {"componentType", FLOAT}, {"count", 3},
                                            {"type", "VEC3"}});
    // Normalised unsigned bytes for texture coordinates (KHR_mesh_quantization
    // allows the same for positions and normals).
    const uint8_t uv_bytes[8] = {0, 255, 255, 0, 51, 102, 0, 0};
    const int uvs = g.add("accessors", {{"bufferView", g.view(uv_bytes, 6)}, {"componentType", UNSIGNED_BYTE},
                                        {"normalized", true}, {"count", 3}, {"type", "VEC2"}});
    // Signed shorts, not normalised, as positions of a second primitive,
    // and one with no view at all whose sparse entry moves its vertex 2.
    const int16_t short_positions[9] = {0, 0, 0, 2, 0, 0, 0, -3, 0};
    const int quantised = g.add("accessors", {{"bufferView", g.view(short_positions, 18)}, {"componentType", SHORT},
                                              {"count", 3}, {"type", "VEC3"}});
    const uint16_t sparse_index[1] = {2};
    const float sparse_value[3] = {0, 0, 5};
    const int sparse = g.add("accessors", {{"componentType", FLOAT},
                                           {"count", 3},
                                           {"type", "VEC3"},
                                           {"sparse",
                                            {{"count", 1},
                                             {"indices", {{"bufferView", g.view(sparse_index, 2)}, {"componentType", UNSIGNED_SHORT}}},
                                             {"values", {{"bufferView", g.view(sparse_value, 12)}}}}}});
    g.add("images", {{"uri", "t.png"}});
    g.add("textures", {{"source", 0}});
    g.add("materials", {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    const Json a{{"attributes", {{"POSITION", positions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}}}, {"material", 0}};
    const Json b{{"attributes", {{"POSITION", quantised}}}};
    const Json c{{"attributes", {{"POSITION", sparse}}}};
    const int mesh = g.add("meshes", {{"name", "m"}, {"primitives", {a, b, c}}});
    one_node(g, mesh);
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    // The two primitives without normals make one mesh, the one with them another.
    ASSERT_EQ(r.imported.meshes.size(), 2u);
    const kf::ImportMesh& m = r.imported.meshes[1];
    EXPECT_EQ(m.positions, (std::vector<std::array<double, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(m.normals, (std::vector<std::array<double, 3>>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(m.uvs, (std::vector<std::array<double, 2>>{{0, 1}, {1, 0}, {0.2, 0.4}}));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2})); // no indices: the vertices in order
    EXPECT_EQ(r.imported.meshes[0].positions,
              (std::vector<std::array<double, 3>>{{0, 0, 0}, {2, 0, 0}, {0, -3, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}}));
}

TEST(Accessors, IndicesOfEachUnsignedType) {
    for (int type : {UNSIGNED_BYTE, UNSIGNED_SHORT, UNSIGNED_INT}) {
        SCOPED_TRACE(type);
        GltfFile g;
        const Json p{{"attributes", {{"POSITION", g.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 3)}}},
                     {"indices", g.indices({3, 2, 1, 0, 1, 2}, type)}};
        one_node(g, g.add("meshes", {{"primitives", {p}}}));
        const Read r = read(g.glb());
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.imported.meshes[0].indices, (std::vector<uint32_t>{3, 2, 1, 0, 1, 2}));
    }
}

namespace {

// One sRGB channel as the linear factor pofinfo's export writes for it.
double linear_from_srgb(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

TEST(Materials, EveryEightBitColourComesBackFromItsLinearFactor) {
    GltfFile g;
    for (int v = 0; v < 256; ++v)
        g.add("materials", {{"name", "c" + std::to_string(v)},
                            {"pbrMetallicRoughness",
                             {{"baseColorFactor", {linear_from_srgb(v / 255.0), linear_from_srgb((255 - v) / 255.0),
                                                   linear_from_srgb((v * 7 % 256) / 255.0), 1}}}}});
    one_node(g, add_triangle_mesh(g, "m", 0));
    for (const auto& bytes : {g.glb(), bytes_of(g.text())}) {
        const Read r = read(bytes);
        ASSERT_EQ(r.error, "");
        for (int v = 0; v < 256; ++v) {
            const std::string line = " Material " + std::to_string(v) + " \"c" + std::to_string(v) +
                                     "\": flat colour red = " + std::to_string(v) + ", green = " +
                                     std::to_string(255 - v) + ", blue = " + std::to_string(v * 7 % 256) + "\n";
            EXPECT_NE(r.report.find(line), std::string::npos) << line;
        }
    }
}

namespace {

struct ImageCase {
    const char* name;
    Json image;          // the image entry; "{png}" as bufferView stands for a view of a PNG
    std::string texture; // the texture name the material gets
};

const ImageCase image_cases[] = {
    // An image in a file of its own is named by the file, its folder left out.
    {"Uri", {{"uri", "hull.png"}}, "hull.png"},
    {"UriInAFolder", {{"uri", "maps/sub/Hull%20Plate.png"}, {"name", "ignored"}}, "Hull Plate.png"},
    // An embedded image takes its name and its type's extension, so that
    // pofinfo's export (which names it after the texture) gives its name back.
    {"EmbeddedNamed", {{"bufferView", "{png}"}, {"mimeType", "image/png"}, {"name", "hull"}}, "hull.png"},
    {"EmbeddedNameWithADot", {{"bufferView", "{png}"}, {"mimeType", "image/png"}, {"name", "hull.v2"}}, "hull.v2.png"},
    {"EmbeddedNameWithItsExtension", {{"bufferView", "{png}"}, {"mimeType", "image/png"}, {"name", "hull.PNG"}}, "hull.PNG"},
    {"EmbeddedJpeg", {{"bufferView", "{png}"}, {"mimeType", "image/jpeg"}, {"name", "wing.jpeg"}}, "wing.jpeg"},
    {"EmbeddedJpegWithoutExtension", {{"bufferView", "{png}"}, {"mimeType", "image/jpeg"}, {"name", "wing"}}, "wing.jpg"},
    {"EmbeddedUnnamed", {{"bufferView", "{png}"}, {"mimeType", "image/png"}}, "image0.png"},
    {"EmbeddedOtherType", {{"bufferView", "{png}"}, {"mimeType", "image/ktx2"}, {"name", "hull"}}, "hull"},
};

class ImageNames : public ::testing::TestWithParam<ImageCase> {};

} // namespace

TEST_P(ImageNames, GiveTheTextureName) {
    GltfFile g;
    Json image = GetParam().image;
    if (image.contains("bufferView")) {
        const std::vector<uint8_t> png = kft::tiny_png();
        image["bufferView"] = g.view(png.data(), png.size());
    }
    g.add("images", image);
    g.add("textures", {{"source", 0}});
    g.add("materials", {{"name", "hull"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    one_node(g, add_triangle_mesh(g, "m", 0));
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.imported.materials.size(), 1u);
    EXPECT_EQ(r.imported.materials[0].texture, GetParam().texture);
    EXPECT_EQ(r.scene.texture_name, std::vector<std::string>{GetParam().texture});
}

INSTANTIATE_TEST_SUITE_P(Materials, ImageNames, ::testing::ValuesIn(image_cases),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// A textured triangle whose texture coordinates are (0.25, 0.5) in set 0
// and (0.75, 0.125) in set 1 at every corner, with `texture_info` as the
// material's base colour texture.
Read textured_triangle(const Json& texture_info, bool gloss = false) {
    GltfFile g;
    g.add("images", {{"uri", "t.png"}});
    g.add("textures", {{"source", 0}});
    Json material{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}};
    if (gloss)
        material["extensions"] = {{"KHR_materials_pbrSpecularGlossiness",
                                   {{"diffuseFactor", {0, 0, 1, 1}}, {"diffuseTexture", texture_info}}}};
    else
        material["pbrMetallicRoughness"]["baseColorTexture"] = texture_info;
    g.add("materials", material);
    Json p = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f}, 0);
    p["attributes"]["TEXCOORD_1"] = g.floats({0.75f, 0.125f, 0.75f, 0.125f, 0.75f, 0.125f}, 2);
    one_node(g, g.add("meshes", {{"primitives", {p}}}));
    return read(g.glb());
}

} // namespace

TEST(Materials, TheTexturesCoordinateSetAndPlacementAreUsed) {
    const double pi = std::acos(-1.0);
    const struct {
        const char* name;
        Json info;
        std::array<double, 2> uv;
    } cases[] = {
        {"set 0", {{"index", 0}}, {0.25, 0.5}},
        {"set 1", {{"index", 0}, {"texCoord", 1}}, {0.75, 0.125}},
        {"offset and scale",
         {{"index", 0}, {"extensions", {{"KHR_texture_transform", {{"offset", {0.5, 0}}, {"scale", {2, 4}}}}}}},
         {1.0, 2.0}},
        // A quarter turn: (u, v) to (v, -u).
        {"rotation", {{"index", 0}, {"extensions", {{"KHR_texture_transform", {{"rotation", pi / 2}}}}}}, {0.5, -0.25}},
        {"the transform's own set",
         {{"index", 0}, {"extensions", {{"KHR_texture_transform", {{"texCoord", 1}, {"offset", {1, 1}}}}}}},
         {1.75, 1.125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = textured_triangle(c.info);
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.imported.meshes[0].uvs.size(), 3u);
        EXPECT_NEAR(r.imported.meshes[0].uvs[0][0], c.uv[0], 1e-12);
        EXPECT_NEAR(r.imported.meshes[0].uvs[0][1], c.uv[1], 1e-12);
    }
}

TEST(Materials, SpecularGlossinessGivesItsDiffuseColourAndTexture) {
    const Read r = textured_triangle({{"index", 0}, {"texCoord", 1}}, true);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.imported.materials[0].texture, "t.png");
    EXPECT_EQ(r.imported.materials[0].base_colour[0], 0.0);
    EXPECT_NEAR(r.imported.materials[0].base_colour[2], 1.0, 1e-12);
    EXPECT_NEAR(r.imported.meshes[0].uvs[0][0], 0.75, 1e-12);
}

TEST(Materials, ATextureWithoutAnImageKeepsTheColour) {
    GltfFile g;
    g.add("textures", {{"sampler", 0}});
    g.add("samplers", Json::object());
    g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}, {"baseColorTexture", {{"index", 0}}}}}});
    one_node(g, add_triangle_mesh(g, "m", 0));
    const Read r = read(g.glb());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.imported.notes, std::vector<std::string>{"material 0 \"m\": texture 0, which names no image (its faces keep the flat colour)"});
    EXPECT_EQ(r.scene.cob_face[0].type, kf::FACE_FLAT);
    EXPECT_EQ(r.scene.cob_face[0].color_or_texture, 255);
}

TEST(Limits, GroupsAndVerticesOfAGltfSceneAtTheLimitAndOnePast) {
    // A root and its children, one triangle each; one mesh of separate
    // triangles (the scene's vertices are its distinct positions).
    const auto groups = [](int count) {
        GltfFile g;
        const int m = add_triangle_mesh(g, "m");
        std::vector<int> children;
        for (int i = 1; i < count; ++i) children.push_back(g.add("nodes", {{"name", "g"}, {"mesh", m}}));
        g.add("scenes", {{"nodes", {g.add("nodes", {{"name", "root"}, {"mesh", m}, {"children", children}})}}});
        return g.glb();
    };
    const auto vertices = [](uint32_t triangles) {
        GltfFile g;
        std::vector<float> positions;
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < triangles; ++i) {
            const auto x = static_cast<float>(i);
            positions.insert(positions.end(), {x, 0, 0, x, 1, 0, x, 0, 1});
            indices.insert(indices.end(), {3 * i, 3 * i + 1, 3 * i + 2});
        }
        one_node(g, g.add("meshes", {{"primitives", {triangles_of(g, positions, indices)}}}));
        return g.glb();
    };
    EXPECT_EQ(read(groups(100)).error, "");
    EXPECT_EQ(read(groups(101)).error, " Error: Sections > SOBJ_MAX");
    EXPECT_EQ(read(vertices(5000)).error, "");
    EXPECT_EQ(read(vertices(5001)).error, " Error: Vertices > VEC_MAX");
}

TEST(Files, BuffersComeFromDataUrisOrFilesBesideTheFile) {
    GltfFile g = one_triangle();
    const kft::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "sub" / "data");
    kft::write_file(folder / "sub/data/tri.bin", g.bin);
    const std::string beside = folder / "sub/scene.gltf";
    const Read inside = read(bytes_of(g.text()), beside);
    const Read outside = read(bytes_of(g.text("data/tri.bin")), beside);
    ASSERT_EQ(inside.error, "");
    ASSERT_EQ(outside.error, "");
    EXPECT_EQ(inside.imported.meshes[0].positions, outside.imported.meshes[0].positions);
    // Looked for beside the file only: not from the folder above it, nor
    // through a name that is the file's own folder.
    EXPECT_EQ(read(bytes_of(g.text("tri.bin")), beside).error, " Error: cannot read the glTF file: File not found : tri.bin");
    EXPECT_EQ(read(bytes_of(g.text("data")), beside).error, " Error: cannot read the glTF file: File not found : data");
    // A name with a blank, written as %20.
    kft::write_file(folder / "sub/data/t r.bin", g.bin);
    EXPECT_EQ(read(bytes_of(g.text("data/t%20r.bin")), beside).error, "");
}

TEST(Files, MembersTheFormatDoesNotDefineAreNotLookedAt) {
    // Extras and unknown extensions may hold anything, brackets and quotes
    // in strings included; a member's name given twice is checked each time.
    GltfFile g = one_triangle();
    g.doc["extras"] = {{"a", "]}\"{["}, {"b", {1, {2, {{"c", "d"}}}}}};
    g.doc["nodes"][0]["extensions"] = {{"VENDOR_thing", {{"children", "not mine"}}}};
    g.doc["meshes"][0]["extras"] = {{"primitives", 7}};
    EXPECT_EQ(read(bytes_of(g.text())).error, "");
    std::string twice = g.text();
    twice.insert(twice.find("\"name\":\"hull\""), "\"mesh\":\"x\",");
    EXPECT_EQ(read(bytes_of(twice)).error, " Error: glTF nodes[0].mesh is not a whole number of 0 or more");
}

TEST(Files, IsGltfTellsByContent) {
    const GltfFile g = one_triangle();
    EXPECT_TRUE(kf::is_gltf(g.glb()));
    EXPECT_TRUE(kf::is_gltf(bytes_of(g.text())));
    EXPECT_TRUE(kf::is_gltf(bytes_of("\xEF\xBB\xBF { \"x\": [1, {\"asset\": 2}, \"}\"], \"asset\" : {}}")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("{\"x\": {\"asset\": {}}}")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("{\"asset\": \"2.0\"}")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("[{\"asset\": {}}]")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("{\"asset")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("")));
    EXPECT_FALSE(kf::is_gltf(bytes_of("glT")));
}

TEST(Reader, FileNormalsReachTheModelAsTheNestedSearchGivesThem) {
    // Found by the convert fuzzer on pofinfo's export of a scene: the nested
    // search, which the builder's corner normals are checked against, took
    // the face's normal where the file gives its own. Two triangles sharing
    // an edge, each corner with a normal of its own, none the face's.
    GltfFile g;
    const Json p = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3},
                             {0.6f, 0, 0.8f, 0, 0.6f, 0.8f, -0.6f, 0, 0.8f, 0, -0.6f, 0.8f});
    one_node(g, g.add("meshes", {{"name", "m"}, {"primitives", {p}}}));
    const Read r = read(g.glb(), "scene.glb");
    ASSERT_EQ(r.error, "");
    kf::Model model;
    kf::build_model(r.scene, model, kft::discard_report());
    kf::Model nested = model;
    kfo::nested_corner_normals(nested);
    EXPECT_EQ(kfo::normals_difference(model, nested), "");
    ASSERT_EQ(model.n_normals(), 6u);
    for (const kf::vec3& n : model.model_normal) EXPECT_NEAR(std::abs(n.z), 0.8f, 1e-6);
}
