// What a conversion read and built, and what the modeller should know about
// it, gathered for the report that scripts read (keelforge --json): the
// counts that the plain report prints along the way, and the warnings that
// are otherwise found only by reading the whole report.
#pragma once

#include "cob/scene.h"
#include "model/model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kf {

struct RunCounts {
    uint32_t groups = 0;    // sections of the scene (cob_scount)
    uint32_t objects = 0;   // polygon objects (chunknum)
    uint32_t faces = 0;     // faces, holes included (cob_pcount)
    uint32_t vertices = 0;  // vertices read (cob_vcount)
    uint32_t materials = 0; // Mat1 chunks (Matlcount)
    uint32_t textures = 0;  // distinct texture names
    uint32_t subobjects = 0; // OBJ2 chunks written
    uint32_t polygons = 0;   // polygons of the model, the shield's included (Pcount)
    uint32_t shield_triangles = 0;
};

// A fact a modeller should see: a word for scripts (`kind`) and one line for people.
struct RunWarning {
    std::string kind;
    std::string text;
};

RunCounts count_run(const Scene& scene, const Model& model);

// In this order: groups whose rotation or scale was not applied
// ("transform_ignored"), materials whose data was not understood
// ("material_not_understood"), faces that no material reached
// ("faces_without_material"), texture numbers that name no texture
// ("texture_without_name"), and a detail level 0 without polygons
// ("empty_detail_level_0").
std::vector<RunWarning> collect_warnings(const Scene& scene, const Model& model);

} // namespace kf
