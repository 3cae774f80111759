/*
 * Parses the command line into a CommandLine and runs one conversion. open_scene checks the output
 * and prints the banner, the scene is read plainly or by read_any_scene, the input is closed, and
 * build_and_write builds the model and writes the POF file. convert_scene wraps either path,
 * catching Fatal and bad_alloc and handing the message to print_failure, which picks the record,
 * the plain error stream or a scene-prefixed line. run_single wires the Console: a dropped report
 * under -q or --json, errors on stdout under -q, and a RunRecord printed as JSON after the report
 * is flushed.
 */
#include "driver/run.h"

#include "driver/read_scene.h"
#include "driver/report_stream.h"
#include "driver/run_record.h"
#include "model/model.h"
#include "model/run_facts.h"
#include "pof/pof.h"
#include "base/output_file.h"
#include "base/version.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kf {

namespace {

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

// Opens the scene and prints the report's head (the banner and the scene's
// name). Returns no file after printing "File not found" for a scene that
// does not exist; throws Fatal for an output that is the scene itself or a
// scene that cannot be opened.
File open_scene(const std::string& scene_path, const std::string& output, const Console& console) {
    // Checked before the scene is opened or anything is printed, so a run whose output
    // is_same_file matches with its scene stops with no report and no write.
    if (is_same_file(output, scene_path)) throw Fatal(" Error: cannot write " + output + ": it is the input file");
    File in(std::fopen(scene_path.c_str(), "rb"), &std::fclose);
    // A missing scene gets the short "File not found" line and the closing "Done...", with no
    // banner, and returns the empty File, which convert turns into status 1; any other open
    // failure throws after the banner.
    if (!in && errno == ENOENT) {
        print_failure(console, scene_path, "File not found\n");
        std::fprintf(console.report, "\n Done...\n");
        return in;
    }
    // errno is kept in a string now, because the fprintf calls below may change it before the
    // Fatal is built.
    const std::string open_failure = in ? "" : std::strerror(errno);
    std::fprintf(console.report, " %s", banner);
    std::fprintf(console.report, " Processing %s\n\n", scene_path.c_str());
    if (!in) throw Fatal(" Error: cannot read the input file: " + open_failure);
    return in;
}

// Builds the model of the scene and writes it: the rest of every run. The
// scene is gone before the file is written: the writer needs the model only,
// and the scene's memory serves it.
int build_and_write(Scene&& scene, const std::string& output, const Console& console) {
    FILE* report = console.report;
    Model model;
    {
        // Moving the scene into a const local of this block makes its tables die at the closing
        // brace, before write_pof_file runs; the counts and warnings, which need the scene as well
        // as the model, are therefore taken inside it.
        const Scene read = std::move(scene);
        build_model(read, model, report);
        if (console.record) {
            console.record->counts = count_run(read, model);
            console.record->warnings = collect_warnings(read, model);
        }
    }
    write_pof_file(model, report, output);
    std::fprintf(report, "\n Done...\n");
    return 0;
}

} // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> scenes;
    bool output_given = false, options_end = false, scale_given = false, jobs_given = false;
    // Every refusal returns a copy of cl as USAGE with its problem, marked as using options; what
    // was parsed so far, such as with_import or batch_folder, chooses which usage form print_usage
    // shows.
    auto refuse = [&](const std::string& problem) {
        cl.action = CommandLine::Action::USAGE;
        cl.with_options = true;
        cl.problem = problem;
        return cl;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--", any argument is a scene, and so is one of a single character (so "-" alone)
        // or one not starting with '-'; everything else is an option.
        if (options_end || a.size() < 2 || a[0] != '-') {
            scenes.push_back(a);
            continue;
        }
        cl.with_options = true;
        if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            cl.action = CommandLine::Action::HELP;
            return cl;
        } else if (a == "--version") {
            cl.action = CommandLine::Action::VERSION;
            return cl;
        } else if (a == "-q" || a == "--quiet") {
            cl.quiet = true;
        } else if (a == "-o") {
            if (output_given) return refuse("-o given twice");
            if (i + 1 == args.size()) return refuse("-o needs a file name");
            const std::string& name = args[++i];
            if (name == "-") return refuse("-o needs a file name: the model is not written to standard output");
            if (name.size() > 1 && name[0] == '-')
                return refuse("-o needs a file name, not " + name + " (write ./" + name + " for a file of that name)");
            cl.output = name;
            output_given = true;
        } else if (a == "-i" || a == "--import") {
            // Set before the checks below, so even a refused --import (say one with no argument)
            // prints the --import usage line.
            cl.with_import = true;
            // cl.import, set only at the end of this branch, is what detects a second --import or
            // -i.
            if (cl.import) return refuse(a + " given twice");
            if (i + 1 == args.size()) return refuse(a + " needs a scene file");
            const std::string& name = args[++i];
            if (name.size() > 1 && name[0] == '-')
                return refuse(a + " needs a scene file, not " + name + " (write ./" + name + " for a file of that name)");
            cl.import = true;
            cl.scene = name;
        } else if (a == "--json") {
            cl.json = true;
        } else if (a == "-d") {
            if (!cl.batch_folder.empty()) return refuse("-d given twice");
            // Unlike -o, an empty folder name is refused here, since an empty batch_folder is how
            // the rest of the parser tells that -d was not given.
            if (i + 1 == args.size() || args[i + 1].empty()) return refuse("-d needs a folder");
            const std::string& name = args[++i];
            if (name.size() > 1 && name[0] == '-')
                return refuse("-d needs a folder, not " + name + " (write ./" + name + " for a folder of that name)");
            cl.batch_folder = name;
        } else if (a == "-j") {
            if (jobs_given) return refuse("-j given twice");
            if (i + 1 == args.size()) return refuse("-j needs a number of conversions at a time");
            const std::string& number = args[++i];
            char* end = nullptr;
            errno = 0;
            const unsigned long n = std::strtoul(number.c_str(), &end, 10);
            // strtoul would take "-3" by wrapping it to a huge value, hence the explicit '-' test;
            // "4" passes, while "0", "1025", "4k" and "" are refused.
            if (number.empty() || number[0] == '-' || *end != '\0' || errno == ERANGE || n < 1 || n > 1024)
                return refuse("-j needs a number from 1 to 1024, not " + number);
            cl.jobs = static_cast<unsigned>(n);
            jobs_given = true;
        } else if (a == "--scale") {
            cl.with_import = true;
            if (scale_given) return refuse("--scale given twice");
            if (i + 1 == args.size()) return refuse("--scale needs a number");
            const std::string& number = args[++i];
            char* end = nullptr;
            errno = 0;
            cl.scale = std::strtod(number.c_str(), &end);
            // !(cl.scale > 0) also refuses NaN; e.g. "0.5" passes, while "0", "-2", "inf", "1e999"
            // (ERANGE) and "2cm" are refused.
            if (number.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(cl.scale) || !(cl.scale > 0))
                return refuse("--scale needs a positive number, not " + number);
            scale_given = true;
        } else {
            return refuse("unknown option " + a);
        }
    }
    // These pairings are checked after the loop because options may come in any order.
    if (scale_given && !cl.import) return refuse("--scale goes with --import only");
    if (jobs_given && cl.batch_folder.empty()) return refuse("-j goes with -d only");
    if (!cl.batch_folder.empty()) {
        if (output_given) return refuse("-o and -d cannot be combined: -d names each output after its scene");
        // --import's argument is one more scene of the batch.
        if (cl.import) scenes.insert(scenes.begin(), cl.scene);
        // The check follows the insertion of the --import scene, so "--import a.cob -d out" alone
        // is a batch of one.
        if (scenes.empty()) return refuse("-d needs at least one scene");
        cl.scenes = scenes;
        cl.action = CommandLine::Action::BATCH;
        return cl;
    }
    if (cl.import) {
        // With --import the option names the scene, so any bare argument is one too many.
        if (!scenes.empty()) return refuse("--import names the scene: " + scenes[0] + " is one scene too many");
        cl.action = CommandLine::Action::CONVERT;
        return cl;
    }
    // Zero or several bare scenes leave the action at USAGE with no problem text, so print_usage
    // prints only a usage line, its form picked by with_options and with_import.
    if (scenes.size() == 1) {
        cl.action = CommandLine::Action::CONVERT;
        cl.scene = scenes[0];
    }
    return cl;
}

