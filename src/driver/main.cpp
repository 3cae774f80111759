// keelforge [-q] [-o OUT.pof] file.cob: converts one binary COB scene into a
// POF model ("test.pof" unless -o names another file); with --import SCENE,
// a scene in any format the converter reads; with -d DIR, many scenes.
#include "driver/run.h"

#include <csignal>
#include <cstdio>
#include <malloc.h>

int main(int argc, char** argv) {
    // A closed pipe on standard output is an error of a write, not the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
    // The tables of one run take a few MiB, freed as each stage ends. Kept in
    // the heap rather than handed back to the system, the memory one stage
    // frees serves the next without being mapped and zeroed afresh.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);

    const kf::CommandLine cl = kf::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
    case kf::CommandLine::Action::HELP:
        kf::print_help(stdout);
        return 0;
    case kf::CommandLine::Action::VERSION:
        kf::print_version(stdout);
        return 0;
    case kf::CommandLine::Action::USAGE:
        kf::print_usage(stdout, cl);
        return 1;
    case kf::CommandLine::Action::CONVERT:
        return kf::run_single(cl);
    case kf::CommandLine::Action::BATCH:
        return kf::run_batch(cl);
    }
    return 1;
}
