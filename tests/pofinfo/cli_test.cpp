// The pofinfo program: its arguments, the summary, the opcode tree, the JSON
// and the preview picture, run as a user would run them.
#include "fixtures.h"

#include "pofread/pofread.h"
#include "pofinfo/preview/preview.h"
#include "pofinfo/report/report.h"
#include "base/version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

using namespace kft;
using namespace pft;

namespace {

std::vector<uint8_t> damaged_model() {
    auto pof = small_model();
    put_i32(pof, 4, 7); // the version
    return pof;
}

} // namespace

TEST(Cli, SummaryOfSmallModel) {
    const auto pof = small_model();
    const PofinfoRun r = run_pofinfo({"{file}"}, pof);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string path = r.out.substr(6, r.out.find(',') - 6); // the temporary file's name
    EXPECT_EQ(r.out, "file: " + path + ", 465 bytes, POF version 2116\n"
                     "chunks: 3\n"
                     "  HDR2 at byte        8,      108 bytes\n"
                     "  OBJ2 at byte      124,      292 bytes\n"
                     "  PINF at byte      424,       33 bytes\n"
                     "model: radius 20.000, box (-20.000, 0.000, 0.000) to (0.000, 0.000, 20.000)\n"
                     "subobjects: 1\n"
                     "    #  name  parent  offset                                    radius   verts   norms   polys  nodes  leaves  depth\n"
                     "    0  wing      -1  (0.000, 0.000, 0.000)                     20.000       3       3       1      0       1      0\n"
                     "detail levels: 1: 0 (wing)\n"
                     "debris: 0\n"
                     "textures: 0\n"
                     "shield: none\n"
                     "info: Keelforge2 Version 0.01 10-23-99\n"
                     "warnings: 0\n"
                     "valid\n");
}

TEST(Cli, TreeOfSmallModel) {
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, small_model());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "subobject 0 \"wing\", parent -1: model data at byte 224, 200 bytes (offsets below count from there)\n"
                     "  @0 OP_DEFPOINTS size 96: 3 points, 3 normals\n"
                     "  @96 OP_BOUNDBOX: (-20.000, 0.000, 0.000) to (-0.000, 0.000, 20.000)\n"
                     "  @128 OP_FLATPOLY size 56: 3 corners, colour #ff0000, points 0 1 2\n"
                     "  @184 OP_EOF\n"
                     "  @192 OP_EOF\n"
                     "valid\n");
}

TEST(Cli, TreeNestsTheSortingNodes) {
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, convert(rich_scene()));
    EXPECT_EQ(r.status, 0);
    // The hull's root node, then its front list one level deeper.
    const size_t root = r.out.find("\n  @");
    ASSERT_NE(root, std::string::npos);
    const size_t node = r.out.find("OP_SORTNORM: split normal");
    ASSERT_NE(node, std::string::npos);
    const size_t line_end = r.out.find('\n', node);
    EXPECT_EQ(r.out.substr(line_end + 1, 11), "    front:\n");
    EXPECT_EQ(r.out.substr(line_end + 12, 7), "      @");
    for (const char* list : {"back:", "prelist:", "postlist:", "online:"}) EXPECT_NE(r.out.find(list), std::string::npos);
    EXPECT_NE(r.out.find("texture 0 (plate)"), std::string::npos);
    EXPECT_NE(r.out.find("texture 7 (no TXTR entry)"), std::string::npos);
}

TEST(Cli, TreeIndentStaysBoundedForDeepTrees) {
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, deep_tree_pof(300));
    EXPECT_EQ(r.status, 0);
    size_t longest = 0;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        longest = std::max(longest, end - start);
    EXPECT_LT(longest, 250u);
    EXPECT_NE(r.out.find("[300] front:\n"), std::string::npos);
}

