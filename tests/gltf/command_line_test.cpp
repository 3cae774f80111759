// keelforge --import as a user runs it: the report and the model, how a
// scene's format is told, a binary COB scene converting exactly as without
// the option, the scale, and the option's usage errors.
#include "gltf_builder.h"

#include "pofread/pofread.h"
#include "support/cob_builder.h"
#include "support/export_scenes.h"
#include "support/files.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace kgt;
using kft::PlacedFile;
using kft::RunResult;
using kft::run_keelforge;

namespace {

// The version banner, shared by both usage texts and by the processing header expected in the
// error cases below.
const std::string banner = "Keelforge2 Version 0.01 10-23-99\n";
// Printed for an unknown option met before any import option: in the usage cases, -x ahead of -i
// gives this text, while -x after it gives import_usage.
const std::string options_usage = "Usage: keelforge [-q] [-o OUT.pof] file.cob\n" + banner + "\n Done...\n";
const std::string import_usage =
    "Usage: keelforge [-q] [-o OUT.pof] [--scale S] --import SCENE\n" + banner + "\n Done...\n";

// A hull with a turret on it, both triangles, one red.
GltfFile two_nodes() {
    // Node indices follow add order, so the turret is node 0 and the hull node 1, yet the report
    // numbers groups from the scene's root: hull group 0, turret group 1.
    GltfFile g;
    g.add("materials", {{"name", "red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}});
    // Only the hull's primitive gets material 0, the red one; the cap's has none and is reported
    // as white.
    const Json a = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}, 0);
    const Json b = triangles(g, {0, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 2});
    const int hull = g.add("meshes", {{"name", "Hull"}, {"primitives", {a}}});
    const int cap = g.add("meshes", {{"name", "Cap"}, {"primitives", {b}}});
    const int turret = g.add("nodes", {{"name", "turret"}, {"mesh", cap}, {"translation", {0, 2, 0}}});
    g.add("nodes", {{"name", "hull"}, {"mesh", hull}, {"children", {turret}}});
    // Only node 1, the hull, is a scene root; the turret is reached as its child.
    g.add("scenes", {{"nodes", {1}}});
    return g;
}

std::vector<uint8_t> cob_scene() {
    // The COB counterpart used below: one group holding one triangle with one flat material,
    // converted either plainly or through --import.
    return kft::CobBuilder().grou("hull").polh(kft::triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})).mat1(kft::flat_material(0, 1, 0, 0)).end().bytes();
}

} // namespace

TEST(Import, ReportsWhatItReadThenBuildsAndWrites) {
    const RunResult r = run_keelforge(two_nodes().glb(), "ship.glb", std::vector<std::string>{"--import", "ship.glb"});
    ASSERT_EQ(r.status, 0) << r.stdout_text;
    // The report lists materials, then groups with their objects, then totals, before the cob ->
    // model data stage starts.
    const std::string head = " " + banner + " Processing ship.glb\n\n"
                             " Reading glTF scene...\n"
                             " Material 0 \"red\": flat colour red = 255, green = 0, blue = 0\n"
                             " Group 0 \"hull\", parent 0\n"
                             "  Object 0 \"Hull\": vertices = 3, faces = 1, material 0\n"
                             " Group 1 \"turret\", parent 0\n"
                             "  Object 1 \"Cap\": vertices = 3, faces = 1, material none (white)\n"
                             " Groups = 2, objects = 2, materials = 1, textures = 0\n"
                             "\n Starting cob -> model data\n parent =  0 0\n";
    // Only the start is compared; the rest of the conversion output is left free apart from its
    // final Done line.
    EXPECT_EQ(r.stdout_text.substr(0, head.size()), head);
    EXPECT_TRUE(r.stdout_text.ends_with("\n Done...\n"));
    ASSERT_TRUE(r.pof);
    const pofread::Model m = pofread::parse(*r.pof);
    ASSERT_EQ(m.subobjects.size(), 2u);
    // The turret becomes the second subobject, hanging from the hull, with its (0, 2, 0)
    // translation kept as the subobject offset.
    EXPECT_EQ(m.subobjects[1].name, "turret");
    EXPECT_EQ(m.subobjects[1].parent, 0);
    EXPECT_EQ(m.subobjects[1].offset.y, 2.0f);
}

