#include "driver/run.h"

#include "bytes.h"
#include "cob/reader.h"
#include "model/model.h"
#include "pof/pof.h"
#include "version.h"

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
    size_t i = 0;
    bool output_given = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            cl.action = CommandLine::Action::HELP;
            return cl;
        }
        if (a == "--version") {
            cl.action = CommandLine::Action::VERSION;
            return cl;
        }
        if (a == "-q" || a == "--quiet") {
            cl.quiet = true;
        } else if (a == "-o" && !output_given && i + 1 < args.size()) {
            cl.output = args[++i];
            output_given = true;
        } else if (a == "-o") {
            cl.with_options = true;
            return cl; // -o twice, or without a name
        } else {
            break;
        }
        cl.with_options = true;
    }
    if (args.size() - i == 1) {
        cl.action = CommandLine::Action::CONVERT;
        cl.scene = args[i];
    }
    return cl;
}

void print_usage(FILE* out, bool with_options) {
    if (with_options)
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
                 "A scene file named like an option is given as ./NAME.\n"
                 "\n"
                 "Exit status: 0 when the model was written, 1 otherwise.\n"
                 "Documentation: man keelforge, and README.md (in the source tree, or\n"
                 "/usr/share/doc/keelforge once installed).\n");
}

void print_version(FILE* out) {
    std::fprintf(out, "keelforge %s (writes POF version %d)\n", KEELFORGE_VERSION, static_cast<int>(POF_VERSION));
}

int convert(const std::string& scene_path, const std::string& output, FILE* report, FILE* errors) {
    File in(std::fopen(scene_path.c_str(), "rb"), &std::fclose);
    if (!in) {
        std::fprintf(errors, "File not found\n");
        std::fprintf(report, "\n Done...\n");
        return 1;
    }
    std::fprintf(report, " %s", banner);
    std::fprintf(report, " Processing %s\n\n", scene_path.c_str());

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
