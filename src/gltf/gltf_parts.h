// The parts of the glTF reader: the checked reading of accessors, the
// materials, and the file access the glTF library is given.
#pragma once

#include "tinygltf/gltf_library.h"
#include "import/import_scene.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kf::gltf {

// What an accessor is read for; each use allows its own element type and
// component types.
enum class Use { POSITION, NORMAL, TEXCOORD, INDICES };

// The elements of accessor `index` as numbers, as many per element as its
// type has components (3, 3, 2 or 1 by use), normalised integers scaled to
// -1 .. 1 or 0 .. 1. Throws Fatal, naming `where`, for an accessor that is
// not there, has a type or component type its use does not allow, or whose
// bytes (or sparse entries) lie outside their buffer view or buffer.
std::vector<double> read_accessor(const tinygltf::Model& g, int index, Use use, const std::string& where);

// The bytes of buffer view `index`, checked to lie inside its buffer; Fatal,
// naming `where`, when they do not or the view is not there.
std::span<const uint8_t> view_bytes(const tinygltf::Model& g, int index, const std::string& where);

// How a material's base colour texture reads the texture coordinates: which
// set (TEXCOORD_n), and the placement of KHR_texture_transform as the 2 x 3
// matrix (u', v') = (a u + b v + c, d u + e v + f).
struct TextureCoordinates {
    int set = 0;
    std::array<double, 6> transform{1, 0, 0, 0, 1, 0};
};

// The file's materials into `scene.materials`, and how each one's texture
// reads the texture coordinates into `coordinates`, one per material.
// Throws Fatal for a colour that is not finite or a texture or image number
// that is not there.
void read_materials(const tinygltf::Model& g, ImportScene& scene, std::vector<TextureCoordinates>& coordinates);

// The files the library may read for a glTF file: those beside it in its
// folder ("" for the working folder), and the buffers that a .gltf file
// holds as base64 data URIs, decoded here and served to the library under
// names that no file has.
struct FileAccess {
    std::string folder;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> embedded;
};

// The library's file access through `access`: external files are read from
// the folder only, nothing is written, and a path is used as it is, never
// expanded.
tinygltf::FsCallbacks file_access(FileAccess* access);

// The JSON text of a .gltf file with each buffer's base64 data URI taken
// out into `access` and replaced by the name it is served under. The
// library's JSON parser and decoder take a character at a time, several
// times as long as the whole conversion for a large model; this takes the
// data out in one pass. A URI that is not plain base64, or text this walk
// does not follow, is left for the library. Throws Fatal for a buffer whose
// decoded data is not as long as its byteLength says.
std::string take_embedded_buffers(std::string_view json, FileAccess& access);

// The folder part of `path`, "" when it has none.
std::string folder_of(const std::string& path);

// Whether the reader can convert a file that requires `extension`: it
// honours the extension, or the extension changes only how a surface is
// shaded, which a model does not keep.
bool understood(const std::string& extension);

// Checks the JSON of a glTF file before the library reads it: the
// extensions it requires, and the kind (object, array, string, number, whole
// number, ...) of every member the glTF format defines. Throws Fatal naming
// the member's path ("meshes[0].primitives is not an array of objects").
// JSON that does not parse is left for the library to report.
void check_json(std::string_view json);

// `text` cut to its first line, control characters as '?', for an error line.
std::string one_line(const std::string& text);

} // namespace kf::gltf