TEST(Import, TheSameFileAsTextOrBinaryGivesTheSameModel) {
    // -i is the short form; both runs write a.pof through -o, and the two files must match byte
    // for byte.
    const RunResult binary = run_keelforge(two_nodes().glb(), "ship.glb", std::vector<std::string>{"-i", "ship.glb", "-o", "a.pof"});
    const RunResult text = run_keelforge(bytes_of(two_nodes().text()), "ship.gltf",
                                         std::vector<std::string>{"--import", "ship.gltf", "-o", "a.pof"});
    ASSERT_EQ(binary.status, 0);
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(binary.contents.at("a.pof"), text.contents.at("a.pof"));
}

TEST(Import, ABinaryCobSceneConvertsExactlyAsWithoutTheOption) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> scenes = {
        {"ship", kft::read_file(std::string(KEELFORGE_SOURCE_DIR) + "/examples/ship.cob")}};
    for (const kft::ExportScene& s : kft::export_scenes()) scenes.emplace_back(s.name, s.cob);
    for (const char* real : kft::REAL_SCENES) scenes.emplace_back(real, kft::read_real_scene(std::string(real) + ".cob"));
    // A scene the reader refuses.
    scenes.emplace_back("refused", kft::CobBuilder().grou("a").grou("detail1").grou("detail1x").end().bytes());
    for (const auto& [name, cob] : scenes) {
        SCOPED_TRACE(name);
        const RunResult plain = run_keelforge(cob, "scene.cob");
        const RunResult imported = run_keelforge(cob, "scene.cob", std::vector<std::string>{"--import", "scene.cob"});
        EXPECT_EQ(imported.status, plain.status);
        EXPECT_EQ(imported.stdout_text, plain.stdout_text);
        // Equal optionals also cover the failing case, where neither run writes a model.
        EXPECT_EQ(imported.pof, plain.pof);
    }
}

