// What an export keeps of a model, for the round trips through pofinfo's
// exports: the triangles a model shows, as pofinfo --diff --geometry sees
// them, and what no export can carry as it is. An OBJ file holds detail
// level 0 alone, in model space, one object per subobject and no hierarchy,
// so its round trip compares the triangles of detail level 0 in model space
// with the diff's matcher (pofinfo has no such mode: its comparison pairs
// subobjects by name and works in each one's own frame).
#pragma once

#include "pofinfo/diff/geometry_parts.h"
#include "pofread/pofread.h"

#include <map>
#include <string>
#include <vector>

namespace kgt {

using pofinfo::diff::ShownTriangle;

// Texture names numbered once for the models compared, so that a texture
// compares by its name whatever number each file gives it.
using TextureNumbers = std::map<std::string, int32_t>;

// The triangles of subobject `i`, fanned as every view fans them, with the
// subobject's points as they are.
std::vector<ShownTriangle> subobject_triangles(const pofread::Model& m, size_t i, TextureNumbers& numbers);

// A triangle that the exports cannot hand on as it is:
// - a corner normal of no length (a triangle of no area, whose normal the
//   modeller left empty): glTF and OBJ files hold unit normals, so the
//   export gives the corner the polygon's normal, else the triangle's own,
//   else +y;
// - a texture number that names no texture: the export has no name to give
//   it, so it gives it a flat colour of its own.
// Such a triangle comes back at its points only.
bool carried_otherwise(const ShownTriangle& t);

// Compares the triangles that the subobjects of detail level 0 of the
// original `a` and the imported `b` show, each point moved by its
// subobject's offset in model space: corner points, normals and texture
// coordinates within `tolerance`, the texture by name or the flat colour
// alike; a triangle of `a` carried otherwise needs a triangle of `b` at its
// points only. Returns "" or what differs: the counts, and a few triangles
// of each model that found no partner in the other.
std::string compare_detail0(const pofread::Model& a, const pofread::Model& b, double tolerance);

} // namespace kgt
