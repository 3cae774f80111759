// Damaged files given to pofinfo: status 1, and a verdict that names the
// byte where the fault lies, the one the reader reports
// (tests/pofread/corrupt_test.cpp).
#include "pofinfo/support/corruptions.h"
#include "pofinfo/support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace pft;

namespace {

class Corrupted : public ::testing::TestWithParam<Corruption> {};

} // namespace

TEST_P(Corrupted, VerdictNamesItsOffset) {
    const Pristine& p = pristine();
    ASSERT_TRUE(p.model.ok);
    std::vector<uint8_t> b = p.pof;
    const size_t offset = GetParam().damage(b, p);

    const PofinfoRun r = run_pofinfo({"{file}"}, b);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("invalid: at byte " + std::to_string(offset) + " "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, Corrupted, ::testing::ValuesIn(corruptions()),
                         [](const auto& p) { return std::string(p.param.name); });
