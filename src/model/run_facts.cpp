/*
 * Derives the run report's figures from the finished scene and model tables. count_run gathers the
 * totals. collect_warnings lists problems as tag and text pairs in a fixed order: ignored group
 * transforms, materials not understood, faces no material reached, texture numbers with no name,
 * then an empty detail level 0.
 */
#include "model/run_facts.h"

#include <map>

namespace kf {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Whether segment s is detail level 0: segment 0 or a segment that hangs
// from it (a debris piece, a lower detail level and the shield hang from
// nothing).
bool in_detail_level_0(const Model& model, int32_t s) {
    // The step limit ends the walk on a parent chain that loops, and -1 ends it at a segment that
    // hangs from nothing. Segment 3 under 1 under 0 gives true; segment 5 with parent -1 gives
    // false.
    for (size_t steps = 0; s >= 0 && steps <= model.segment.size(); ++steps) {
        if (s == 0) return true;
        s = model.segment[static_cast<size_t>(s)].parent;
    }
    return false;
}

} // namespace

RunCounts count_run(const Scene& scene, const Model& model) {
    RunCounts c;
    c.groups = scene.cob_scount();
    c.objects = scene.chunknum;
    c.faces = scene.cob_pcount();
    c.vertices = scene.cob_vcount();
    c.materials = scene.Matlcount();
    c.textures = scene.n_textures();
    for (uint32_t s = 0; s < model.Scount; ++s)
        if (model.shield_segment == 0 || static_cast<int32_t>(s) != model.shield_segment) ++c.subobjects;
    c.polygons = model.Pcount();
    if (model.shield_segment != 0)
        for (const ModelPoly& p : model.model_poly) c.shield_triangles += p.segment == model.shield_segment;
    return c;
}

std::vector<RunWarning> collect_warnings(const Scene& scene, const Model& model) {
    std::vector<RunWarning> out;
    for (const CobSection& s : scene.cob_section)
        if (s.transform_ignored)
            out.push_back({"transform_ignored", "group " + quoted(s.name) +
                                                    ": its rotation or scale is not applied, only its position"});
    for (size_t m = 0; m < scene.cob_material.size(); ++m)
        if (scene.cob_material[m].not_understood)
            out.push_back({"material_not_understood", "material " + std::to_string(scene.cob_material[m].number()) +
                                                          " (Mat1 chunk " + std::to_string(m + 1) +
                                                          "): data the converter does not understand was skipped"});
    uint32_t unreached = 0;
    for (const CobFace& f : scene.cob_face) unreached += !f.material_reached;
    if (unreached > 0)
        out.push_back({"faces_without_material",
                       std::to_string(unreached) + (unreached == 1 ? " face" : " faces") +
                           " that no material reached: textured with their material number as texture number"});
    // The std::map keeps the warnings in ascending texture number, one per number however many
    // polygons use it.
    std::map<int32_t, uint32_t> unnamed; // texture number -> polygons
    for (const ModelPoly& p : model.model_poly)
        if (p.type == FACE_TMAPPED &&
            (p.color_or_texture < 0 || static_cast<size_t>(p.color_or_texture) >= model.texture_name.size()))
            ++unnamed[p.color_or_texture];
    for (const auto& [t, n] : unnamed)
        out.push_back({"texture_without_name", "texture number " + std::to_string(t) + " names no texture (" +
                                                   std::to_string(n) + (n == 1 ? " polygon)" : " polygons)")});
    uint32_t detail0 = 0;
    for (const ModelPoly& p : model.model_poly) {
        // Shield polygons are left out, so a model whose only polygons are in the shield still
        // gets this warning.
        const bool shield = model.shield_segment != 0 && p.segment == model.shield_segment;
        if (!shield && in_detail_level_0(model, p.segment)) ++detail0;
    }
    if (detail0 == 0)
        out.push_back({"empty_detail_level_0", "detail level 0 (subobject 0 " + quoted(model.segment[0].name) +
                                                   " and what hangs from it) has no polygons"});
    return out;
}

} // namespace kf