TEST(Cli, JsonParsesBackToTheSameModel) {
    const auto pof = convert(rich_scene());
    const pofread::Model m = pofread::parse(pof);
    const PofinfoRun r = run_pofinfo({"--json", "{file}"}, pof);
    EXPECT_EQ(r.status, 0);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["size"], pof.size());
    EXPECT_EQ(j["version"], 2116);
    EXPECT_EQ(j["valid"], true);
    EXPECT_TRUE(j["problem"].is_null());
    EXPECT_EQ(j["chunks"].size(), m.chunks.size());
    EXPECT_EQ(j["textures"], nlohmann::json({"plate", "gun"}));
    EXPECT_EQ(j["detail_levels"], nlohmann::json({0, 3}));
    EXPECT_EQ(j["debris"], nlohmann::json({4}));
    EXPECT_EQ(j["shield"]["faces"], 4);
    EXPECT_EQ(j["shield"]["open_edges"], 0);
    EXPECT_EQ(j["info"], "Keelforge2 Version 0.01 10-23-99\n");
    ASSERT_EQ(j["subobjects"].size(), m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i) {
        const auto& s = j["subobjects"][i];
        EXPECT_EQ(s["name"], m.subobjects[i].name);
        EXPECT_EQ(s["parent"], m.subobjects[i].parent);
        EXPECT_EQ(s["polygons"], m.subobjects[i].polygons.size());
        EXPECT_EQ(s["bsp_nodes"], m.subobjects[i].bsp_nodes);
        EXPECT_EQ(s["offset"][1], m.subobjects[i].offset.y);
    }
    EXPECT_EQ(j["warnings"].size(), 1u);
}

TEST(Cli, JsonOfDamagedFileNamesTheProblem) {
    const PofinfoRun r = run_pofinfo({"--json", "{file}"}, damaged_model());
    EXPECT_EQ(r.status, 1);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["valid"], false);
    EXPECT_EQ(j["problem"]["offset"], 4);
    EXPECT_EQ(j["problem"]["message"], "format version 7, expected 2116");
}

namespace {

const std::string& usage = usage_lines;

const std::string damaged_verdict = "invalid: at byte 4 (0x4): format version 7, expected 2116\n";

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}

// The run's own folder written as "{dir}", so that expected texts can name it.
std::string with_dir_marked(std::string text, const PofinfoRun& r) {
    replace_all(text, r.folder, "{dir}");
    return text;
}

enum Input { VALID_FILE, DAMAGED_FILE };

// A run that gets past its arguments. All output goes to standard output;
// the text modes end with the verdict or with one error line.
struct FileRun {
    const char* name;
    std::vector<std::string> args;
    Input input;
    int status;
    std::string out; // all of standard output, or its end when it starts with "..."
    bool png;        // whether the picture is written to {png}
};

const FileRun file_runs[] = {
    // 0: a valid model, the option before or after the file or behind "--".
    {"Summary", {"{file}"}, VALID_FILE, 0, "...\nwarnings: 0\nvalid\n", false},
    {"TreeBeforeFile", {"--tree", "{file}"}, VALID_FILE, 0, "...\n  @192 OP_EOF\nvalid\n", false},
    {"TreeAfterFile", {"{file}", "--tree"}, VALID_FILE, 0, "...\n  @192 OP_EOF\nvalid\n", false},
    {"PngBeforeFile", {"--png", "{png}", "{file}"}, VALID_FILE, 0, "preview written to {dir}/out.png (992 x 758)\nvalid\n", true},
    {"PngAfterFile", {"{file}", "--png", "{png}"}, VALID_FILE, 0, "preview written to {dir}/out.png (992 x 758)\nvalid\n", true},
    {"FileAfterDoubleDash", {"--", "{file}"}, VALID_FILE, 0, "...\nwarnings: 0\nvalid\n", false},
    {"ModeBeforeDoubleDash", {"--tree", "--", "{file}"}, VALID_FILE, 0, "...\n  @192 OP_EOF\nvalid\n", false},
    // 1: an invalid model, in every text mode; no picture is written.
    {"SummaryOfInvalid", {"{file}"}, DAMAGED_FILE, 1, "...\nwarnings: 0\n" + damaged_verdict, false},
    {"TreeOfInvalid", {"--tree", "{file}"}, DAMAGED_FILE, 1, damaged_verdict, false},
    {"PngOfInvalid", {"--png", "{png}", "{file}"}, DAMAGED_FILE, 1, "no preview written\n" + damaged_verdict, false},
    {"PngOfInvalidIntoMissingFolder", {"--png", "/nonexistent/out.png", "{file}"}, DAMAGED_FILE, 1,
     "no preview written\n" + damaged_verdict, false},
    // 2: a file that cannot be read or a picture that cannot be created,
    // with the system's reason.
    {"MissingFile", {"/nonexistent/model.pof"}, VALID_FILE, 2,
     "pofinfo: cannot read /nonexistent/model.pof: No such file or directory\n", false},
    {"TreeOfMissingFile", {"--tree", "/nonexistent/model.pof"}, VALID_FILE, 2,
     "pofinfo: cannot read /nonexistent/model.pof: No such file or directory\n", false},
    {"PngOfMissingFile", {"--png", "{png}", "/nonexistent/model.pof"}, VALID_FILE, 2,
     "pofinfo: cannot read /nonexistent/model.pof: No such file or directory\n", false},
    {"FolderAsFile", {"{dir}"}, VALID_FILE, 2, "pofinfo: cannot read {dir}: Is a directory\n", false},
    {"DashAsFile", {"-"}, VALID_FILE, 2, "pofinfo: cannot read -: No such file or directory\n", false},
    {"PngIntoMissingFolder", {"--png", "/nonexistent/out.png", "{file}"}, VALID_FILE, 2,
     "pofinfo: cannot create /nonexistent/out.png: No such file or directory\n", false},
};

