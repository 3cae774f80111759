// The command line of the converter and its run sequence: read the scene,
// build the model, write the file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kf {

// What the command line asks for:
//   keelforge [-q | --quiet] [-o OUT.pof] file.cob
//   keelforge -h | --help | --version
// Options come before the scene; a scene named like an option is given as
// ./NAME. Without options, exactly one argument is the scene, as ever.
struct CommandLine {
    enum class Action { CONVERT, HELP, VERSION, USAGE };
    Action action = Action::USAGE;
    bool with_options = false; // the options were used: a usage error names them
    bool quiet = false;        // print nothing but an error line
    std::string scene;
    std::string output = "test.pof";
};

// `args` without the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

void print_usage(FILE* out, bool with_options);
void print_help(FILE* out);
void print_version(FILE* out);

// Converts `scene` into `output`, reporting on `report`; a scene that cannot
// be opened is said on `errors` (the report's own stream, unless the report is
// silenced). Returns the exit status: 0 exactly when the file was written.
// Throws Fatal for a scene error.
int convert(const std::string& scene, const std::string& output, FILE* report, FILE* errors);

} // namespace kf
