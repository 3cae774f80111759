// The export as a glTF 2.0 file, built with the glTF library: one node per
// subobject (and one for the shield), one mesh per subobject with one
// primitive per material, one scene per detail level, the debris and the
// shield.
#include "pofinfo/export/export_parts.h"
#include "tinygltf/gltf_library.h"
#include "base/version.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace pofinfo::exporting {

namespace {

// Numbers that glTF gives its enumerations.
constexpr int ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963;
constexpr int LINEAR = 9729, LINEAR_MIPMAP_LINEAR = 9987, REPEAT = 10497;

// Appends `count` values of `size` bytes to the one buffer as a view of
// their own, starting on a 4-byte boundary. Returns the view's number.
int add_view(tinygltf::Model& g, const void* values, size_t bytes, int target) {
    std::vector<unsigned char>& data = g.buffers[0].data;
    data.resize((data.size() + 3) / 4 * 4, 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(values);
    data.insert(data.end(), p, p + bytes);
    g.bufferViews.push_back(view);
    return static_cast<int>(g.bufferViews.size() - 1);
}

// An accessor of float vectors with `width` components each, with the
// bounds that glTF asks of positions.
int add_floats(tinygltf::Model& g, const std::vector<float>& values, int width, bool bounds) {
    tinygltf::Accessor a;
    a.bufferView = add_view(g, values.data(), values.size() * sizeof(float), ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = width == 2 ? TINYGLTF_TYPE_VEC2 : TINYGLTF_TYPE_VEC3;
    a.count = values.size() / static_cast<size_t>(width);
    if (bounds && a.count > 0) {
        a.minValues.assign(values.begin(), values.begin() + width);
        a.maxValues = a.minValues;
        for (size_t i = 0; i < values.size(); ++i) {
            double& lo = a.minValues[i % static_cast<size_t>(width)];
            double& hi = a.maxValues[i % static_cast<size_t>(width)];
            lo = std::min(lo, static_cast<double>(values[i]));
            hi = std::max(hi, static_cast<double>(values[i]));
        }
    }
    g.accessors.push_back(a);
    return static_cast<int>(g.accessors.size() - 1);
}

// Triangle indices, in 16 bits when they fit (65535 itself marks a restart
// of primitives in glTF and is never used as an index).
int add_indices(tinygltf::Model& g, const std::vector<uint32_t>& indices, size_t vertices) {
    tinygltf::Accessor a;
    a.count = indices.size();
    a.type = TINYGLTF_TYPE_SCALAR;
    if (vertices <= 65535) {
        std::vector<uint16_t> narrow(indices.size());
        std::transform(indices.begin(), indices.end(), narrow.begin(), [](uint32_t i) { return static_cast<uint16_t>(i); });
        a.bufferView = add_view(g, narrow.data(), narrow.size() * sizeof(uint16_t), ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    } else {
        a.bufferView = add_view(g, indices.data(), indices.size() * sizeof(uint32_t), ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    }
    g.accessors.push_back(a);
    return static_cast<int>(g.accessors.size() - 1);
}

tinygltf::Primitive add_primitive(tinygltf::Model& g, const Primitive& p) {
    std::vector<float> positions, normals, uvs;
    for (const Vertex& v : p.vertices) {
        positions.insert(positions.end(), {v.position.x, v.position.y, v.position.z});
        normals.insert(normals.end(), {v.normal.x, v.normal.y, v.normal.z});
        uvs.insert(uvs.end(), {v.u, v.v});
    }
    tinygltf::Primitive out;
    out.mode = TINYGLTF_MODE_TRIANGLES;
    out.material = static_cast<int>(p.material);
    out.attributes["POSITION"] = add_floats(g, positions, 3, true);
    out.attributes["NORMAL"] = add_floats(g, normals, 3, false);
    // POF and glTF both count v from the image's top edge.
    if (p.textured) out.attributes["TEXCOORD_0"] = add_floats(g, uvs, 2, false);
    out.indices = add_indices(g, p.indices, p.vertices.size());
    return out;
}

// A name as glTF's JSON can hold it: valid UTF-8 kept as it is, every byte
// that starts no valid sequence replaced by U+FFFD. A POF file's names are
// bytes of any kind, and the JSON writer refuses what is not UTF-8.
std::string utf8_text(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool ok = n != 0 && i + n <= s.size();
        uint32_t code = n == 1 ? c : n == 2 ? c & 0x1fu : n == 3 ? c & 0x0fu : c & 0x07u;
        for (size_t k = 1; ok && k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            ok = (d >> 6) == 0x2;
            code = code << 6 | (d & 0x3fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8 either.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && code >= least[n] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (ok) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// A path as a URI reference: every byte but letters, digits, "-._~" and
// "/" percent-encoded.
std::string uri_of(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c))
            out += ch;
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

void add_material(tinygltf::Model& g, const Material& mat, bool binary, const std::string& out_folder) {
    tinygltf::Material out;
    out.name = utf8_text(mat.name);
    out.pbrMetallicRoughness.baseColorFactor = {linear_from_srgb(mat.display.r), linear_from_srgb(mat.display.g),
                                                linear_from_srgb(mat.display.b), mat.alpha};
    out.pbrMetallicRoughness.metallicFactor = 0;
    if (mat.kind == Material::SHIELD) out.alphaMode = "BLEND";
    if (mat.gltf_image) {
        const TextureImage& file = *mat.gltf_image;
        tinygltf::Image image;
        image.name = utf8_text(mat.name);
        if (binary) {
            image.bufferView = add_view(g, file.bytes.data(), file.bytes.size(), 0);
            image.mimeType = file.mime;
        } else {
            image.uri = uri_of(relative_path(file.path, out_folder));
        }
        g.images.push_back(image);
        if (g.samplers.empty()) {
            tinygltf::Sampler s;
            s.magFilter = LINEAR;
            s.minFilter = LINEAR_MIPMAP_LINEAR;
            s.wrapS = s.wrapT = REPEAT;
            g.samplers.push_back(s);
        }
        tinygltf::Texture texture;
        texture.source = static_cast<int>(g.images.size() - 1);
        texture.sampler = 0;
        g.textures.push_back(texture);
        // The image gives the colour as it is.
        out.pbrMetallicRoughness.baseColorFactor = {1, 1, 1, 1};
        out.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(g.textures.size() - 1);
    }
    g.materials.push_back(out);
}

std::vector<double> translation_of(kf::vec3 t) {
    const kf::vec3 c = change_axes(t);
    if (c.x == 0 && c.y == 0 && c.z == 0) return {};
    return {c.x, c.y, c.z};
}

} // namespace

std::vector<uint8_t> gltf_bytes(const pofread::Model& m, const Export& e, bool binary, const std::string& out_folder,
                                ExportSummary& counts) {
    counts = {};
    tinygltf::Model g;
    g.asset.version = "2.0";
    g.asset.generator = "pofinfo " KEELFORGE_VERSION;
    g.buffers.emplace_back();

    for (const Material& mat : e.table.materials) {
        add_material(g, mat, binary, out_folder);
        count_texture(m, mat, true, counts);
    }

    auto add_mesh = [&](const Mesh& mesh, const std::string& name) {
        if (mesh.primitives.empty()) return -1;
        tinygltf::Mesh out;
        out.name = utf8_text(name);
        for (const Primitive& p : mesh.primitives) out.primitives.push_back(add_primitive(g, p));
        g.meshes.push_back(out);
        counts.primitives += mesh.primitives.size();
        counts.triangles += mesh.triangles;
        return static_cast<int>(g.meshes.size() - 1);
    };

    const size_t n = m.subobjects.size();
    for (size_t i = 0; i < n; ++i) {
        tinygltf::Node node;
        node.name = utf8_text(m.subobjects[i].name);
        node.mesh = add_mesh(e.meshes[i], m.subobjects[i].name);
        node.translation = translation_of(e.layout.translation[i]);
        for (size_t j = 0; j < n; ++j)
            if (e.layout.hierarchy.parent[j] == static_cast<int32_t>(i)) node.children.push_back(static_cast<int>(j));
        g.nodes.push_back(node);
    }
    if (e.shield) {
        tinygltf::Node node;
        node.name = "shield";
        node.mesh = add_mesh(*e.shield, "shield");
        g.nodes.push_back(node);
    }

    for (const Scene& s : e.layout.scenes) {
        tinygltf::Scene scene;
        scene.name = utf8_text(s.name);
        for (size_t root : s.roots) scene.nodes.push_back(static_cast<int>(root == SHIELD_NODE ? n : root));
        g.scenes.push_back(scene);
    }
    if (!g.scenes.empty()) g.defaultScene = 0;
    if (g.buffers[0].data.empty()) g.buffers.clear();

    counts.nodes = g.nodes.size();
    counts.meshes = g.meshes.size();
    if (!g.scenes.empty()) {
        // The default scene's nodes: its roots and all below them.
        std::vector<int> nodes = g.scenes[0].nodes;
        for (size_t k = 0; k < nodes.size(); ++k) {
            const tinygltf::Node& node = g.nodes[static_cast<size_t>(nodes[k])];
            nodes.insert(nodes.end(), node.children.begin(), node.children.end());
            if (node.mesh < 0) continue;
            const tinygltf::Mesh& mesh = g.meshes[static_cast<size_t>(node.mesh)];
            counts.default_primitives += mesh.primitives.size();
            for (const tinygltf::Primitive& p : mesh.primitives)
                counts.default_triangles += g.accessors[static_cast<size_t>(p.indices)].count / 3;
        }
    }

    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&g, out, !binary, binary);
    const std::string text = out.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace pofinfo::exporting