void PrintTo(const FileRun& c, std::ostream* os) { *os << c.name; }

class CliFileRun : public ::testing::TestWithParam<FileRun> {};

} // namespace

TEST_P(CliFileRun, StatusAndOutput) {
    const FileRun& c = GetParam();
    const PofinfoRun r = run_pofinfo(c.args, c.input == VALID_FILE ? small_model() : damaged_model());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    const std::string out = with_dir_marked(r.out, r);
    if (c.out.starts_with("..."))
        EXPECT_TRUE(out.ends_with(c.out.substr(3))) << out;
    else
        EXPECT_EQ(out, c.out);
    EXPECT_EQ(!r.png.empty(), c.png);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliFileRun, ::testing::ValuesIn(file_runs),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// Bad arguments: the reason and the usage on standard error, nothing on
// standard output, status 2, and nothing is read or written.
struct UsageError {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

const UsageError usage_errors[] = {
    {"NoArguments", {}, "no file given"},
    {"OnlyAMode", {"--tree"}, "no file given"},
    {"PngNameButNoFile", {"--png", "out.png"}, "no file given"},
    {"PngNamedLikeTheModel", {"--png", "{file}"}, "--png needs a file name ending in .png, not {dir}/model.pof"},
    {"PngWithoutExtension", {"--png", "preview", "{file}"}, "--png needs a file name ending in .png, not preview"},
    {"UnknownOption", {"--bogus", "{file}"}, "unknown option --bogus"},
    {"UnknownShortOptionAfterFile", {"{file}", "-x"}, "unknown option -x"},
    {"PngWithoutName", {"{file}", "--png"}, "--png needs a file name for the preview"},
    {"PngToDash", {"--png", "-", "{file}"}, "--png needs a file name: the preview is not written to standard output"},
    {"PngNamedLikeAnOption", {"--png", "--tree", "{file}"},
     "--png needs a file name for the preview, not --tree (write ./--tree for a file of that name)"},
    {"TwoFiles", {"{file}", "{file}"}, "more than one file: {dir}/model.pof, {dir}/model.pof"},
    {"OptionAfterDoubleDashIsAFile", {"--", "{file}", "--tree"}, "more than one file: {dir}/model.pof, --tree"},
    {"TwoModes", {"--tree", "{file}", "--json"}, "only one of --tree, --json, --png, --gltf and --obj can be given"},
    {"SameModeTwice", {"--tree", "--tree", "{file}"}, "only one of --tree, --json, --png, --gltf and --obj can be given"},
    {"GltfAndObj", {"--gltf", "a.glb", "--obj", "a.obj", "{file}"},
     "only one of --tree, --json, --png, --gltf and --obj can be given"},
    {"PngAndGltf", {"{file}", "--png", "a.png", "--gltf", "a.glb"},
     "only one of --tree, --json, --png, --gltf and --obj can be given"},
    {"GltfWithoutName", {"{file}", "--gltf"}, "--gltf needs a file name for the glTF model"},
    {"ObjWithoutName", {"{file}", "--obj"}, "--obj needs a file name for the OBJ model"},
    {"GltfToDash", {"--gltf", "-", "{file}"}, "--gltf needs a file name: the model is not written to standard output"},
    {"ObjToDash", {"--obj", "-", "{file}"}, "--obj needs a file name: the model is not written to standard output"},
    {"GltfNamedLikeAnOption", {"--gltf", "--obj", "{file}"},
     "--gltf needs a file name for the glTF model, not --obj (write ./--obj for a file of that name)"},
    {"GltfWithOtherExtension", {"--gltf", "model.obj", "{file}"},
     "--gltf needs a file name ending in .glb or .gltf, not model.obj"},
    {"GltfWithoutExtension", {"--gltf", "model", "{file}"}, "--gltf needs a file name ending in .glb or .gltf, not model"},
    {"ObjWithOtherExtension", {"--obj", "model.mtl", "{file}"}, "--obj needs a file name ending in .obj, not model.mtl"},
    {"TexturesAlone", {"--textures", "{dir}", "{file}"}, "--textures goes with --gltf or --obj"},
    {"TexturesWithPng", {"--png", "a.png", "--textures", "{dir}", "{file}"}, "--textures goes with --gltf or --obj"},
    {"TexturesWithoutFolder", {"--gltf", "a.glb", "{file}", "--textures"},
     "--textures needs a folder name for the texture images"},
    {"TexturesTwice", {"--gltf", "a.glb", "--textures", "{dir}", "--textures", "{dir}", "{file}"},
     "--textures can be given once"},
    {"TexturesNamedLikeAnOption", {"--gltf", "a.glb", "--textures", "--obj", "{file}"},
     "--textures needs a folder name for the texture images, not --obj (write ./--obj for a file of that name)"},
    {"HelpWithFile", {"--help", "{file}"}, "--help takes no other arguments"},
    {"ShortHelpWithMode", {"--tree", "-h"}, "-h takes no other arguments"},
    {"VersionWithFile", {"{file}", "--version"}, "--version takes no other arguments"},
};

void PrintTo(const UsageError& c, std::ostream* os) { *os << c.name; }

class CliUsageError : public ::testing::TestWithParam<UsageError> {};

} // namespace

TEST_P(CliUsageError, GoesToStandardErrorWithStatusTwo) {
    const PofinfoRun r = run_pofinfo(GetParam().args, small_model());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(with_dir_marked(r.err, r), "pofinfo: " + GetParam().reason + "\n" + usage);
    EXPECT_EQ(r.files, std::vector<std::string>{"model.pof"});
}

INSTANTIATE_TEST_SUITE_P(Calls, CliUsageError, ::testing::ValuesIn(usage_errors),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Cli, HelpGoesToStandardOutput) {
    const PofinfoRun short_form = run_pofinfo({"-h"});
    const PofinfoRun long_form = run_pofinfo({"--help"});
    for (const PofinfoRun* r : {&short_form, &long_form}) {
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->err, "");
        EXPECT_TRUE(r->out.starts_with(usage)) << r->out;
        for (const char* part : {"--tree", "--json", "--png OUT.png", "--gltf OUT.glb", "--gltf OUT.gltf",
                                 "--obj OUT.obj", "--textures DIR", "tga", "mirroring x", "--version", "verdict",
                                 "Exit status: 0 valid, 1 invalid model, 2 bad arguments, a file that cannot\n"
                                 "be read or written, or a valid model that cannot be exported",
                                 "man pofinfo", "README.md"})
            EXPECT_NE(r->out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(short_form.out, long_form.out);
}

TEST(Cli, VersionNamesTheProgramAndTheFileVersion) {
    const PofinfoRun r = run_pofinfo({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "pofinfo " KEELFORGE_VERSION " (reads POF version 2116)\n");
}

TEST(Cli, FileNamedLikeAnOption) {
    const auto pof = small_model();
    for (const auto& args : std::vector<std::vector<std::string>>{{"--", "-x.pof"}, {"./-x.pof"}, {"--tree", "--", "-x.pof"}}) {
        const PofinfoRun r = run_pofinfo(args, pof, "-x.pof");
        EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
        EXPECT_TRUE(r.out.ends_with("\nvalid\n")) << r.out;
    }
    // Without "--" the name is taken for an option.
    EXPECT_EQ(run_pofinfo({"-x.pof"}, pof, "-x.pof").status, 2);
}

TEST(Cli, JsonAfterTheFile) {
    const PofinfoRun r = run_pofinfo({"{file}", "--json"}, small_model());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], r.folder + "/model.pof");
    EXPECT_EQ(j["valid"], true);
}

TEST(Cli, JsonOfUnreadableFileIsAnErrorDocument) {
    const PofinfoRun r = run_pofinfo({"--json", "/nonexistent/model.pof"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(nlohmann::json::parse(r.out),
              nlohmann::json({{"file", "/nonexistent/model.pof"},
                              {"valid", false},
                              {"error", "cannot read /nonexistent/model.pof: No such file or directory"}}));
}

TEST(Cli, PreviewThatCannotBeWrittenNamesTheReason) {
    const PofinfoRun folder = run_pofinfo({"{file}", "--png", "{dir}/pic.PNG"}, small_model(), "model.pof", {{"pic.PNG/x", {}}});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "");
    EXPECT_EQ(with_dir_marked(folder.out, folder), "pofinfo: cannot create {dir}/pic.PNG: Is a directory\n");

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const PofinfoRun full = run_pofinfo({"--png", "full.png", "{file}"}, small_model(), "model.pof",
                                        {{"full.png", Placed::SYMLINK, "/dev/full"}});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.out, "pofinfo: cannot write full.png: No space left on device\n");
}

namespace {

// A picture or model written over the file read would lose it, whatever
// name the output is given: such a run writes nothing and reads nothing,
// and the model stays as it was.
struct SameFileRun {
    const char* name;
    std::string file_name; // the model's name in the run's folder
    std::vector<Placed> placed;
    std::vector<std::string> args;
    Input input;
    std::string out; // status 2 with this line, or status 0 when empty
};

const SameFileRun same_file_runs[] = {
    {"PngOfItself", "b.png", {}, {"--png", "b.png", "b.png"}, VALID_FILE, "pofinfo: cannot write b.png: it is the input file\n"},
    {"GltfByAnotherPath", "m.glb", {{"sub/keep", {}}}, {"--gltf", "./sub/../m.glb", "{file}"}, VALID_FILE,
     "pofinfo: cannot write ./sub/../m.glb: it is the input file\n"},
    {"GltfThroughSymbolicLink", "model.pof", {{"link.gltf", Placed::SYMLINK, "model.pof"}}, {"--gltf", "link.gltf", "model.pof"},
     VALID_FILE, "pofinfo: cannot write link.gltf: it is the input file\n"},
    {"InputThroughSymbolicLink", "m.obj", {{"alias.pof", Placed::SYMLINK, "m.obj"}}, {"--obj", "m.obj", "alias.pof"},
     VALID_FILE, "pofinfo: cannot write m.obj: it is the input file\n"},
    {"ObjThroughHardLink", "model.pof", {{"hard.OBJ", Placed::HARD_LINK, "model.pof"}}, {"{file}", "--obj", "hard.OBJ"},
     VALID_FILE, "pofinfo: cannot write hard.OBJ: it is the input file\n"},
    // The material file beside the OBJ is a file the run writes too.
    {"MaterialFileOfObj", "ship.mtl", {}, {"--obj", "ship.obj", "ship.mtl"}, VALID_FILE,
     "pofinfo: cannot write ship.mtl: it is the input file\n"},
    // Refused before the model is read: an invalid one gets no verdict.
    {"InvalidModel", "b.png", {}, {"--png", "b.png", "b.png"}, DAMAGED_FILE, "pofinfo: cannot write b.png: it is the input file\n"},
    // Another file with the same bytes is not the input: it is replaced.
    {"CopyOfTheModel", "model.pof", {{"copy.glb", small_model()}}, {"--gltf", "copy.glb", "model.pof"}, VALID_FILE, ""},
};

void PrintTo(const SameFileRun& c, std::ostream* os) { *os << c.name; }

class CliSameFile : public ::testing::TestWithParam<SameFileRun> {};

} // namespace

TEST_P(CliSameFile, InputIsNeverReplaced) {
    const SameFileRun& c = GetParam();
    const auto pof = c.input == VALID_FILE ? small_model() : damaged_model();
    const PofinfoRun r = run_pofinfo(c.args, pof, c.file_name, c.placed);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(r.contents.count(c.file_name));
    EXPECT_EQ(r.contents.at(c.file_name), pof) << "the model was changed";
    if (c.out.empty()) {
        EXPECT_EQ(r.status, 0) << r.out;
        return;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.out);
    std::vector<std::string> files = {c.file_name};
    for (const Placed& p : c.placed) files.push_back(p.name.substr(0, p.name.find('/')));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(r.files, files) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Runs, CliSameFile, ::testing::ValuesIn(same_file_runs),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

struct Picture {
    png_image image{};
    std::vector<uint8_t> rgb;

    explicit Picture(const std::vector<uint8_t>& png) {
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    }
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
    }
};

// Centre of the pixels of one colour in a panel, leaving out the corner
// that holds the axis cross.
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};

