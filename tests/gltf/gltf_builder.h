// Small glTF files stated in a few lines for the reader's tests: typed arrays
// go into one buffer, the JSON is an ordinary JSON value the test may change
// (to break it), and the file comes out as .gltf text (the buffer as a base64
// data URI, or beside it) or as a .glb.
#pragma once

#include "cob/scene.h"
#include "import/import_scene.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kgt {

using Json = nlohmann::json;

// glTF's numbers for component types and primitive modes.
constexpr int BYTE = 5120, UNSIGNED_BYTE = 5121, SHORT = 5122, UNSIGNED_SHORT = 5123, UNSIGNED_INT = 5125,
              FLOAT = 5126;

struct GltfFile {
    Json doc = Json{{"asset", {{"version", "2.0"}}}};
    std::vector<uint8_t> bin;

    // `bytes` as a buffer view of their own (4-byte aligned); its number.
    int view(const void* bytes, size_t size, int stride = 0);
    // An accessor of `values`, `width` floats an element (1, 2, 3); its number.
    int floats(const std::vector<float>& values, int width);
    // An accessor of indices in the given component type; its number.
    int indices(const std::vector<uint32_t>& values, int component = UNSIGNED_SHORT);
    // Appends `value` to the top-level array `list`; its number.
    int add(const std::string& list, Json value);

    // The .gltf text with the buffer as a data URI (or as `uri`, for a file
    // the test writes beside it), and the .glb bytes.
    std::string text(const std::string& uri = "") const;
    std::vector<uint8_t> glb() const;
};

// A triangle-list primitive of `positions` (x, y, z each) and `indices`,
// with normals and texture coordinates when given.
Json triangles(GltfFile& g, const std::vector<float>& positions, const std::vector<uint32_t>& indices,
               const std::vector<float>& normals = {}, const std::vector<float>& uvs = {}, int material = -1);

// One node "hull" with one triangle (0,0,0), (1,0,0), (0,1,0), in the
// default scene: the file the malformed cases break.
GltfFile one_triangle();

std::vector<uint8_t> bytes_of(const std::string& text);

// The glTF reader run on `bytes` as if read from `path`, and then the import
// conventions with the report captured: what each gave, or the error line.
struct Read {
    kf::ImportScene imported;
    kf::Scene scene;
    std::string report;
    std::string error; // empty when both went through
};
Read read(const std::vector<uint8_t>& bytes, const std::string& path = "scene.gltf");

// A run of a built program (KEELFORGE_BINARY, POFINFO_BINARY) in `folder`:
// its standard output and exit status (-2 when it wrote to the error
// stream, which keelforge never does).
struct ProgramRun {
    int status = -1;
    std::string out;
};
ProgramRun run_in(const std::string& folder, const std::string& binary, const std::vector<std::string>& args);

} // namespace kgt
