// Whether a model read back from its glTF export is the model it was: a
// comparison that does not mind the order of subobjects and polygons, nor
// how polygons are cut into faces, for the round trips through pofinfo's
// export (pofinfo --diff compares the trees as they are laid out, which an
// import need not repeat).
#pragma once

#include "pofread/pofread.h"

#include <string>

namespace kgt {

// Compares the subobjects of `a` and `b`, matched by name: parent (by
// name), offset, detail level, debris role, and the fan triangles of their
// polygons as sets (corner positions and normals, texture coordinates of
// textured ones, texture name or flat colour); and the shield's triangles.
// Numbers agree within `tolerance`. A polygon of `a` whose texture has no
// name (the export gives it a flat colour of its own) matches any look.
// Returns "" or the first difference found.
std::string compare_geometry(const pofread::Model& a, const pofread::Model& b, double tolerance);

} // namespace kgt
