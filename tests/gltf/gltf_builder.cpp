/*
 * Builds glTF test files in memory. A GltfFile holds the JSON document and one growing byte
 * buffer; view, floats and indices append bytes and register buffer views and accessors through
 * add. text and glb write that same state out either as .gltf JSON or as a GLB container. read
 * runs the reader and the scene build and turns a fatal error into a string. run_in runs a built
 * program in a folder and collects its output.
 */
#include "gltf_builder.h"

#include "gltf/gltf.h"
#include "support/capture.h"
#include "support/files.h"

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace kgt {

namespace {

// Encodes three bytes at a time into four characters, treating missing bytes as zero and writing
// '=' for their characters; a 4-byte input gives one full group plus two digits and "==", eight
// characters.
std::string base64(const std::vector<uint8_t>& data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t second = i + 1 < data.size() ? data[i + 1] : 0u, third = i + 2 < data.size() ? data[i + 2] : 0u;
        const uint32_t n = static_cast<uint32_t>(data[i]) << 16 | second << 8 | third;
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < data.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < data.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Little-endian, lowest byte first, as GLB lengths and magic numbers are stored.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

} // namespace

int GltfFile::view(const void* bytes, size_t size, int stride) {
    // Pads with zeros so every view starts 4-byte aligned; after one_triangle's 42 bytes the next
    // view starts at 44.
    bin.resize((bin.size() + 3) / 4 * 4, 0);
    Json v{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
    if (stride != 0) v["byteStride"] = stride;
    const auto* p = static_cast<const uint8_t*>(bytes);
    bin.insert(bin.end(), p, p + size);
    return add("bufferViews", v);
}

// width indexes the type names, so it must be 1 to 4; count is whole elements, e.g. 9 floats at
// width 3 give 3.
int GltfFile::floats(const std::vector<float>& values, int width) {
    static const char* types[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
    const int v = view(values.data(), values.size() * sizeof(float));
    return add("accessors", {{"bufferView", v},
                             {"componentType", FLOAT},
                             {"count", values.size() / static_cast<size_t>(width)},
                             {"type", types[width]}});
}

int GltfFile::indices(const std::vector<uint32_t>& values, int component) {
    std::vector<uint8_t> bytes;
    for (uint32_t i : values) {
        // Each index is stored little-endian in 1, 2 or 4 bytes; any other component takes 4, and
        // values too wide keep only their low bytes.
        const size_t size = component == UNSIGNED_BYTE ? 1 : component == UNSIGNED_SHORT ? 2 : 4;
        for (size_t k = 0; k < size; ++k) bytes.push_back(static_cast<uint8_t>(i >> (8 * k)));
    }
    const int v = view(bytes.data(), bytes.size());
    return add("accessors", {{"bufferView", v}, {"componentType", component}, {"count", values.size()}, {"type", "SCALAR"}});
}

// Creates the array on first use and returns the new element's position, so numbers run 0, 1, 2 in
// call order.
int GltfFile::add(const std::string& list, Json value) {
    if (!doc.contains(list)) doc[list] = Json::array();
    doc[list].push_back(std::move(value));
    return static_cast<int>(doc[list].size() - 1);
}

std::string GltfFile::text(const std::string& uri) const {
    Json out = doc;
    // Works on a copy; a buffer is added only when there is data or views and the test set no
    // buffers of its own, so damaged buffers survive. byteLength is the unpadded size, 42 for
    // one_triangle.
    if (!bin.empty() || doc.contains("bufferViews")) {
        Json buffer{{"byteLength", bin.size()}};
        buffer["uri"] = uri.empty() ? "data:application/octet-stream;base64," + base64(bin) : uri;
        if (!out.contains("buffers")) out["buffers"] = Json::array({buffer});
    }
    return out.dump();
}

std::vector<uint8_t> GltfFile::glb() const {
    Json out = doc;
    if ((!bin.empty() || doc.contains("bufferViews")) && !out.contains("buffers"))
        out["buffers"] = Json::array({{{"byteLength", bin.size()}}});
    std::string json = out.dump();
    while (json.size() % 4 != 0) json += ' ';
    std::vector<uint8_t> chunk = bin;
    while (chunk.size() % 4 != 0) chunk.push_back(0);
    std::vector<uint8_t> file;
    file.insert(file.end(), {'g', 'l', 'T', 'F'});
    put_u32(file, 2);
    // 12-byte header, 8-byte JSON chunk header and data, then 8 plus the data for BIN; JSON of 400
    // bytes and 44 binary give 472.
    put_u32(file, static_cast<uint32_t>(12 + 8 + json.size() + (chunk.empty() ? 0 : 8 + chunk.size())));
    put_u32(file, static_cast<uint32_t>(json.size()));
    put_u32(file, 0x4e4f534a); // JSON
    file.insert(file.end(), json.begin(), json.end());
    if (!chunk.empty()) {
        put_u32(file, static_cast<uint32_t>(chunk.size()));
        put_u32(file, 0x004e4942); // BIN
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

Json triangles(GltfFile& g, const std::vector<float>& positions, const std::vector<uint32_t>& indices,
               const std::vector<float>& normals, const std::vector<float>& uvs, int material) {
    // Braced elements are evaluated left to right, so positions get accessor 0 and indices
    // accessor 1 before any normals or coordinates.
    Json p{{"attributes", {{"POSITION", g.floats(positions, 3)}}}, {"indices", g.indices(indices)}};
    if (!normals.empty()) p["attributes"]["NORMAL"] = g.floats(normals, 3);
    if (!uvs.empty()) p["attributes"]["TEXCOORD_0"] = g.floats(uvs, 2);
    if (material >= 0) p["material"] = material;
    return p;
}

GltfFile one_triangle() {
    GltfFile g;
    const Json p = triangles(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    const int mesh = g.add("meshes", {{"name", "tri"}, {"primitives", {p}}});
    const int node = g.add("nodes", {{"name", "hull"}, {"mesh", mesh}});
    g.add("scenes", {{"nodes", {node}}});
    g.doc["scene"] = 0;
    return g;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Only kf::Fatal is caught; its message becomes error and other exceptions pass to the caller. The
// report is kept either way.
Read read(const std::vector<uint8_t>& bytes, const std::string& path) {
    Read r;
    kft::Capture report;
    try {
        kf::read_gltf(bytes, path, r.imported);
        kf::build_scene_from_import(r.imported, 1.0, r.scene, report);
    } catch (const kf::Fatal& e) {
        r.error = e.what();
    }
    r.report = report.text();
    return r;
}

} // namespace kgt

namespace kgt {

ProgramRun run_in(const std::string& folder, const std::string& binary, const std::vector<std::string>& args) {
    std::string cmd = "cd " + kft::shell_quote(folder) + " && " + kft::shell_quote(binary);
    for (const std::string& a : args) cmd += " " + kft::shell_quote(a);
    const std::string out = folder + "/.stdout", err = folder + "/.stderr";
    cmd += " > " + kft::shell_quote(out) + " 2> " + kft::shell_quote(err);
    const int raw = std::system(cmd.c_str());
    ProgramRun r;
    // A run that does not exit normally, such as one ended by a signal, gives -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = kft::read_text(out);
    // Any text on the error stream overrides the exit status.
    if (!kft::read_text(err).empty()) r.status = -2;
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

} // namespace kgt
