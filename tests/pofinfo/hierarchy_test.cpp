// A model's hierarchy, worked out once: the pieces it finds in small
// hand-made models, and every mode of pofinfo agreeing on what detail level
// 0 is (the summary, the preview, the OBJ and the glTF's default scene).
#include "export_fixtures.h"
#include "fixtures.h"

#include "pofinfo/export/export.h"
#include "pofread/hierarchy.h"
#include "pofinfo/preview/preview.h"
#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A model of subobjects given by their parents and offsets (x only), and
// the header's detail and debris lists.
struct Shape {
    std::vector<int32_t> parents;
    std::vector<float> offsets;
    std::vector<int32_t> detail, debris;
};

pofread::Model model_of(const Shape& s) {
    pofread::Model m;
    for (size_t i = 0; i < s.parents.size(); ++i) {
        pofread::Subobject sub;
        sub.number = static_cast<int32_t>(i);
        sub.parent = s.parents[i];
        sub.offset = {s.offsets.empty() ? 0.0f : s.offsets[i], 0, 0};
        m.subobjects.push_back(sub);
    }
    m.header.detail = s.detail;
    m.header.debris = s.debris;
    return m;
}

using Pieces = std::vector<std::vector<size_t>>; // each piece's subobjects, in file order

std::vector<std::vector<size_t>> subobjects_of(const std::vector<pofread::Piece>& pieces) {
    std::vector<std::vector<size_t>> out;
    for (const pofread::Piece& p : pieces) out.push_back(p.subobjects);
    return out;
}

struct HierarchyCase {
    const char* name;
    Shape shape;
    Pieces detail_levels, debris, unlisted;
    std::vector<int32_t> parent; // inside the pieces
    std::vector<double> offset_x;
    bool detail_listed = true;
    std::vector<bool> in_loop = {};
};

const HierarchyCase hierarchy_cases[] = {
    {"LevelsDebrisAndChildren", {{-1, 0, 1, -1, -1}, {1, 2, 4, 8, 16}, {0, 3}, {4}},
     {{0, 1, 2}, {3}}, {{4}}, {}, {-1, 0, 1, -1, -1}, {1, 3, 7, 8, 16}},
    // Without a detail list, subobject 0 and what hangs from it stand in
    // for detail level 0.
    {"NoDetailList", {{-1, 0, -1, -1}, {}, {}, {2}}, {{0, 1}}, {{2}}, {{3}}, {-1, 0, -1, -1}, {0, 0, 0, 0}, false},
    // Subobject 0 stands in even when the file gives it a parent: it leaves
    // that parent, and keeps its place in model space.
    {"NoDetailListSubobjectZeroWithParent", {{2, 0, -1}, {1, 2, 4}, {}, {}}, {{0, 1}}, {}, {{2}}, {-1, 0, -1},
     {5, 7, 4}, false},
    // A listed piece below another is a piece of its own, not part of it.
    {"DebrisHangingFromTheHull", {{-1, 0, 1}, {1, 2, 4}, {0}, {1}}, {{0}}, {{1, 2}}, {}, {-1, -1, 1}, {1, 3, 7}},
    {"DetailLevelHangingFromTheHull", {{-1, 0}, {}, {0, 1}, {}}, {{0}, {1}}, {}, {}, {-1, -1}, {0, 0}},
    // Roots listed nowhere, each with what hangs from it.
    {"UnlistedRoots", {{-1, -1, 1, -1}, {}, {0}, {}}, {{0}}, {}, {{1, 2}, {3}}, {-1, -1, 1, -1}, {0, 0, 0, 0}},
    // A subobject listed twice is one piece, given in both places.
    {"ListedTwice", {{-1, 0}, {}, {0, 0}, {0}}, {{0, 1}, {0, 1}}, {{0, 1}}, {}, {-1, 0}, {0, 0}},
    // A model without subobjects names subobject 0 as detail level 0.
    {"NoSubobjects", {{}, {}, {0}, {}}, {}, {}, {}, {}, {}},
    {"NoSubobjectsNoList", {{}, {}, {}, {}}, {}, {}, {}, {}, {}, false},
    // Entries that name no subobject are left out (the reader reports them).
    {"EntriesOutOfRange", {{-1}, {}, {5, 0}, {-2}}, {{0}}, {}, {}, {-1}, {0}},
    // A loop (the reader reports it): cut where it closes, every subobject
    // on it marked, the walk bounded; one that runs into it is not marked.
    {"Loop", {{1, 2, 1, 0}, {1, 2, 4, 8}, {3}, {}}, {{3}}, {}, {{0, 1, 2}}, {1, 2, -1, -1}, {7, 6, 4, 15}, true,
     {false, true, true, false}},
};

void PrintTo(const HierarchyCase& c, std::ostream* os) { *os << c.name; }

class Hierarchy : public ::testing::TestWithParam<HierarchyCase> {};

} // namespace

TEST_P(Hierarchy, FindsThePieces) {
    const HierarchyCase& c = GetParam();
    const pofread::Hierarchy h = pofread::build_hierarchy(model_of(c.shape));
    EXPECT_EQ(subobjects_of(h.detail_levels), c.detail_levels);
    EXPECT_EQ(subobjects_of(h.debris), c.debris);
    EXPECT_EQ(subobjects_of(h.unlisted), c.unlisted);
    EXPECT_EQ(h.parent, c.parent);
    std::vector<double> x;
    for (const pofread::ModelPoint& o : h.offset) x.push_back(o.x);
    EXPECT_EQ(x, c.offset_x);
    EXPECT_EQ(h.detail_listed, c.detail_listed);
    EXPECT_EQ(h.in_loop, c.in_loop.empty() ? std::vector<bool>(c.shape.parents.size(), false) : c.in_loop);
    // Every subobject is in exactly one piece, found from its root.
    for (size_t i = 0; i < h.root_of.size(); ++i) EXPECT_EQ(h.parent[h.root_of[i]], -1) << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, Hierarchy, ::testing::ValuesIn(hierarchy_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A chain far longer than any real model's is walked once, not once per
// subobject (n * n steps, 4e10 at this length).
TEST(HierarchyChain, LongChainIsWalkedOnce) {
    Shape s;
    constexpr size_t n = 200000;
    for (size_t i = 0; i < n; ++i) s.parents.push_back(static_cast<int32_t>(i) - 1);
    s.offsets.assign(n, 1.0f);
    s.detail = {0};
    const pofread::Hierarchy h = pofread::build_hierarchy(model_of(s));
    ASSERT_EQ(h.detail_levels.size(), 1u);
    EXPECT_EQ(h.detail_levels[0].subobjects.size(), n);
    EXPECT_EQ(h.offset.back().x, static_cast<double>(n));
}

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

// The summary says what stands in for a detail list that the header leaves
// empty; a listed one is printed as before.
TEST(HierarchySummary, NamesTheStandIn) {
    const auto& example = pft::export_model("example").pof;
    const pft::PofinfoRun listed = pft::run_pofinfo({"{file}"}, example);
    EXPECT_NE(listed.out.find("\ndetail levels: 2: 0 (hull), 1 (detail1)\n"), std::string::npos) << listed.out;
    const pft::PofinfoRun empty = pft::run_pofinfo({"{file}"}, pft::without_detail_list(example));
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("\ndetail levels: 0 (none listed: detail level 0 is subobject 0 (hull) and what hangs "
                             "from it)\n"),
              std::string::npos)
        << empty.out;
}
