// keelforge [-q] [-o OUT.pof] file.cob: converts one binary COB scene into a
// POF model ("test.pof" unless -o names another file); with --import SCENE,
// a scene in any format the converter reads.
#include "driver/run.h"
#include "base/keelforge.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

// The report's way to standard output. Once a write fails (the reader closed
// the pipe, the disk is full), the rest of the report is dropped: the report
// never decides the outcome of the conversion. A quiet run starts dropped.
struct ReportStream {
    bool dropped = false;
};

ssize_t write_report(void* cookie, const char* bytes, size_t size) {
    auto* stream = static_cast<ReportStream*>(cookie);
    size_t done = 0;
    while (!stream->dropped && done < size) {
        const ssize_t n = write(STDOUT_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) stream->dropped = true;
        else done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

FILE* open_report(ReportStream& stream) {
    FILE* f = fopencookie(&stream, "w", cookie_io_functions_t{nullptr, write_report, nullptr, nullptr});
    if (!f) return stdout;
    // The report runs to thousands of lines; it leaves in large blocks, not
    // a write per line (it is all written by the time the program ends).
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
}

} // namespace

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
        break;
    }

    ReportStream stream;
    stream.dropped = cl.quiet;
    FILE* report = open_report(stream);
    const kf::Console console{report, cl.quiet ? stdout : report, cl.quiet};
    int status = 1;
    try {
        status = cl.import ? kf::convert_import(cl.scene, cl.output, cl.scale, console)
                           : kf::convert(cl.scene, cl.output, console);
    } catch (const kf::Fatal& e) {
        kf::print_failure(console, cl.scene, e.what());
        status = e.status();
    } catch (const std::bad_alloc&) {
        kf::print_failure(console, cl.scene, " Error: not enough memory\n");
    }
    std::fflush(report);
    std::fflush(stdout);
    return status;
}
