// pofinfo: inspects, validates and previews a POF model file.
#include "base/bytes.h"
#include "base/keelforge.h"
#include "base/output_file.h"
#include "format/pof_format.h"
#include "pofinfo/export/export.h"
#include "pofinfo/diff/diff.h"
#include "pofinfo/diff/geometry.h"
#include "pofinfo/preview/preview.h"
#include "pofinfo/present/present.h"
#include "pofinfo/report/report.h"
#include "base/version.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using pofinfo::count_of;

// Exit statuses, so that a script can tell the cases apart.
enum Status {
    STATUS_VALID = 0,   // the model is valid (also: help and version shown)
    STATUS_INVALID = 1, // the model is not
    STATUS_TROUBLE = 2, // bad arguments, or a file that cannot be read or written
    // --diff, besides STATUS_TROUBLE:
    STATUS_IDENTICAL = 0,
    STATUS_DIFFERENT = 1,
};

const char usage[] = "usage: pofinfo [--tree | --json | --png OUT.png] FILE.pof\n"
                     "       pofinfo (--gltf OUT.glb|OUT.gltf | --obj OUT.obj) [--textures DIR] FILE.pof\n"
                     "       pofinfo --diff [--geometry] A.pof B.pof [--tolerance X] [--json]\n"
                     "       pofinfo -h | --help | --version\n";

const char help[] = "Reads a POF model file, checks it and shows what it holds.\n"
                    "\n"
                    "  (no option)    summary: chunks, model radius and box, subobjects, detail\n"
                    "                 levels, debris, textures, shield, info text and warnings\n"
                    "  --tree         the opcode tree of every subobject\n"
                    "  --json         the summary as one JSON document, with \"valid\" and \"problem\"\n"
                    "  --png OUT.png  a preview picture of the model, written to OUT.png\n"
                    "  --gltf OUT.glb, --gltf OUT.gltf\n"
                    "                 the model as glTF 2.0 for other 3-D tools: binary (.glb) or\n"
                    "                 JSON with the data inside (.gltf); one node per subobject in\n"
                    "                 its parent's frame; detail level 0 is the default scene, the\n"
                    "                 further detail levels, the debris and the shield are scenes\n"
                    "                 of their own. Where the header lists no detail level,\n"
                    "                 subobject 0 and what hangs from it are detail level 0, here\n"
                    "                 and in every mode\n"
                    "  --obj OUT.obj  detail level 0 as an OBJ file in model space, with its\n"
                    "                 materials in OUT.mtl beside it\n"
                    "  --textures DIR with --gltf or --obj: use the images in DIR named after the\n"
                    "                 textures (NAME.png, .jpg, .jpeg or .tga, letter case\n"
                    "                 ignored). A .glb holds png and jpeg images, a .gltf refers\n"
                    "                 to them; glTF takes no tga. The .mtl names any of them.\n"
                    "                 The textures left without an image are named.\n"
                    "  --diff A B     where model B differs from model A: one line per\n"
                    "                 difference (\"PATH: FIELD A -> B\", \"added\", \"removed\"),\n"
                    "                 then \"identical\" or \"N differences in M places\"; with\n"
                    "                 --json as one JSON document whose values are numbers,\n"
                    "                 arrays ([x, y, z]; a box [[min], [max]]) and strings.\n"
                    "                 Exit status 0 identical, 1 different, 2 an error (an\n"
                    "                 invalid model included)\n"
                    "  --geometry     with --diff: compare what the models show instead of how\n"
                    "                 they are laid out: subobjects by name (parent, offset,\n"
                    "                 detail level, debris), each one's triangles as a set\n"
                    "                 (corner points, normals and uv; texture by name or flat\n"
                    "                 colour) and the shield's triangles, whatever the order of\n"
                    "                 the polygons or the shape of the BSP trees\n"
                    "  --tolerance X  with --diff: numbers that differ by at most X, and points,\n"
                    "                 vectors and box corners at most X apart, count as equal\n"
                    "  -h, --help     this help\n"
                    "  --version      pofinfo's version and the POF version it reads\n"
                    "  --             ends the options, for a file whose name starts with -\n"
                    "                 (./-name works as well)\n"
                    "\n"
                    "Exports turn the model's axes (x right, y up, z forward) into glTF's and\n"
                    "OBJ's (y up, front towards +z, right side towards -x) by mirroring x, and\n"
                    "keep its units.\n"
                    "\n"
                    "Options may come before or after the file. The summary, the tree, the\n"
                    "preview and the exports end with the verdict: \"valid\" or\n"
                    "\"invalid: at byte N (0xN): PROBLEM\". An invalid model is never exported.\n"
                    "\n"
                    "Everything goes to standard output, errors included: a file that cannot be\n"
                    "read or written gets one line, \"pofinfo: cannot read FILE: REASON\" (or\n"
                    "cannot create, cannot write, cannot export). A picture or model that would\n"
                    "replace the file read (under any name, or through a link) is refused before\n"
                    "anything is read: \"pofinfo: cannot write OUT: it is the input file\". With\n"
                    "--json the output is always one JSON document; for a file that cannot be\n"
                    "read it holds \"file\", \"valid\": false and \"error\". Only bad arguments\n"
                    "are reported on standard error.\n"
                    "\n"
                    "Exit status: 0 valid, 1 invalid model, 2 bad arguments, a file that cannot\n"
                    "be read or written, or a valid model that cannot be exported (a point that is\n"
                    "not a finite number, or no triangle to write).\n"
                    "\n"
                    "Full documentation: man pofinfo (in the source tree: man -l\n"
                    "docs/man/pofinfo.1), and the project's README.md.\n";

