// Fuzz target: the POF reader and validator on any bytes, and what pofinfo
// does with its result: the summary, the opcode tree and the JSON on every
// outcome, the preview, the exports and the comparison on files it accepts.
// Nothing may crash or read outside the bytes; a rejected file names a
// problem inside it; the JSON always parses back; an accepted model equals
// itself.
#include "pofinfo/diff/diff.h"
#include "pofinfo/export/export_parts.h"
#include "pofread/pofread.h"
#include "pofinfo/preview/preview.h"
#include "pofinfo/report/report.h"
#include "support/files.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "pofread_fuzzer: %s\n", what.c_str());
    std::abort();
}

// A preview under the sanitizers costs about as much as seventeen other
// runs (its six panels are drawn whatever the model), so it is drawn for one
// accepted file in PREVIEW_SHARE: the first one, then every PREVIEW_SHARE-th,
// which costs the campaign about a tenth of its rate. Counting runs rather
// than hashing the bytes matters: a corpus file whose hash picked it is
// mutated into the same bytes again and again (shuffling a run of zeros,
// say), and was drawn in almost half of all the time. A file given alone,
// as when a finding is replayed, is always drawn.
constexpr uint32_t PREVIEW_SHARE = 64;

// An accepted model is identical to itself, and is compared with the one
// accepted before it.
void check_comparisons(FILE* sink, std::span<const uint8_t> bytes, const pofread::Model& m) {
    static std::vector<uint8_t> previous_bytes;
    static pofread::Model previous;
    const pofinfo::Comparison self = pofinfo::compare_models({m, bytes}, {m, bytes}, std::nullopt);
    if (self.summary != "identical") fault("a model differs from itself: " + self.summary);
    if (previous.ok) {
        const pofinfo::Comparison c = pofinfo::compare_models({previous, previous_bytes}, {m, bytes}, std::nullopt);
        pofinfo::print_comparison(sink, c);
        if (!nlohmann::json::accept(pofinfo::comparison_json(c, "a.pof", "b.pof"))) fault("the JSON comparison does not parse");
    }
    previous_bytes.assign(bytes.begin(), bytes.end());
    previous = m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* sink = kft::discard_report();
    const pofread::Model m = pofread::parse(std::span<const uint8_t>(data, size));
    if (!m.ok && (m.problem.empty() || m.problem_offset > size))
        fault("a rejected file must name a problem inside it: \"" + m.problem + "\" at " +
              std::to_string(m.problem_offset));
    pofinfo::print_summary(sink, m, "fuzz.pof");
    pofinfo::print_tree(sink, m);
    pofinfo::print_verdict(sink, m);
    if (!nlohmann::json::accept(pofinfo::summary_json(m, "fuzz.pof"))) fault("the JSON summary does not parse");
    // The exports, in memory: any valid model, or a refusal naming the number
    // that cannot be written.
    if (m.ok) {
        pofinfo::exporting::Export e;
        std::string problem;
        try {
            pofinfo::exporting::build_export(m, {}, e);
        } catch (const kf::Fatal& refused) {
            problem = refused.what();
        }
        if (problem.empty()) {
            pofinfo::ExportSummary summary;
            if (pofinfo::exporting::gltf_bytes(m, e, true, ".", summary).size() < 12) fault("the glTF export is empty");
            pofinfo::exporting::obj_text(m, e, "fuzz.mtl", ".", summary);
        } else if (!problem.ends_with("is not a finite number")) {
            fault("the export refused a valid model: " + problem);
        }
    }
    if (m.ok) check_comparisons(sink, std::span<const uint8_t>(data, size), m);
    static uint32_t accepted = 0;
    if (m.ok && accepted++ % PREVIEW_SHARE == 0) {
        const pofinfo::ImageSize s = pofinfo::preview_size(m);
        if (pofinfo::render_preview(m).size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3)
            fault("the preview is not of its stated size");
    }
    return 0;
}
