// The glTF files of the system's test-model package (assimp-testmodels),
// good and broken: each good one converts to a model that reads back as
// valid, or ends with a limit's message or a clear error; each broken one
// ends with its one error line.
#include "gltf_builder.h"

#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kgt;

namespace {

// Every RealFile path is relative to this folder. The test checks that the file exists here before
// converting it, and any expected error line starts with the full path built from it.
const std::string FOLDER = "/usr/share/assimp/models/glTF2/";
// Appending a two-digit number and ".gltf" names one primitive-mode file of the package. The table
// lists numbers 00 to 15, and the triangle test below reuses the same prefix.
const std::string MODES = "glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_";
const std::string NO_FACES = " Error: the scene has no faces to convert";

struct RealFile {
    std::string file;    // below FOLDER
    std::string outcome; // the error line, or "" for a model written
};

// Each entry becomes one test instance. An empty outcome expects status 0, no output and a model
// that validates. Any other outcome expects status 1, exactly that one line, and no model file.
const RealFile real_files[] = {
    // Good files.
    {"BoxTexcoords-glTF/boxTexcoords.gltf", ""},
    {"BoxTextured-glTF-Binary/BoxTextured.glb", ""},
    {"BoxTextured-glTF-Embedded/BoxTextured.gltf", ""},
    {"BoxTextured-glTF-pbrSpecularGlossiness/BoxTextured.gltf", ""},
    {"BoxTextured-glTF/BoxTextured.gltf", ""},
    {"cameras/Cameras.gltf", ""},
    {"glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", ""},
    {"issue_3269/texcoord_crash.gltf", ""},
    {"simple_skin/simple_skin.gltf", ""},
    {"textureTransform/TextureTransformTest.gltf", ""},
    {"2CylinderEngine-glTF-Binary/2CylinderEngine.glb", " Error: Polygons > POLY_MAX"},
    {"ClearCoat-glTF/ClearCoatTest.gltf", " Error: Polygons > POLY_MAX"},
    {"BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf",
     " Error: the glTF file requires the extension KHR_technique_webgl, which this reader does not support"},
    {"draco/2CylinderEngine.gltf",
     " Error: the glTF file requires the extension KHR_draco_mesh_compression, which this reader does not support"},
    {"TestNoRootNode/SceneWithoutNodes.gltf", NO_FACES},
    // Every primitive mode: the triangles make a model, points and lines none.
    {MODES + "00.gltf", NO_FACES}, {MODES + "01.gltf", NO_FACES}, {MODES + "02.gltf", NO_FACES},
    {MODES + "03.gltf", NO_FACES}, {MODES + "04.gltf", ""},       {MODES + "05.gltf", ""},
    {MODES + "06.gltf", ""},       {MODES + "07.gltf", NO_FACES}, {MODES + "08.gltf", NO_FACES},
    {MODES + "09.gltf", NO_FACES}, {MODES + "10.gltf", NO_FACES}, {MODES + "11.gltf", ""},
    {MODES + "12.gltf", ""},       {MODES + "13.gltf", ""},       {MODES + "14.gltf", ""},
    {MODES + "15.gltf", ""},
    // Broken files.
    {"BoxBadNormals-glTF-Binary/BoxBadNormals.glb", " Error: glTF mesh 0 \"Mesh\" primitive 0: normal 0 has no direction"},
    {"BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", " Error: glTF mesh 0 \"Mesh\" primitive 0: position 0 is not finite"},
    {"IncorrectVertexArrays/Cube.gltf",
     " Error: glTF mesh 1 \"TruncatedCube\" primitive 0: 35 vertices make no whole number of triangles"},
    {"IndexOutOfRange/AllIndicesOutOfRange.gltf", " Error: glTF mesh 0 \"Mesh\" primitive 0: index 0 names vertex 65535 of 24"},
    {"IndexOutOfRange/IndexOutOfRange.gltf", " Error: glTF mesh 0 \"Mesh\" primitive 0: index 0 names vertex 255 of 24"},
    {"MissingBin/BoxTextured.gltf", " Error: cannot read the glTF file: File not found : BoxTextured0.bin"},
    {"RecursiveNodes/RecursiveNodes.gltf", " Error: node 0 \"\" contains itself"},
    {"SchemaFailures/sceneWrongType.gltf", " Error: glTF scene is not a whole number of 0 or more"},
    {"TestNoRootNode/NoScene.gltf", " Error: glTF default scene 0 is not in the file"},
    {"wrongTypes/badArray.gltf", " Error: glTF meshes[0].primitives is not an array of objects"},
    {"wrongTypes/badExtension.gltf",
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform is not an object"},
    {"wrongTypes/badNumber.gltf", " Error: glTF materials[0].normalTexture.scale is not a number"},
    {"wrongTypes/badObject.gltf", " Error: glTF materials[0].pbrMetallicRoughness is not an object"},
    {"wrongTypes/badString.gltf", " Error: glTF scenes[0].name is not a string"},
    {"wrongTypes/badUint.gltf",
     " Error: glTF materials[0].pbrMetallicRoughness.baseColorTexture.index is not a whole number of 0 or more"},
};

class RealFiles : public ::testing::TestWithParam<RealFile> {};

// The run's model, read back ("" when none was written).
struct Converted {
    // The converter's exit status and its printed output, compared against the table entry.
    ProgramRun run;
    // Bytes of test.pof as the run left it; stays empty when the run wrote none.
    std::vector<uint8_t> pof;
};

// Runs the converter in a fresh temporary folder, so a test.pof found there can only come from
// this run.
Converted convert(const std::string& file) {
    const kft::TempFolder folder;
    Converted c;
    c.run = run_in(folder.path().string(), KEELFORGE_BINARY, {"-q", "--import", FOLDER + file});
    if (std::filesystem::exists(folder.path() / "test.pof")) c.pof = kft::read_file(folder / "test.pof");
    return c;
}

} // namespace

TEST_P(RealFiles, ConvertOrEndWithOneErrorLine) {
    const RealFile& f = GetParam();
    // Stops this case with a message naming the missing package, instead of reporting it as a
    // failed conversion.
    ASSERT_TRUE(std::filesystem::exists(FOLDER + f.file)) << "assimp-testmodels is not installed";
    const Converted c = convert(f.file);
    if (f.outcome.empty()) {
        EXPECT_EQ(c.run.status, 0) << c.run.out;
        // A good conversion must print nothing at all, not even warnings.
        EXPECT_EQ(c.run.out, "");
        const pofread::Validation v = pofread::validate(c.pof);
        EXPECT_TRUE(v.ok) << v.problem;
        return;
    }
    EXPECT_EQ(c.run.status, 1);
    // The whole output must be one line: the input path, a colon, the outcome and a newline.
    EXPECT_EQ(c.run.out, FOLDER + f.file + ":" + f.outcome + "\n");
    // A failing run must leave no model behind, not even a partial one.
    EXPECT_TRUE(c.pof.empty());
}

// Names each instance after its file, because gtest parameter names may hold only letters, digits
// and underscores. For example, "cameras/Cameras.gltf" becomes "cameras_Cameras_gltf", and
// distinct paths in the table still give distinct names.
INSTANTIATE_TEST_SUITE_P(Package, RealFiles, ::testing::ValuesIn(real_files), [](const auto& p) {
    std::string name;
    // The cast to unsigned char is needed because std::isalnum is undefined for negative char
    // values.
    for (char c : p.param.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Uses exactly the mode numbers that the table expects to convert (outcome ""), so each parse
// below has a model to read.
TEST(RealFiles, EveryTriangleModeFacesTheSameWay) {
    // The package draws one square with each mode: as strips, fans and lists
    // (with and without indices, of each index type) every polygon of the
    // model faces the same way.
    for (const char* mode : {"04", "05", "06", "11", "12", "13", "14", "15"}) {
        // Tags any failure inside the loop with the mode number being checked.
        SCOPED_TRACE(mode);
        const Converted c = convert(MODES + mode + ".gltf");
        const pofread::Model m = pofread::parse(c.pof);
        ASSERT_TRUE(m.ok);
        // The square must come back as one subobject of two polygons. Each polygon's normal must
        // then be (0, 0, 1) within 1e-6, so no mode flips a triangle.
        ASSERT_EQ(m.subobjects.size(), 1u);
        ASSERT_EQ(m.subobjects[0].polygons.size(), 2u);
        for (const pofread::Polygon& p : m.subobjects[0].polygons) {
            EXPECT_NEAR(p.normal.x, 0, 1e-6);
            EXPECT_NEAR(p.normal.y, 0, 1e-6);
            EXPECT_NEAR(p.normal.z, 1, 1e-6);
        }
    }
}
