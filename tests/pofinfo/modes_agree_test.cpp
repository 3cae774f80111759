// Every mode of pofinfo agrees on what detail level 0 is: the preview draws
// it, the OBJ holds it and the glTF's default scene shows it, from the one
// hierarchy the reader works out.
#include "pofinfo/support/export_fixtures.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/export/export.h"
#include "pofinfo/preview/preview.h"
#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

// "... -- drawn: detail level 0, N subobjects, T triangles": N and T.
std::pair<size_t, size_t> drawn(const std::string& title) {
    const std::string head = "drawn: detail level 0, ";
    const size_t at = title.find(head);
    if (at == std::string::npos) return {SIZE_MAX, SIZE_MAX};
    const size_t parts = std::stoul(title.substr(at + head.size()));
    const size_t triangles = std::stoul(title.substr(title.find(", ", at + head.size()) + 2));
    return {parts, triangles};
}

class ModesAgree : public ::testing::TestWithParam<std::string> {};

} // namespace

// The preview draws what the OBJ holds and what the glTF's default scene
// shows: the same subobjects and triangles, whatever the structure.
TEST_P(ModesAgree, OnDetailLevelZero) {
    const pofread::Model m = pofread::parse(pft::export_model(GetParam()).pof);
    ASSERT_TRUE(m.ok) << m.problem;
    const auto [parts, triangles] = drawn(pofinfo::preview_title(m));
    EXPECT_EQ(triangles, pft::detail0_triangles(m));

    const kft::TempFolder dir;
    pofinfo::ExportSummary obj, gltf;
    const std::string obj_error = pft::failure_of([&] { pofinfo::export_obj(m, dir / "m.obj", "", obj); });
    if (triangles == 0) {
        EXPECT_EQ(obj_error, "cannot export to " + dir / "m.obj" + ": detail level 0 has no triangles");
    } else {
        EXPECT_EQ(obj_error, "");
        EXPECT_EQ(obj.nodes, parts);
        EXPECT_EQ(obj.triangles, triangles);
    }
    const std::string gltf_error = pft::failure_of([&] { pofinfo::export_gltf(m, dir / "m.glb", "", gltf); });
    if (pft::model_triangles(m) == 0) {
        EXPECT_EQ(gltf_error, "cannot export to " + dir / "m.glb" + ": the model has no triangles");
    } else {
        EXPECT_EQ(gltf_error, "");
        EXPECT_EQ(gltf.default_triangles, triangles);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ModesAgree,
                         ::testing::Values("example", "rich", "hierarchy", "levels", "empty_group", "no_subobjects",
                                           "no_detail_list", "debris_on_hull", "bare_hull_with_child", "bare_hull"),
                         [](const auto& p) { return p.param; });
