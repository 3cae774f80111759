// The counts and warnings of a run, as the JSON report gives them: what the
// plain report shows along the way, and the facts a modeller would otherwise
// find only by reading all of it.
#include "cob/read_scene.h"
#include "model/run_facts.h"
#include "support/cob_builder.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kft;

namespace {

struct Facts {
    kf::RunCounts counts;
    std::vector<std::string> kinds;
    std::vector<std::string> texts;
};

Facts facts_of(const std::vector<uint8_t>& cob) {
    const ReadResult r = read_scene(cob);
    EXPECT_FALSE(r.error) << *r.error;
    kf::Model model;
    kf::build_model(r.scene, model, discard_report());
    Facts f{kf::count_run(r.scene, model), {}, {}};
    for (const kf::RunWarning& w : kf::collect_warnings(r.scene, model)) {
        f.kinds.push_back(w.kind);
        f.texts.push_back(w.text);
    }
    return f;
}

std::vector<uint32_t> values(const kf::RunCounts& c) {
    return {c.groups, c.objects, c.faces, c.vertices, c.materials, c.textures, c.subobjects, c.polygons,
            c.shield_triangles};
}

} // namespace

TEST(RunFacts, RealScenes) {
    const struct {
        const char* scene;
        std::vector<uint32_t> counts; // groups, objects, faces, vertices, materials, textures, subobjects, polygons, shield
        std::vector<std::string> warnings;
    } cases[] = {
        {"dwarf", {1, 1, 1896, 1485, 2, 2, 1, 1896, 0}, {}},
        // The molecule's group scales it by 2.7, which the converter leaves out.
        {"molecule", {1, 4, 512, 456, 4, 0, 1, 512, 0}, {"transform_ignored"}},
        // Its materials carry data the reader skips (" big oops...").
        {"spider_4_3", {1, 1, 1368, 762, 4, 0, 1, 1368, 0}, std::vector<std::string>(4, "material_not_understood")},
        {"spider_6_6", {1, 1, 1368, 762, 4, 0, 1, 1368, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const Facts f = facts_of(read_real_scene(std::string(c.scene) + ".cob"));
        EXPECT_EQ(values(f.counts), c.counts);
        EXPECT_EQ(f.kinds, c.warnings);
    }
    EXPECT_EQ(facts_of(read_real_scene("molecule.cob")).texts,
              std::vector<std::string>{"group \"Nitrogen\": its rotation or scale is not applied, only its position"});
}

TEST(RunFacts, WarningsOfABuiltScene) {
    // A hull without faces (detail level 0 is empty), a lower detail level
    // whose second face no material reaches (so it is textured with texture
    // number 7, which names nothing), a material with data not understood,
    // and a shield of two triangles.
    Polh lod = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    lod.faces.push_back(lod.faces[0]);
    lod.faces.back().material = 7;
    Polh shield = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    shield.faces.push_back({.vertices = {0, 2, 1}});
    Mat1 odd = flat_material(1, 1, 0, 0);
    odd.subchunks = {'z', 'z'};
    CobBuilder cob;
    cob.grou("hull").grou("detail1").polh(lod).mat1(odd).grou("shield").polh(shield).mat1(flat_material(0, 0, 0, 1));
    const Facts f = facts_of(cob.end().bytes());
    EXPECT_EQ(values(f.counts), (std::vector<uint32_t>{3, 2, 4, 6, 2, 0, 2, 4, 2}));
    EXPECT_EQ(f.texts, (std::vector<std::string>{
                           "material 1 (Mat1 chunk 1): data the converter does not understand was skipped",
                           "1 face that no material reached: textured with their material number as texture number",
                           "texture number 7 names no texture (1 polygon)",
                           "detail level 0 (subobject 0 \"hull\" and what hangs from it) has no polygons",
                       }));
    EXPECT_EQ(f.kinds, (std::vector<std::string>{"material_not_understood", "faces_without_material",
                                                  "texture_without_name", "empty_detail_level_0"}));
}
