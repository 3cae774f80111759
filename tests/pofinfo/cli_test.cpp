// The pofinfo program run as a user would run it: its arguments, its exit
// status, where its output goes, files it cannot read or write, and the
// input it never writes over. (What each mode prints is tested in its
// feature's folder: report/, preview/, export/ and diff/.)
#include "pofinfo/support/fixtures.h"

#include "base/version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

using namespace kft;
using namespace pft;

namespace {

// Alias for the usage text from the fixtures, which follows the reason line on standard error
// after a bad argument and which the help output must start with.
const std::string& usage = usage_lines;

// The verdict the damaged model gets: the whole output in tree mode and the last line in the other
// text modes; the expected version matches the one --version names.
const std::string damaged_verdict = "invalid: at byte 4 (0x4): format version 7, expected 2116\n";

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    // The search resumes at at + with.size(), just past the inserted text, so text brought in by a
    // replacement is never searched again; e.g. replacing "/tmp/r1" by "{dir}" in
    // "/tmp/r1/model.pof, /tmp/r1/model.pof" gives "{dir}/model.pof, {dir}/model.pof".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}

// The run's own folder written as "{dir}", so that expected texts can name it.
std::string with_dir_marked(std::string text, const PofinfoRun& r) {
    // The text comes by value, so the caller's copy of the run's output stays unmarked.
    replace_all(text, r.folder, "{dir}");
    return text;
}

// Picks the model a run is given: small_model() or damaged_model().
enum Input { VALID_FILE, DAMAGED_FILE };

// A run that gets past its arguments. All output goes to standard output;
// the text modes end with the verdict or with one error line.
struct FileRun {
    const char* name;
    std::vector<std::string> args;
    Input input;
    int status;
    // For example "...\nwarnings: 0\nvalid\n" only requires the output to end with its last two
    // lines, so long summaries need not be spelled out.
    std::string out; // all of standard output, or its end when it starts with "..."
    // Compared with whether the run's png bytes are non-empty.
    bool png;        // whether the picture is written to {png}
};

// Rows are grouped by exit status. An invalid model gives status 1 and "no preview written" even
// when the picture's folder is missing, so the verdict comes before any attempt to create the
// picture. Status 2 marks failures of the system, and the system's reason is kept in the line.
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

// Found by argument-dependent lookup, so gtest names a failing case by its name rather than
// dumping the struct's bytes.
void PrintTo(const FileRun& c, std::ostream* os) { *os << c.name; }

// Holds no state; it only gives the parameter type to the parameterized tests below.
class CliFileRun : public ::testing::TestWithParam<FileRun> {};

} // namespace

TEST_P(CliFileRun, StatusAndOutput) {
    const FileRun& c = GetParam();
    // The invalid rows run on the damaged model; every other row runs on the small valid one.
    const PofinfoRun r = run_pofinfo(c.args, c.input == VALID_FILE ? small_model() : damaged_model());
    EXPECT_EQ(r.status, c.status);
    // Every row, failures included, writes only to standard output, so standard error stays empty.
    EXPECT_EQ(r.err, "");
    const std::string out = with_dir_marked(r.out, r);
    // A leading "..." means only what follows the three dots must end the output.
    if (c.out.starts_with("..."))
        EXPECT_TRUE(out.ends_with(c.out.substr(3))) << out;
    else
        EXPECT_EQ(out, c.out);
    // The picture exists exactly for the rows that say so, so a status-1 or status-2 run never
    // leaves one.
    EXPECT_EQ(!r.png.empty(), c.png);
}

// Each instance is named by its case name, so names in the table must be unique and usable as
// gtest test names.
INSTANTIATE_TEST_SUITE_P(Runs, CliFileRun, ::testing::ValuesIn(file_runs),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// Bad arguments: the reason and the usage on standard error, nothing on
// standard output, status 2, and nothing is read or written.
struct UsageError {
    const char* name;
    std::vector<std::string> args;
    // The line expected after "pofinfo: " on standard error, before the usage text.
    std::string reason;
};

// A second mode is refused even when it repeats the first. After "--" an option-like word counts
// as a second file. A --png name taken from the model's own path fails on its extension.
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

// Lets gtest report a failing case by its name only.
void PrintTo(const UsageError& c, std::ostream* os) { *os << c.name; }

class CliUsageError : public ::testing::TestWithParam<UsageError> {};

} // namespace

TEST_P(CliUsageError, GoesToStandardErrorWithStatusTwo) {
    const PofinfoRun r = run_pofinfo(GetParam().args, small_model());
    EXPECT_EQ(r.status, 2);
    // A usage error prints nothing on standard output, whichever mode was asked for.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(with_dir_marked(r.err, r), "pofinfo: " + GetParam().reason + "\n" + usage);
    // Only the model placed by the run is in its folder, so a refused call writes no file, not
    // even a partial one.
    EXPECT_EQ(r.files, std::vector<std::string>{"model.pof"});
}

