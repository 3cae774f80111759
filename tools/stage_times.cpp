// stage_times SCENE.cob runs one conversion the way keelforge does, in this
// fresh process, and prints how long each step took in microseconds:
// reading the scene, building the model, laying out the file, writing its
// bytes to a temporary file, the fsync, the rename, and the memory the
// process holds at its peak. scripts/bench runs it to say where the time of a
// whole run goes. The report goes to /dev/null through the same 64 KiB buffer
// as keelforge's.
#include "cob/reader.h"
#include "model/model.h"
#include "pof/pof.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

long minor_faults() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

long long now_micros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "stage_times: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stage_times SCENE.cob\n");
        return 2;
    }
    FILE* report = std::fopen("/dev/null", "w");
    if (!report) fail("/dev/null");
    static char report_buffer[1 << 16];
    std::setvbuf(report, report_buffer, _IOFBF, sizeof report_buffer);
    try {
        const long f0 = minor_faults();
        const long long t0 = now_micros();
        const int fd = open(argv[1], O_RDONLY);
        if (fd < 0) fail(argv[1]);
        struct stat st {};
        if (fstat(fd, &st) != 0) fail(argv[1]);
        kf::Scene scene;
        kf::Cursor cursor = kf::Cursor::over_file(fd, static_cast<size_t>(st.st_size));
        kf::read_cob_file(cursor, scene, report);
        close(fd);
        const long long t1 = now_micros();
        const long f1 = minor_faults();

        kf::Model model;
        kf::build_model(scene, model, report);
        const long long t2 = now_micros();
        const long f2 = minor_faults();

        char temp[] = ".stage_times-XXXXXX";
        const int out = mkstemp(temp);
        if (out < 0) fail("mkstemp");
        long long writing = 0;
        kf::assemble_pof(model, report, [&](std::span<const uint8_t> bytes) {
            const long long w0 = now_micros();
            if (write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("write");
            writing += now_micros() - w0;
        });
        std::fflush(report);
        const long long t3 = now_micros();
        const long f3 = minor_faults();
        if (fsync(out) != 0) fail("fsync");
        const long long t4 = now_micros();
        close(out);
        if (std::rename(temp, "stage_times.pof") != 0) fail("rename");
        const long long t5 = now_micros();

        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::printf("%lld %lld %lld %lld %lld %lld %ld %ld %ld %ld %ld %ld\n", t1 - t0, t2 - t1, t3 - t2 - writing, writing,
                    t4 - t3, t5 - t4, use.ru_maxrss, use.ru_minflt, f0, f1 - f0, f2 - f1, f3 - f2);
    } catch (const kf::Fatal& e) {
        std::fprintf(stderr, "stage_times: %s\n", e.what());
        return 1;
    }
    return 0;
}