enum Hue { RED, GREEN, BLUE, GREY, EDGE_RED };

Spot find(const Picture& p, int panel, Hue hue) {
    const pofinfo::PanelRect r = pofinfo::preview_panel(panel);
    Spot s;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (x < 80 && y > r.height - 80) continue;
            const uint8_t* c = p.at(r.x + x, r.y + y);
            const int red = c[0], green = c[1], blue = c[2];
            bool match = false;
            switch (hue) {
            case RED: match = red > green + 40 && red > blue + 40; break;
            case GREEN: match = green > red + 40 && green > blue + 40; break;
            case BLUE: match = blue > red + 40 && blue > green + 40; break;
            case GREY: match = red > 30 && std::abs(red - green) < 4 && std::abs(red - blue) < 4; break;
            case EDGE_RED: match = red > 180 && green < 120 && blue < 120; break;
            }
            if (!match) continue;
            s.x += x;
            s.y += y;
            ++s.count;
        }
    if (s.count > 0) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}

// Four coloured blocks in subobjects: a grey hull at the origin, a red mast
// above it (model +y), a green yard on the mast reaching out to the right
// (model +x; its offset in the file is relative to the mast) and a blue bow
// ahead (model +z). The scene's axes: x forward, y left, z up.
std::vector<uint8_t> marker_model() {
    CobBuilder cob;
    cob.grou("hull");
    const int32_t hull = cob.last_id();
    cob.polh(cube(0.25f)).mat1(flat_material(0, 0.6f, 0.6f, 0.6f));
    cob.grou("mast", {0, 0, 2}, std::nullopt, hull);
    const int32_t mast = cob.last_id();
    cob.polh(cube_at({0, 0, 2}, 0.25f)).mat1(flat_material(0, 1, 0, 0));
    cob.grou("yard", {0, -2, 2}, std::nullopt, mast);
    cob.polh(cube_at({0, -2, 2}, 0.25f)).mat1(flat_material(0, 0, 1, 0));
    cob.grou("bow", {2, 0, 0}, std::nullopt, hull);
    cob.polh(cube_at({2, 0, 0}, 0.25f)).mat1(flat_material(0, 0, 0, 1));
    return convert(cob.end().bytes());
}

} // namespace