enum class Mode { SUMMARY, TREE, JSON, PNG, GLTF, OBJ, DIFF };

// What the command line asks for.
struct Call {
    enum What { RUN, HELP, VERSION, BAD } what = RUN;
    Mode mode = Mode::SUMMARY;
    std::string out_path, path; // out_path: the picture or the exported model
    std::string textures;       // --textures DIR, empty when not given
    std::string problem; // for BAD: what is wrong with the arguments
    // --diff: the second file, the output as JSON, what the models show
    // (--geometry) rather than their layout, the tolerance.
    std::string path_b;
    bool diff_json = false;
    bool diff_geometry = false;
    std::optional<double> tolerance;
};

// A call that runs nothing: help, version, or bad arguments and why.
Call no_run(Call::What what, const std::string& problem = "") {
    Call c;
    c.what = what;
    c.problem = problem;
    return c;
}

Call bad_call(const std::string& problem) { return no_run(Call::BAD, problem); }

// The options that write a file, and what their file name must look like.
struct Output {
    std::string option;
    Mode mode;
    std::string needs; // "a file name for ..."
    std::string what;  // what is written
    std::vector<std::string> extensions; // one of these, letter case ignored
    std::string extension_text;
};

const Output outputs[] = {
    {"--png", Mode::PNG, "a file name for the preview", "the preview", {".png"}, ".png"},
    {"--gltf", Mode::GLTF, "a file name for the glTF model", "the model", {".glb", ".gltf"}, ".glb or .gltf"},
    {"--obj", Mode::OBJ, "a file name for the OBJ model", "the model", {".obj"}, ".obj"},
};

bool ends_with_folded(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// The name that follows option args[i], taken into `name`; false with the
// problem when there is none, or when what follows looks like an option.
bool take_name(const std::vector<std::string>& args, size_t& i, const std::string& option, const std::string& needs,
               std::string& name, std::string& problem) {
    if (i + 1 == args.size()) {
        problem = option + " needs " + needs;
        return false;
    }
    const std::string& next = args[++i];
    if (next.starts_with("-") && next != "-") {
        problem = option + " needs " + needs + ", not " + next + " (write ./" + next + " for a file of that name)";
        return false;
    }
    name = next;
    return true;
}

// The value of --tolerance: a non-negative number, nothing else.
std::optional<double> read_tolerance(const std::string& text) {
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(x) || x < 0) return std::nullopt;
    return x;
}

// The checks of a --diff call once all arguments are read: two files, no
// other mode than --json.
Call diff_call(Call c, const std::vector<std::string>& files, bool have_mode) {
    if (have_mode && c.mode != Mode::JSON) return bad_call("--diff cannot be combined with --tree, --png, --gltf or --obj");
    if (files.size() != 2) return bad_call("--diff needs two files, " + std::to_string(files.size()) + " given");
    c.diff_json = have_mode;
    c.mode = Mode::DIFF;
    c.path = files[0];
    c.path_b = files[1];
    return c;
}

