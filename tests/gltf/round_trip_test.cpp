// Round trips: a COB scene converted by keelforge, exported by pofinfo, and
// imported again must show what it showed. Through glTF (.glb and .gltf,
// with an image for every texture, so that the texture names come back)
// pofinfo --diff --geometry compares the whole model; through OBJ, which
// holds detail level 0 alone in model space, the triangles of detail level
// 0 in model space are compared (model_geometry.h).
#include "gltf_builder.h"
#include "model_geometry.h"

#include "pofread/pofread.h"
#include "pofread/triangles.h"
#include "support/bench_scenes.h"
#include "support/cob_builder.h"
#include "support/export_scenes.h"
#include "support/files.h"
#include "support/tiny_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

using namespace kgt;

namespace {

// One triangle per 8-bit value v in steps of `step`, in a flat colour of
// red v, green 255 - v and blue 7v (mod 256): with step 1 every value of
// every channel goes through the export's linear factors and back.
std::vector<uint8_t> every_colour(uint16_t step) {
    kft::CobBuilder cob;
    cob.grou("palette");
    kft::Polh o;
    o.name = "Swatches";
    o.uvs = {{0.0f, 0.0f}};
    for (uint16_t v = 0; v < 256; v = static_cast<uint16_t>(v + step)) {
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
    for (uint16_t v = 0; v < 256; v = static_cast<uint16_t>(v + step)) cob.mat1(kft::flat_material(v, channel(v), channel(255 - v), channel(v * 7 % 256)));
    return cob.end().bytes();
}

struct RoundTrip {
    std::string name;
    std::vector<uint8_t> cob;
};

std::vector<RoundTrip> round_trips() {
    std::vector<RoundTrip> out = {{"ship", kft::read_file(std::string(KEELFORGE_SOURCE_DIR) + "/examples/ship.cob")},
                                  {"every_colour", every_colour(1)},
                                  {"every_third_colour", every_colour(3)}};
    // The package's scenes (the two spiders are one model).
    for (const char* real : kft::REAL_SCENES) out.push_back({real, kft::read_real_scene(std::string(real) + ".cob")});
    for (const kft::ExportScene& s : kft::export_scenes()) out.push_back({s.name, s.cob});
    // The largest legal scene: 15000 vertices are 15000 again only once
    // the export's vertex per corner is welded.
    out.push_back({"largest", kft::bench_scene({})});
    return out;
}

pofread::Model parse_file(const std::string& path) { return pofread::parse(kft::read_file(path)); }

// A scene converted in a folder of its own, with a tiny image under each
// texture's name (letter case kept) in maps/ for the exports.
struct Converted {
    kft::TempFolder folder;
    pofread::Model original;

    explicit Converted(const std::vector<uint8_t>& cob) {
        kft::write_file(folder / "scene.cob", cob);
        const ProgramRun run = run_in(dir(), KEELFORGE_BINARY, {"-q", "-o", "model.pof", "scene.cob"});
        EXPECT_EQ(run.status, 0) << run.out;
        original = parse_file(folder / "model.pof");
        std::filesystem::create_directories(folder.path() / "maps");
        for (const std::string& t : original.textures)
            if (!t.empty()) kft::write_file(folder / ("maps/" + t + ".png"), kft::tiny_png());
    }
    std::string dir() const { return folder.path().string(); }

    // Exports the model to `file` with `option` (--gltf, --obj) and imports
    // it into back.pof: that model, or an empty one after a failure.
    pofread::Model export_and_import(const std::string& option, const std::string& file) const {
        const ProgramRun exported = run_in(dir(), POFINFO_BINARY, {option, file, "--textures", "maps", "model.pof"});
        EXPECT_EQ(exported.status, 0) << exported.out;
        const ProgramRun imported = run_in(dir(), KEELFORGE_BINARY, {"-q", "--import", file, "-o", "back.pof"});
        EXPECT_EQ(imported.status, 0) << imported.out;
        if (exported.status != 0 || imported.status != 0) return {};
        return parse_file(folder / "back.pof");
    }
};

// Per subobject name, the triangles that the export carries otherwise
// (carried_otherwise, model_geometry.h).
std::map<std::string, std::vector<ShownTriangle>> carried_otherwise_by_subobject(const pofread::Model& m) {
    std::map<std::string, std::vector<ShownTriangle>> out;
    TextureNumbers numbers;
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        for (const ShownTriangle& t : subobject_triangles(m, i, numbers))
            if (carried_otherwise(t)) out[m.subobjects[i].name].push_back(t);
    return out;
}

bool near(const Json& point, kf::vec3 p, double tolerance) {
    return std::abs(point[0].get<double>() - p.x) <= tolerance && std::abs(point[1].get<double>() - p.y) <= tolerance &&
           std::abs(point[2].get<double>() - p.z) <= tolerance;
}

// Whether the triangle of the comparison's JSON has the corner points of
// one of `among`, from some corner on.
bool one_of(const Json& triangle, const std::vector<ShownTriangle>& among, double tolerance) {
    const Json& c = triangle["corners"];
    for (const ShownTriangle& t : among)
        for (size_t turn = 0; turn < 3; ++turn)
            if (near(c[0]["point"], t.corner[turn].point, tolerance) &&
                near(c[1]["point"], t.corner[(turn + 1) % 3].point, tolerance) &&
                near(c[2]["point"], t.corner[(turn + 2) % 3].point, tolerance))
                return true;
    return false;
}

// The scenes that hold triangles the export carries otherwise; the other
// scenes come back as they were.
const std::map<std::string, std::string> carried_otherwise_in = {
    {"spider_4_3", "triangles of no area without normals"},
    {"spider_6_6", "triangles of no area without normals"},
    {"hierarchy", "texture 7, which has no name"},
};

constexpr double TOLERANCE = 0.001;

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }

} // namespace

