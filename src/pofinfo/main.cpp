// pofinfo: inspects, validates and previews a POF model file.
#include "bytes.h"
#include "pof/format.h"
#include "pofinfo/preview.h"
#include "pofinfo/report.h"
#include "version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exit statuses, so that a script can tell the cases apart.
enum Status {
    STATUS_VALID = 0,   // the model is valid (also: help and version shown)
    STATUS_INVALID = 1, // the model is not
    STATUS_TROUBLE = 2, // bad arguments, or a file that cannot be read or written
};

const char usage[] = "usage: pofinfo [--tree | --json | --png OUT.png] FILE.pof\n"
                     "       pofinfo -h | --help | --version\n";

const char help[] = "Reads a POF model file, checks it and shows what it holds.\n"
                    "\n"
                    "  (no option)    summary: chunks, model radius and box, subobjects, detail\n"
                    "                 levels, debris, textures, shield, info text and warnings\n"
                    "  --tree         the opcode tree of every subobject\n"
                    "  --json         the summary as one JSON document, with \"valid\" and \"problem\"\n"
                    "  --png OUT.png  a preview picture of the model, written to OUT.png\n"
                    "  -h, --help     this help\n"
                    "  --version      pofinfo's version and the POF version it reads\n"
                    "  --             ends the options, for a file whose name starts with -\n"
                    "                 (./-name works as well)\n"
                    "\n"
                    "Options may come before or after the file. The summary, the tree and the\n"
                    "preview end with the verdict: \"valid\" or \"invalid: at byte N (0xN): PROBLEM\".\n"
                    "\n"
                    "Everything goes to standard output, errors included: a file that cannot be\n"
                    "read or written gets one line, \"pofinfo: cannot read FILE: REASON\" (or\n"
                    "cannot create, cannot write). With --json the output is always one JSON\n"
                    "document; for a file that cannot be read it holds \"file\", \"valid\": false\n"
                    "and \"error\". Only bad arguments are reported on standard error.\n"
                    "\n"
                    "Exit status: 0 valid, 1 invalid model, 2 bad arguments or a file that cannot\n"
                    "be read or written.\n"
                    "\n"
                    "Full documentation: man pofinfo, and the project's README.md.\n";

enum class Mode { SUMMARY, TREE, JSON, PNG };

// What the command line asks for.
struct Call {
    enum What { RUN, HELP, VERSION, BAD } what = RUN;
    Mode mode = Mode::SUMMARY;
    std::string png_path, path;
    std::string problem; // for BAD: what is wrong with the arguments
};

// A call that runs nothing: help, version, or bad arguments and why.
Call no_run(Call::What what, const std::string& problem = "") {
    Call c;
    c.what = what;
    c.problem = problem;
    return c;
}

Call bad_call(const std::string& problem) { return no_run(Call::BAD, problem); }

// Options may stand before or after the file; "--" ends them. "-" alone is
// a file name, any other argument starting with '-' an option.
Call read_arguments(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return no_run(Call::HELP);
    if (args.size() == 1 && args[0] == "--version") return no_run(Call::VERSION);

    Call c;
    bool have_mode = false, have_path = false, options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = !options_end && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (have_path) return bad_call("more than one file: " + c.path + ", " + a);
            c.path = a;
            have_path = true;
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "-h" || a == "--help" || a == "--version") return bad_call(a + " takes no other arguments");
        if (a != "--tree" && a != "--json" && a != "--png") return bad_call("unknown option " + a);
        if (have_mode) return bad_call("only one of --tree, --json and --png can be given");
        have_mode = true;
        if (a == "--tree") c.mode = Mode::TREE;
        if (a == "--json") c.mode = Mode::JSON;
        if (a == "--png") {
            // The picture goes to a file, never to standard output, and a
            // following option is not taken for its name.
            if (i + 1 == args.size()) return bad_call("--png needs a file name for the preview");
            const std::string& name = args[++i];
            if (name == "-") return bad_call("--png needs a file name: the preview is not written to standard output");
            if (name.starts_with("-"))
                return bad_call("--png needs a file name for the preview, not " + name + " (write ./" + name +
                                " for a file of that name)");
            c.mode = Mode::PNG;
            c.png_path = name;
        }
    }
    if (!have_path) return bad_call("no file given");
    return c;
}

std::optional<std::vector<uint8_t>> read_whole(const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    const bool read = kf::read_whole_file(f, bytes, error);
    std::fclose(f);
    if (!read) return std::nullopt;
    return bytes;
}

// How every run that got past its arguments ends, in the place the mode's
// output goes: the verdict on the model, or the error that left the run
// without one. The JSON mode prints its one document here. Returns the
// exit status.
int conclude(Mode mode, const std::string& path, const pofread::Model* model, const std::string& error) {
    if (mode == Mode::JSON)
        std::fputs((error.empty() ? pofinfo::summary_json(*model, path) : pofinfo::error_json(path, error)).c_str(),
                   stdout);
    else if (!error.empty())
        std::printf("pofinfo: %s\n", error.c_str());
    else
        pofinfo::print_verdict(stdout, *model);
    if (!error.empty()) return STATUS_TROUBLE;
    return model->ok ? STATUS_VALID : STATUS_INVALID;
}

int run(const Call& call) {
    std::string error;
    const auto bytes = read_whole(call.path, error);
    if (!bytes) return conclude(call.mode, call.path, nullptr, "cannot read " + call.path + ": " + error);
    const pofread::Model model = pofread::parse(*bytes);

    switch (call.mode) {
    case Mode::SUMMARY:
        pofinfo::print_summary(stdout, model, call.path);
        break;
    case Mode::TREE:
        pofinfo::print_tree(stdout, model);
        break;
    case Mode::JSON:
        break;
    case Mode::PNG:
        if (!model.ok) {
            std::printf("no preview written\n");
            break;
        }
        error = pofinfo::write_preview(model, call.png_path);
        if (error.empty()) {
            const auto size = pofinfo::preview_size(model);
            std::printf("preview written to %s (%d x %d)\n", call.png_path.c_str(), size.width, size.height);
        }
        break;
    }
    return conclude(call.mode, call.path, &model, error);
}

} // namespace

int main(int argc, char** argv) {
    const Call call = read_arguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (call.what) {
    case Call::HELP:
        std::fputs(usage, stdout);
        std::fputs(help, stdout);
        return STATUS_VALID;
    case Call::VERSION:
        std::printf("pofinfo %s (reads POF version %d)\n", KEELFORGE_VERSION, kf::POF_VERSION);
        return STATUS_VALID;
    case Call::BAD:
        std::fprintf(stderr, "pofinfo: %s\n", call.problem.c_str());
        std::fputs(usage, stderr);
        return STATUS_TROUBLE;
    case Call::RUN:
        break;
    }
    return run(call);
}
