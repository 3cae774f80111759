// Round trips: a COB scene converted by keelforge, exported by pofinfo to
// .glb and .gltf (with an image for every texture, so that the texture
// names come back), and imported again must be the model it was.
#include "gltf_builder.h"
#include "model_geometry.h"

#include "pofread/pofread.h"
#include "support/bench_scenes.h"
#include "support/cob_builder.h"
#include "support/export_scenes.h"
#include "support/files.h"
#include "support/tiny_images.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kgt;

namespace {

// One triangle per 8-bit value, in a flat colour of red v, green 255 - v and
// blue 7v (mod 256): every value of every channel goes through the export's
// linear factors and back.
std::vector<uint8_t> every_colour() {
    kft::CobBuilder cob;
    cob.grou("palette");
    kft::Polh o;
    o.name = "Swatches";
    o.uvs = {{0.0f, 0.0f}};
    for (uint16_t v = 0; v < 256; ++v) {
        const float x = static_cast<float>(v % 16), y = static_cast<float>(v / 16);
        const auto first = static_cast<int32_t>(o.vertices.size());
        o.vertices.insert(o.vertices.end(), {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}});
        kft::Face f;
        f.vertices = {first, first + 2, first + 1};
        f.material = v;
        o.faces.push_back(f);
    }
    cob.polh(o);
    // A component c is stored as c / 255 and read back as c / 255 * 255
    // truncated: a half step above lands on c.
    auto channel = [](int c) { return (static_cast<float>(c) + 0.5f) / 255.0f; };
    for (uint16_t v = 0; v < 256; ++v) cob.mat1(kft::flat_material(v, channel(v), channel(255 - v), channel(v * 7 % 256)));
    return cob.end().bytes();
}

struct RoundTrip {
    std::string name;
    std::vector<uint8_t> cob;
};

std::vector<RoundTrip> round_trips() {
    std::vector<RoundTrip> out = {{"ship", kft::read_file(std::string(KEELFORGE_SOURCE_DIR) + "/examples/ship.cob")},
                                  {"every_colour", every_colour()}};
    for (const kft::ExportScene& s : kft::export_scenes()) out.push_back({s.name, s.cob});
    // The largest legal scene: 15000 vertices are 15000 again only once
    // the export's vertex per corner is welded.
    out.push_back({"largest", kft::bench_scene({})});
    return out;
}

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

pofread::Model parse_file(const std::string& path) { return pofread::parse(kft::read_file(path)); }

} // namespace

TEST_P(RoundTrips, ImportOfTheExportIsTheModel) {
    const kft::TempFolder folder;
    const std::string dir = folder.path().string();
    kft::write_file(folder / "scene.cob", GetParam().cob);
    const ProgramRun converted = run_in(dir, KEELFORGE_BINARY, {"-q", "-o", "model.pof", "scene.cob"});
    ASSERT_EQ(converted.status, 0) << converted.out;
    const pofread::Model original = parse_file(folder / "model.pof");
    ASSERT_TRUE(original.ok) << original.problem;
    // An image under each texture's own name, letter case kept.
    std::filesystem::create_directories(folder.path() / "maps");
    for (const std::string& t : original.textures) kft::write_file(folder / ("maps/" + t + ".png"), kft::tiny_png());
    for (const char* file : {"export.glb", "export.gltf"}) {
        SCOPED_TRACE(file);
        const ProgramRun exported = run_in(dir, POFINFO_BINARY, {"--gltf", file, "--textures", "maps", "model.pof"});
        ASSERT_EQ(exported.status, 0) << exported.out;
        const ProgramRun imported = run_in(dir, KEELFORGE_BINARY, {"-q", "--import", file, "-o", "back.pof"});
        ASSERT_EQ(imported.status, 0) << imported.out;
        const pofread::Model back = parse_file(folder / "back.pof");
        ASSERT_TRUE(back.ok) << back.problem;
        EXPECT_EQ(compare_geometry(original, back, 0.001), "");
        EXPECT_EQ(back.textures, original.textures);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RoundTrips, ::testing::ValuesIn(round_trips()),
                         [](const auto& p) { return p.param.name; });

TEST(CompareGeometry, FindsWhatDiffers) {
    // The comparison itself: a model against itself, and against models
    // that differ in one thing each.
    const kft::TempFolder folder;
    const std::string dir = folder.path().string();
    const auto convert = [&](const std::vector<uint8_t>& cob, const std::string& name) {
        kft::write_file(folder / (name + ".cob"), cob);
        EXPECT_EQ(run_in(dir, KEELFORGE_BINARY, {"-q", "-o", name + ".pof", name + ".cob"}).status, 0);
        return parse_file(folder / (name + ".pof"));
    };
    const auto scene = [](float shift, float red, const char* child, bool smooth) {
        kft::CobBuilder cob;
        cob.grou("hull");
        cob.polh(kft::cube(1.0f)).mat1(kft::flat_material(0, red, 0, 0, smooth ? 's' : 'f'));
        cob.grou(child, {0, 0, 2}, std::nullopt, 1);
        cob.polh(kft::triangle({0, 0, 2}, {shift, 0, 2}, {0, 1, 2})).mat1(kft::flat_material(0, 0, 1, 0));
        return cob.end().bytes();
    };
    const pofread::Model base = convert(scene(1, 1, "turret", false), "base");
    EXPECT_EQ(compare_geometry(base, base, 0.001), "");
    EXPECT_EQ(compare_geometry(base, convert(scene(1.00001f, 1, "turret", false), "close"), 0.001), "");
    EXPECT_NE(compare_geometry(base, convert(scene(1.01f, 1, "turret", false), "moved"), 0.001), "");
    EXPECT_NE(compare_geometry(base, convert(scene(1, 0.5f, "turret", false), "recoloured"), 0.001), "");
    EXPECT_EQ(compare_geometry(base, convert(scene(1, 1, "gun", false), "renamed"), 0.001), "subobject \"turret\" is missing");
    EXPECT_NE(compare_geometry(base, convert(scene(1, 1, "turret", true), "smooth"), 0.001), "");
}
