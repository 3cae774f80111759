// The scenes every benchmark runs on: 1000, 4000 and 15000 triangles, in 1,
// 10 and 99 groups, smooth and faceted (kft::bench_scene: each group one
// closed band of textured triangles and one material). Each scene is made
// and converted once, on first use and outside any timing, and kept for
// every benchmark of the run that needs it.
#pragma once

#include "cob/scene.h"
#include "model/model.h"
#include "support/bench_scenes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kfb {

// A scene and what each stage of the converter makes of it.
struct Prepared {
    std::vector<uint8_t> cob; // the scene's file bytes
    kf::Scene scene;          // as the reader leaves it
    kf::Model model;          // as the builder leaves it
    std::vector<uint8_t> pof; // the assembled file
};

// The scenes, by triangle count, then groups, smooth before faceted.
const std::vector<kft::BenchScene>& grid();

// The scene's stages, made on first use.
const Prepared& prepared(const kft::BenchScene& scene);

// Registers `run` on every scene of the grid, named
// "<what>/<triangles>/<groups>/<smooth|faceted>" and reported in
// microseconds. An exception skips the benchmark with its message.
using SceneBenchmark = std::function<void(benchmark::State&, const kft::BenchScene&)>;
void register_on_grid(const std::string& what, const SceneBenchmark& run);

// Registers the benchmarks of one program; each program defines it, and the
// shared main (main.cpp) calls it.
void register_benchmarks();

} // namespace kfb
