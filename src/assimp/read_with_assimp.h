// Scenes in the formats that the system's importer library reads (OBJ, FBX,
// Collada, 3DS, PLY, STL, Blender, X, LightWave, MD2 and the rest): the
// library's node tree, meshes and materials moved into an ImportScene as the
// library hands them over, frame and all. The conventions of
// build_scene_from_import do the rest.
#pragma once

#include "import/import_scene.h"

#include <string>

namespace kf {

// Reads the scene file at `path`. Throws Fatal(" Error: cannot read the
// scene: REASON") when the library refuses the file (REASON is the library's
// own, on one line) or hands over something that does not hold together (a
// corner outside its mesh, a number that is not finite). Faces of fewer than
// three corners (points and lines) are dropped, with the points only they
// used; polygons stay whole.
ImportScene read_with_assimp(const std::string& path);

// Whether the library knows the extension of `path` (".obj", ".DAE", ...;
// any case). Formats that have their own reader here (COB, glTF) are known
// to the library as well: a caller asks for those first.
bool assimp_reads_extension(const std::string& path);

} // namespace kf