INSTANTIATE_TEST_SUITE_P(Calls, CliUsageError, ::testing::ValuesIn(usage_errors),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Cli, HelpGoesToStandardOutput) {
    const PofinfoRun short_form = run_pofinfo({"-h"});
    const PofinfoRun long_form = run_pofinfo({"--help"});
    // Both spellings are checked against the same rules through one loop over pointers.
    for (const PofinfoRun* r : {&short_form, &long_form}) {
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->err, "");
        EXPECT_TRUE(r->out.starts_with(usage)) << r->out;
        // Each piece must appear somewhere in the help, including the exit-status paragraph with
        // its exact line break.
        for (const char* part : {"--tree", "--json", "--png OUT.png", "--gltf OUT.glb", "--gltf OUT.gltf",
                                 "--obj OUT.obj", "--textures DIR", "tga", "mirroring x", "--version", "verdict",
                                 "Exit status: 0 valid, 1 invalid model, 2 bad arguments, a file that cannot\n"
                                 "be read or written, or a valid model that cannot be exported",
                                 "man pofinfo", "README.md"})
            EXPECT_NE(r->out.find(part), std::string::npos) << part;
    }
    // The two spellings print the same text.
    EXPECT_EQ(short_form.out, long_form.out);
}

TEST(Cli, VersionNamesTheProgramAndTheFileVersion) {
    const PofinfoRun r = run_pofinfo({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // KEELFORGE_VERSION must expand to a string literal for this concatenation to compile.
    EXPECT_EQ(r.out, "pofinfo " KEELFORGE_VERSION " (reads POF version 2116)\n");
}

TEST(Cli, FileNamedLikeAnOption) {
    const auto pof = small_model();
    // Three ways to reach a file whose name begins with "-": after "--", behind "./", and after a
    // mode followed by "--".
    for (const auto& args : std::vector<std::vector<std::string>>{{"--", "-x.pof"}, {"./-x.pof"}, {"--tree", "--", "-x.pof"}}) {
        // The third argument names the model's file in the run's folder.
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
    // The whole of standard output must parse as one JSON document, so nothing else may be printed
    // beside it.
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // The file is named by its full path, the run's folder followed by "/model.pof".
    EXPECT_EQ(j["file"], r.folder + "/model.pof");
    EXPECT_EQ(j["valid"], true);
}

TEST(Cli, JsonOfUnreadableFileIsAnErrorDocument) {
    const PofinfoRun r = run_pofinfo({"--json", "/nonexistent/model.pof"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    // An unreadable file still gets a JSON document on standard output, with status 2 and the
    // system's reason in "error", rather than a line on standard error.
    EXPECT_EQ(nlohmann::json::parse(r.out),
              nlohmann::json({{"file", "/nonexistent/model.pof"},
                              {"valid", false},
                              {"error", "cannot read /nonexistent/model.pof: No such file or directory"}}));
}

TEST(Cli, PreviewThatCannotBeWrittenNamesTheReason) {
    // The placed entry "pic.PNG/x" makes pic.PNG a folder; the upper-case extension passes the
    // name check, so the failure comes from creating the file.
    const PofinfoRun folder = run_pofinfo({"{file}", "--png", "{dir}/pic.PNG"}, small_model(), "model.pof", {{"pic.PNG/x", {}}});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "");
    EXPECT_EQ(with_dir_marked(folder.out, folder), "pofinfo: cannot create {dir}/pic.PNG: Is a directory\n");

    // Without /dev/full the part for a failed write cannot be staged, so only the creation part
    // runs.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // full.png is a symbolic link to /dev/full, so it opens but every write fails, and the message
    // says "write" rather than "create".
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
    // A non-empty line means status 2 with exactly this output; an empty one means the run
    // succeeds.
    std::string out; // status 2 with this line, or status 0 when empty
};

// Sameness goes by the file reached, not by its name or bytes: another spelling of the path,
// symbolic and hard links, an upper-case extension and the OBJ's material file are all refused,
// while a byte-for-byte copy is replaced.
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
    // Refused runs are also tried on the damaged model, to show the refusal comes before reading.
    const auto pof = c.input == VALID_FILE ? small_model() : damaged_model();
    const PofinfoRun r = run_pofinfo(c.args, pof, c.file_name, c.placed);
    EXPECT_EQ(r.err, "");
    // ASSERT stops here when the model is gone, so the at() below cannot throw.
    ASSERT_TRUE(r.contents.count(c.file_name));
    // The model's bytes must be unchanged in every case, the successful copy case included.
    EXPECT_EQ(r.contents.at(c.file_name), pof) << "the model was changed";
    if (c.out.empty()) {
        EXPECT_EQ(r.status, 0) << r.out;
        return;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.out);
    std::vector<std::string> files = {c.file_name};
    // Only the top-level entry of a placed name counts, so "sub/keep" adds "sub".
    for (const Placed& p : c.placed) files.push_back(p.name.substr(0, p.name.find('/')));
    // Sorted so that the comparison does not depend on the order of entries in the table.
    std::sort(files.begin(), files.end());
    // No file other than the model and the placed ones appears after a refused run.
    EXPECT_EQ(r.files, files) << "a file was written";
}

// Names each instance after its case, as for the other tables.
INSTANTIATE_TEST_SUITE_P(Runs, CliSameFile, ::testing::ValuesIn(same_file_runs),
                         [](const auto& p) { return std::string(p.param.name); });
