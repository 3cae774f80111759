/*
 * Wraps standard output in a fully buffered cookie stream whose 64 KiB blocks go out through
 * write_report, which retries interrupted writes and drops everything after the first failed or
 * empty write.
 */
#include "driver/report_stream.h"

#include <cerrno>
#include <unistd.h>

namespace kf {

namespace {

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
    // Claiming every byte as taken keeps the stream out of its error state.
    return static_cast<ssize_t>(size);
}

} // namespace

FILE* open_report(bool dropped) {
    static ReportStream stream;
    static char buffer[1 << 16];
    stream.dropped = dropped;
    FILE* f = fopencookie(&stream, "w", cookie_io_functions_t{nullptr, write_report, nullptr, nullptr});
    if (!f) return stdout;
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
}

} // namespace kf
