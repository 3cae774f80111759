// pofinfo --gltf, --obj and --textures run as a user runs them: what they
// print, their exit status, and which files they leave. (Their usage errors
// are in tests/pofinfo/cli_test.cpp with the others.)
#include "pofinfo/support/export_fixtures.h"
#include "pofinfo/support/fixtures.h"

#include "pofread/pofread.h"
#include "support/cob_builder.h"
#include "support/export_scenes.h"
#include "support/files.h"
#include "support/tiny_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

using namespace kft;
using namespace pft;

namespace {

// The generated scene with a chain of parents: textures "plate" and
// "metal", and texture 7 without a name.
std::vector<uint8_t> textured_model() {
    for (const ExportScene& s : export_scenes())
        if (s.name == "hierarchy") return convert(s.cob);
    return {};
}

const std::string damaged_verdict = "invalid: at byte 4 (0x4): format version 7, expected 2116\n";

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}

enum Input { SMALL, TEXTURED, DAMAGED, BARE_HULL, NO_SUBOBJECTS };

std::vector<uint8_t> input_model(Input input) {
    switch (input) {
    case SMALL: return small_model();
    case TEXTURED: return textured_model();
    case DAMAGED: return damaged_model();
    case BARE_HULL: return export_model("bare_hull").pof;
    case NO_SUBOBJECTS: return export_model("no_subobjects").pof;
    }
    return {};
}

struct ExportRun {
    const char* name;
    std::vector<std::string> args;
    Input input;
    std::vector<Placed> placed;
    int status;
    std::string out;                // all of standard output; {dir} for the run's folder
    std::vector<std::string> files; // every file left in the folder afterwards
};

const std::string small_gltf = "(1 node, 1 mesh, 1 primitive, 1 triangle; default scene: 1 primitive, 1 triangle)";
const std::string small_obj = "(1 object, 1 object-material part, 1 triangle)";
const std::string textured_gltf = "(3 nodes, 3 meshes, 6 primitives, 74 triangles; default scene: 6 primitives, 74 triangles";
const std::string textured_obj = "(3 objects, 6 object-material parts, 74 triangles";

const std::vector<Placed> all_images = {
    {"tex/metal.png", tiny_png()}, {"tex/PLATE.jpg", tiny_jpeg()}, {"tex/plate.tga", tiny_tga()}};

