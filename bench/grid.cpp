/*
 * Builds the scene grid as every mix of triangle count, group count and shading, and registers
 * each benchmark once per scene. The prepared function caches each scene's converter stages in a
 * static map, so one scene is converted only once across all benchmarks.
 */
#include "grid.h"

#include "cob/reader.h"
#include "pof/pof.h"
#include "support/files.h"

#include <exception>
#include <map>
#include <memory>
#include <tuple>

namespace kfb {

namespace {

constexpr uint32_t TRIANGLES[] = {1000, 4000, 15000};
// Three triangle counts times three group counts times two shadings gives 18 scenes.
constexpr uint32_t GROUPS[] = {1, 10, 99};

std::string name(const std::string& what, const kft::BenchScene& s) {
    // For example, "Read/4000/10/smooth".
    return what + "/" + std::to_string(s.triangles) + "/" + std::to_string(s.groups) + "/" +
           (s.smooth ? "smooth" : "faceted");
}

} // namespace

const std::vector<kft::BenchScene>& grid() {
    static const std::vector<kft::BenchScene> scenes = [] {
        std::vector<kft::BenchScene> all;
        for (uint32_t triangles : TRIANGLES)
            for (uint32_t groups : GROUPS)
                for (bool smooth : {true, false}) {
                    kft::BenchScene s;
                    s.triangles = triangles;
                    s.groups = groups;
                    s.smooth = smooth;
                    all.push_back(s);
                }
        return all;
    }();
    return scenes;
}

const Prepared& prepared(const kft::BenchScene& s) {
    static std::map<std::tuple<uint32_t, uint32_t, bool>, std::unique_ptr<Prepared>> made;
    // The map's operator[] inserts an empty pointer on first use, so a null pointer means the
    // scene is not built yet.
    std::unique_ptr<Prepared>& kept = made[{s.triangles, s.groups, s.smooth}];
    if (!kept) {
        auto p = std::make_unique<Prepared>();
        FILE* sink = kft::discard_report();
        p->cob = kft::bench_scene(s);
        kf::read_cob_file(p->cob, p->scene, sink);
        kf::build_model(p->scene, p->model, sink);
        p->pof = kf::assemble_pof(p->model, sink);
        // Stored only after every stage succeeds: if one throws, the entry stays null and the next
        // call retries.
        kept = std::move(p);
    }
    return *kept;
}

void register_on_grid(const std::string& what, const SceneBenchmark& run) {
    for (const kft::BenchScene& s : grid())
        benchmark::RegisterBenchmark(name(what, s).c_str(),
                                     [run, s](benchmark::State& state) {
                                         try {
                                             run(state, s);
                                         } catch (const std::exception& e) {
                                             state.SkipWithError(e.what());
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
}

} // namespace kfb
