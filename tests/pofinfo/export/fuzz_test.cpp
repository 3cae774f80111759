// The exports on the damaged files the reader is tried on
// (pofinfo/support/damaged_files.h), and on a model whose parents loop.
#include "pofinfo/support/damaged_files.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/export/export_parts.h"
#include "tinygltf/gltf_library.h"
#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <string>

using namespace pft;

// The exports take any valid model, or say which number they cannot write;
// a glTF they make reads back (every 10th model accepted is read).
TEST(Fuzz, DamagedFilesNeverCrash) {
    int accepted = 0;
    for_each_damaged_file([&](const std::vector<uint8_t>& b) {
        const pofread::Model m = pofread::parse(b);
        if (!m.ok) return;
        ++accepted;
        pofinfo::exporting::Export e;
        const std::string problem = pft::failure_of([&] { pofinfo::exporting::build_export(m, {}, e); });
        if (!problem.empty()) {
            EXPECT_TRUE(problem.ends_with("is not a finite number")) << problem;
            return;
        }
        pofinfo::ExportSummary summary, obj_summary;
        const std::vector<uint8_t> glb = pofinfo::exporting::gltf_bytes(m, e, true, ".", summary);
        pofinfo::exporting::obj_text(m, e, "fuzz.mtl", ".", obj_summary);
        if (accepted % 10 == 1) {
            tinygltf::Model g;
            tinygltf::TinyGLTF loader;
            std::string err, warn;
            EXPECT_TRUE(loader.LoadBinaryFromMemory(&g, &err, &warn, glb.data(), static_cast<unsigned>(glb.size())))
                << err;
            EXPECT_EQ(g.nodes.size(), summary.nodes);
        }
    });
    EXPECT_GT(accepted, 0) << "no damaged file was accepted, so none was exported";
}

// The reader rejects a looping parent chain, but the exports are library
// calls too: given a model whose turret and barrel name each other as
// parent, they do what they can and never walk round the loop; the loop
// hangs from no root, so no scene reaches it. (The preview is given the
// same model in tests/pofinfo/preview/fuzz_test.cpp.)
TEST(Fuzz, ExportsNeverFollowALoopingParentChain) {
    pofread::Model m = pofread::parse(convert(rich_scene()));
    ASSERT_TRUE(m.ok) << m.problem;
    loop_parents(m);
    const kft::TempFolder folder;
    pofinfo::ExportSummary summary;
    EXPECT_EQ(pft::failure_of([&] { pofinfo::export_gltf(m, folder / "loop.glb", "", summary); }), "");
    EXPECT_EQ(pft::failure_of([&] { pofinfo::export_obj(m, folder / "loop.obj", "", summary); }), "");
}
