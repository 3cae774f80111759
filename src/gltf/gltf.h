// The glTF reader: a glTF 2.0 file, JSON (.gltf) or binary (.glb), into an
// imported scene (import/import_scene.h).
#pragma once

#include "import/import_scene.h"

#include <cstdint>
#include <span>
#include <string>

namespace kf {

// Whether `bytes` are a glTF file by their content: a binary one begins with
// "glTF"; a JSON one is an object that has an "asset" object among its
// members.
bool is_gltf(std::span<const uint8_t> bytes);

// Reads the glTF file `bytes`, read from `path`, into `scene`: every scene
// of the file (the default scene's roots first), its nodes, the triangles of
// its meshes (lists, strips and fans) with their normals and the texture
// coordinates their material's base colour texture uses, and its materials'
// base colours and base colour images. Buffers and images named by relative
// URIs are looked for in the file's folder. Points and lines, which have no
// faces, are left out and noted (ImportScene::notes). Throws Fatal with a
// one-line message for a file that cannot be read or whose values do not
// hold together (an accessor outside its buffer, an index outside its
// vertices, a number that is not finite, a missing buffer file, ...).
void read_gltf(std::span<const uint8_t> bytes, const std::string& path, ImportScene& scene);

} // namespace kf