const ExportRun export_runs[] = {
    // Each format, the option before or after the file, names as given.
    {"GlbBeforeFile", {"--gltf", "{dir}/out.glb", "{file}"}, SMALL, {}, 0,
     "glTF written to {dir}/out.glb " + small_gltf + "\nvalid\n", {"model.pof", "out.glb"}},
    {"GltfAfterFile", {"{file}", "--gltf", "out.gltf"}, SMALL, {}, 0, "glTF written to out.gltf " + small_gltf + "\nvalid\n",
     {"model.pof", "out.gltf"}},
    {"GlbInCapitals", {"--gltf", "OUT.GLB", "{file}"}, SMALL, {}, 0, "glTF written to OUT.GLB " + small_gltf + "\nvalid\n",
     {"OUT.GLB", "model.pof"}},
    {"ObjWithMaterialFile", {"--obj", "out.obj", "{file}"}, SMALL, {}, 0,
     "OBJ written to out.obj and out.mtl " + small_obj + "\nvalid\n", {"model.pof", "out.mtl", "out.obj"}},
    {"ObjAfterDoubleDash", {"--obj", "{dir}/x.OBJ", "--", "{file}"}, SMALL, {}, 0,
     "OBJ written to {dir}/x.OBJ and {dir}/x.mtl " + small_obj + "\nvalid\n", {"model.pof", "x.OBJ", "x.mtl"}},
    {"ExistingFileReplaced", {"--gltf", "out.glb", "{file}"}, SMALL, {{"out.glb", {1, 2, 3}}}, 0,
     "glTF written to out.glb " + small_gltf + "\nvalid\n", {"model.pof", "out.glb"}},
    // --textures: png and jpeg go into the glTF, a tga into the OBJ's
    // material file only; letter case does not matter; none found is no
    // error, and each texture left without an image is named.
    {"GlbWithImages", {"--gltf", "out.glb", "--textures", "tex", "{file}"}, TEXTURED, all_images, 0,
     "glTF written to out.glb " + textured_gltf + "; 2 textures, 2 with an image)\nvalid\n", {"model.pof", "out.glb", "tex"}},
    {"GltfWithTgaOnly", {"--gltf", "out.gltf", "--textures", "tex", "{file}"}, TEXTURED, {{"tex/plate.tga", tiny_tga()}}, 0,
     "glTF written to out.gltf " + textured_gltf + "; 2 textures, 0 with an image; no image for: plate (tga only), metal)\nvalid\n", {"model.pof", "out.gltf", "tex"}},
    {"ObjWithTgaOnly", {"--obj", "out.obj", "--textures", "tex", "{file}"}, TEXTURED, {{"tex/plate.tga", tiny_tga()}}, 0,
     "OBJ written to out.obj and out.mtl " + textured_obj + "; 2 textures, 1 with an image; no image for: metal)\nvalid\n",
     {"model.pof", "out.mtl", "out.obj", "tex"}},
    {"EmptyTextureFolder", {"--obj", "out.obj", "--textures", "tex", "{file}"}, TEXTURED, {{"tex/other.png", tiny_png()}}, 0,
     "OBJ written to out.obj and out.mtl " + textured_obj + "; 2 textures, 0 with an image; no image for: plate, metal)\nvalid\n",
     {"model.pof", "out.mtl", "out.obj", "tex"}},
    {"TexturesOfModelWithout", {"--gltf", "out.glb", "--textures", "tex", "{file}"}, SMALL, all_images, 0,
     "glTF written to out.glb " + small_gltf.substr(0, small_gltf.size() - 1) + "; 0 textures, 0 with an image)\nvalid\n",
     {"model.pof", "out.glb", "tex"}},
    // An invalid model: nothing is written, wherever it would have gone.
    {"GltfOfInvalid", {"--gltf", "out.glb", "{file}"}, DAMAGED, {}, 1, "no model written\n" + damaged_verdict, {"model.pof"}},
    {"ObjOfInvalid", {"--obj", "out.obj", "{file}"}, DAMAGED, {}, 1, "no model written\n" + damaged_verdict, {"model.pof"}},
    {"InvalidIntoMissingFolder", {"--gltf", "/nonexistent/out.glb", "{file}"}, DAMAGED, {}, 1,
     "no model written\n" + damaged_verdict, {"model.pof"}},
    {"InvalidWithMissingTextures", {"--obj", "out.obj", "--textures", "/nonexistent", "{file}"}, DAMAGED, {}, 1,
     "no model written\n" + damaged_verdict, {"model.pof"}},
    // Files that cannot be read or written: the system's reason, status 2,
    // no file (the material file is written first).
    {"GlbIntoMissingFolder", {"--gltf", "/nonexistent/out.glb", "{file}"}, SMALL, {}, 2,
     "pofinfo: cannot create /nonexistent/out.glb: No such file or directory\n", {"model.pof"}},
    {"ObjIntoMissingFolder", {"--obj", "/nonexistent/out.obj", "{file}"}, SMALL, {}, 2,
     "pofinfo: cannot create /nonexistent/out.mtl: No such file or directory\n", {"model.pof"}},
    {"GltfOntoFolder", {"--gltf", "{dir}/tex.gltf", "{file}"}, SMALL, {{"tex.gltf/x", {}}}, 2,
     "pofinfo: cannot create {dir}/tex.gltf: Is a directory\n", {"model.pof", "tex.gltf"}},
    {"MissingTextureFolder", {"--gltf", "out.glb", "--textures", "/nonexistent", "{file}"}, SMALL, {}, 2,
     "pofinfo: cannot read /nonexistent: No such file or directory\n", {"model.pof"}},
    {"TextureFolderIsAFile", {"--obj", "out.obj", "--textures", "{file}", "{file}"}, SMALL, {}, 2,
     "pofinfo: cannot read {dir}/model.pof: Not a directory\n", {"model.pof"}},
    {"MissingModel", {"--gltf", "out.glb", "/nonexistent/model.pof"}, SMALL, {}, 2,
     "pofinfo: cannot read /nonexistent/model.pof: No such file or directory\n", {"model.pof"}},
    // A file that would hold no triangle is refused: the OBJ holds detail
    // level 0 only, the glTF everything. A glTF whose default scene is empty
    // still holds the other pieces.
    {"ObjOfBareHull", {"--obj", "out.obj", "{file}"}, BARE_HULL, {}, 2,
     "pofinfo: cannot export to out.obj: detail level 0 has no triangles\n", {"model.pof"}},
    {"GltfOfBareHull", {"--gltf", "out.glb", "{file}"}, BARE_HULL, {}, 0,
     "glTF written to out.glb (2 nodes, 1 mesh, 1 primitive, 12 triangles; default scene: 0 primitives, 0 triangles)\nvalid\n",
     {"model.pof", "out.glb"}},
    {"ObjOfNoSubobjects", {"--obj", "out.obj", "{file}"}, NO_SUBOBJECTS, {}, 2,
     "pofinfo: cannot export to out.obj: detail level 0 has no triangles\n", {"model.pof"}},
    {"GltfOfNoSubobjects", {"--gltf", "out.gltf", "{file}"}, NO_SUBOBJECTS, {{"out.gltf", {1, 2, 3}}}, 2,
     "pofinfo: cannot export to out.gltf: the model has no triangles\n", {"model.pof", "out.gltf"}},
};

void PrintTo(const ExportRun& c, std::ostream* os) { *os << c.name; }

class CliExport : public ::testing::TestWithParam<ExportRun> {};

} // namespace

TEST_P(CliExport, StatusOutputAndFiles) {
    const ExportRun& c = GetParam();
    const PofinfoRun r = run_pofinfo(c.args, input_model(c.input), "model.pof", c.placed);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    std::string out = r.out;
    replace_all(out, r.folder, "{dir}");
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(r.files, c.files);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliExport, ::testing::ValuesIn(export_runs),
                         [](const auto& p) { return std::string(p.param.name); });

