// stage_times SCENE.cob runs one conversion the way keelforge does, in this
// fresh process, and prints one line: how long each step took in
// microseconds (reading the scene, building the model, laying out the file,
// writing it chunk by chunk to a temporary file, the fsync, the rename), the peak memory in KiB, the page faults in all and
// those of the process start, the reading, the building, and the laying out
// and writing. scripts/bench runs it to say where the time of a whole run
// goes. The report goes to /dev/null through the same 64 KiB buffer as
// keelforge's, and the memory is kept in the heap as keelforge keeps it.
#include "cob/reader.h"
#include "model/model.h"
#include "base/output_file.h"
#include "pof/pof.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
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
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    try {
        const long f0 = minor_faults();
        const long long t0 = now_micros();
        const int fd = open(argv[1], O_RDONLY);
        if (fd < 0) fail(argv[1]);
        struct stat st {};
        if (fstat(fd, &st) != 0) fail(argv[1]);
        kf::Model model;
        long long t1 = 0, t2 = 0;
        long f1 = 0, f2 = 0;
        {
            kf::Scene scene;
            kf::Cursor cursor = kf::Cursor::over_file(fd, static_cast<size_t>(st.st_size));
            kf::read_cob_file(cursor, scene, report);
            close(fd);
            t1 = now_micros();
            f1 = minor_faults();
            kf::build_model(scene, model, report);
            t2 = now_micros();
            f2 = minor_faults();
        } // as keelforge does: the scene's memory serves the writer

        kf::OutputFile file;
        kf::open_output(file, "stage_times.pof");
        long long writing = 0;
        kf::assemble_pof(model, report, [&](std::span<const uint8_t> chunk) {
            const long long w0 = now_micros();
            kf::write_output(file, chunk);
            writing += now_micros() - w0;
        });
        std::fflush(report);
        const long long t4 = now_micros();
        const long long t3 = t4 - writing;
        const long f3 = minor_faults();
        kf::sync_output(file);
        const long long t5 = now_micros();
        if (!kf::commit_output(file)) throw kf::Fatal("cannot write stage_times.pof: " + kf::output_failure(file));
        const long long t6 = now_micros();

        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::printf("%lld %lld %lld %lld %lld %lld %ld %ld %ld %ld %ld %ld\n", t1 - t0, t2 - t1, t3 - t2, t4 - t3, t5 - t4,
                    t6 - t5, use.ru_maxrss, use.ru_minflt, f0, f1 - f0, f2 - f1, f3 - f2);
    } catch (const kf::Fatal& e) {
        std::fprintf(stderr, "stage_times: %s\n", e.what());
        return 1;
    }
    return 0;
}
