// The options around a conversion: help, version, another output file, a
// quiet run, the usage errors they bring, and a report nobody reads.
#include "support/cob_builder.h"
#include "support/cob_report.h"
#include "base/keelforge.h"
#include "support/limit_scenes.h"
#include "support/run_binary.h"
#include "model/large_scenes.h"
#include "pofread/pofread.h"
#include "base/version.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kft;

namespace {

// Without any option the usage line is the old one. Once an option appears, the usage names -q and
// -o.
const std::string legacy_usage = "Usage: keelforge file.cob\nKeelforge2 Version 0.01 10-23-99\n\n Done...\n";
const std::string options_usage =
    "Usage: keelforge [-q] [-o OUT.pof] file.cob\nKeelforge2 Version 0.01 10-23-99\n\n Done...\n";

// One group, one triangle and one flat red material: enough for a run to write a model.
std::vector<uint8_t> small_scene() {
    return CobBuilder()
        .grou("hull")
        .polh(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))
        .mat1(flat_material(0, 1, 0, 0))
        .end()
        .bytes();
}

// A plain run of the same scene: what every option keeps.
const RunResult& plain_run() {
    // A static local, so the plain run happens once, on the first call, and every test compares
    // against the same result.
    static const RunResult r = run_keelforge(small_scene());
    return r;
}

} // namespace

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const RunResult r = run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{option});
        EXPECT_EQ(r.status, 0);
        // The first 45 characters are the usage line, its newline and the space that opens the
        // next line.
        EXPECT_EQ(r.stdout_text.substr(0, 45), "Usage: keelforge [-q] [-o OUT.pof] file.cob\n ");
        for (const char* part : {"-o OUT.pof", "-q, --quiet", "--version", "test.pof", "Exit status: 0 when the model "
                                                                                      "(every model, with -d) was written",
                                 "man -l docs/man/keelforge.1", "-d DIR", "--json",
                                 "README.md", "./NAME"})
            EXPECT_NE(r.stdout_text.find(part), std::string::npos) << part;
        EXPECT_TRUE(r.files.empty());
    }
    const RunResult r = run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{"--version"});
    EXPECT_EQ(r.status, 0);
    // The version line carries the build's version and the POF version written.
    EXPECT_EQ(r.stdout_text, std::string("keelforge ") + KEELFORGE_VERSION + " (writes POF version 2116)\n");
    EXPECT_TRUE(r.files.empty());
}

TEST(CommandLine, UsageErrors) {
    // Without the options the usage text is the one it always was; a problem
    // with an option is named on a line of its own before the usage.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{}, legacy_usage},
        {{"scene.cob", "scene.cob"}, legacy_usage},
        {{"-q"}, options_usage},
        {{"--quiet"}, options_usage},
        {{"--"}, options_usage},
        {{"-o", "out.pof"}, options_usage},
        {{"-q", "scene.cob", "scene.cob"}, options_usage},
        {{"scene.cob", "--", "scene.cob"}, options_usage},
        {{"-o"}, "keelforge: -o needs a file name\n" + options_usage},
        {{"scene.cob", "-o"}, "keelforge: -o needs a file name\n" + options_usage},
        {{"-o", "a.pof", "-o", "b.pof", "scene.cob"}, "keelforge: -o given twice\n" + options_usage},
        {{"-o", "-", "scene.cob"},
         "keelforge: -o needs a file name: the model is not written to standard output\n" + options_usage},
        {{"-o", "-q", "scene.cob"},
         "keelforge: -o needs a file name, not -q (write ./-q for a file of that name)\n" + options_usage},
        {{"-x", "scene.cob"}, "keelforge: unknown option -x\n" + options_usage},
        {{"scene.cob", "--verbose"}, "keelforge: unknown option --verbose\n" + options_usage},
    };
    // Each argument is shown in brackets, so an empty list or an argument with spaces stays
    // readable in a failure.
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        const RunResult r = run_keelforge(small_scene(), "scene.cob", c.args);
        EXPECT_EQ(r.stdout_text, c.expected);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.files.empty());
    }
}

// -o writes only the named file, with the same bytes as the plain run's test.pof.
TEST(CommandLine, OutputNamesTheFileWritten) {
    ASSERT_EQ(plain_run().status, 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", "ship.pof", "scene.cob"},
                                                  std::vector<std::string>{"-q", "-o", "ship.pof", "scene.cob"},
                                                  std::vector<std::string>{"-o", "ship.pof", "--quiet", "scene.cob"}}) {
        SCOPED_TRACE(args.size());
        const RunResult r = run_keelforge(small_scene(), "scene.cob", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.files, std::vector<std::string>{"ship.pof"}); // no test.pof, no temporary file
        EXPECT_EQ(r.contents.at("ship.pof"), *plain_run().pof);
        // The two quiet cases are exactly the four-argument ones.
        const bool quiet = args.size() == 4;
        EXPECT_EQ(r.stdout_text, quiet ? "" : plain_run().stdout_text);
    }
}

