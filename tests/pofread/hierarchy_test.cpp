// A model's hierarchy, worked out once: the pieces it finds in small
// hand-made models, and a chain far longer than a real model's. (That every
// mode of pofinfo agrees on what detail level 0 is, is checked in
// tests/pofinfo/modes_agree_test.cpp.)
#include "pofread/hierarchy.h"
#include "pofread/pofread.h"

#include <gtest/gtest.h>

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
