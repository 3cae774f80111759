// The real scenes of the system's test-model package, converted one at a
// time in an empty folder, against their recorded console output, exit
// status, file size and checksum.
#include "support/run_binary.h"
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>

using namespace kft;

namespace {

// One package scene by base name, with the exact size and SHA-256 hex digest its test.pof must
// have.
struct RealScene {
    const char* name;
    size_t pof_bytes;
    const char* sha256;
};

// The two spider scenes share size and digest because both convert to one identical model.
const RealScene real_scenes[] = {
    {"dwarf", 301013, "9d6332d9c7563fd84f0eaf247fe413ca782df8f574936b4201e22902bc773a07"},
    {"molecule", 72129, "cf23c466cac7ad83ccd68b1c986200cb2179592fb8ff97ed99f3f3dfa712f7cd"},
    {"spider_4_3", 163301, "f9d90642c5aa1ecf575d492e59b42047874653dbfb443509f1a28165ffe833aa"},
    {"spider_6_6", 163301, "f9d90642c5aa1ecf575d492e59b42047874653dbfb443509f1a28165ffe833aa"},
};

class RealScenes : public ::testing::TestWithParam<RealScene> {};

} // namespace

TEST_P(RealScenes, ConvertExactly) {
    const RealScene& s = GetParam();
    const std::string file = std::string(s.name) + ".cob";
    RunResult r = run_keelforge(read_real_scene(file), file);

    EXPECT_EQ(r.status, 0);
    // The whole console output must match the recorded .stdout file for the scene, not just its
    // start.
    EXPECT_EQ(r.stdout_text, read_text(std::string(KEELFORGE_REAL_DIR) + "/" + s.name + ".stdout"));
    ASSERT_TRUE(r.pof.has_value());
    EXPECT_EQ(r.pof->size(), s.pof_bytes);
    EXPECT_EQ(sha256_hex(*r.pof), s.sha256);
    // test.pof, the default output name, must be the only file left in the folder.
    EXPECT_EQ(r.files, std::vector<std::string>{"test.pof"});
}

// Each scene's _ascii text twin is refused without --import: a fixed message, status 1, no model
// and the folder left empty.
TEST_P(RealScenes, AsciiTwinIsRefused) {
    const std::string file = std::string(GetParam().name) + "_ascii.cob";
    RunResult r = run_keelforge(read_real_scene(file), file);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_text, " Keelforge2 Version 0.01 10-23-99\n Processing " + file +
                                 "\n\n Reading input file...\n Error: the input file needs to be in the bin format.\n");
    EXPECT_FALSE(r.pof.has_value());
    EXPECT_TRUE(r.files.empty());
}

// Each test instance is named after the scene's base name.
INSTANTIATE_TEST_SUITE_P(Package, RealScenes, ::testing::ValuesIn(real_scenes),
                         [](const auto& p) { return std::string(p.param.name); });