// Options after the scene, and a scene after "--", work as they do before it.
TEST(CommandLine, OptionsMayFollowTheScene) {
    ASSERT_EQ(plain_run().status, 0);
    const struct {
        std::vector<std::string> args;
        bool quiet;
    } cases[] = {
        {{"scene.cob", "-q", "-o", "ship.pof"}, true},
        {{"-o", "ship.pof", "scene.cob", "--quiet"}, true},
        {{"scene.cob", "-o", "ship.pof"}, false},
        {{"-o", "ship.pof", "--", "scene.cob"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const RunResult r = run_keelforge(small_scene(), "scene.cob", c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.files, std::vector<std::string>{"ship.pof"});
        EXPECT_EQ(r.contents.at("ship.pof"), *plain_run().pof);
        EXPECT_EQ(r.stdout_text, c.quiet ? "" : plain_run().stdout_text);
    }
}

// Whatever names the output, a run never writes over the scene it reads: it
// refuses before reading anything, and the scene stays as it was.
TEST(CommandLine, OutputThatIsTheInputIsRefused) {
    const std::vector<uint8_t> scene = small_scene();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"the same name", {"-o", "scene.cob", "scene.cob"}, " Error: cannot write scene.cob: it is the input file"},
        {"another relative path", {"-q", "-o", "./sub/../scene.cob", "scene.cob"},
         "scene.cob: Error: cannot write ./sub/../scene.cob: it is the input file\n"},
        {"a symbolic link", {"scene.cob", "-o", "soft.cob"}, " Error: cannot write soft.cob: it is the input file"},
        {"a hard link", {"-o", "hard.cob", "scene.cob"}, " Error: cannot write hard.cob: it is the input file"},
        {"the default output", {"test.pof"}, " Error: cannot write test.pof: it is the input file"},
        {"a link read, the file written", {"-o", "scene.cob", "soft.cob"},
         " Error: cannot write scene.cob: it is the input file"},
    };
    // Each case gets a fresh folder holding the scene, a test.pof copy of it, a folder sub, a
    // symbolic link and a hard link to the scene.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        write_file(folder / "scene.cob", scene);
        write_file(folder / "test.pof", scene);
        std::filesystem::create_directory(folder / "sub");
        std::filesystem::create_symlink("scene.cob", folder / "soft.cob");
        std::filesystem::create_hard_link(folder / "scene.cob", folder / "hard.cob");
        std::string cmd = "cd " + shell_quote(folder.path().string()) + " && " + shell_quote(KEELFORGE_BINARY);
        for (const std::string& a : c.args) cmd += " " + shell_quote(a);
        // Standard error is sent into the same file, so any message printed there would change the
        // compared text.
        const int raw = std::system((cmd + " > out.txt 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(read_text(folder / "out.txt"), c.expected);
        EXPECT_EQ(read_file(folder / "scene.cob"), scene);
        EXPECT_EQ(read_file(folder / "test.pof"), scene);
        // The folder's entries must be unchanged except for out.txt: no model and no temporary
        // file.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"hard.cob", "out.txt", "scene.cob", "soft.cob", "sub",
                                                              "test.pof"}));
    }
}

// "File not found" is for a file that does not exist; any other reason the
// input cannot be opened is named.
TEST(CommandLine, InputThatCannotBeOpened) {
    // A name of 300 characters passes common file-name limits. "scene.cob/inner.cob" treats a
    // regular file as a folder. Both give an open error other than "not found".
    const std::string long_name(300, 'n');
    // The banner and the scene's name, as for a folder given as the scene.
    auto head = [](const std::string& path) { return " Keelforge2 Version 0.01 10-23-99\n Processing " + path + "\n\n"; };
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"missing.cob", "File not found\n\n Done...\n"},
        {long_name + ".cob", head(long_name + ".cob") + " Error: cannot read the input file: File name too long"},
        {"scene.cob/inner.cob", head("scene.cob/inner.cob") + " Error: cannot read the input file: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 20));
        // Each path is passed as the scene while the folder holds only scene.cob.
        const RunResult r = run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.stdout_text, c.expected);
        EXPECT_TRUE(r.files.empty());
    }
}

// The model's folder is missing, so writing fails after reading. The message must be the last
// output.
TEST(CommandLine, OutputInAFolderThatDoesNotExist) {
    const RunResult r =
        run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{"-o", "no/such/ship.pof", "scene.cob"});
    EXPECT_EQ(r.status, 1);
    const std::string message = " Error: cannot write no/such/ship.pof: No such file or directory";
    ASSERT_GE(r.stdout_text.size(), message.size());
    EXPECT_EQ(r.stdout_text.substr(r.stdout_text.size() - message.size()), message);
    EXPECT_TRUE(r.files.empty());
}

