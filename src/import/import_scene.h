// A scene read from another format (glTF, OBJ, FBX, ...), as its reader found
// it: a tree of nodes with meshes and materials, in the format's own frame
// (y up, right-handed, front faces counter-clockwise) and units. One function
// applies the conventions that turn it into scene tables, so every format
// converts alike and everything after the scene tables never knows which
// format a scene came from.
#pragma once

#include "cob/scene.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kf {

struct ImportMaterial {
    std::string name;
    // The base (diffuse) colour as sRGB values 0 .. 1 (a reader converts a
    // format's linear factors).
    std::array<double, 3> base_colour{1.0, 1.0, 1.0};
    // The base colour image's file name without its folder ("hull.png"),
    // empty for a material without one.
    std::string texture;
};

struct ImportMesh {
    std::string name;
    std::vector<std::array<double, 3>> positions; // in its node's frame
    std::vector<std::array<double, 3>> normals;   // empty, or one per position
    std::vector<std::array<double, 2>> uvs;       // empty, or one per position (first set; v from the image's top)
    std::vector<uint32_t> face_sizes;             // corners of each face
    std::vector<uint32_t> indices;                // the corners of every face, face after face
    int32_t material = -1;                        // into ImportScene::materials; -1 for none (plain white)
    // Empty, or the material of each face (as `material`), for a mesh whose
    // faces differ: a format that splits a mesh by material (glTF's
    // primitives) gives it back whole, one object as a COB object is,
    // instead of an object per material.
    std::vector<int32_t> face_materials;
};

struct ImportNode {
    std::string name;
    std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // local transform, column-major
    std::vector<uint32_t> children;
    std::vector<uint32_t> meshes;
};

struct ImportScene {
    std::string format; // for the report: "glTF", "OBJ", ...
    std::vector<ImportNode> nodes;
    std::vector<ImportMesh> meshes;
    std::vector<ImportMaterial> materials;
    // The root nodes of every scene of the file, the main (default) scene's
    // first; a node listed in several scenes counts once.
    std::vector<uint32_t> roots;
    // What the reader left out of the file and why, one line of text each
    // ("mesh 2 \"Wire\" primitive 0: lines, which have no faces"): the report
    // names every part of the file that does not reach the model.
    std::vector<std::string> notes;
};

// `name` as a report or error line shows it: between double quotes, each
// control character (a line break, say) as '?', so that a name from a file
// never breaks the one line it stands on.
std::string quoted_name(const std::string& name);

// Fills `scene` from `imported` by the import conventions, reporting what was
// read on `out`; `scale` multiplies positions. Throws Fatal for a scene that
// breaks a limit (with the COB limits' messages) or that cannot be converted
// (a node that contains itself, an index outside its mesh, a point that is
// not finite).
void build_scene_from_import(const ImportScene& imported, double scale, Scene& scene, FILE* out);

} // namespace kf
