// What the glTF and OBJ exports must hold, worked out from the POF file
// alone (not with the exporter's code), and the models they are tried on.
#pragma once

#include "pofread/pofread.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pft {

// A model to export: converted by the built keelforge, or read from a file.
struct ExportModel {
    std::string name;
    std::vector<uint8_t> pof;
};

// A model by name: "example" (the bundled example), the four real scenes
// (their package must be installed), the generated export scenes and a few
// edge cases: "rich", "no_subobjects", "empty_group" (a subobject without
// polygons), "shield_without_faces", "no_detail_list", "debris_on_hull",
// "bare_hull_with_child" and "bare_hull". Each is converted when first asked
// for, once per test program; an unknown name throws.
const ExportModel& export_model(const std::string& name);

// A point or normal in glTF's and OBJ's axes: x mirrored.
kf::vec3 mirrored(kf::vec3 v);

// One corner of an exported triangle.
struct ExpectedCorner {
    kf::vec3 position;    // subobject frame, glTF axes
    kf::vec3 normal;      // unit length, glTF axes; (0, 0, 0) where the file's normal has no length
    float u = 0, v = 0;   // as in the file
};

struct ExpectedTriangle {
    ExpectedCorner corner[3];
    kf::vec3 polygon_normal; // the file's stored normal, glTF axes
};

// A subobject's triangles: every polygon of three or more corners as the fan
// (c0, ck, ck+1), emitted as (c0, ck+1, ck), grouped by material name in
// polygon order.
std::map<std::string, std::vector<ExpectedTriangle>> expected_triangles(const pofread::Model& m, size_t subobject);

// Whether the material is textured.
bool textured_material(const pofread::Model& m, const std::string& name);

// The name of a polygon's material: the texture's name, "texture_N" for a
// number without one, or "colour_rrggbb".
std::string material_name(const pofread::Model& m, const pofread::Polygon& p);

// A colour byte in the file's sRGB as glTF's linear factor.
double linear(uint8_t byte);

// Whether subobject i roots a piece of its own: the header lists it as a
// detail level or debris piece, or it is subobject 0 of a header that lists
// no detail level (it then stands in for detail level 0).
bool listed_root(const pofread::Model& m, size_t i);

// The subobjects that form detail level 0 (the export's default scene):
// detail level 0 (subobject 0 where the header lists none) and every
// subobject below it that is not itself a listed root.
std::vector<bool> detail0_subobjects(const pofread::Model& m);

// The triangles the glTF export holds (every subobject's and the shield's)
// and those the OBJ export holds (detail level 0's), worked out from the file.
size_t model_triangles(const pofread::Model& m);
size_t detail0_triangles(const pofread::Model& m);

// Each subobject's offset in model space (summed in double).
std::vector<std::array<double, 3>> model_offsets(const pofread::Model& m);

// cross(b - a, c - a) . n, in double.
double winding(kf::vec3 a, kf::vec3 b, kf::vec3 c, kf::vec3 n);

// |cross(b - a, c - a)|, twice the triangle's area, in double.
double double_area(kf::vec3 a, kf::vec3 b, kf::vec3 c);

} // namespace pft
