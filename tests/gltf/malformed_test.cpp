// Broken glTF files, each made from a good one with one fault, and the one
// error line each ends with: in the JSON, in the binary container, in the
// accessors and buffers, in the node tree and the materials.
#include "gltf_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

using namespace kgt;

namespace {

// TEXT writes the case as .gltf JSON with the buffer as a data URI; BINARY writes a GLB container.
enum Form { TEXT, BINARY };

// One malformed case: the good file is built, damage changes it, and the error that read gives
// must equal message exactly.
struct BadFile {
    // Also the test's name, so it must be unique and made only of letters, digits and underscores.
    const char* name;
    Form form;
    // Runs on a fresh one_triangle; cases whose bytes are made by hand in bytes_of_case pass a
    // lambda that does nothing.
    std::function<void(GltfFile&)> damage;
    std::string message;
};

// Overwrites four bytes of bin at byte offset at, with no bounds check, so at + 4 must lie within
// bin. Positions take 12 bytes each: offset 16 is the second float of position 1, and offset 0 the
// first float of position 0.
void put_float(GltfFile& g, size_t at, float v) { std::memcpy(g.bin.data() + at, &v, 4); }

// A textured version of the good file: image, texture and material, and
// texture coordinates on the triangle (accessor 2).
void textured(GltfFile& g) {
    g.add("images", {{"uri", "t.png"}});
    g.add("textures", {{"source", 0}});
    // Material 0 takes texture 0, which takes image 0, and the primitive then uses material 0.
    g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    g.doc["meshes"][0]["primitives"][0]["material"] = 0;
    // floats pads bin from 42 to 44 and adds view 2 and accessor 2 there: three pairs, 24 bytes
    // starting at 44, which is why one case writes at offset 44 to spoil the first coordinate.
    g.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = g.floats({0, 0, 1, 0, 0, 1}, 2);
}

// Shared heads of expected messages; each case appends its own tail, as ACCESSOR_0 + ": VEC2 of
// FLOAT ...".
const std::string ACCESSOR_0 = " Error: glTF accessor 0 (mesh 0 \"tri\" primitive 0 POSITION)";
const std::string PRIMITIVE = " Error: glTF mesh 0 \"tri\" primitive 0: ";

// The good file: one node "hull", mesh "tri" of one triangle; accessor 0
// (positions, view 0: 36 bytes at 0) and accessor 1 (indices, view 1: 6
// bytes at 36); one buffer of 44 bytes.
const BadFile bad_files[] = {
    // The text and the container.
    {"TooShortForJson", TEXT, [](GltfFile&) {}, " Error: cannot read the glTF file: JSON string too short"},
    {"NotJson", TEXT, [](GltfFile&) {},
     " Error: cannot read the glTF file: [json.exception.parse_error.101] parse error at line 1, column 31: syntax error "
     "while parsing object key - invalid literal; last read: '\"2.0\"}, o'; expected string literal"},
    {"NoAsset", TEXT, [](GltfFile& g) { g.doc.erase("asset"); },
     " Error: cannot read the glTF file: \"asset\" object not found in .gltf or not an object type"},
    {"VersionOne", TEXT, [](GltfFile& g) { g.doc["asset"]["version"] = "1.0"; },
     " Error: the file is glTF version 1.0; only glTF 2 is read"},
    {"VersionOneLaidOutAsSuch", TEXT,
     [](GltfFile& g) {
         g.doc["asset"]["version"] = "1.0";
         // A list of one string-and-value pair becomes a JSON object, so meshes turns into an
         // object keyed by "tri" instead of an array; since the expected message matches
         // VersionOne, the version must be reported before the shape of meshes is checked.
         g.doc["meshes"] = {{"tri", g.doc["meshes"][0]}};
     },
     " Error: the file is glTF version 1.0; only glTF 2 is read"},
    {"RequiresCompression", BINARY,
     [](GltfFile& g) { g.doc["extensionsRequired"] = {"KHR_materials_unlit", "KHR_draco_mesh_compression"}; },
     " Error: the glTF file requires the extension KHR_draco_mesh_compression, which this reader does not support"},
    {"TruncatedBinary", BINARY, [](GltfFile&) {}, " Error: cannot read the glTF file: Invalid glTF binary"},
    {"BinaryChunkShort", BINARY, [](GltfFile& g) { g.doc["buffers"] = {{{"byteLength", 400}}}; },
     " Error: cannot read the glTF file: Invalid `byteLength'. Must be equal or less than binary size: `byteLength' = "
     "400, binary size = 44"},
    // Members of the wrong kind, which the library would pass over.
    {"ChildrenNotIndices", TEXT, [](GltfFile& g) { g.doc["nodes"][0]["children"] = {"a"}; },
     " Error: glTF nodes[0].children is not an array of whole numbers of 0 or more"},
    {"NegativeIndex", TEXT, [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["indices"] = -1; },
     " Error: glTF meshes[0].primitives[0].indices is not a whole number of 0 or more"},
    {"PrimitivesNotAnArray", TEXT, [](GltfFile& g) { g.doc["meshes"][0]["primitives"] = {{"a", 1}}; },
     " Error: glTF meshes[0].primitives is not an array of objects"},
    {"AttributeNotAnIndex", TEXT, [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 1.5; },
     " Error: glTF meshes[0].primitives[0].attributes is not an object of whole numbers of 0 or more"},
    {"ColourNotNumbers", TEXT,
     [](GltfFile& g) { g.add("materials", {{"pbrMetallicRoughness", {{"baseColorFactor", {1, "0", 0, 1}}}}}); },
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorFactor is not an array of numbers"},
    {"FlagNotTrueOrFalse", TEXT, [](GltfFile& g) { g.doc["accessors"][0]["normalized"] = "yes"; },
     " Error: glTF accessors[0].normalized is not true or false"},
    {"ChildrenNested", TEXT, [](GltfFile& g) { g.doc["nodes"][0]["children"] = Json::array({Json::array({1})}); },
     " Error: glTF nodes[0].children is not an array of whole numbers of 0 or more"},
    {"IndexWrittenAsAFraction", TEXT, [](GltfFile& g) { g.doc["nodes"][0]["mesh"] = 0.0; },
     " Error: glTF nodes[0].mesh is not a whole number of 0 or more"},
    {"IndexPastTheLibrarysInt", TEXT, [](GltfFile& g) { g.doc["nodes"][0]["mesh"] = 4294967296; },
     " Error: glTF nodes[0].mesh is not a whole number of 0 or more"},
    {"MorphTargetNotIndices", TEXT,
     [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["targets"] = Json::array({{{"POSITION", "x"}}}); },
     " Error: glTF meshes[0].primitives[0].targets is not an array of objects of whole numbers of 0 or more"},
    {"RequiredNotStrings", TEXT, [](GltfFile& g) { g.doc["extensionsRequired"] = {3}; },
     " Error: glTF extensionsRequired is not an array of strings"},
    {"RequiredAfterATypeError", TEXT,
     [](GltfFile& g) {
         // normalized of 1 is the wrong kind, yet the expected message names the required
         // extension, so required extensions are checked before the kinds of members.
         g.doc["accessors"][0]["normalized"] = 1;
         g.doc["extensionsRequired"] = {"EXT_meshopt_compression"};
     },
     " Error: the glTF file requires the extension EXT_meshopt_compression, which this reader does not support"},
    {"SceneNotAnIndex", TEXT, [](GltfFile& g) { g.doc["scene"] = "0"; }, " Error: glTF scene is not a whole number of 0 or more"},
    // Accessors, views and buffers.
    {"AccessorPastItsView", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["count"] = 4; },
     " Error: glTF accessor 0: 4 elements at 0 run past the end of its buffer view (36 bytes)"},
    {"AccessorOffsetPastItsView", TEXT, [](GltfFile& g) { g.doc["accessors"][0]["byteOffset"] = 40; },
     " Error: glTF accessor 0: 3 elements at 40 run past the end of its buffer view (36 bytes)"},
    {"AccessorCountHuge", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["count"] = 2147483647; },
     " Error: glTF accessor 0: 2147483647 elements at 0 run past the end of its buffer view (36 bytes)"},
    {"ViewPastItsBuffer", BINARY, [](GltfFile& g) { g.doc["bufferViews"][1]["byteOffset"] = 40; },
     " Error: glTF buffer view 1 lies outside its buffer (6 bytes at 40, buffer of 42)"},
    {"ViewOfNoBuffer", BINARY, [](GltfFile& g) { g.doc["bufferViews"][0]["buffer"] = 3; },
     " Error: glTF buffer view 0: buffer 3 is not in the file"},
    {"AccessorOfNoView", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["bufferView"] = 9; },
     " Error: glTF accessor 0: buffer view 9 is not in the file"},
    {"NoSuchAccessor", BINARY, [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 7; },
     " Error: glTF mesh 0 \"tri\" primitive 0 POSITION: accessor 7 is not in the file"},
    {"StrideShorterThanAnElement", BINARY, [](GltfFile& g) { g.doc["bufferViews"][0]["byteStride"] = 4; },
     " Error: glTF accessor 0: its stride of 4 bytes is shorter than its elements of 12"},
    {"PositionsOfUnsignedInt", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["componentType"] = UNSIGNED_INT; },
     ACCESSOR_0 + ": VEC3 of UNSIGNED_INT is not what a position takes"},
    {"PositionsOfPairs", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["type"] = "VEC2"; },
     ACCESSOR_0 + ": VEC2 of FLOAT is not what a position takes"},
    {"PositionsNormalisedFloats", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["normalized"] = true; },
     ACCESSOR_0 + ": normalised VEC3 of FLOAT is not what a position takes"},
    {"UnknownComponentType", BINARY, [](GltfFile& g) { g.doc["accessors"][0]["componentType"] = 5130; },
     ACCESSOR_0 + ": VEC3 of component type 5130 is not what a position takes"},
    {"IndicesOfFloat", BINARY, [](GltfFile& g) { g.doc["accessors"][1]["componentType"] = FLOAT; g.doc["accessors"][1]["count"] = 1; },
     " Error: glTF accessor 1 (mesh 0 \"tri\" primitive 0 indices): SCALAR of FLOAT is not what an index takes"},
    {"SparseEntryOutside", BINARY,
     [](GltfFile& g) {
         // One sparse index, 7, into an accessor of only three positions.
         const uint16_t at[1] = {7};
         const float value[3] = {1, 2, 3};
         // The index lands in view 2 at 44, 2 bytes long; bin is then padded from 46 to 48, and
         // the three floats land in view 3 at 48.
         const int i = g.view(at, 2), v = g.view(value, 12);
         g.doc["accessors"][0]["sparse"] = {{"count", 1},
                                            {"indices", {{"bufferView", i}, {"componentType", UNSIGNED_SHORT}}},
                                            {"values", {{"bufferView", v}}}};
     },
     " Error: glTF accessor 0: sparse entry 0 names element 7 of 3"},
    {"SparseValuesShort", BINARY,
     [](GltfFile& g) {
         // Two sparse indices need two VEC3 values, 24 bytes, but the values view below holds 12,
         // one element.
         const uint16_t at[2] = {0, 1};
         const float value[3] = {1, 2, 3};
         // Views 2 at 44 (4 bytes) and 3 at 48 (12 bytes).
         const int i = g.view(at, 4), v = g.view(value, 12);
         g.doc["accessors"][0]["sparse"] = {{"count", 2},
                                            {"indices", {{"bufferView", i}, {"componentType", UNSIGNED_SHORT}}},
                                            {"values", {{"bufferView", v}}}};
     },
     " Error: glTF accessor 0: its sparse entries lie outside their buffer views"},
    {"ZerosBeyondReason", BINARY,
     [](GltfFile& g) {
         // Without a buffer view the accessor has no bytes of its own; the expected message shows
         // a count this large is refused rather than filled with zeros.
         g.doc["accessors"][0].erase("bufferView");
         g.doc["accessors"][0]["count"] = 100000000;
     },
     " Error: glTF accessor 0: 100000000 elements without a buffer view"},
    {"MissingBufferFile", TEXT, [](GltfFile& g) { g.doc["buffers"] = {{{"byteLength", 44}, {"uri", "missing.bin"}}}; },
     " Error: cannot read the glTF file: File not found : missing.bin"},
    {"DataUriShorterThanItsBuffer", TEXT, [](GltfFile&) {}, " Error: glTF buffer 0: its data URI holds 42 bytes, its byteLength says 48"},
    // Vertices and indices.
    {"IndexPastTheVertices", BINARY, [](GltfFile& g) { g.bin[36 + 4] = 3; }, PRIMITIVE + "index 2 names vertex 3 of 3"},
    {"IndicesNoWholeTriangles", BINARY, [](GltfFile& g) { g.doc["accessors"][1]["count"] = 2; },
     PRIMITIVE + "2 vertices make no whole number of triangles"},
    {"PositionNotANumber", BINARY, [](GltfFile& g) { put_float(g, 16, std::numeric_limits<float>::quiet_NaN()); },
     PRIMITIVE + "position 1 is not finite"},
    {"PositionInfinite", BINARY, [](GltfFile& g) { put_float(g, 0, -std::numeric_limits<float>::infinity()); },
     PRIMITIVE + "position 0 is not finite"},
    {"NormalsShort", BINARY,
     [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = g.floats({0, 0, 1, 0, 0, 1}, 3); },
     PRIMITIVE + "2 normals for 3 positions"},
    {"NormalOfLengthZero", BINARY,
     [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = g.floats({0, 0, 1, 0, 0, 0, 0, 0, 2}, 3); },
     PRIMITIVE + "normal 1 has no direction"},
    {"TextureCoordinatesShort", BINARY,
     [](GltfFile& g) {
         textured(g);
         // Accessor 2 is the coordinates textured added, so two coordinates face three positions.
         g.doc["accessors"][2]["count"] = 2;
     },
     PRIMITIVE + "2 texture coordinates for 3 positions"},
    {"TextureCoordinateInfinite", BINARY,
     [](GltfFile& g) {
         textured(g);
         // Offset 44 is where textured put the first coordinate pair.
         put_float(g, 44, std::numeric_limits<float>::infinity());
     },
     PRIMITIVE + "texture coordinate 0 is not finite"},
    {"ModeSeven", BINARY, [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["mode"] = 7; },
     PRIMITIVE + "mode 7 is no primitive mode"},
    {"MaterialNotThere", BINARY, [](GltfFile& g) { g.doc["meshes"][0]["primitives"][0]["material"] = 3; },
     PRIMITIVE + "material 3 is not in the file"},
    // Nodes and scenes.
    {"NodeMeshNotThere", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["mesh"] = 4; },
     " Error: glTF node 0 \"hull\": mesh 4 is not in the file"},
    {"ChildNotThere", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["children"] = {9}; },
     " Error: glTF node 0 \"hull\": child 9 is not in the file"},
    {"SceneNodeNotThere", BINARY, [](GltfFile& g) { g.doc["scenes"][0]["nodes"] = {0, 5}; },
     " Error: glTF scene 0 \"\": node 5 is not in the file"},
    {"DefaultSceneNotThere", BINARY, [](GltfFile& g) { g.doc["scene"] = 3; }, " Error: glTF default scene 3 is not in the file"},
    {"DefaultSceneWithoutScenes", BINARY, [](GltfFile& g) { g.doc.erase("scenes"); },
     " Error: glTF default scene 0 is not in the file"},
    {"MatrixOfFifteen", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["matrix"] = std::vector<double>(15, 0.0); },
     " Error: glTF nodes[0].matrix has 15 numbers, not 16"},
    {"TranslationOfTwo", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["translation"] = {1, 2}; },
     " Error: glTF nodes[0].translation has 2 numbers, not 3"},
    {"RotationOfLengthZero", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["rotation"] = {0, 0, 0, 0}; },
     " Error: glTF node 0 \"hull\": its rotation is a quaternion of length 0"},
    {"TranslationBeyondDouble", TEXT, [](GltfFile&) {},
     " Error: cannot read the glTF file: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
    {"NodeItsOwnChild", BINARY, [](GltfFile& g) { g.doc["nodes"][0]["children"] = {0}; },
     " Error: node 0 \"hull\" contains itself"},
    {"NodeWithTwoParents", BINARY,
     [](GltfFile& g) {
         // Nodes 1 and 2 both list node 0 as a child, and the scene's roots become 1 and 2, so
         // node 0 is reached by two paths without any cycle.
         g.add("nodes", {{"name", "a"}, {"children", {0}}});
         g.add("nodes", {{"name", "b"}, {"children", {0}}});
         g.doc["scenes"][0]["nodes"] = {1, 2};
     },
     " Error: node 0 \"hull\" is reached twice in the node tree"},
    // Materials.
    {"ColourOfThree", BINARY,
     [](GltfFile& g) {
         g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0}}}}});
         // Assigning the material makes the three-number colour belong to a used material.
         g.doc["meshes"][0]["primitives"][0]["material"] = 0;
     },
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorFactor has 3 numbers, not 4"},
    {"TextureNotThere", BINARY,
     [](GltfFile& g) { g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 2}}}}}}); },
     " Error: glTF material 0 \"m\": texture 2 is not in the file"},
    {"ImageNotThere", BINARY,
     [](GltfFile& g) {
         // Texture 0 names image 5 though the file has no images; the material is not assigned to
         // any primitive, so textures of unused materials are checked too.
         g.add("textures", {{"source", 5}});
         g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
     },
     " Error: glTF texture 0: image 5 is not in the file"},
    {"ImageOutsideItsBuffer", BINARY,
     [](GltfFile& g) {
         // The good file has views 0 and 1, so this is view 2, starting at 1000 in a buffer of 42
         // bytes; the image reads through it.
         g.add("bufferViews", {{"buffer", 0}, {"byteOffset", 1000}, {"byteLength", 10}});
         g.add("images", {{"bufferView", 2}, {"mimeType", "image/png"}});
         g.add("textures", {{"source", 0}});
         g.add("materials", {{"name", "m"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
     },
     " Error: glTF buffer view 2 lies outside its buffer (10 bytes at 1000, buffer of 42)"},
    {"TextureTransformNotAnObject", BINARY,
     [](GltfFile& g) {
         textured(g);
         // The extension's value is a number instead of an object.
         g.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"] = {{"KHR_texture_transform", 3}};
     },
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform is not an object"},
    {"TextureTransformScaleOfOne", BINARY,
     [](GltfFile& g) {
         textured(g);
         // scale holds one number; the expected message wants two.
         g.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"] = {
             {"KHR_texture_transform", {{"scale", {2}}}}};
     },
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform.scale has 1 "
     "numbers, not 2"},
};

// The file's bytes: most cases are the good file damaged; a few change the
// bytes themselves.
std::vector<uint8_t> bytes_of_case(const BadFile& c) {
    // Every case starts from the good file with its damage applied; the four cases named below
    // then replace or edit the written bytes, since their faults cannot be stated as a change to
    // the JSON value.
    GltfFile g = one_triangle();
    c.damage(g);
    const std::string name = c.name;
    // These texts fail before any glTF rule applies: the first is too short to parse, the second
    // has a bare word where a key belongs.
    if (name == "TooShortForJson") return bytes_of("{x");
    if (name == "NotJson") return bytes_of("{\"asset\": {\"version\": \"2.0\"}, oops}");
    if (name == "TruncatedBinary") {
        std::vector<uint8_t> glb = g.glb();
        // Cutting the last 10 bytes leaves the header's lengths pointing past the end of the data.
        glb.resize(glb.size() - 10);
        return glb;
    }
    if (name == "DataUriShorterThanItsBuffer") {
        // text() would keep a buffers entry set by the test but then write no data URI, so the
        // generated text is parsed back and only byteLength is raised from the real 42 to 48.
        Json doc = Json::parse(g.text());
        doc["buffers"][0]["byteLength"] = 48;
        return bytes_of(doc.dump());
    }
    if (name == "TranslationBeyondDouble") {
        // 1e999 cannot be held as a double in a Json value, so it is spliced into the text; dump()
        // writes no spaces, and "hull" names only the node, so the search finds the node's name.
        std::string text = g.text();
        const std::string node = "\"name\":\"hull\"";
        // The name must be found: find returning npos would make replace throw.
        text.replace(text.find(node), node.size(), node + ",\"translation\":[1e999,0,0]");
        return bytes_of(text);
    }
    // All remaining cases take the form they name.
    return c.form == BINARY ? g.glb() : bytes_of(g.text());
}

// Fixture for the parameterised cases; each instance receives one BadFile.
class BadFiles : public ::testing::TestWithParam<BadFile> {};

} // namespace

TEST_P(BadFiles, EndWithOneErrorLine) {
    // Both forms of the undamaged file must read without error, so a failure below comes from the
    // case's damage and not from the good file.
    ASSERT_EQ(read(one_triangle().glb()).error, "");
    ASSERT_EQ(read(bytes_of(one_triangle().text())).error, "");
    const Read r = read(bytes_of_case(GetParam()));
    // The whole message is compared, wording and numbers included.
    EXPECT_EQ(r.error, GetParam().message);
    // The error must also stay on one line.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

// Each case's name becomes its test name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(Reader, BadFiles, ::testing::ValuesIn(bad_files),
                         [](const auto& p) { return std::string(p.param.name); });
