// The converter's stages, each timed apart on every scene of the grid, and
// the whole conversion in memory:
//
//   Read      COB bytes -> scene tables
//   Build     scene tables -> model tables (the corner normals included)
//   Assemble  model tables -> POF bytes (point lists and trees included)
//   Write     POF bytes -> test.pof in a temporary folder, atomically:
//             temporary file, fsync, rename (the folder is under TMPDIR,
//             so that picks the disk measured)
//   Convert   Read, Build and Assemble in a row: one run of the converter
//             without the file
//
// Each stage's input comes from the scene's earlier stages, made once. The
// report goes to a sink that discards it: its formatting is timed, a
// terminal is not.
//
// Every iteration fills fresh tables, as one run of the converter does, so
// the times include touching fresh memory. glibc maps large blocks afresh and
// hands them back when they are freed, while it reuses smaller ones, already
// touched, from its heap: from 4000 to 15000 triangles a stage can pass from
// the one to the other and grow faster than its arithmetic does.
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000:glibc.malloc.mmap_threshold=1000000000
// keeps all memory in the heap and shows the arithmetic alone.
#include "grid.h"

#include "base/output_file.h"
#include "cob/reader.h"
#include "model/model.h"
#include "pof/pof.h"
#include "support/files.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void read_stage(benchmark::State& state, const kft::BenchScene& s) {
    const kfb::Prepared& in = kfb::prepared(s);
    FILE* sink = kft::discard_report();
    for (auto _ : state) {
        kf::Scene scene;
        kf::read_cob_file(in.cob, scene, sink);
        benchmark::DoNotOptimize(scene);
    }
}

void build_stage(benchmark::State& state, const kft::BenchScene& s) {
    const kfb::Prepared& in = kfb::prepared(s);
    FILE* sink = kft::discard_report();
    for (auto _ : state) {
        kf::Model model;
        kf::build_model(in.scene, model, sink);
        benchmark::DoNotOptimize(model);
    }
}

void assemble_stage(benchmark::State& state, const kft::BenchScene& s) {
    const kfb::Prepared& in = kfb::prepared(s);
    FILE* sink = kft::discard_report();
    for (auto _ : state) {
        std::vector<uint8_t> pof = kf::assemble_pof(in.model, sink);
        benchmark::DoNotOptimize(pof);
    }
}

void write_stage(benchmark::State& state, const kft::BenchScene& s) {
    const kfb::Prepared& in = kfb::prepared(s);
    const kft::TempFolder folder;
    const std::string path = folder / "test.pof";
    for (auto _ : state) {
        const std::string failure = kf::write_whole_file(path, in.pof);
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
}

void whole_conversion(benchmark::State& state, const kft::BenchScene& s) {
    const kfb::Prepared& in = kfb::prepared(s);
    FILE* sink = kft::discard_report();
    for (auto _ : state) {
        kf::Scene scene;
        kf::read_cob_file(in.cob, scene, sink);
        kf::Model model;
        kf::build_model(scene, model, sink);
        std::vector<uint8_t> pof = kf::assemble_pof(model, sink);
        benchmark::DoNotOptimize(pof);
    }
}

} // namespace

void kfb::register_benchmarks() {
    register_on_grid("Read", read_stage);
    register_on_grid("Build", build_stage);
    register_on_grid("Assemble", assemble_stage);
    register_on_grid("Write", write_stage);
    register_on_grid("Convert", whole_conversion);
}
