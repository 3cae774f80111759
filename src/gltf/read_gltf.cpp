// The glTF reader: the library parses the file, and each part of it that the
// scene needs is checked and taken over: nodes with their transforms, every
// scene's roots, the triangles of the meshes, the materials.
#include "gltf/gltf.h"
#include "gltf/gltf_parts.h"

#include "base/bytes.h"
#include "base/keelforge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace kf {

namespace {

using namespace gltf;

// Images are never decoded: the reader needs their names only.
bool keep_image_undecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                          void*) {
    return true;
}

void load(std::span<const uint8_t> bytes, const std::string& path, tinygltf::Model& g) {
    if (bytes.size() > UINT_MAX) throw Fatal(" Error: cannot read the glTF file: it is larger than 4 GiB");
    FileAccess access;
    access.folder = folder_of(path);
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keep_image_undecoded, nullptr);
    loader.SetFsCallbacks(file_access(&access));
    std::string err, warn;
    bool ok = false;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
        // The JSON chunk, when the header holds together (else the library says why not).
        constexpr uint32_t JSON_CHUNK = 0x4e4f534a;
        if (bytes.size() >= 20 && le_u32(bytes.data() + 16) == JSON_CHUNK && le_u32(bytes.data() + 12) <= bytes.size() - 20)
            check_json({reinterpret_cast<const char*>(bytes.data()) + 20, le_u32(bytes.data() + 12)});
        ok = loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()),
                                         access.folder);
    } else {
        const std::string json =
            take_embedded_buffers({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, access);
        check_json(json);
        ok = loader.LoadASCIIFromString(&g, &err, &warn, json.data(), static_cast<unsigned int>(json.size()),
                                        access.folder);
    }
    if (!ok) {
        const std::string reason = one_line(err);
        throw Fatal(" Error: cannot read the glTF file: " + (reason.empty() ? "it is no glTF file" : reason));
    }
    if (!g.asset.version.starts_with("2."))
        throw Fatal(" Error: the file is glTF version " + one_line(g.asset.version) + "; only glTF 2 is read");
}

std::string mesh_label(const tinygltf::Model& g, size_t m) {
    return "mesh " + std::to_string(m) + " " + quoted_name(g.meshes[m].name);
}

std::string node_label(const tinygltf::Model& g, size_t n) {
    return "node " + std::to_string(n) + " " + quoted_name(g.nodes[n].name);
}

const char* const LEFT_OUT_MODES[] = {"points", "lines", "a line loop", "a line strip"};

// The corners of the primitive's triangles, as vertex numbers, by its mode:
// a list, a strip (every other triangle turned round so that all face the
// same way) or a fan.
std::vector<uint32_t> triangle_corners(const std::vector<uint32_t>& v, int mode, const std::string& where) {
    std::vector<uint32_t> corners;
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        if (v.size() % 3 != 0)
            throw Fatal(" Error: glTF " + where + ": " + std::to_string(v.size()) +
                        " vertices make no whole number of triangles");
        return v;
    }
    for (size_t i = 0; i + 2 < v.size(); ++i) {
        if (mode == TINYGLTF_MODE_TRIANGLE_STRIP)
            corners.insert(corners.end(), {v[i], v[i + 1 + i % 2], v[i + 2 - i % 2]});
        else
            corners.insert(corners.end(), {v[i + 1], v[i + 2], v[0]});
    }
    return corners;
}

template <size_t N>
void check_finite(const std::vector<std::array<double, N>>& list, const std::string& where, const char* what) {
    for (size_t i = 0; i < list.size(); ++i)
        for (double x : list[i])
            if (!std::isfinite(x))
                throw Fatal(" Error: glTF " + where + ": " + what + " " + std::to_string(i) + " is not finite");
}

