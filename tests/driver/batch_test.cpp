// keelforge -d DIR SCENE...: many scenes at once, each model byte for byte
// what a single run writes, one line per scene and a closing count; and
// --json, one document per scene whose facts agree with the plain report.
#include "base/keelforge.h"
#include "support/cob_builder.h"
#include "support/files.h"
#include "support/limit_scenes.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kft;

namespace {

// A scene to place in the run's folder: its file name there and its bytes.
struct Scene {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Good and bad scenes: converting ones, a limit broken, a text COB, a glTF
// file (with --import only), a missing file.
std::vector<Scene> scene_table() {
    // faces.cob is one face over POLY_MAX, so it always fails. twin.cob holds the text form of the
    // dwarf scene, and tri.cob is a one-triangle scene with no material.
    return {
        {"ship.cob", read_file(std::string(KEELFORGE_SOURCE_DIR) + "/examples/ship.cob")},
        {"molecule.cob", read_real_scene("molecule.cob")},
        {"spider.cob", read_real_scene("spider_4_3.cob")},
        {"faces.cob", limit_scene_bytes("faces", kf::POLY_MAX + 1)},
        {"twin.cob", read_real_scene("dwarf_ascii.cob")},
        {"tri.cob", CobBuilder().grou("hull").polh(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})).end().bytes()},
    };
}

// Runs keelforge with `args` in a fresh folder holding `scenes` and an empty
// folder "out"; keeps the output, the status and every file under out/.
struct BatchRun {
    // text is standard output. status stays -1 when the shell did not exit normally. outputs maps
    // each file name under out/ to its bytes.
    std::string text;
    int status = -1;
    std::map<std::string, std::vector<uint8_t>> outputs;
};

// Each argument is shell-quoted, and standard output and standard error go to files in the folder.
// Any text on standard error fails the calling test.
BatchRun run_batch(const std::vector<Scene>& scenes, const std::vector<std::string>& args) {
    const TempFolder folder;
    for (const Scene& s : scenes) write_file(folder / s.name, s.bytes);
    std::filesystem::create_directory(folder / "out");
    std::string cmd = "cd " + shell_quote(folder.path().string()) + " && " + shell_quote(KEELFORGE_BINARY);
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    const int raw = std::system((cmd + " > stdout.txt 2> stderr.txt").c_str());
    BatchRun r;
    // A run ended by a signal gives -1, which no test expects.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.text = read_text(folder / "stdout.txt");
    EXPECT_EQ(read_text(folder / "stderr.txt"), "");
    // The models are read here, before the run's folder goes out of scope.
    for (const auto& e : std::filesystem::directory_iterator(folder / "out"))
        r.outputs[e.path().filename().string()] = read_file(e.path().string());
    return r;
}

// Splits at each '\n' and drops any text after the last one. So "a\nb" gives {"a"}, and an empty
// text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Batch lines come in the order the scenes finish, so both sides are sorted before they are
// compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Each scene's line and model are those of a single run of the same scene.
TEST(Batch, EveryModelAndLineIsASingleRunsOwn) {
    const std::vector<Scene> scenes = scene_table();
    // Four batches: plain and --import, each with one and with three jobs. Each batch gets every
    // scene plus missing.cob, and status 1 follows from missing.cob alone.
    for (const bool import : {false, true})
        for (const char* jobs : {"1", "3"}) {
            SCOPED_TRACE(std::string(import ? "--import" : "plain") + ", -j " + jobs);
            std::vector<std::string> args = {"-j", jobs, "-d", "out"};
            if (import) args.push_back("--import");
            for (const Scene& s : scenes) args.push_back(s.name);
            args.push_back("missing.cob");
            const BatchRun batch = run_batch(scenes, args);
            EXPECT_EQ(batch.status, 1);

            std::vector<std::string> expected;
            size_t converted = 0;
            for (const Scene& s : scenes) {
                // The output name drops the four characters of ".cob": tri.cob gives out/tri.pof.
                // substr(4) strips "out/" to get the key in outputs.
                const std::string out = "out/" + s.name.substr(0, s.name.size() - 4) + ".pof";
                std::vector<std::string> single_args = {"-q", "-o", "single.pof"};
                if (import) single_args.push_back("--import");
                single_args.push_back(s.name);
                // A quiet single run of the same scene is the reference. Its status decides
                // whether the batch line is "NAME: ok out/NAME.pof" and a model matching the
                // single run's, or the single run's error line with no model.
                const RunResult single = run_keelforge(s.bytes, s.name, single_args);
                if (single.status == 0) {
                    ++converted;
                    expected.push_back(s.name + ": ok " + out);
                    ASSERT_EQ(batch.outputs.count(out.substr(4)), 1u) << s.name;
                    EXPECT_EQ(batch.outputs.at(out.substr(4)), single.contents.at("single.pof")) << s.name;
                } else {
                    // The single run's quiet output is its error line plus a newline. The newline
                    // is cut because lines_of drops newlines.
                    expected.push_back(single.stdout_text.substr(0, single.stdout_text.size() - 1));
                    EXPECT_EQ(batch.outputs.count(out.substr(4)), 0u) << s.name;
                }
            }
            expected.push_back("missing.cob: File not found");
            // Lines come as the scenes finish, the count last.
            std::vector<std::string> lines = lines_of(batch.text);
            ASSERT_FALSE(lines.empty());
            // The count includes missing.cob. With 6 scenes and 4 converted, the line reads "7
            // scenes: 4 converted, 3 failed".
            EXPECT_EQ(lines.back(), std::to_string(scenes.size() + 1) + " scenes: " + std::to_string(converted) +
                                        " converted, " + std::to_string(scenes.size() + 1 - converted) + " failed");
            lines.pop_back();
            EXPECT_EQ(sorted(lines), sorted(expected));
        }
}

