#include "support/cob_builder.h"
#include "support/files.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>

using namespace kft;

TEST(CobBuilder, EndOnlySceneConverts) {
    auto r = run_keelforge(CobBuilder().end().bytes());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.pof.has_value());
}

// The builder's scenes, the bundled example among them, start as the
// modeller's own files do, so other 3-D tools open them too.
TEST(CobBuilder, HeaderIsTheModellersOwn) {
    const std::vector<uint8_t> scene = CobBuilder().end().bytes();
    const std::string header(scene.begin(), scene.begin() + 32);
    EXPECT_EQ(header, "Caligari V00.01BLH             \n");
    const std::vector<uint8_t> real = read_real_scene("dwarf.cob");
    EXPECT_EQ(header, std::string(real.begin(), real.begin() + 32));
    const std::vector<uint8_t> example = read_file(KEELFORGE_SOURCE_DIR "/examples/ship.cob");
    EXPECT_EQ(header, std::string(example.begin(), example.begin() + 32));
}