// One primitive of a mesh as an ImportMesh; false (and a note) when it has
// no faces to give.
bool read_primitive(const tinygltf::Model& g, size_t m, size_t k, const std::vector<TextureCoordinates>& coordinates,
                    ImportScene& scene, ImportMesh& out) {
    const tinygltf::Primitive& p = g.meshes[m].primitives[k];
    const std::string where = mesh_label(g, m) + " primitive " + std::to_string(k);
    const int mode = p.mode == -1 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    if (mode >= 0 && mode < 4) {
        scene.notes.push_back(where + " holds " + LEFT_OUT_MODES[mode] + ", not faces");
        return false;
    }
    if (mode > TINYGLTF_MODE_TRIANGLE_FAN || mode < 0)
        throw Fatal(" Error: glTF " + where + ": mode " + std::to_string(p.mode) + " is no primitive mode");
    const auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) {
        scene.notes.push_back(where + " has no positions");
        return false;
    }
    if (p.material < -1 || p.material >= static_cast<int>(g.materials.size()))
        throw Fatal(" Error: glTF " + where + ": material " + std::to_string(p.material) + " is not in the file");
    if (!p.targets.empty()) scene.notes.push_back(where + ": its morph targets (it keeps its stored shape)");

    out.name = g.meshes[m].name;
    out.material = p.material;
    const std::vector<double> positions = read_accessor(g, position->second, Use::POSITION, where + " POSITION");
    const size_t n = positions.size() / 3;
    if (n > UINT32_MAX) throw Fatal(" Error: glTF " + where + ": more than 2^32 vertices");
    out.positions.resize(n);
    for (size_t i = 0; i < n; ++i) out.positions[i] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};

    const auto normal = p.attributes.find("NORMAL");
    if (normal != p.attributes.end()) {
        const std::vector<double> normals = read_accessor(g, normal->second, Use::NORMAL, where + " NORMAL");
        if (normals.size() != positions.size())
            throw Fatal(" Error: glTF " + where + ": " + std::to_string(normals.size() / 3) + " normals for " +
                        std::to_string(n) + " positions");
        out.normals.resize(n);
        for (size_t i = 0; i < n; ++i) out.normals[i] = {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
    }

    // Texture coordinates count only under a texture: the set and placement
    // that the material's base colour texture uses.
    if (p.material >= 0 && !scene.materials[static_cast<size_t>(p.material)].texture.empty()) {
        const TextureCoordinates& tc = coordinates[static_cast<size_t>(p.material)];
        const auto uv = p.attributes.find("TEXCOORD_" + std::to_string(tc.set));
        if (uv != p.attributes.end()) {
            const std::vector<double> uvs = read_accessor(g, uv->second, Use::TEXCOORD, where + " " + uv->first);
            if (uvs.size() != 2 * n)
                throw Fatal(" Error: glTF " + where + ": " + std::to_string(uvs.size() / 2) +
                            " texture coordinates for " + std::to_string(n) + " positions");
            const std::array<double, 6>& t = tc.transform;
            out.uvs.resize(n);
            for (size_t i = 0; i < n; ++i) {
                const double u = uvs[2 * i], v = uvs[2 * i + 1];
                out.uvs[i] = {t[0] * u + t[1] * v + t[2], t[3] * u + t[4] * v + t[5]};
            }
        }
    }

    std::vector<uint32_t> vertices;
    if (p.indices >= 0) {
        const std::vector<double> indices = read_accessor(g, p.indices, Use::INDICES, where + " indices");
        vertices.reserve(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] >= static_cast<double>(n))
                throw Fatal(" Error: glTF " + where + ": index " + std::to_string(i) + " names vertex " +
                            std::to_string(static_cast<uint64_t>(indices[i])) + " of " + std::to_string(n));
            vertices.push_back(static_cast<uint32_t>(indices[i]));
        }
    } else if (p.indices < -1) {
        throw Fatal(" Error: glTF " + where + ": accessor " + std::to_string(p.indices) + " is not in the file");
    } else {
        for (size_t i = 0; i < n; ++i) vertices.push_back(static_cast<uint32_t>(i));
    }
    check_finite(out.positions, where, "position");
    check_finite(out.normals, where, "normal");
    for (size_t i = 0; i < out.normals.size(); ++i)
        if (out.normals[i] == std::array<double, 3>{0, 0, 0})
            throw Fatal(" Error: glTF " + where + ": normal " + std::to_string(i) + " has no direction");
    check_finite(out.uvs, where, "texture coordinate");
    out.indices = triangle_corners(vertices, mode, where);
    out.face_sizes.assign(out.indices.size() / 3, 3);
    return true;
}