void print_usage(FILE* out, const CommandLine& cl) {
    if (!cl.problem.empty()) std::fprintf(out, "keelforge: %s\n", cl.problem.c_str());
    // The most specific form wins: batch, then import, then options, then the plain one-argument
    // form.
    if (!cl.batch_folder.empty())
        std::fprintf(out, "Usage: keelforge [-q] [--json] [-j N] [--scale S] [--import] -d DIR SCENE...\n%s\n Done...\n",
                     banner);
    else if (cl.with_import)
        std::fprintf(out, "Usage: keelforge [-q] [-o OUT.pof] [--scale S] --import SCENE\n%s\n Done...\n", banner);
    else if (cl.with_options)
        std::fprintf(out, "Usage: keelforge [-q] [-o OUT.pof] file.cob\n%s\n Done...\n", banner);
    else
        std::fprintf(out, "Usage: keelforge file.cob\n%s\n Done...\n", banner);
}

void print_help(FILE* out) {
    std::fprintf(out,
                 "Usage: keelforge [-q] [-o OUT.pof] file.cob\n"
                 "       keelforge [-q] [-o OUT.pof] [--scale S] --import SCENE\n"
                 "       keelforge [-q] [-j N] [--scale S] [--import] -d DIR SCENE...\n"
                 "       keelforge -h | --help | --version\n"
                 "\n"
                 "Converts a binary COB scene into a POF model, written to test.pof in the\n"
                 "current folder, and reports on standard output what it reads and builds.\n"
                 "The model is written whole or not at all. A scene in another format (COB\n"
                 "saved as text, glTF, OBJ, FBX, Collada, 3DS and the other formats of the\n"
                 "system's importer library) is converted with --import.\n"
                 "\n"
                 "Options:\n"
                 "  -o OUT.pof    write OUT.pof instead of test.pof\n"
                 "  -i, --import SCENE\n"
                 "                read SCENE in any format the converter reads, told by its\n"
                 "                content\n"
                 "  --scale S     with --import: multiply the scene's positions by S (a\n"
                 "                positive number; 1 keeps the file's units)\n"
                 "  -d DIR        convert every SCENE to DIR/NAME.pof (NAME: the scene's file\n"
                 "                name without its extension), a line per scene, then a count\n"
                 "  -j N          with -d: N conversions at a time (default: one per core)\n"
                 "  --json        one JSON document (a line with -d) per scene instead of the\n"
                 "                report: counts, warnings, status and error\n"
                 "  -q, --quiet   print nothing but an error line, when there is one\n"
                 "  -h, --help    print this help\n"
                 "  --version     print the version\n"
                 "  --            ends the options (a scene file named like an option can\n"
                 "                also be given as ./NAME)\n"
                 "Options may come before or after the scene.\n"
                 "\n"
                 "Exit status: 0 when the model (every model, with -d) was written, 1\n"
                 "otherwise.\n"
                 "Documentation: man keelforge (in the source tree: man -l docs/man/keelforge.1),\n"
                 "and README.md (in the source tree, or /usr/share/doc/keelforge once\n"
                 "installed).\n");
}