// Quiet prints b.cob's error line only, with no ok line and no count line, yet a.cob's model is
// still written. A single good scene gets the singular "1 scene".
TEST(Batch, QuietPrintsTheFailuresOnly) {
    const std::vector<Scene> scenes = {{"a.cob", read_real_scene("molecule.cob")},
                                       {"b.cob", limit_scene_bytes("faces", kf::POLY_MAX + 1)}};
    const BatchRun r = run_batch(scenes, {"-q", "-d", "out", "a.cob", "b.cob"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text, "b.cob: Error: Polygons > POLY_MAX\n");
    EXPECT_EQ(r.outputs.size(), 1u);
    const BatchRun good = run_batch(scenes, {"-d", "out", "a.cob"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.text, "a.cob: ok out/a.pof\n1 scene: 1 converted, 0 failed\n");
}

// Each case fails with one message and writes no model. Two inputs that map to the same output
// count as a clash whether the paths differ only by "./" or the inputs have different extensions.
// -d must name an existing folder.
TEST(Batch, RefusedBeforeAnyWork) {
    const std::vector<Scene> scenes = {{"a.cob", read_real_scene("molecule.cob")}, {"a.glb", {1, 2, 3}}};
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-d", "out", "a.cob", "./a.cob"}, "keelforge: a.cob and ./a.cob would both write out/a.pof\n"},
        {{"-d", "out", "a.cob", "a.glb"}, "keelforge: a.cob and a.glb would both write out/a.pof\n"},
        {{"-d", "nowhere", "a.cob"}, "keelforge: -d needs an existing folder: nowhere: No such file or directory\n"},
        {{"-d", "a.cob", "a.cob"}, "keelforge: -d needs an existing folder: a.cob: Not a directory\n"},
    };
    // A fresh folder per case, so an earlier case's output cannot hide a later one's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const BatchRun r = run_batch(scenes, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.text, c.expected);
        EXPECT_TRUE(r.outputs.empty());
    }
}