// Appends a primitive's vertices and faces to its mesh, each face with the
// primitive's material. Texture coordinates are all or none in a mesh: a
// primitive without them gets (0, 0), which faces without a texture never
// show, as a mesh without them does.
void append_primitive(ImportMesh& part, ImportMesh& whole) {
    if (whole.face_sizes.empty()) { // the first primitive: taken as it is
        whole = std::move(part);
        whole.face_materials.assign(whole.face_sizes.size(), whole.material);
        return;
    }
    const auto first = static_cast<uint32_t>(whole.positions.size());
    whole.name = part.name;
    if (whole.uvs.empty() && !part.uvs.empty()) whole.uvs.assign(first, {0, 0});
    whole.positions.insert(whole.positions.end(), part.positions.begin(), part.positions.end());
    whole.normals.insert(whole.normals.end(), part.normals.begin(), part.normals.end());
    if (!part.uvs.empty()) whole.uvs.insert(whole.uvs.end(), part.uvs.begin(), part.uvs.end());
    else if (!whole.uvs.empty()) whole.uvs.resize(whole.positions.size(), {0, 0});
    for (uint32_t i : part.indices) whole.indices.push_back(first + i);
    whole.face_sizes.insert(whole.face_sizes.end(), part.face_sizes.begin(), part.face_sizes.end());
    whole.face_materials.insert(whole.face_materials.end(), part.face_sizes.size(), part.material);
}

// A mesh whose faces all take one material says so once.
void settle_material(ImportMesh& mesh) {
    const std::vector<int32_t>& f = mesh.face_materials;
    if (f.empty() || std::adjacent_find(f.begin(), f.end(), std::not_equal_to<>()) != f.end()) return;
    mesh.material = f.front();
    mesh.face_materials.clear();
}

// A node's local transform: its matrix, or its translation, rotation and
// scale as T R S. Both column-major, as glTF stores a matrix. (check_json
// has seen to the lengths of the lists; they are checked again here as a
// guard before they are indexed.)
std::array<double, 16> node_matrix(const tinygltf::Model& g, size_t i) {
    const tinygltf::Node& node = g.nodes[i];
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto sized = [&](const std::vector<double>& v, size_t n, const char* what) {
        if (!v.empty() && v.size() != n)
            throw Fatal(" Error: glTF " + node_label(g, i) + ": its " + what + " has " + std::to_string(v.size()) +
                        " numbers, not " + std::to_string(n));
        return !v.empty();
    };
    if (sized(node.matrix, 16, "matrix")) {
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    std::array<double, 4> q{0, 0, 0, 1};
    if (sized(node.rotation, 4, "rotation")) {
        const double length = std::sqrt(node.rotation[0] * node.rotation[0] + node.rotation[1] * node.rotation[1] +
                                        node.rotation[2] * node.rotation[2] + node.rotation[3] * node.rotation[3]);
        if (length == 0) throw Fatal(" Error: glTF " + node_label(g, i) + ": its rotation is a quaternion of length 0");
        for (size_t k = 0; k < 4; ++k) q[k] = node.rotation[k] / length;
    }
    std::array<double, 3> s{1, 1, 1};
    if (sized(node.scale, 3, "scale")) std::copy(node.scale.begin(), node.scale.end(), s.begin());
    if (sized(node.translation, 3, "translation")) std::copy(node.translation.begin(), node.translation.end(), m.begin() + 12);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (size_t c = 0; c < 3; ++c)
        for (size_t row = 0; row < 3; ++row) m[4 * c + row] = r[row][c] * s[c];
    return m;
}

// The roots of every scene, the default scene's first, each node once. A
// file without scenes shows the nodes that are no node's child.
std::vector<uint32_t> scene_roots(const tinygltf::Model& g) {
    const size_t count = g.nodes.size();
    std::vector<uint32_t> roots;
    std::vector<uint8_t> listed(count, 0);
    if (g.scenes.empty()) {
        if (g.defaultScene != -1)
            throw Fatal(" Error: glTF default scene " + std::to_string(g.defaultScene) + " is not in the file");
        std::vector<uint8_t> child(count, 0);
        for (const tinygltf::Node& node : g.nodes)
            for (int c : node.children)
                if (c >= 0 && static_cast<size_t>(c) < count) child[static_cast<size_t>(c)] = 1;
        for (uint32_t n = 0; n < count; ++n)
            if (!child[n]) roots.push_back(n);
        return roots;
    }
    if (g.defaultScene < -1 || g.defaultScene >= static_cast<int>(g.scenes.size()))
        throw Fatal(" Error: glTF default scene " + std::to_string(g.defaultScene) + " is not in the file");
    const size_t first = g.defaultScene < 0 ? 0 : static_cast<size_t>(g.defaultScene);
    std::vector<size_t> order{first};
    for (size_t s = 0; s < g.scenes.size(); ++s)
        if (s != first) order.push_back(s);
    for (size_t s : order)
        for (int n : g.scenes[s].nodes) {
            if (n < 0 || static_cast<size_t>(n) >= count)
                throw Fatal(" Error: glTF scene " + std::to_string(s) + " " + quoted_name(g.scenes[s].name) +
                            ": node " + std::to_string(n) + " is not in the file");
            if (listed[static_cast<size_t>(n)]++ == 0) roots.push_back(static_cast<uint32_t>(n));
        }
    return roots;
}

} // namespace

