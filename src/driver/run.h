// The command line of the converter and its run sequence: read the scene,
// build the model, write the file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kf {

// What the command line asks for:
//   keelforge [-q | --quiet] [--json] [-o OUT.pof] file.cob
//   keelforge [-q | --quiet] [--json] [-o OUT.pof] [--scale S] (-i | --import) SCENE
//   keelforge [-q | --quiet] [--json] [-j N] [--scale S] [--import] -d DIR SCENE...
//   keelforge -h | --help | --version
// Options may stand before or after the scene; "--" ends them, for a scene
// whose name starts with '-' ("-" alone is a name). Without options, exactly
// one argument is the scene, as ever. With --import the scene is the
// option's argument, read in any format the converter reads. With -d every
// scene converts to DIR/NAME.pof (--import, whose argument is one of them,
// applies to all).
struct CommandLine {
    enum class Action { CONVERT, BATCH, HELP, VERSION, USAGE };
    Action action = Action::USAGE;
    bool with_options = false; // the options were used: a usage error names them
    bool with_import = false;  // --import or --scale was used: a usage error shows theirs
    bool quiet = false;        // print nothing but an error line
    bool import = false;       // --import: the scene may be in any format
    double scale = 1.0;        // --scale: positions of an imported scene are multiplied by it
    std::string problem;       // for USAGE: what is wrong, when it is more than the count
    bool json = false;         // --json: one JSON document per scene instead of the report
    std::string scene;
    std::string output = "test.pof";
    std::string batch_folder;        // -d DIR
    std::vector<std::string> scenes; // with -d: every scene
    unsigned jobs = 0;               // -j N: conversions at a time; 0 for one per core
};

// `args` without the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The usage text; after a problem with the options, a line naming it first.
void print_usage(FILE* out, const CommandLine& cl);
void print_help(FILE* out);
void print_version(FILE* out);

struct RunRecord;

// Where a run's words go: the report, and the stream that takes its error
// line (the report's own, unless the report is silenced). A quiet run's error
// line names the scene, since it stands alone in a batch's output. With a
// record (a run that prints JSON), the error and the run's facts go there
// instead.
struct Console {
    FILE* report = stdout;
    FILE* errors = stdout;
    bool quiet = false;
    RunRecord* record = nullptr;
};

// Prints a run's error: as it stands, or under -q as "SCENE: MESSAGE" on a
// line of its own; or keeps it in the console's record.
void print_failure(const Console& console, const std::string& scene, const std::string& message);

// Converts one scene as the command line says (plain or --import), and ends
// a failed run with its error: on the console, or in its record. Returns the
// exit status. (Both a single run and each scene of a batch run this.)
int convert_scene(const CommandLine& cl, const std::string& scene, const std::string& output, const Console& console);

// The run of one scene: the report (or nothing, or the JSON document) on
// standard output. Returns the exit status.
int run_single(const CommandLine& cl);

// The run of -d (batch.cpp): every scene converted to DIR/NAME.pof, as many
// at a time as -j says, each in a process of its own; a line per scene as it
// finishes and a closing count (or a JSON line per scene). Returns 0 when
// every scene converted, 1 otherwise (130 after an interrupt).
int run_batch(const CommandLine& cl);

// Converts `scene` into `output`, reporting on the console. Returns the exit
// status: 0 exactly when the file was written. Throws Fatal for a scene
// error, and for an output that is the input file itself, which it refuses
// before reading anything.
int convert(const std::string& scene, const std::string& output, const Console& console);

// The same for --import: the scene in any format the converter reads, its
// positions multiplied by `scale`. A binary COB scene converts exactly as
// convert converts it (at scale 1).
int convert_import(const std::string& scene, const std::string& output, double scale, const Console& console);

} // namespace kf