void print_version(FILE* out) {
    std::fprintf(out, "keelforge %s (writes POF version %d)\n", KEELFORGE_VERSION, static_cast<int>(POF_VERSION));
}

void print_failure(const Console& console, const std::string& scene, const std::string& message) {
    // With a record the message is only kept; run_json prints it later, trimmed.
    if (console.record) {
        console.record->error = message;
        return;
    }
    // A non-quiet run prints the message as it stands, leading blank and line break included, in
    // the flow of the report.
    if (!console.quiet) {
        std::fputs(message.c_str(), console.errors);
        return;
    }
    // E.g. scene "a.cob" and " Error: no faces\n" give "a.cob: Error: no faces\n"; "File not
    // found\n" gets a blank added after the colon, and a message without a line break gets one.
    std::string line = scene + ":" + (message.starts_with(" ") ? "" : " ") + message;
    if (!line.ends_with("\n")) line += "\n";
    std::fputs(line.c_str(), console.errors);
}

int convert(const std::string& scene_path, const std::string& output, const Console& console) {
    File in = open_scene(scene_path, output, console);
    if (!in) return 1;
    Scene scene;
    read_input(in.get(), scene, console.report);
    in.reset(); // the input is closed before the model is built
    return build_and_write(std::move(scene), output, console);
}

int convert_import(const std::string& scene_path, const std::string& output, double scale, const Console& console) {
    File in = open_scene(scene_path, output, console);
    if (!in) return 1;
    Scene scene;
    read_any_scene(in.get(), scene_path, scale, scene, console.report);
    in.reset();
    return build_and_write(std::move(scene), output, console);
}

int convert_scene(const CommandLine& cl, const std::string& scene, const std::string& output, const Console& console) {
    // Stays 1 when bad_alloc is caught, as that handler sets no status.
    int status = 1;
    try {
        status = cl.import ? convert_import(scene, output, cl.scale, console) : convert(scene, output, console);
    } catch (const Fatal& e) {
        print_failure(console, scene, e.what());
        // The exit status is whatever the Fatal carries, not a fixed 1.
        status = e.status();
    } catch (const std::bad_alloc&) {
        print_failure(console, scene, " Error: not enough memory\n");
    }
    // Stored after the catch, so the record holds a failure's status as well as a success's.
    if (console.record) console.record->status = status;
    return status;
}

int run_single(const CommandLine& cl) {
    // Under -q or --json the report writes nothing, yet the stream still exists, so the conversion
    // code prints to it unchanged.
    FILE* report = open_report(cl.quiet || cl.json);
    RunRecord record;
    record.scene = cl.scene;
    record.output = cl.output;
    // Errors go to stdout itself under -q, since the report is dropped; otherwise to the report,
    // keeping them in order with its lines. With --json, print_failure keeps them in the record
    // instead.
    const Console console{report, cl.quiet ? stdout : report, cl.quiet, cl.json ? &record : nullptr};
    const int status = convert_scene(cl, cl.scene, cl.output, console);
    // The report and stdout buffer separately over the same descriptor, so the report is flushed
    // before the JSON is written after it.
    std::fflush(report);
    if (cl.json) std::fputs(run_json(record).c_str(), stdout);
    std::fflush(stdout);
    return status;
}

} // namespace kf