// Options may stand before or after the file; "--" ends them. "-" alone is
// a file name, any other argument starting with '-' an option.
Call read_arguments(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return no_run(Call::HELP);
    if (args.size() == 1 && args[0] == "--version") return no_run(Call::VERSION);

    Call c;
    bool have_mode = false, have_textures = false, options_end = false, diff = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = !options_end && a.size() > 1 && a[0] == '-';
        if (!option) {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "-h" || a == "--help" || a == "--version") return bad_call(a + " takes no other arguments");
        if (a == "--textures") {
            if (have_textures) return bad_call("--textures can be given once");
            std::string problem;
            if (!take_name(args, i, "--textures", "a folder name for the texture images", c.textures, problem))
                return bad_call(problem);
            have_textures = true;
            continue;
        }
        if (a == "--diff") {
            if (diff) return bad_call("--diff given twice");
            diff = true;
            continue;
        }
        if (a == "--geometry") {
            if (c.diff_geometry) return bad_call("--geometry given twice");
            c.diff_geometry = true;
            continue;
        }
        if (a == "--tolerance") {
            if (c.tolerance) return bad_call("--tolerance given twice");
            if (i + 1 == args.size()) return bad_call("--tolerance needs a number");
            c.tolerance = read_tolerance(args[++i]);
            if (!c.tolerance) return bad_call("--tolerance needs a non-negative number, not " + args[i]);
            continue;
        }
        const Output* output = nullptr;
        for (const Output& o : outputs)
            if (a == o.option) output = &o;
        if (a != "--tree" && a != "--json" && !output) return bad_call("unknown option " + a);
        if (have_mode) return bad_call("only one of --tree, --json, --png, --gltf and --obj can be given");
        have_mode = true;
        if (a == "--tree") c.mode = Mode::TREE;
        if (a == "--json") c.mode = Mode::JSON;
        if (output) {
            // The output goes to a file, never to standard output, and a
            // following option is not taken for its name.
            std::string problem;
            if (!take_name(args, i, a, output->needs, c.out_path, problem)) return bad_call(problem);
            if (c.out_path == "-") return bad_call(a + " needs a file name: " + output->what + " is not written to standard output");
            if (!std::any_of(output->extensions.begin(), output->extensions.end(),
                             [&](const std::string& e) { return ends_with_folded(c.out_path, e); }))
                return bad_call(a + " needs a file name ending in " + output->extension_text + ", not " + c.out_path);
            c.mode = output->mode;
        }
    }
    if (have_textures && (diff || (c.mode != Mode::GLTF && c.mode != Mode::OBJ)))
        return bad_call("--textures goes with --gltf or --obj");
    if (c.diff_geometry && !diff) return bad_call("--geometry goes with --diff");
    if (diff) return diff_call(c, files, have_mode);
    if (c.tolerance) return bad_call("--tolerance is only for --diff");
    if (files.size() > 1) return bad_call("more than one file: " + files[0] + ", " + files[1]);
    if (files.empty()) return bad_call("no file given");
    c.path = files[0];
    return c;
}

// pofinfo's functions throw kf::Fatal with the message of what went wrong
// (a file that cannot be read or written, a model that cannot be exported);
// the run catches it and ends with the message and status 2.

std::vector<uint8_t> read_model_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!kf::read_whole_file(path, bytes, reason)) throw kf::Fatal("cannot read " + path + ": " + reason);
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

// Writes the --gltf or --obj file and prints what went into it.
void export_model(const Call& call, const pofread::Model& model) {
    pofinfo::ExportSummary s;
    const bool gltf = call.mode == Mode::GLTF;
    if (gltf) pofinfo::export_gltf(model, call.out_path, call.textures, s);
    else pofinfo::export_obj(model, call.out_path, call.textures, s);
    std::string what;
    if (gltf)
        what = "glTF written to " + call.out_path + " (" + count_of(s.nodes, "node") + ", " + count_of(s.meshes, "mesh", "meshes") + ", " + count_of(s.primitives, "primitive") + ", " +
               count_of(s.triangles, "triangle") + "; default scene: " + count_of(s.default_primitives, "primitive") +
               ", " + count_of(s.default_triangles, "triangle");
    else
        what = "OBJ written to " + call.out_path + " and " + pofinfo::obj_material_path(call.out_path) + " (" +
               count_of(s.nodes, "object") + ", " + count_of(s.primitives, "object-material part") + ", " +
               count_of(s.triangles, "triangle");
    if (!call.textures.empty()) {
        what += "; " + count_of(s.textures, "texture") + ", " + std::to_string(s.texture_images) + " with an image";
        // The textures the folder had no image for, by name (by number when
        // the name is empty), so that the user knows which files to add.
        for (size_t k = 0; k < s.textures_without_image.size(); ++k) {
            const auto [t, tga_only] = s.textures_without_image[k];
            const std::string& name = model.textures[static_cast<size_t>(t)];
            what += (k == 0 ? "; no image for: " : ", ") + (name.empty() ? "texture " + std::to_string(t) : pofinfo::clean(name));
            if (tga_only) what += " (tga only)";
        }
    }
    std::printf("%s)\n", what.c_str());
}

