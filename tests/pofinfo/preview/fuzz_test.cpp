// The preview on the damaged files the reader is tried on
// (pofinfo/support/damaged_files.h), and on a model whose parents loop.
#include "pofinfo/support/damaged_files.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/preview/preview.h"
#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <string>

using namespace pft;

// Every 50th model the reader accepts is drawn without a failure.
TEST(Fuzz, DamagedFilesNeverCrash) {
    const kft::TempFolder folder;
    const std::string png = folder / "fuzz.png";
    int accepted = 0;
    for_each_damaged_file([&](const std::vector<uint8_t>& b) {
        const pofread::Model m = pofread::parse(b);
        if (m.ok) ++accepted;
        if (m.ok && accepted % 50 == 1) {
            EXPECT_EQ(pft::failure_of([&] { pofinfo::write_preview(m, png); }), "");
        }
    });
    EXPECT_GT(accepted, 0) << "no damaged file was accepted, so none was drawn";
}

// The reader rejects a looping parent chain, but the preview is a library
// call too: given a model whose turret and barrel name each other as
// parent, it does what it can and never walks round the loop. (The exports
// are given the same model in tests/pofinfo/export/fuzz_test.cpp.)
TEST(Fuzz, PreviewNeverFollowsALoopingParentChain) {
    pofread::Model m = pofread::parse(convert(rich_scene()));
    ASSERT_TRUE(m.ok) << m.problem;
    loop_parents(m);
    const kft::TempFolder folder;
    EXPECT_EQ(pft::failure_of([&] { pofinfo::write_preview(m, folder / "loop.png"); }), "");
}
