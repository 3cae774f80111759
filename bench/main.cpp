// The main of the benchmark programs: registers the program's benchmarks and
// runs them with Google Benchmark's console report, then prints how each
// benchmark's time grows from its 4000-triangle scene to the 15000-triangle
// scene of the same groups and shading, in wall and in CPU time. Linear
// growth is 15000 / 4000 = 3.75, n log n about 4.35; the target for every
// stage is at most about 4.5. On a busy machine, --benchmark_repetitions=5
// makes the table's figures medians (CPU time is the steadier of the two
// where other programs compete for the cores; wall time is what counts for
// Write, which waits for the disk).
//
// With --benchmark_format=json or csv, Google Benchmark's own report is
// printed and the growth table is left out; --benchmark_out=FILE keeps a
// JSON copy of a console run.
#include "grid.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "Read/4000/99/smooth" -> {"Read", "4000", "99", "smooth"}
std::vector<std::string> split(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The console report, noting each benchmark's wall and CPU time per
// iteration for the growth table: the median over its repetitions (with
// --benchmark_repetitions), or Google Benchmark's median when only the
// aggregates are reported.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.str();
            Times& t = times_[name];
            if (t.wall.empty() && !t.median) order_.push_back(name);
            const auto n = static_cast<double>(run.iterations);
            if (median) {
                t.median = true;
                t.median_wall = run.real_accumulated_time / n;
                t.median_cpu = run.cpu_accumulated_time / n;
            } else {
                t.wall.push_back(run.real_accumulated_time / n);
                t.cpu.push_back(run.cpu_accumulated_time / n);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        GetOutputStream().flush();
        print_growth();
    }

private:
    // Seconds per iteration.
    struct Times {
        std::vector<double> wall, cpu; // one per repetition
        bool median = false;
        double median_wall = 0.0, median_cpu = 0.0;

        double wall_s() const { return wall.empty() ? median_wall : median_of(wall); }
        double cpu_s() const { return cpu.empty() ? median_cpu : median_of(cpu); }
    };

    static double median_of(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    }

    void print_growth() const {
        bool header = false;
        for (const std::string& name : order_) {
            const std::vector<std::string> p = split(name);
            if (p.size() != 4 || p[1] != "4000") continue;
            const auto large = times_.find(p[0] + "/15000/" + p[2] + "/" + p[3]);
            if (large == times_.end()) continue;
            if (!header) {
                std::printf("\nGrowth from 4000 to 15000 triangles (linear is 3.75, n log n about 4.35):\n");
                std::printf("%-40s %12s %12s %8s %8s\n", "benchmark", "wall 4000", "wall 15000", "wall x", "CPU x");
                header = true;
            }
            const Times& small = times_.at(name);
            const std::string row = p[0] + "/4000->15000/" + p[2] + "/" + p[3];
            std::printf("%-40s %9.3f ms %9.3f ms %8.2f %8.2f\n", row.c_str(), 1e3 * small.wall_s(),
                        1e3 * large->second.wall_s(), large->second.wall_s() / small.wall_s(),
                        large->second.cpu_s() / small.cpu_s());
        }
        std::fflush(stdout);
    }

    std::map<std::string, Times> times_;
    std::vector<std::string> order_; // names in the order they ran
};

} // namespace

int main(int argc, char** argv) {
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_format=")) console = arg == "--benchmark_format=console";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kfb::register_benchmarks();
    if (console) {
        GrowthReporter reporter(isatty(STDOUT_FILENO) ? GrowthReporter::OO_Color : GrowthReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