// Quiet prints nothing on success. On failure it prints one line: the scene as given, a colon and
// the error.
TEST(CommandLine, QuietPrintsOnlyTheErrorLine) {
    const struct {
        std::vector<uint8_t> scene;
        std::vector<std::string> args;
        std::string expected;
        int status;
    } cases[] = {
        {small_scene(), {"-q", "scene.cob"}, "", 0},
        {small_scene(), {"--quiet", "scene.cob"}, "", 0},
        // The error line names the scene (as given) and ends its line.
        {small_scene(), {"-q", "missing.cob"}, "missing.cob: File not found\n", 1},
        {small_scene(), {"-q", "./scene.cob/"}, "./scene.cob/: Error: cannot read the input file: Not a directory\n", 1},
        {CobBuilder().end(-1).bytes(), {"-q", "scene.cob"}, "scene.cob: Error: negative chunk data size\n", 1},
        {CobBuilder('A').end().bytes(), {"-q", "scene.cob"},
         "scene.cob: Error: the input file needs to be in the bin format.\n", 1},
        {limit_scene_bytes("faces", kf::POLY_MAX + 1), {"scene.cob", "-q"},
         "scene.cob: Error: Polygons > POLY_MAX\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const RunResult r = run_keelforge(c.scene, "scene.cob", c.args);
        EXPECT_EQ(r.stdout_text, c.expected);
        EXPECT_EQ(r.status, c.status);
        // A quiet success must write the same model as the plain run.
        if (c.status == 0) EXPECT_EQ(r.pof, plain_run().pof);
        else EXPECT_TRUE(r.files.empty());
    }
}

TEST(CommandLine, SceneNamedLikeAnOption) {
    // Given as "./--help", the file is read as a scene and not taken as the help option.
    const RunResult r = run_keelforge(small_scene(), "--help", std::vector<std::string>{"./--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout_text.substr(0, run_head("./--help").size()), run_head("./--help"));
    EXPECT_EQ(r.pof, plain_run().pof);
}

// The report of a large scene runs far past any pipe's buffer; when nobody
// reads it, the model is still written whole and the run succeeds.
TEST(CommandLine, ReportToAClosedPipe) {
    const TempFolder folder;
    // One report line per face: some 400 KB of report.
    CobBuilder cob;
    // 15000 triangles give 15000 polygons in the model checked below.
    cob.polh(kfm::triangle_band(15000)).mat1(flat_material(0, 0, 0, 1)).end();
    write_file(folder / "scene.cob", cob.bytes());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the pipe's read end closed, every write of the report fails. The run must still exit
    // normally and not be ended by a signal.
    close(fds[0]); // nobody will read
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(120);
        dup2(fds[1], STDOUT_FILENO);
        execl(KEELFORGE_BINARY, KEELFORGE_BINARY, "scene.cob", static_cast<char*>(nullptr));
        _exit(121);
    }
    close(fds[1]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // The model must parse whole, with one subobject holding every polygon.
    const pofread::Model model = pofread::parse(read_file(folder / "test.pof"));
    EXPECT_TRUE(model.ok) << model.problem;
    ASSERT_EQ(model.subobjects.size(), 1u);
    EXPECT_EQ(model.subobjects[0].polygons.size(), 15000u);
}

// An output that is not a regular file is written into, not replaced: a
// device stays a device. A folder cannot take a model.
TEST(CommandLine, OutputThatIsNoRegularFile) {
    // /dev/null is written into. It must still be a character device afterwards, and no file
    // appears in the folder.
    RunResult r = run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{"-q", "-o", "/dev/null", "scene.cob"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_TRUE(r.files.empty());
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A folder as the output fails with the system's reason.
    r = run_keelforge(small_scene(), "scene.cob", std::vector<std::string>{"-q", "-o", ".", "scene.cob"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_text, "scene.cob: Error: cannot write .: Is a directory\n");
    EXPECT_TRUE(r.files.empty());
}

// Formats other than COB and glTF are read by keelforge-import, a program
// beside keelforge; a keelforge copied without it says so in one line.
TEST(CommandLine, ImportProgramMissing) {
    const TempFolder folder;
    // The binary is copied alone, so there is no keelforge-import beside it.
    std::filesystem::copy_file(KEELFORGE_BINARY, folder / "keelforge");
    write_file(folder / "a.obj", std::vector<uint8_t>{'v', ' ', '0', ' ', '0', ' ', '0', '\n'});
    const std::string cmd = "cd " + shell_quote(folder.path().string()) + " && ./keelforge -q --import a.obj > out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // The missing import program gives a single quiet error line and status 1.
    EXPECT_EQ(read_text(folder / "out.txt"), "a.obj: Error: cannot read the scene: keelforge-import, which reads formats "
                                              "other than COB and glTF, is not installed beside keelforge\n");
}
