// Scenes of the system's test-model package converted with --import, checked
// with pofinfo: each text COB scene gives the model of its binary twin, and
// a model of each format family read through the importer library converts
// to a valid model with the triangles the library counts (scripts/
// third-party-models converts every model of the package).
#include "support/run_binary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>

using namespace kft;

namespace {

const std::string PACKAGE = "/usr/share/assimp/models/";

// pofinfo run in `folder` with `args`: its exit status (-2 when it wrote on
// standard error) and standard output.
struct PofinfoRun {
    int status = -1;
    std::string out;
};

PofinfoRun pofinfo(const TempFolder& folder, const std::vector<std::string>& args) {
    std::string cmd = "cd " + shell_quote(folder.path().string()) + " && " + shell_quote(POFINFO_BINARY);
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    cmd += " > .pofinfo.out 2> .pofinfo.err";
    const int raw = std::system(cmd.c_str());
    PofinfoRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(folder / ".pofinfo.out")};
    if (!read_text(folder / ".pofinfo.err").empty()) r.status = -2;
    return r;
}

// keelforge -q --import on a file of the package, read where it lies (an
// OBJ's material file and the images lie beside it): the model written.
std::vector<uint8_t> import_package_file(const std::string& file) {
    const RunResult r = run_keelforge({}, "unused", std::vector<std::string>{"-q", "--import", PACKAGE + file});
    EXPECT_EQ(r.status, 0) << r.stdout_text;
    EXPECT_EQ(r.stdout_text, "");
    return r.pof.value_or(std::vector<uint8_t>{});
}

// The model's triangles as pofinfo shows them: each polygon of the tree a
// fan of corners - 2, and the shield's faces.
size_t model_triangles(const TempFolder& folder, const std::string& pof) {
    const PofinfoRun tree = pofinfo(folder, {"--tree", pof});
    EXPECT_EQ(tree.status, 0);
    size_t triangles = 0;
    const std::regex polygon("POLY size [0-9]+: ([0-9]+) corners"), shield("\nshield: [0-9]+ vertices, ([0-9]+) faces");
    for (auto it = std::sregex_iterator(tree.out.begin(), tree.out.end(), polygon); it != std::sregex_iterator(); ++it)
        triangles += std::max<size_t>(std::stoul((*it)[1]), 2) - 2;
    std::smatch faces;
    const std::string summary = pofinfo(folder, {pof}).out;
    if (std::regex_search(summary, faces, shield)) triangles += std::stoul(faces[1]);
    return triangles;
}

class Twins : public ::testing::TestWithParam<const char*> {};

} // namespace

// The package's two spider files are not saved in pairs as their names
// say (tests/cob/ascii_twins_test.cpp), but both binary spiders convert to
// one model, so each text spider gives its binary twin's model all the same.
TEST_P(Twins, TextSceneGivesTheModelOfItsBinaryTwin) {
    const std::string name = GetParam();
    const TempFolder folder;
    const RunResult binary = run_keelforge(read_real_scene(name + ".cob"), name + ".cob");
    const RunResult text = run_keelforge(read_real_scene(name + "_ascii.cob"), name + "_ascii.cob",
                                         std::vector<std::string>{"-q", "--import", name + "_ascii.cob"});
    ASSERT_EQ(binary.status, 0);
    ASSERT_EQ(text.status, 0) << text.stdout_text;
    write_file(folder / "binary.pof", *binary.pof);
    write_file(folder / "text.pof", *text.pof);
    const PofinfoRun diff = pofinfo(folder, {"--diff", "--geometry", "--tolerance", "0.001", "binary.pof", "text.pof"});
    EXPECT_EQ(diff.status, 0) << diff.out;
    EXPECT_EQ(diff.out, "identical\n");
}

INSTANTIATE_TEST_SUITE_P(Package, Twins, ::testing::ValuesIn(REAL_SCENES), [](const auto& p) { return std::string(p.param); });

namespace {

struct ThirdParty {
    const char* file; // below PACKAGE
    size_t triangles; // as the library counts them
};

// One model of each kind of format: text and binary, with materials beside
// the file or inside it, textures and flat colours, node trees.
const ThirdParty third_party[] = {
    {"OBJ/box.obj", 12},
    {"3DS/fels.3ds", 768},
    {"Collada/duck.dae", 4212},
    {"FBX/huesitos.fbx", 120},
    {"BLEND/Suzanne_248.blend", 3872},
    {"LWO/LWO2/hierarchy.lwo", 564},
    {"X/test.x", 12},
    {"PLY/cube.ply", 12},
    {"STL/Spider_binary.stl", 1368}, // 56 faces of no area the library counts as lines and points
    {"MD2/faerie.md2", 654},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 12},
};

class ThirdPartyModels : public ::testing::TestWithParam<ThirdParty> {};

} // namespace

TEST_P(ThirdPartyModels, ConvertToValidModelsWithEveryTriangle) {
    const ThirdParty& t = GetParam();
    ASSERT_TRUE(std::filesystem::exists(PACKAGE + t.file)) << "assimp-testmodels is not installed";
    const TempFolder folder;
    write_file(folder / "model.pof", import_package_file(t.file));
    const PofinfoRun check = pofinfo(folder, {"model.pof"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(check.out.ends_with("\nvalid\n")) << check.out;
    EXPECT_EQ(model_triangles(folder, "model.pof"), t.triangles);
}

INSTANTIATE_TEST_SUITE_P(Package, ThirdPartyModels, ::testing::ValuesIn(third_party), [](const auto& p) {
    std::string name;
    for (const char* c = p.param.file; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(ThirdPartyModels, PastALimitEndWithItsMessage) {
    // A scene over the polygon limit, and one whose vertex has more normals
    // than the format's byte counts: one line each, no model.
    const std::pair<const char*, const char*> cases[] = {
        {"NFF/NFF/spheres.nff", " Error: Polygons > POLY_MAX"},
        {"OBJ/box_longline.obj", " Error: a vertex of segment 1 has more than 255 normals"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        const RunResult r = run_keelforge({}, "unused", std::vector<std::string>{"-q", "--import", PACKAGE + file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.stdout_text, PACKAGE + file + ":" + message + "\n");
        EXPECT_FALSE(r.pof.has_value());
    }
}
