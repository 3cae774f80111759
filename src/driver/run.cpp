#include "driver/run.h"

#include "base/bytes.h"
#include "cob/reader.h"
#include "model/model.h"
#include "pof/pof.h"
#include "base/output_file.h"
#include "base/version.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace kf {

namespace {

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

// Reads the scene. A regular file is read through the cursor's window, so
// the chunks the reader skips are never read at all; anything else (a pipe,
// a device) is read whole first.
void read_input(FILE* in, Scene& scene, FILE* out) {
    struct stat st {};
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) {
        Cursor cursor = Cursor::over_file(fileno(in), static_cast<size_t>(st.st_size));
        read_cob_file(cursor, scene, out);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!read_whole_file(in, bytes, reason)) throw Fatal(" Error: cannot read the input file: " + reason);
    read_cob_file(bytes, scene, out);
}

} // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> scenes;
    bool output_given = false, options_end = false;
    auto refuse = [&](const std::string& problem) {
        cl.action = CommandLine::Action::USAGE;
        cl.with_options = true;
        cl.problem = problem;
        return cl;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        } else {
            return refuse("unknown option " + a);
        }
    }
    if (scenes.size() == 1) {
        cl.action = CommandLine::Action::CONVERT;
        cl.scene = scenes[0];
    }
    return cl;
}

void print_usage(FILE* out, const CommandLine& cl) {
    if (!cl.problem.empty()) std::fprintf(out, "keelforge: %s\n", cl.problem.c_str());
    if (cl.with_options)
        std::fprintf(out, "Usage: keelforge [-q] [-o OUT.pof] file.cob\n%s\n Done...\n", banner);
    else
        std::fprintf(out, "Usage: keelforge file.cob\n%s\n Done...\n", banner);
}

void print_help(FILE* out) {
    std::fprintf(out,
                 "Usage: keelforge [-q] [-o OUT.pof] file.cob\n"
                 "       keelforge -h | --help | --version\n"
                 "\n"
                 "Converts a binary COB scene into a POF model, written to test.pof in the\n"
                 "current folder, and reports on standard output what it reads and builds.\n"
                 "The model is written whole or not at all.\n"
                 "\n"
                 "Options:\n"
                 "  -o OUT.pof    write OUT.pof instead of test.pof\n"
                 "  -q, --quiet   print nothing but an error line, when there is one\n"
                 "  -h, --help    print this help\n"
                 "  --version     print the version\n"
                 "  --            ends the options (a scene file named like an option can\n"
                 "                also be given as ./NAME)\n"
                 "Options may come before or after the scene.\n"
                 "\n"
                 "Exit status: 0 when the model was written, 1 otherwise.\n"
                 "Documentation: man keelforge, and README.md (in the source tree, or\n"
                 "/usr/share/doc/keelforge once installed).\n");
}

void print_version(FILE* out) {
    std::fprintf(out, "keelforge %s (writes POF version %d)\n", KEELFORGE_VERSION, static_cast<int>(POF_VERSION));
}

void print_failure(const Console& console, const std::string& scene, const std::string& message) {
    if (!console.quiet) {
        std::fputs(message.c_str(), console.errors);
        return;
    }
    std::string line = scene + ":" + (message.starts_with(" ") ? "" : " ") + message;
    if (!line.ends_with("\n")) line += "\n";
    std::fputs(line.c_str(), console.errors);
}

int convert(const std::string& scene_path, const std::string& output, const Console& console) {
    if (is_same_file(output, scene_path)) throw Fatal(" Error: cannot write " + output + ": it is the input file");
    File in(std::fopen(scene_path.c_str(), "rb"), &std::fclose);
    if (!in && errno == ENOENT) {
        print_failure(console, scene_path, "File not found\n");
        std::fprintf(console.report, "\n Done...\n");
        return 1;
    }
    const std::string open_failure = in ? "" : std::strerror(errno);
    FILE* report = console.report;
    std::fprintf(report, " %s", banner);
    std::fprintf(report, " Processing %s\n\n", scene_path.c_str());
    if (!in) throw Fatal(" Error: cannot read the input file: " + open_failure);

    Model model;
    {
        Scene scene;
        read_input(in.get(), scene, report);
        in.reset(); // the input is closed before the model is built
        build_model(scene, model, report);
    } // the writer needs the model only: the scene's memory serves it
    write_pof_file(model, report, output);
    std::fprintf(report, "\n Done...\n");
    return 0;
}

} // namespace kf