// What the files hold, seen from the outside: a .glb carries the images'
// own bytes, a .gltf names them relative to itself, the material file names
// a tga that glTF cannot take.
TEST(CliExport, ImagesGoWhereEachFormatKeepsThem) {
    const auto pof = textured_model();
    const std::vector<Placed> images = {{"tex/metal.png", tiny_png()}, {"tex/plate.tga", tiny_tga()}};
    auto holds = [](const std::vector<uint8_t>& file, const std::vector<uint8_t>& part) {
        return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
    };
    auto text = [](const std::vector<uint8_t>& file) { return std::string(file.begin(), file.end()); };

    const PofinfoRun glb = run_pofinfo({"--gltf", "out.glb", "--textures", "tex", "{file}"}, pof, "model.pof", images);
    ASSERT_EQ(glb.status, 0) << glb.out;
    EXPECT_TRUE(holds(glb.contents.at("out.glb"), tiny_png()));
    EXPECT_EQ(text(glb.contents.at("out.glb")).find("metal.png"), std::string::npos);

    const PofinfoRun gltf = run_pofinfo({"--gltf", "sub/out.gltf", "--textures", "tex", "{file}"}, pof, "model.pof",
                                        {{"sub/keep", {}}, images[0], images[1]});
    ASSERT_EQ(gltf.status, 0) << gltf.out;
    const std::string json = text(gltf.contents.at("sub/out.gltf"));
    EXPECT_NE(json.find("\"uri\": \"../tex/metal.png\""), std::string::npos) << json.substr(0, 400);
    EXPECT_EQ(json.find("plate.tga"), std::string::npos);

    const PofinfoRun obj = run_pofinfo({"--obj", "out.obj", "--textures", "tex", "{file}"}, pof, "model.pof", images);
    ASSERT_EQ(obj.status, 0) << obj.out;
    const std::string mtl = text(obj.contents.at("out.mtl"));
    EXPECT_NE(mtl.find("map_Kd tex/metal.png\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("map_Kd tex/plate.tga\n"), std::string::npos) << mtl;
    EXPECT_NE(text(obj.contents.at("out.obj")).find("mtllib out.mtl\n"), std::string::npos);
}

// A target that is a device is written into, so a full disk shows as a
// failed write with the system's reason.
TEST(CliExport, FailedWriteNamesTheReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const TempFolder links;
    std::filesystem::create_symlink("/dev/full", links / "full.glb");
    std::filesystem::create_symlink("/dev/full", links / "full.mtl");
    const PofinfoRun glb = run_pofinfo({"--gltf", links / "full.glb", "{file}"}, small_model());
    EXPECT_EQ(glb.status, 2);
    EXPECT_EQ(glb.out, "pofinfo: cannot write " + links / "full.glb" + ": No space left on device\n");
    const PofinfoRun obj = run_pofinfo({"--obj", links / "full.obj", "{file}"}, small_model());
    EXPECT_EQ(obj.status, 2);
    EXPECT_EQ(obj.out, "pofinfo: cannot write " + links / "full.mtl" + ": No space left on device\n");
    EXPECT_FALSE(std::filesystem::exists(links / "full.obj")) << "the OBJ was written after its material file failed";
}

// A valid model can still hold a point that is not a number: glTF and OBJ
// have no way to write it, so the export is refused with one line naming
// it, status 2, and no file.
// The refusal names the subobject as the reports do: a control byte of its
// name, a NUL say, shown as '?' rather than cutting the line short.
TEST(CliExport, PointThatIsNotANumberIsRefused) {
    const struct {
        std::string name, shown;
    } names[] = {{"wing", "wing"}, {std::string("\0\nng", 4), "??ng"}};
    for (const auto& n : names) {
        auto pof = small_model();
        const pofread::Model m = pofread::parse(pof);
        ASSERT_TRUE(m.ok);
        const pofread::Op& points = m.subobjects.at(0).ops.at(0); // OP_DEFPOINTS: its points start at the offset it gives
        put_i32(pof, points.offset + static_cast<size_t>(get_i32(pof, points.offset + 16)) + 4, 0x7fc00000); // point 0's y
        const auto wing = std::search(pof.begin(), pof.end(), m.subobjects[0].name.begin(), m.subobjects[0].name.end());
        ASSERT_NE(wing, pof.end());
        std::copy(n.name.begin(), n.name.end(), wing);
        ASSERT_TRUE(pofread::parse(pof).ok) << "the reader does not look at the numbers";
        for (const char* out : {"out.glb", "out.obj"}) {
            const PofinfoRun r = run_pofinfo({out[4] == 'g' ? "--gltf" : "--obj", out, "{file}"}, pof);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "pofinfo: cannot export to " + std::string(out) + ": subobject 0 \"" + n.shown +
                                 "\": point 0 is not a finite number\n");
            EXPECT_EQ(r.files, std::vector<std::string>{"model.pof"});
        }
    }
}