void read_gltf(std::span<const uint8_t> bytes, const std::string& path, ImportScene& scene) {
    tinygltf::Model g;
    load(bytes, path, g);
    scene = ImportScene{};
    scene.format = "glTF";

    std::vector<TextureCoordinates> coordinates;
    read_materials(g, scene, coordinates);

    // A glTF mesh is split into primitives by material; it becomes one mesh
    // again (two when only some of its primitives have normals, since a
    // mesh has normals for all its positions or none), with the material of
    // each face. A node takes the meshes of its glTF mesh.
    std::vector<std::vector<uint32_t>> meshes_of(g.meshes.size());
    for (size_t m = 0; m < g.meshes.size(); ++m) {
        ImportMesh whole[2]; // without normals, with normals
        for (size_t k = 0; k < g.meshes[m].primitives.size(); ++k) {
            ImportMesh part;
            if (read_primitive(g, m, k, coordinates, scene, part)) append_primitive(part, whole[!part.normals.empty()]);
        }
        for (ImportMesh& mesh : whole) {
            if (mesh.face_sizes.empty()) continue;
            settle_material(mesh);
            meshes_of[m].push_back(static_cast<uint32_t>(scene.meshes.size()));
            scene.meshes.push_back(std::move(mesh));
        }
    }

    bool skinned = false;
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        const tinygltf::Node& node = g.nodes[i];
        ImportNode out;
        out.name = node.name;
        out.matrix = node_matrix(g, i);
        for (int c : node.children) {
            if (c < 0 || static_cast<size_t>(c) >= g.nodes.size())
                throw Fatal(" Error: glTF " + node_label(g, i) + ": child " + std::to_string(c) + " is not in the file");
            out.children.push_back(static_cast<uint32_t>(c));
        }
        if (node.mesh < -1 || node.mesh >= static_cast<int>(g.meshes.size()))
            throw Fatal(" Error: glTF " + node_label(g, i) + ": mesh " + std::to_string(node.mesh) + " is not in the file");
        if (node.mesh >= 0) out.meshes = meshes_of[static_cast<size_t>(node.mesh)];
        skinned = skinned || (node.skin >= 0 && node.mesh >= 0);
        scene.nodes.push_back(std::move(out));
    }
    if (skinned) scene.notes.push_back("skins (skinned meshes keep the shape they are stored in)");
    scene.roots = scene_roots(g);
}

} // namespace kf