// How a --diff run ends, like conclude: the comparison, or the error that
// left the run without one. Returns the exit status.
int conclude_diff(const Call& call, const pofinfo::Comparison* comparison, const std::string& error) {
    if (call.diff_json)
        std::fputs((error.empty() ? pofinfo::comparison_json(*comparison, call.path, call.path_b)
                                  : pofinfo::comparison_error_json(call.path, call.path_b, error))
                       .c_str(),
                   stdout);
    else if (!error.empty())
        std::printf("pofinfo: %s\n", error.c_str());
    else
        pofinfo::print_comparison(stdout, *comparison);
    if (!error.empty()) return STATUS_TROUBLE;
    return comparison->differences.empty() ? STATUS_IDENTICAL : STATUS_DIFFERENT;
}

// Compares two models, their layout or (--geometry) what they show; each
// must be readable and valid.
int run_diff(const Call& call) {
    std::vector<uint8_t> bytes[2];
    pofread::Model models[2];
    const std::string* paths[2] = {&call.path, &call.path_b};
    try {
        for (size_t i = 0; i < 2; ++i) {
            bytes[i] = read_model_file(*paths[i]);
            models[i] = pofread::parse(bytes[i]);
            if (!models[i].ok) throw kf::Fatal(*paths[i] + ": " + pofinfo::verdict_text(models[i]));
        }
    } catch (const kf::Fatal& e) {
        return conclude_diff(call, nullptr, e.what());
    }
    if (call.diff_geometry) {
        const pofinfo::GeometryComparison shown = pofinfo::compare_geometry(models[0], models[1], call.tolerance);
        if (call.diff_json)
            std::fputs(pofinfo::geometry_comparison_json(shown, call.path, call.path_b).c_str(), stdout);
        else
            pofinfo::print_geometry_comparison(stdout, shown);
        return shown.differences.empty() ? STATUS_IDENTICAL : STATUS_DIFFERENT;
    }
    const pofinfo::Comparison comparison =
        pofinfo::compare_models({models[0], bytes[0]}, {models[1], bytes[1]}, call.tolerance);
    return conclude_diff(call, &comparison, "");
}

// The files a run writes: the picture or the exported model, and the OBJ's
// material file beside it. None when the run writes no file.
std::vector<std::string> written_files(const Call& call) {
    if (call.mode == Mode::PNG || call.mode == Mode::GLTF) return {call.out_path};
    if (call.mode == Mode::OBJ) return {pofinfo::obj_material_path(call.out_path), call.out_path};
    return {};
}

// What the mode shows of a model that was read: the summary, the tree, the
// picture or the export (neither for an invalid model).
void show(const Call& call, const pofread::Model& model) {
    switch (call.mode) {
    case Mode::SUMMARY:
        pofinfo::print_summary(stdout, model, call.path);
        break;
    case Mode::TREE:
        pofinfo::print_tree(stdout, model);
        break;
    case Mode::JSON:
    case Mode::DIFF:
        break;
    case Mode::PNG:
        if (!model.ok) {
            std::printf("no preview written\n");
            break;
        }
        pofinfo::write_preview(model, call.out_path);
        std::printf("preview written to %s (%d x %d)\n", call.out_path.c_str(), pofinfo::preview_size(model).width,
                    pofinfo::preview_size(model).height);
        break;
    case Mode::GLTF:
    case Mode::OBJ:
        if (!model.ok) {
            std::printf("no model written\n");
            break;
        }
        export_model(call, model);
        break;
    }
}

int run(const Call& call) {
    if (call.mode == Mode::DIFF) return run_diff(call);
    pofread::Model model;
    try {
        // Writing over the model would lose it: such a run is refused before
        // anything is read, whatever names the two files go by.
        for (const std::string& out : written_files(call))
            if (kf::is_same_file(out, call.path)) throw kf::Fatal("cannot write " + out + ": it is the input file");
        const std::vector<uint8_t> bytes = read_model_file(call.path);
        model = pofread::parse(bytes);
        show(call, model);
    } catch (const kf::Fatal& e) {
        return conclude(call.mode, call.path, nullptr, e.what());
    }
    return conclude(call.mode, call.path, &model, "");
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