TEST(CliPreview, WritesAPngOfTheExpectedSize) {
    const auto pof = convert(rich_scene());
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, pof);
    EXPECT_EQ(r.status, 0) << r.err;
    const pofinfo::ImageSize size = pofinfo::preview_size(pofread::parse(pof));
    EXPECT_EQ(size.width, 992);
    EXPECT_EQ(size.height, 758);
    EXPECT_NE(r.out.find("(992 x 758)"), std::string::npos) << r.out;
    const Picture picture(r.png);
    ASSERT_FALSE(picture.rgb.empty()) << "not a readable PNG";
    EXPECT_EQ(picture.image.width, 992u);
    EXPECT_EQ(picture.image.height, 758u);
}

// The title gives the radius that the summary prints, from the header. The
// small model's triangle spans a sphere of radius 14.1 only, which sets the
// panels' scale; its header says 20.
TEST(CliPreview, TitleGivesTheHeaderRadius) {
    EXPECT_EQ(pofinfo::preview_title(pofread::parse(small_model())),
              "model radius 20.000 -- drawn: detail level 0, 1 subobject, 1 triangle");
    for (const auto& pof : {convert(rich_scene()), example_pof()}) {
        const PofinfoRun r = run_pofinfo({"{file}"}, pof);
        const std::string line = "\nmodel: radius ";
        const size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t from = at + line.size();
        const std::string radius = r.out.substr(from, r.out.find(',', from) - from);
        const std::string title = pofinfo::preview_title(pofread::parse(pof));
        EXPECT_TRUE(title.starts_with("model radius " + radius + " -- drawn: ")) << title << " / " << radius;
    }
}

