// The literal transcriptions of the fast corner-normal pass and tree builder
// (tests/oracles), timed on every scene of the grid against the fast code on
// the same input:
//
//   LiteralNormals  kfo::nested_corner_normals; fast: kf::build_corner_normals,
//                   both on the scene's built model
//   LiteralTree     kfo::plain_bsp; fast: kf::build_bsp, both building every
//                   segment's tree as the subobject writer does (the segment's
//                   point list first, for the slots, then the tree over its
//                   widened vertex box)
//
// The row's time is the literal code's. Counters: fast_ms, the fast code's
// mean time on the same input (timed apart, before the literal runs), and
// times_fast, how many times slower the literal code is. Both must give the
// same result, or the row fails. The literal code takes seconds on the
// 15000-triangle scenes, where Google Benchmark's half second of minimum time
// makes one iteration.
#include "grid.h"

#include "bsp/bsp.h"
#include "model/model.h"
#include "oracles/nested_normals.h"
#include "oracles/plain_bsp.h"
#include "buffer/bounds.h"
#include "support/files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mean wall time of one call of `fn`, over at least 5 calls and 0.2 s.
template <class Fn>
double mean_seconds(Fn&& fn) {
    const Clock::time_point start = Clock::now();
    int calls = 0;
    double elapsed = 0.0;
    do {
        fn();
        ++calls;
        elapsed = seconds_since(start);
    } while (calls < 5 || elapsed < 0.2);
    return elapsed / calls;
}

// Times the benchmark's loop, running `literal` in it, and sets the counters.
template <class Fn>
void time_literal(benchmark::State& state, double fast_seconds, Fn&& literal) {
    const Clock::time_point start = Clock::now();
    for (auto _ : state) literal();
    const double literal_seconds = seconds_since(start) / static_cast<double>(state.iterations());
    state.counters["fast_ms"] = 1e3 * fast_seconds;
    state.counters["times_fast"] = literal_seconds / fast_seconds;
}

void literal_normals(benchmark::State& state, const kft::BenchScene& s) {
    // Both passes compute the table afresh from the polygons, so the built
    // model serves as their input, again and again.
    const kf::Model& built = kfb::prepared(s).model;
    kf::Model fast = built, literal = built;
    const double fast_seconds = mean_seconds([&] {
        kf::build_corner_normals(fast);
        benchmark::DoNotOptimize(fast.model_normal.data());
        benchmark::ClobberMemory();
    });
    time_literal(state, fast_seconds, [&] {
        kfo::nested_corner_normals(literal);
        benchmark::DoNotOptimize(literal.model_normal.data());
        benchmark::ClobberMemory();
    });
    const std::string difference = kfo::normals_difference(fast, literal);
    if (!difference.empty()) state.SkipWithError(("the corner normals differ: " + difference).c_str());
}

// The segments' trees as the subobject writer builds them: the slots of
// every segment's point list, and each segment's root box.
struct Trees {
    struct Root {
        int32_t segment;
        kf::vec3 min, max;
    };
    kf::Slots slots;
    std::vector<Root> roots;

    explicit Trees(const kf::Model& model) : slots(model) {
        for (uint32_t s = 0; s < model.Scount; ++s) {
            const auto seg = static_cast<int32_t>(s);
            if (model.shield_segment != 0 && seg == model.shield_segment) continue;
            kf::Bounds box;
            for (uint32_t v : slots.segment_vertices(seg)) box.add(model.vertex[v].position);
            if (box.empty) box.add(kf::vec3{});
            kf::PofBuffer points;
            kf::write_defpoints(points, slots, model, seg, kft::discard_report());
            roots.push_back({seg, kf::widen_min(box.min), kf::root_box_max(box.max)});
        }
    }

    using Builder = void (*)(kf::PofBuffer&, const kf::Slots&, const kf::Model&, kf::vec3, kf::vec3, int32_t);

    // Every segment's tree, one after another.
    std::vector<uint8_t> build(Builder builder, const kf::Model& model) const {
        kf::PofBuffer pof;
        for (const Root& r : roots) builder(pof, slots, model, r.min, r.max, r.segment);
        return pof.bytes();
    }
};

void literal_tree(benchmark::State& state, const kft::BenchScene& s) {
    const kf::Model& model = kfb::prepared(s).model;
    const Trees trees(model);
    std::vector<uint8_t> fast, literal;
    const double fast_seconds = mean_seconds([&] {
        fast = trees.build(kf::build_bsp, model);
        benchmark::DoNotOptimize(fast.data());
    });
    time_literal(state, fast_seconds, [&] {
        literal = trees.build(kfo::plain_bsp, model);
        benchmark::DoNotOptimize(literal.data());
    });
    if (fast != literal) state.SkipWithError("the trees differ");
}

} // namespace

void kfb::register_benchmarks() {
    register_on_grid("LiteralNormals", literal_normals);
    register_on_grid("LiteralTree", literal_tree);
}
