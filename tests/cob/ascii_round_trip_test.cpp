// The scene builder's binary scenes written as text (ascii_cob_writer) and
// transcoded back: the reader gives them the same tables bit for bit, and
// the same report but for the shader chunks that carry the textures.
#include "cob/ascii_cob.h"
#include "support/ascii_cob_writer.h"
#include "cob/read_scene.h"
#include "cob/same_tables.h"
#include "support/bench_scenes.h"
#include "support/cob_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kft;

namespace {

struct RoundTrip {
    const char* name;
    std::function<std::vector<uint8_t>()> scene;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

Polh holed_cube() {
    Polh o = cube(2.5f, 7);
    o.name = "Block";
    o.dupecount = 4;
    o.translate(-1.25f, 1e-7f, 3e5f);
    o.matrix[1] = 0.3f;
    o.faces[2].hole = true;
    o.faces[3].extra_flags = 0x41;
    o.faces[4].material = 9;
    return o;
}

const RoundTrip round_trips[] = {
    {"FlatAndTexturedMaterialsInGroups",
     [] {
         CobBuilder b;
         b.grou("hull", {1, 2, 3});
         b.polh(holed_cube());
         b.mat1(flat_material(7, 0.1f, 0.7f, 1.0f / 3.0f, 's'));
         b.mat1(textured_material(9, "plates.bmp", 'f'));
         b.unknown("Unit", 2);
         b.grou("", {-4, 0, 0.5f}, std::nullopt, 1, 2);
         b.polh(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3));
         Mat1 m = textured_material(3, "D:\\maps\\x y.tga");
         m.facet = 'a';
         m.facet_angle = 75;
         m.subchunks = sub_t("D:\\maps\\x y.tga", 0.5f, -0.125f, 4, 0.2f, 6);
         b.mat1(m);
         return b.end().bytes();
     }},
    {"ObjectsWithoutGroups",
     [] {
         CobBuilder b;
         b.polh(cube()).polh(triangle({0, 0, 0}, {1e-30f, 0, 0}, {0, -1e30f, 0}));
         b.mat1(flat_material(0, 1, 1, 1));
         return b.end().bytes();
     }},
    {"SmallBenchScene", [] { return bench_scene(BenchScene{.triangles = 400, .groups = 4}); }},
    {"LargestBenchScene", [] { return bench_scene(BenchScene{}); }},
    {"BenchSceneOfWideFaces",
     [] { return bench_scene(BenchScene{.triangles = 4000, .groups = 10, .smooth = false, .corners = 20}); }},
};

class AsciiRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(AsciiRoundTrip, GivesTheBinaryScenesTablesAndReport) {
    const std::vector<uint8_t> binary = GetParam().scene();
    const std::string text = write_ascii_cob(binary);
    const ReadResult want = read_scene(binary);
    const ReadResult got = read_scene(kf::transcode_ascii_cob(std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_FALSE(want.error) << *want.error;
    ASSERT_FALSE(got.error) << *got.error;
    expect_same_tables(got.scene, want.scene, Precision{});

    std::string report = got.report;
    const std::string shader_line = tag_line("78426853") + " New... (ShBx)\n";
    for (size_t at = report.find(shader_line); at != std::string::npos; at = report.find(shader_line, at))
        report.erase(at, shader_line.size());
    EXPECT_EQ(report, want.report);
}

INSTANTIATE_TEST_SUITE_P(Ascii, AsciiRoundTrip, ::testing::ValuesIn(round_trips),
                         [](const auto& p) { return std::string(p.param.name); });
