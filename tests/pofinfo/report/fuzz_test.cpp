// The printers on the damaged files the reader is tried on
// (pofinfo/support/damaged_files.h): the summary, the tree and the verdict
// are printed for every outcome, valid or not, and the JSON always parses
// back.
#include "pofinfo/support/damaged_files.h"

#include "pofinfo/report/report.h"
#include "pofread/pofread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

using namespace pft;

TEST(Fuzz, DamagedFilesNeverCrash) {
    for_each_damaged_file([&](const std::vector<uint8_t>& b) {
        const pofread::Model m = pofread::parse(b);
        // The printers see every outcome; the JSON must always parse back.
        FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        pofinfo::print_summary(sink, m, "fuzz.pof");
        pofinfo::print_tree(sink, m);
        pofinfo::print_verdict(sink, m);
        std::fclose(sink);
        EXPECT_TRUE(nlohmann::json::accept(pofinfo::summary_json(m, "fuzz.pof")));
    });
}