namespace {

// One input for the format test: the file name passed to --import, a function building its bytes,
// and the expected error line.
struct FormatCase {
    const char* name;
    std::string file;
    std::vector<uint8_t> (*bytes)();
    std::string outcome; // the error line, or "" for a model written
};

std::vector<uint8_t> glb() { return two_nodes().glb(); }
std::vector<uint8_t> gltf_text() { return bytes_of(two_nodes().text()); }
std::vector<uint8_t> obj_text() { return bytes_of("# a mesh\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"); }
// JSON without an asset entry: per its case below, it is not taken as glTF and goes to the
// importer library.
std::vector<uint8_t> other_json() { return bytes_of("{\"meshes\": [], \"asset_list\": {}}"); }
std::vector<uint8_t> junk() { return bytes_of("this is not a scene at all"); }
std::vector<uint8_t> empty() { return {}; }

// Failing cases print the banner, the processing line and a blank line, then the error with no
// newline after it; each leaves the folder empty.
const FormatCase format_cases[] = {
    // Content decides, whatever the name.
    {"GlbNamedGlb", "a.glb", glb, ""},
    {"GltfNamedGltf", "a.gltf", gltf_text, ""},
    {"GltfNamedCob", "a.cob", gltf_text, ""},
    {"GlbWithoutExtension", "scene", glb, ""},
    {"CobNamedGlb", "a.glb", cob_scene, ""},
    // Where the content says nothing, a glTF name asks the glTF reader.
    {"JunkNamedGltf", "a.GLTF", junk,
     " Error: cannot read the glTF file: [json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
     "while parsing value - invalid literal; last read: 'th'"},
    {"EmptyNamedGlb", "a.glb", empty, " Error: cannot read the glTF file: JSON string too short"},
    // Anything else goes to the importer library, in keelforge-import.
    {"Obj", "a.obj", obj_text, ""},
    {"JsonWithoutAsset", "a.json", other_json,
     " Error: cannot read the scene: No suitable reader found for the file format of file \"a.json\"."},
    {"Empty", "a.dat", empty,
     " Error: cannot read the scene: No suitable reader found for the file format of file \"a.dat\"."},
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(Formats, AreToldByContent) {
    const FormatCase& c = GetParam();
    const RunResult r = run_keelforge(c.bytes(), c.file, std::vector<std::string>{"--import", c.file});
    // An empty outcome means a model is expected; only the status and the model's presence are
    // checked then.
    if (c.outcome.empty()) {
        EXPECT_EQ(r.status, 0) << r.stdout_text;
        EXPECT_TRUE(r.pof);
        return;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_text, " " + banner + " Processing " + c.file + "\n\n" + c.outcome);
    EXPECT_TRUE(r.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Import, Formats, ::testing::ValuesIn(format_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Import, QuietRunsNameTheSceneInTheirErrorLine) {
    GltfFile g = two_nodes();
    // Making node 0, the turret, its own child forms a cycle; with -q the sole output is the scene
    // name, the error and a newline.
    g.doc["nodes"][0]["children"] = {0};
    const RunResult r = run_keelforge(g.glb(), "ship.glb", std::vector<std::string>{"-q", "--import", "ship.glb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_text, "ship.glb: Error: node 0 \"turret\" contains itself\n");
    EXPECT_TRUE(r.files.empty());
    // -q placed after the scene works too, and a quiet success prints nothing at all.
    const RunResult fine = run_keelforge(two_nodes().glb(), "ship.glb", std::vector<std::string>{"--import", "ship.glb", "-q"});
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.stdout_text, "");
}

TEST(Import, MissingFilesAndAnOutputThatIsTheScene) {
    const RunResult missing = run_keelforge({}, "x", std::vector<std::string>{"--import", "nothing.glb"});
    EXPECT_EQ(missing.status, 1);
    // A missing scene gets the same text as without --import, with no banner.
    EXPECT_EQ(missing.stdout_text, "File not found\n\n Done...\n");
    const RunResult same = run_keelforge(glb(), "ship.glb", std::vector<std::string>{"--import", "ship.glb", "-o", "ship.glb"});
    EXPECT_EQ(same.status, 1);
    // Naming the scene as the output is refused with only this line, no banner and no trailing
    // newline.
    EXPECT_EQ(same.stdout_text, " Error: cannot write ship.glb: it is the input file");
}

TEST(Import, BuffersAreReadBesideTheSceneNotInTheWorkingFolder) {
    const GltfFile g = two_nodes();
    const kft::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "models");
    // The text file names its buffer ship.bin by a relative path; at first the buffer lies only in
    // the working folder, one level above the scene.
    kft::write_file(folder / "models/ship.gltf", bytes_of(g.text("ship.bin")));
    kft::write_file(folder / "ship.bin", g.bin);
    const ProgramRun away = run_in(folder.path().string(), KEELFORGE_BINARY, {"-q", "--import", "models/ship.gltf"});
    EXPECT_EQ(away.status, 1);
    EXPECT_EQ(away.out, "models/ship.gltf: Error: cannot read the glTF file: File not found : ship.bin\n");
    kft::write_file(folder / "models/ship.bin", g.bin);
    // Once the buffer lies beside the scene the run succeeds, and the default test.pof lands in
    // the working folder, not beside the scene.
    const ProgramRun beside = run_in(folder.path().string(), KEELFORGE_BINARY, {"-q", "--import", "models/ship.gltf"});
    EXPECT_EQ(beside.status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "test.pof"));
}

TEST(Import, AScenePipedInIsToldByItsContentToo) {
    const kft::TempFolder folder;
    for (const auto& [name, bytes] : {std::pair<std::string, std::vector<uint8_t>>{"a.glb", glb()}, {"a.gltf", gltf_text()},
                                      {"a.cob", cob_scene()}}) {
        SCOPED_TRACE(name);
        kft::write_file(folder / name, bytes);
        // Read through /dev/stdin the name gives no hint, so the format must come from the bytes;
        // the result must equal a run on the named file.
        const std::string cmd = "cd " + kft::shell_quote(folder.path().string()) + " && cat " + name + " | " +
                                kft::shell_quote(KEELFORGE_BINARY) + " -q --import /dev/stdin -o " + name + ".pof";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string plain = "cd " + kft::shell_quote(folder.path().string()) + " && " +
                                  kft::shell_quote(KEELFORGE_BINARY) + " -q --import " + name + " -o plain.pof";
        EXPECT_EQ(std::system(plain.c_str()), 0);
        EXPECT_EQ(kft::read_file(folder / (name + ".pof")), kft::read_file(folder / "plain.pof"));
    }
}

TEST(Import, ScaleMultipliesEveryPosition) {
    // glTF at its own units and at 2.5 times them; a COB scene at its scale
    // of 20 times a half.
    const auto offsets_and_points = [](const std::vector<uint8_t>& pof) {
        std::vector<float> values;
        for (const pofread::Subobject& s : pofread::parse(pof).subobjects) {
            values.insert(values.end(), {s.offset.x, s.offset.y, s.offset.z});
            for (const kf::vec3& v : s.vertices) values.insert(values.end(), {v.x, v.y, v.z});
        }
        return values;
    };
    const struct {
        std::vector<uint8_t> bytes;
        const char* name;
        double scale;
        std::vector<std::string> plain;
    } cases[] = {{glb(), "a.glb", 2.5, {"--import", "a.glb"}}, {cob_scene(), "a.cob", 0.5, {"a.cob"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult plain = run_keelforge(c.bytes, c.name, c.plain);
        std::ostringstream scale;
        // Written by a stream, 2.5 and 0.5 come out as "2.5" and "0.5", the text --scale parses.
        scale << c.scale;
        const RunResult scaled = run_keelforge(c.bytes, c.name, std::vector<std::string>{"--scale", scale.str(), "--import", c.name});
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(scaled.status, 0);
        const std::vector<float> a = offsets_and_points(*plain.pof), b = offsets_and_points(*scaled.pof);
        ASSERT_EQ(a.size(), b.size());
        // A hull vertex at x = 1 with scale 2.5 must read 2.5; EXPECT_FLOAT_EQ allows a few units
        // of float rounding.
        for (size_t k = 0; k < a.size(); ++k) EXPECT_FLOAT_EQ(b[k], static_cast<float>(a[k] * c.scale)) << k;
    }
}

TEST(Import, UsageErrors) {
    // Each argument list with the full output it must produce: a one-line complaint naming the
    // option, then a usage text.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"--import"}, "keelforge: --import needs a scene file\n" + import_usage},
        {{"-i"}, "keelforge: -i needs a scene file\n" + import_usage},
        {{"-i", "a.glb", "--import", "b.glb"}, "keelforge: --import given twice\n" + import_usage},
        {{"--import", "-q"}, "keelforge: --import needs a scene file, not -q (write ./-q for a file of that name)\n" + import_usage},
        {{"--import", "a.glb", "b.cob"}, "keelforge: --import names the scene: b.cob is one scene too many\n" + import_usage},
        {{"b.cob", "--import", "a.glb"}, "keelforge: --import names the scene: b.cob is one scene too many\n" + import_usage},
        {{"--scale", "2", "scene.cob"}, "keelforge: --scale goes with --import only\n" + import_usage},
        {{"--scale"}, "keelforge: --scale needs a number\n" + import_usage},
        {{"-i", "a", "--scale", "1", "--scale", "2"}, "keelforge: --scale given twice\n" + import_usage},
        {{"-i", "a.glb", "-x"}, "keelforge: unknown option -x\n" + import_usage},
        {{"-x", "-i", "a.glb"}, "keelforge: unknown option -x\n" + options_usage},
    };
    // Every case must fail with status 1 and write no file, whatever the bad argument.
    for (const auto& c : cases) {
        std::string trace;
        // The trace brackets each argument so an empty or spaced one stays visible.
        for (const std::string& a : c.args) trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        const RunResult r = run_keelforge(cob_scene(), "scene.cob", c.args);
        EXPECT_EQ(r.stdout_text, c.expected);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.files.empty());
    }
    // Zero, negatives, words, infinity, NaN, overflow, empty text, trailing letters and a bare hex
    // prefix are all refused with the same message naming the value.
    for (const std::string bad : {"0", "-1", "abc", "inf", "nan", "1e999", "", "2x", "0x"}) {
        SCOPED_TRACE(bad);
        const RunResult r = run_keelforge(glb(), "a.glb", std::vector<std::string>{"--import", "a.glb", "--scale", bad});
        EXPECT_EQ(r.stdout_text, "keelforge: --scale needs a positive number, not " + bad + "\n" + import_usage);
        EXPECT_TRUE(r.files.empty());
    }
    // A small positive scale such as 1e-3 is accepted and converts.
    const RunResult tiny = run_keelforge(glb(), "a.glb", std::vector<std::string>{"--import", "a.glb", "--scale", "1e-3"});
    EXPECT_EQ(tiny.status, 0);
}

TEST(Import, HelpNamesTheOption) {
    // --help succeeds with status 0, unlike the usage errors, and must mention the import form,
    // its short option, --scale and glTF.
    const RunResult r = run_keelforge(cob_scene(), "scene.cob", std::vector<std::string>{"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"keelforge [-q] [-o OUT.pof] [--scale S] --import SCENE", "-i, --import SCENE", "--scale S",
                             "glTF"})
        EXPECT_NE(r.stdout_text.find(part), std::string::npos) << part;
}