TEST(CliPreview, LegendGrowsWithTheTextures) {
    // Six textures and one texture number without entry: two legend rows
    // of four instead of one.
    CobBuilder cob;
    Polh o = cube();
    for (size_t f = 0; f < 6; ++f) o.faces[f].material = static_cast<uint16_t>(f);
    cob.polh(o);
    for (uint16_t t = 0; t < 6; ++t) cob.mat1(textured_material(t, "t" + std::to_string(t) + ".bmp"));
    cob.polh(triangle({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 8)); // a texture number without entry
    const pofread::Model m = pofread::parse(convert(cob.end().bytes()));
    ASSERT_TRUE(m.ok) << m.problem;
    EXPECT_EQ(pofinfo::preview_size(m).height, 758 + 14);
}

TEST(CliPreview, ModelIsRightWayUpWithPartsInPlace) {
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, marker_model());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Picture p(r.png);
    ASSERT_FALSE(p.rgb.empty());

    // Nearer blocks hide farther ones, so each view measures against a block
    // it can see in line with the hull.
    // Front view, from +z (the bow hides the hull): up is up, and the
    // model's right (+x) is on the viewer's left.
    {
        const Spot bow = find(p, 0, BLUE), mast = find(p, 0, RED), yard = find(p, 0, GREEN);
        ASSERT_GT(bow.count, 20);
        ASSERT_GT(mast.count, 20);
        ASSERT_GT(yard.count, 20);
        EXPECT_LT(mast.y, bow.y - 30);
        EXPECT_NEAR(mast.x, bow.x, 3);
        EXPECT_NEAR(yard.y, mast.y, 3); // the yard hangs on the mast, not at its own offset alone
        EXPECT_LT(yard.x, mast.x - 30);
    }
    // Right side, from +x (the yard hides the mast): forward (+z) to the right, up is up.
    {
        const Spot hull = find(p, 1, GREY), yard = find(p, 1, GREEN), bow = find(p, 1, BLUE);
        ASSERT_GT(hull.count, 20);
        ASSERT_GT(bow.count, 20);
        EXPECT_GT(bow.x, hull.x + 30);
        EXPECT_NEAR(bow.y, hull.y, 3);
        EXPECT_LT(yard.y, hull.y - 30);
        EXPECT_NEAR(yard.x, hull.x, 3);
    }
    // Top, from +y (the mast hides the hull): forward up, the model's right on the right.
    {
        const Spot mast = find(p, 2, RED), yard = find(p, 2, GREEN), bow = find(p, 2, BLUE);
        ASSERT_GT(mast.count, 20);
        EXPECT_LT(bow.y, mast.y - 30);
        EXPECT_NEAR(bow.x, mast.x, 3);
        EXPECT_GT(yard.x, mast.x + 30);
        EXPECT_NEAR(yard.y, mast.y, 3);
    }
}

TEST(CliPreview, ShieldPanelShowsOpenEdgesInRed) {
    auto open = convert(CobBuilder().grou("hull").polh(cube()).grou("shield").polh(triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}))
                            .end().bytes());
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, open);
    ASSERT_EQ(r.status, 0);
    const Picture p(r.png);
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_GT(find(p, 4, EDGE_RED).count, 50);

    const PofinfoRun closed = run_pofinfo({"--png", "{png}", "{file}"}, convert(rich_scene()));
    const Picture q(closed.png);
    ASSERT_FALSE(q.rgb.empty());
    EXPECT_EQ(find(q, 4, EDGE_RED).count, 0);
}