// pofinfo --diff --geometry calls the import of the export the same model as
// the original; where the original holds triangles the export carries
// otherwise, the comparison finds exactly those, in their subobjects, and
// the imported model has as many of its own at their places.
TEST_P(RoundTrips, GltfImportOfTheExportIsTheModel) {
    const Converted c(GetParam().cob);
    ASSERT_TRUE(c.original.ok) << c.original.problem;
    const auto otherwise = carried_otherwise_by_subobject(c.original);
    const auto reason = carried_otherwise_in.find(GetParam().name);
    EXPECT_EQ(!otherwise.empty(), reason != carried_otherwise_in.end());
    SCOPED_TRACE(reason == carried_otherwise_in.end() ? "every triangle carried as it is" : reason->second);
    for (const char* file : {"export.glb", "export.gltf"}) {
        SCOPED_TRACE(file);
        const pofread::Model back = c.export_and_import("--gltf", file);
        ASSERT_TRUE(back.ok) << back.problem;
        EXPECT_EQ(back.textures, c.original.textures);
        const ProgramRun diff = run_in(c.dir(), POFINFO_BINARY,
                                       {"--diff", "--geometry", "model.pof", "back.pof", "--tolerance", "0.001", "--json"});
        ASSERT_EQ(diff.status, otherwise.empty() ? 0 : 1) << diff.out;
        const Json differences = Json::parse(diff.out)["differences"];
        ASSERT_EQ(differences.size(), otherwise.size()) << diff.out;
        for (const Json& d : differences) {
            const std::string path = d["path"];
            const std::string name = path.substr(std::string("subobject \"").size(), path.size() - 12);
            ASSERT_TRUE(otherwise.contains(name)) << d.dump();
            const std::vector<ShownTriangle>& expected = otherwise.at(name);
            EXPECT_EQ(d["field"], "triangles");
            EXPECT_EQ(d["a"]["count"], expected.size());
            EXPECT_EQ(d["b"]["count"], expected.size());
            for (const char* side : {"a", "b"})
                for (const Json& t : d[side]["triangles"]) EXPECT_TRUE(one_of(t, expected, TOLERANCE)) << side << ": " << t.dump();
        }
    }
}

