// Seeded random damage to real files: the reader must never crash or read
// outside the bytes (the sanitizer build checks that), must always say where
// a problem lies, and what it accepts must keep the promises its users rely
// on. (pofinfo's reports, preview and exports are tried on the same files in
// their folders' fuzz tests.)
#include "pofinfo/support/damaged_files.h"

#include "pofread/pofread.h"

#include <gtest/gtest.h>

using namespace pft;

namespace {

// What a valid model promises: indices that can be used without checks.
void expect_sound(const pofread::Model& m) {
    for (const auto& s : m.subobjects)
        for (const auto& p : s.polygons)
            for (const auto& c : p.corners) {
                ASSERT_LT(c.vertex, s.vertices.size());
                ASSERT_LT(c.normal, s.normals.size());
            }
    if (m.shield)
        for (const auto& f : m.shield->faces)
            for (size_t i = 0; i < 3; ++i) {
                ASSERT_GE(f.vertex[i], 0);
                ASSERT_LT(static_cast<size_t>(f.vertex[i]), m.shield->vertices.size());
                ASSERT_GE(f.neighbour[i], -1);
                ASSERT_LT(f.neighbour[i], static_cast<int32_t>(m.shield->faces.size()));
            }
    EXPECT_EQ(m.header.subobject_count, static_cast<int32_t>(m.subobjects.size()));
}

} // namespace

TEST(Fuzz, DamagedFilesNeverCrash) {
    int accepted = 0;
    for_each_damaged_file([&](const std::vector<uint8_t>& b) {
        const pofread::Model m = pofread::parse(b);
        if (m.ok) {
            ++accepted;
            expect_sound(m);
        } else {
            EXPECT_FALSE(m.problem.empty());
            EXPECT_LE(m.problem_offset, b.size());
        }
    });
    // Float bytes take most flips without harm: some damaged files stay valid.
    EXPECT_GT(accepted, 0);
}