// The JSON document's facts are the plain report's: counts against the
// report's own lines, the error against the plain run's error line.
TEST(Json, AgreesWithThePlainReport) {
    // Each scene is run twice, plain and with --json. Both runs must end alike and write the same
    // model, and the JSON must be valid and fill exactly one line.
    for (const Scene& s : scene_table()) {
        SCOPED_TRACE(s.name);
        const RunResult plain = run_keelforge(s.bytes, s.name);
        const RunResult json_run = run_keelforge(s.bytes, s.name, std::vector<std::string>{"--json", s.name});
        EXPECT_EQ(json_run.status, plain.status);
        EXPECT_EQ(json_run.pof, plain.pof);
        ASSERT_TRUE(nlohmann::json::accept(json_run.stdout_text)) << json_run.stdout_text;
        EXPECT_EQ(lines_of(json_run.stdout_text).size(), 1u);
        const nlohmann::json j = nlohmann::json::parse(json_run.stdout_text);
        EXPECT_EQ(j["scene"], s.name);
        EXPECT_EQ(j["output"], "test.pof");
        EXPECT_EQ(j["status"], plain.status);
        if (plain.status != 0) {
            // The plain report ends with the error as printed, after its blank.
            const std::string error = j["error"];
            // The error may be the plain report's last text or be followed by a newline. Both are
            // accepted.
            EXPECT_TRUE(plain.stdout_text.ends_with(" " + error) || plain.stdout_text.ends_with(" " + error + "\n"))
                << error;
            EXPECT_TRUE(j["counts"].is_null());
            continue;
        }
        EXPECT_TRUE(j["error"].is_null());
        const nlohmann::json& c = j["counts"];
        // Reads the number after the last occurrence of key in the plain report. rfind skips the
        // running totals printed earlier, and stoul stops at the first non-digit.
        auto reported = [&](const std::string& key) {
            const size_t at = plain.stdout_text.rfind(key);
            EXPECT_NE(at, std::string::npos) << key;
            return std::stoul(plain.stdout_text.substr(at + key.size()));
        };
        EXPECT_EQ(c["polygons"], reported(" Pcount = "));
        EXPECT_EQ(c["faces"], reported(" P="));
        EXPECT_EQ(c["vertices"], reported(" V="));
        EXPECT_EQ(c["objects"], reported(" chunknum = "));
        // tri.cob is built without a material, so its material count is compared with 0 and not
        // with a report line.
        EXPECT_EQ(c["materials"], s.name == "tri.cob" ? 0u : reported(" Matlcount = "));
    }
}

// Each line of the batch output is one JSON document, keyed here by its scene. Two scenes must
// give two lines.
TEST(Json, BatchPrintsALinePerScene) {
    const std::vector<Scene> scenes = {{"a.cob", read_real_scene("molecule.cob")},
                                       {"b.cob", limit_scene_bytes("faces", kf::POLY_MAX + 1)}};
    const BatchRun r = run_batch(scenes, {"--json", "-d", "out", "a.cob", "b.cob"});
    EXPECT_EQ(r.status, 1);
    std::map<std::string, nlohmann::json> by_scene;
    for (const std::string& line : lines_of(r.text)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        by_scene[j["scene"]] = j;
    }
    ASSERT_EQ(by_scene.size(), 2u);
    EXPECT_EQ(by_scene["a.cob"]["output"], "out/a.pof");
    EXPECT_EQ(by_scene["a.cob"]["warnings"][0]["kind"], "transform_ignored");
    EXPECT_EQ(by_scene["b.cob"]["error"], "Error: Polygons > POLY_MAX");
}

// An interrupt stops the batch from starting conversions; those under way
// finish, so the folder holds complete models only and no temporary file.
TEST(Batch, InterruptLeavesCompleteFilesOnly) {
    const TempFolder folder;
    std::vector<std::string> names;
    // Forty copies of one real scene, so the interrupt lands while work remains.
    const std::vector<uint8_t> scene = read_real_scene("dwarf.cob");
    for (int i = 0; i < 40; ++i) {
        names.push_back("s" + std::to_string(i) + ".cob");
        write_file(folder / names.back(), scene);
    }
    std::filesystem::create_directory(folder / "out");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit codes 120 and 121 mark a failed chdir or exec in the child and differ from the 0, 1
        // and 130 the program uses.
        if (chdir(folder.path().c_str()) != 0) _exit(120);
        dup2(fds[1], STDOUT_FILENO);
        std::vector<std::string> args = {KEELFORGE_BINARY, "-j", "2", "-d", "out"};
        args.insert(args.end(), names.begin(), names.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(KEELFORGE_BINARY, argv.data());
        _exit(121);
    }
    close(fds[1]);
    // After the first finished scene, interrupt.
    char c = 0;
    // Reads byte by byte up to the first newline, the line of the first finished scene, then
    // interrupts.
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
    }
    kill(pid, SIGINT);
    std::string rest;
    while (read(fds[0], &c, 1) == 1) rest += c;
    close(fds[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    EXPECT_NE(rest.find("interrupted: "), std::string::npos) << rest;
    // The reference model, from a plain single run of the same scene.
    const std::vector<uint8_t> whole = [&] {
        const RunResult single = run_keelforge(scene, "dwarf.cob");
        return *single.pof;
    }();
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder / "out")) {
        ++files;
        EXPECT_EQ(read_file(e.path().string()), whole) << e.path();
    }
    EXPECT_GE(files, 1u);
    // At least one model finished, but fewer than the 40 asked for, so the interrupt stopped the
    // batch from starting the rest.
    EXPECT_LT(files, names.size());
}