// The OBJ holds detail level 0 in model space, one object per subobject:
// its import shows the same triangles there, with their normals, texture
// coordinates (the file's 1 - v turned back), textures by name and flat
// colours (through the material file's Kd); the triangles the export
// carries otherwise come back at their points.
TEST_P(RoundTrips, ObjImportOfTheExportShowsDetailLevel0) {
    const Converted c(GetParam().cob);
    ASSERT_TRUE(c.original.ok) << c.original.problem;
    if (GetParam().name == "every_colour") {
        // The importer library hands on an OBJ object as one mesh per
        // material: 256 objects in one subobject, over the limit of 100.
        const ProgramRun exported = run_in(c.dir(), POFINFO_BINARY, {"--obj", "export.obj", "model.pof"});
        ASSERT_EQ(exported.status, 0) << exported.out;
        const ProgramRun imported = run_in(c.dir(), KEELFORGE_BINARY, {"-q", "--import", "export.obj"});
        EXPECT_EQ(imported.status, 1);
        EXPECT_EQ(imported.out, "export.obj: Error: chunk number > SOBJ_MAX\n");
        return;
    }
    const pofread::Model back = c.export_and_import("--obj", "export.obj");
    ASSERT_TRUE(back.ok) << back.problem;
    EXPECT_EQ(compare_detail0(c.original, back, TOLERANCE), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, RoundTrips, ::testing::ValuesIn(round_trips()),
                         [](const auto& p) { return p.param.name; });

// The comparisons themselves, on a model against itself and against models
// that differ in one thing each.
TEST(RoundTripChecks, FindWhatDiffers) {
    const kft::TempFolder folder;
    const std::string dir = folder.path().string();
    const auto convert = [&](const std::vector<uint8_t>& cob, const std::string& name) {
        kft::write_file(folder / (name + ".cob"), cob);
        EXPECT_EQ(run_in(dir, KEELFORGE_BINARY, {"-q", "-o", name + ".pof", name + ".cob"}).status, 0);
        return name + ".pof";
    };
    // A turret's triangle in material `turret_material`: 0 is flat green, 3
    // reaches no material and so names texture 3, which has no name.
    const auto scene = [](float shift, float red, const char* child, bool smooth, uint16_t turret_material = 0) {
        kft::CobBuilder cob;
        cob.grou("hull");
        cob.polh(kft::cube(1.0f)).mat1(kft::flat_material(0, red, 0, 0, smooth ? 's' : 'f'));
        cob.grou(child, {0, 0, 2}, std::nullopt, 1);
        cob.polh(kft::triangle({0, 0, 2}, {shift, 0, 2}, {0, 1, 2}, turret_material)).mat1(kft::flat_material(0, 0, 1, 0));
        return cob.end().bytes();
    };
    const std::string base = convert(scene(1, 1, "turret", false), "base");
    // Each case's model is the original, the base model the import.
    struct Case {
        std::string name;
        std::vector<uint8_t> cob;
        bool model_differs, detail0_differs;
    };
    const Case cases[] = {
        {"same", scene(1, 1, "turret", false), false, false},
        {"close", scene(1.00001f, 1, "turret", false), false, false},
        {"moved", scene(1.01f, 1, "turret", false), true, true},
        {"recoloured", scene(1, 0.5f, "turret", false), true, true},
        // Detail level 0 in model space has no names.
        {"renamed", scene(1, 1, "gun", false), true, false},
        {"smooth", scene(1, 1, "turret", true), true, true},
        // A texture without a name comes back in a colour of the export's
        // choosing, at its points.
        {"unnamed", scene(1, 1, "turret", false, 3), true, false},
        {"unnamed_moved", scene(1.01f, 1, "turret", false, 3), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = convert(c.cob, c.name);
        const ProgramRun diff = run_in(dir, POFINFO_BINARY, {"--diff", "--geometry", original, base, "--tolerance", "0.001"});
        EXPECT_EQ(diff.status, c.model_differs ? 1 : 0) << diff.out;
        EXPECT_EQ(compare_detail0(parse_file(folder / original), parse_file(folder / base), TOLERANCE).empty(),
                  !c.detail0_differs);
    }
}
