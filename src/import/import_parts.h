// The steps of build_scene_from_import: the checks of the imported scene, the
// walk of its node tree, its materials and its objects.
#pragma once

#include "import/import_scene.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kf {

// A 4 x 4 transform, column-major as ImportNode::matrix: element (row r,
// column c) is at 4c + r, the translation at 12, 13 and 14.
using Matrix = std::array<double, 16>;

// a × b: b's transform first, then a's.
Matrix multiply(const Matrix& a, const Matrix& b);

// A point or direction of the file's axes (y up, right-handed, front towards
// +z) in scene axes: the builder takes a scene point (x, y, z) to the model
// point (-sy, sz, sx), so (X, Y, Z) stored as (Z, X, Y) becomes (-sX, sY, sZ),
// the mirror of x that the model's left-handed axes need. Each component is
// rounded to float once.
vec3 scene_axes(double x, double y, double z);

// The nodes the roots reach, each once, depth first, where each lies in the
// scene and the groups they make.
struct NodeWalk {
    std::vector<uint32_t> order;       // the reached nodes, depth first (each before its children) from the roots
    std::vector<Matrix> world;         // per node: its transform in the scene (its ancestors' applied after its own)
    std::vector<int32_t> group;        // per node: the group it makes, -1 for none
    std::vector<uint32_t> group_node;  // per group: its node
    std::vector<int32_t> group_parent; // per group: the group of its nearest ancestor that makes one, 0 for none
};

// Throws Fatal for a mesh that names a position or a material that is not
// there, whose lists disagree in length, or that holds a number that is not
// finite.
void check_meshes(const ImportScene& in);

// Whether the mesh has a face that is a surface (three corners or more).
bool has_faces(const ImportMesh& mesh);

// Walks the node tree from the roots. Throws Fatal for a root or child that
// is not a node, a mesh number that is not a mesh, a node that contains
// itself or is reached twice, and a transform that is not finite.
NodeWalk walk_nodes(const ImportScene& in);

// How each imported material colours its faces.
struct FaceLook {
    FaceKind type = FACE_FLAT;
    int32_t color_or_texture = 0xffffff; // packed colour, or texture index
    int32_t material_index = 0;          // its cob_material / texture_map entry
};
// Per material; the faces of a mesh without material take `none` (white).
struct MaterialLooks {
    std::vector<FaceLook> looks;
    FaceLook none;
};

// Gives every material its cob_material record, zero texture_map placement
// and, for a textured one, its slot in texture_name, reporting each on `out`.
// Throws Fatal past MATL_MAX materials or TEXTURE_MAX textures, or for a
// colour that is not a number.
MaterialLooks import_materials(const ImportScene& in, Scene& scene, FILE* out);

// Adds one instance of mesh `m`, placed by `world`, as the next polygon
// object of group `section`, reporting it on `out`. Throws Fatal when a
// scene table would pass its limit.
void import_object(const ImportScene& in, uint32_t m, const Matrix& world, int32_t section, const MaterialLooks& looks,
                   Scene& scene, FILE* out);

} // namespace kf
