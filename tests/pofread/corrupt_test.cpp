// Damaged files: each is rejected with a message naming the fault and the
// byte where it lies. (What pofinfo prints for them is in
// tests/pofinfo/corrupt_test.cpp.)
#include "pofinfo/support/corruptions.h"
#include "pofinfo/support/fixtures.h"

#include "pofread/pofread.h"

#include <gtest/gtest.h>

#include <string>

using namespace pft;

namespace {

using Bytes = std::vector<uint8_t>;

class Corrupted : public ::testing::TestWithParam<Corruption> {};

} // namespace

// The pristine file itself must be valid for the damage to mean anything.
TEST(CorruptedBase, PristineFileIsValid) {
    const Pristine& p = pristine();
    ASSERT_FALSE(p.pof.empty());
    EXPECT_TRUE(p.model.ok) << p.model.problem;
}

TEST_P(Corrupted, IsRejectedWithItsOffset) {
    const Pristine& p = pristine();
    ASSERT_TRUE(p.model.ok);
    Bytes b = p.pof;
    const size_t offset = GetParam().damage(b, p);
    const pofread::Model m = pofread::parse(b);
    ASSERT_FALSE(m.ok);
    EXPECT_NE(m.problem.find(GetParam().message), std::string::npos) << m.problem;
    EXPECT_EQ(m.problem_offset, offset) << m.problem;
}

INSTANTIATE_TEST_SUITE_P(Table, Corrupted, ::testing::ValuesIn(corruptions()),
                         [](const auto& p) { return std::string(p.param.name); });

// Every cut of the file short of its end is a fault found at or before the cut.
TEST(CorruptedTruncation, EveryPrefixIsRejected) {
    const Pristine& p = pristine();
    ASSERT_TRUE(p.model.ok);
    std::vector<size_t> lengths;
    for (size_t n = 0; n < p.pof.size(); n += n < 400 ? 1 : 3) lengths.push_back(n);
    for (const ChunkAt& c : p.chunks)
        for (size_t n : {c.offset - 1, c.offset, c.offset + 4, c.offset + 7, c.offset + 8}) lengths.push_back(n);
    for (size_t n : lengths) {
        if (n >= p.pof.size()) continue;
        const Bytes cut(p.pof.begin(), p.pof.begin() + static_cast<ptrdiff_t>(n));
        const pofread::Model m = pofread::parse(cut);
        ASSERT_FALSE(m.ok) << "length " << n;
        EXPECT_LE(m.problem_offset, n) << "length " << n << ": " << m.problem;
    }
}
