// Exports a model read by pofread to the interchange formats that general
// 3-D tools read: glTF 2.0 (binary .glb or JSON .gltf) and OBJ with its
// material file. Both are written whole or not at all.
#pragma once

#include "pofread/pofread.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pofinfo {

// What went into the file, for the line pofinfo prints.
struct ExportSummary {
    size_t nodes = 0;          // glTF nodes; OBJ objects
    size_t meshes = 0;         // glTF meshes
    size_t primitives = 0;     // glTF primitives; OBJ parts of one object in one material
    size_t triangles = 0;
    size_t default_primitives = 0; // glTF: in the meshes of the default scene's nodes
    size_t default_triangles = 0;
    size_t textures = 0;       // texture names that the written materials use
    size_t texture_images = 0; // of those, the ones that got an image from the textures folder
    // The others, in material order: the texture number, and whether the
    // folder had a tga for it, which the OBJ's material file can name but
    // glTF cannot hold.
    struct MissingImage {
        int32_t texture = 0;
        bool tga_only = false;
    };
    std::vector<MissingImage> textures_without_image;
};

// Writes the model as glTF to `path`: binary when it ends in .glb, JSON with
// the buffer inside when it ends in .gltf. With a `textures_folder`, png and
// jpeg images named after the textures are put in a .glb or referred to by a
// .gltf. Throws kf::Fatal with the error ("cannot create PATH: ...",
// "cannot write PATH: ...", "cannot read FOLDER: ...", or why the model
// cannot be exported: "cannot export to PATH: ...", a model without
// triangles included). Nothing is written after an error.
void export_gltf(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                 ExportSummary& summary);

// Writes detail level 0 as an OBJ file to `path` and its materials to
// obj_material_path(path), that one first. With a `textures_folder`, the
// material file names the png, jpeg or tga image of each texture. Errors as
// for glTF; a detail level 0 without triangles is one.
void export_obj(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                ExportSummary& summary);

// The material file beside an OBJ file: its name with .mtl in place of its
// extension.
std::string obj_material_path(const std::string& obj_path);

} // namespace pofinfo
