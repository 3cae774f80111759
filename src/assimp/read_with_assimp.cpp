// The library reads the file and runs a few of its own steps on it; this file
// only moves the result into an ImportScene and checks what it moves.
//
// The steps asked of the library, and why:
// - ValidateDataStructure: the library checks its own result (indices inside
//   their arrays, counts against arrays, names, node links) and refuses a
//   file whose scene does not hold together, with its reason.
// - FlipUVs: v counts from the image's top, as an ImportScene wants.
// Not asked: JoinIdenticalVertices (many of these formats hand over every
// face corner as its own point; the conventions weld them anyway, and on
// eleven of the package's larger models the library's joining made its read
// 1.1 to 11 times as long), Triangulate (faces of up to 20 corners stay polygons; the
// conventions split larger ones), GenNormals (normals the file lacks are the
// conventions' rule to compute), PreTransformVertices (the node tree is
// kept), SortByPType (it would split one object into a mesh per face size;
// points and lines are dropped here instead), FindDegenerates (it turns
// faces into lines or drops them; welding is the conventions' business),
// MakeLeftHanded or FlipWindingOrder (the library's frame is the
// ImportScene's: right-handed, front faces counter-clockwise) and
// FindInvalidData: it deletes a mesh with a point that is not a number
// without a word (the file then converts without it, or ends with "No meshes
// remaining"). Here such a point ends the read with a line naming its mesh,
// and normals or texture coordinates that are not numbers are dropped with
// their mesh's set (the conventions then compute the normals).
#include "assimp/read_with_assimp.h"

#include "assimp/declared_counts.h"
#include "base/keelforge.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kf {

namespace {

constexpr unsigned POST_PROCESS = aiProcess_ValidateDataStructure | aiProcess_FlipUVs;

// The name the library's MD2 reader gives the texture of a model that names
// no skin: no file.
constexpr char NO_SKIN[] = "$texture_dummy.bmp";

// A reason longer than this is cut (a library message may quote a whole
// line of the file).
constexpr size_t REASON_MAX = 240;

// A reason on one line: line breaks and other control characters become
// spaces, runs of spaces one, the ends are trimmed, and a long one is cut
// at a character's start.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool space = c == ' ' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7f;
        if (space) {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > REASON_MAX) {
        size_t cut = REASON_MAX;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut; // not inside a UTF-8 sequence
        line = line.substr(0, cut) + "...";
    }
    return line;
}

// Names from the file (of meshes, nodes) are part of some reasons, so every
// reason goes through one_line.
[[noreturn]] void refuse(const std::string& reason) {
    throw Fatal(" Error: cannot read the scene: " + one_line(reason));
}

// The library's reason, with the scene's path, which the report names
// already, shortened to its file name.
[[noreturn]] void refuse_with_library_reason(std::string reason, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    for (size_t at = path.empty() ? std::string::npos : reason.find(path); at != std::string::npos;
         at = reason.find(path, at + name.size()))
        reason.replace(at, path.size(), name);
    refuse(reason.find_first_not_of(" \t\r\n") == std::string::npos ? "the library gave no reason" : reason);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extension of `path` without its dot, in lower case ("" for none).
std::string extension_of(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : lower(ext.substr(1));
}

// The report's name of a format: the usual name of the common ones, the
// extension in capitals for the rest.
std::string format_name(const std::string& path) {
    static const std::pair<const char*, const char*> names[] = {
        {"dae", "Collada"}, {"zae", "Collada"},   {"blend", "Blender"},   {"lwo", "LightWave"},
        {"lws", "LightWave"}, {"lxo", "LightWave"}, {"ogex", "OpenGEX"}, {"ifczip", "IFC"},
        {"xml", "XML"},
    };
    const std::string ext = extension_of(path);
    for (const auto& [e, name] : names)
        if (ext == e) return name;
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.empty() ? "unknown" : upper;
}

// What the library reads besides geometry is skipped where a setting allows:
// less to read, and nothing here would use it.
void configure(Assimp::Importer& importer) {
    // Bones stay bones: without this, a file of bones alone gets made-up
    // meshes drawing them.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    // An FBX node's pivots and offsets become one transformation where they
    // can, instead of a chain of helper nodes per node.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_MD5_NO_ANIM_AUTOLOAD, true);
}

// Some of the library's parsers write their complaints straight to the
// standard C++ streams, whatever logger is set; the report shares standard
// output. While the library reads, the streams have no buffer, so what is
// written there goes nowhere; giving the buffer back clears their state.
struct QuietStreams {
    std::streambuf* out = std::cout.rdbuf(nullptr);
    std::streambuf* err = std::cerr.rdbuf(nullptr);
    std::streambuf* log = std::clog.rdbuf(nullptr);
    QuietStreams() = default;
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;
    ~QuietStreams() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        std::clog.rdbuf(log);
    }
};

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The base name of a file the material names, after '/' or '\' (a path
// written on Windows).
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A texture's file name. "*N" is the file's N-th embedded image, which has no
// file: it is named after the scene and its number, "SCENE_embeddedN", with
// the image's format as extension when the library knows it ("ship_embedded0.png"),
// unless the library kept the image's own file name.
std::string texture_name(const aiScene& scene, const std::string& path, const std::string& scene_path) {
    if (path == NO_SKIN) return "";
    const bool embedded = path.size() > 1 && path[0] == '*' &&
                          std::all_of(path.begin() + 1, path.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!embedded) return base_name(path);
    const aiTexture* image = scene.GetEmbeddedTexture(path.c_str());
    if (image && image->mFilename.length > 0) {
        const std::string own = base_name(image->mFilename.C_Str());
        if (!own.empty() && own[0] != '*') return own;
    }
    std::string name = std::filesystem::path(scene_path).stem().string() + "_embedded" + path.substr(1);
    if (image && image->mHeight == 0) {
        const std::string hint(image->achFormatHint, strnlen(image->achFormatHint, sizeof image->achFormatHint));
        const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        if (!hint.empty() && std::all_of(hint.begin(), hint.end(), plain)) name += "." + hint;
    }
    return name;
}

// A colour value 0 .. 1 (anything else is clamped).
double unit(double v) { return std::clamp(v, 0.0, 1.0); }

// A linear colour value as sRGB, by the sRGB transfer function.
double srgb_from_linear(double v) {
    v = unit(v);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

ImportMaterial copy_material(const aiScene& scene, const aiMaterial& source, const std::string& scene_path) {
    ImportMaterial m;
    aiString name;
    if (source.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) m.name = name.C_Str();
    // The diffuse colour is the file's own numbers, which the library does
    // not convert (an OBJ's Kd, a 3DS colour chunk over 255, a Collada
    // <diffuse>, an FBX DiffuseColor): display values, taken as sRGB. A
    // material with only a base colour (the physically based kind) has it
    // as a linear factor, converted.
    aiColor4D c;
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS) {
        if (std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))
            m.base_colour = {unit(c.r), unit(c.g), unit(c.b)};
    } else if (source.Get(AI_MATKEY_BASE_COLOR, c) == aiReturn_SUCCESS) {
        if (std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))
            m.base_colour = {srgb_from_linear(c.r), srgb_from_linear(c.g), srgb_from_linear(c.b)};
    }
    aiString texture;
    if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS ||
        source.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == aiReturn_SUCCESS)
        m.texture = texture_name(scene, texture.C_Str(), scene_path);
    return m;
}

// One mesh's faces of three or more corners and the points they use, in the
// library's order. Returns false for a mesh with no such face.
bool copy_mesh(const aiMesh& source, uint32_t material_count, ImportMesh& mesh) {
    mesh.name = source.mName.C_Str();
    const std::string which = "mesh '" + mesh.name + "'";
    const uint32_t points = source.mNumVertices;
    if (points > 0 && !source.mVertices) refuse(which + " has no points");
    if (source.mNumFaces > 0 && !source.mFaces) refuse(which + " has no faces");
    if (source.mMaterialIndex >= material_count)
        refuse(which + " names material " + std::to_string(source.mMaterialIndex) + " of " +
               std::to_string(material_count));
    mesh.material = static_cast<int32_t>(source.mMaterialIndex);

    // Which points the kept faces use: a point only a line or a point used is dropped.
    std::vector<uint32_t> new_index(points, UINT32_MAX);
    size_t corners = 0;
    mesh.face_sizes.reserve(source.mNumFaces);
    for (uint32_t f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices < 3) continue;
        if (!face.mIndices) refuse(which + " has a face without corners");
        for (uint32_t c = 0; c < face.mNumIndices; ++c) {
            const uint32_t i = face.mIndices[c];
            if (i >= points)
                refuse("a face of " + which + " has corner " + std::to_string(i) + " outside its " +
                       std::to_string(points) + " points");
            new_index[i] = 0;
        }
        mesh.face_sizes.push_back(face.mNumIndices);
        corners += face.mNumIndices;
    }
    if (mesh.face_sizes.empty()) return false;

    // The kept points get their numbers in the library's order. A set of
    // normals is kept when every kept point has a direction (finite, not
    // zero); texture coordinates when they are finite.
    bool with_normals = source.mNormals != nullptr;
    const aiVector3D* uvs = source.mTextureCoords[0];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < points; ++i) {
        if (new_index[i] == UINT32_MAX) continue;
        new_index[i] = kept++;
        if (!finite(source.mVertices[i])) refuse("a point of " + which + " is not a finite number");
        if (with_normals && (!finite(source.mNormals[i]) || source.mNormals[i].SquareLength() == 0.0f))
            with_normals = false;
        if (uvs && !finite(uvs[i])) uvs = nullptr;
    }
    mesh.positions.reserve(kept);
    if (with_normals) mesh.normals.reserve(kept);
    if (uvs) mesh.uvs.reserve(kept);
    for (uint32_t i = 0; i < points; ++i) {
        if (new_index[i] == UINT32_MAX) continue;
        const aiVector3D& p = source.mVertices[i];
        mesh.positions.push_back({p.x, p.y, p.z});
        if (with_normals) mesh.normals.push_back({source.mNormals[i].x, source.mNormals[i].y, source.mNormals[i].z});
        if (uvs) mesh.uvs.push_back({uvs[i].x, uvs[i].y});
    }
    mesh.indices.reserve(corners);
    for (uint32_t f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices < 3) continue;
        for (uint32_t c = 0; c < face.mNumIndices; ++c) mesh.indices.push_back(new_index[face.mIndices[c]]);
    }
    return true;
}

// The library's matrix is row by row; an ImportNode's is column by column.
std::array<double, 16> column_major(const aiMatrix4x4& m, const std::string& node) {
    const std::array<double, 16> out{m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2,
                                     m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
    for (double v : out)
        if (!std::isfinite(v)) refuse("the transformation of node '" + node + "' is not finite");
    return out;
}

// The node tree, root first and every node before its children, each node's
// children in the library's order. `mesh_index` maps the library's meshes to
// the scene's (-1 for a mesh that was dropped). The walk keeps its own stack,
// so a deep tree cannot exhaust the program's, and refuses a node met twice.
void copy_nodes(const aiNode& root, const std::vector<int64_t>& mesh_index, ImportScene& scene) {
    std::unordered_set<const aiNode*> seen;
    std::vector<std::pair<const aiNode*, int64_t>> stack{{&root, -1}}; // node, its parent's index
    while (!stack.empty()) {
        const auto [source, parent] = stack.back();
        stack.pop_back();
        if (!seen.insert(source).second) refuse("node '" + std::string(source->mName.C_Str()) + "' is met twice");
        const auto index = static_cast<uint32_t>(scene.nodes.size());
        if (parent >= 0) scene.nodes[static_cast<size_t>(parent)].children.push_back(index);
        ImportNode node;
        node.name = source->mName.C_Str();
        node.matrix = column_major(source->mTransformation, node.name);
        if (source->mNumMeshes > 0 && !source->mMeshes) refuse("node '" + node.name + "' has no mesh list");
        for (uint32_t m = 0; m < source->mNumMeshes; ++m) {
            const uint32_t i = source->mMeshes[m];
            if (i >= mesh_index.size())
                refuse("node '" + node.name + "' names mesh " + std::to_string(i) + " of " +
                       std::to_string(mesh_index.size()));
            if (mesh_index[i] >= 0) node.meshes.push_back(static_cast<uint32_t>(mesh_index[i]));
        }
        if (source->mNumChildren > 0 && !source->mChildren) refuse("node '" + node.name + "' has no child list");
        scene.nodes.push_back(std::move(node));
        for (uint32_t c = source->mNumChildren; c-- > 0;) {
            if (!source->mChildren[c]) refuse("a child of node '" + scene.nodes[index].name + "' is missing");
            stack.emplace_back(source->mChildren[c], index);
        }
    }
}

ImportScene copy_scene(const aiScene& source, const std::string& path) {
    ImportScene scene;
    scene.format = format_name(path);
    if (source.mNumMaterials > 0 && !source.mMaterials) refuse("the material list is missing");
    for (uint32_t m = 0; m < source.mNumMaterials; ++m) {
        if (!source.mMaterials[m]) refuse("material " + std::to_string(m) + " is missing");
        scene.materials.push_back(copy_material(source, *source.mMaterials[m], path));
    }
    if (source.mNumMeshes > 0 && !source.mMeshes) refuse("the mesh list is missing");
    std::vector<int64_t> mesh_index(source.mNumMeshes, -1);
    for (uint32_t m = 0; m < source.mNumMeshes; ++m) {
        if (!source.mMeshes[m]) refuse("mesh " + std::to_string(m) + " is missing");
        ImportMesh mesh;
        if (!copy_mesh(*source.mMeshes[m], source.mNumMaterials, mesh)) continue;
        mesh_index[m] = static_cast<int64_t>(scene.meshes.size());
        scene.meshes.push_back(std::move(mesh));
    }
    if (!source.mRootNode) refuse("the scene has no root node");
    copy_nodes(*source.mRootNode, mesh_index, scene);
    scene.roots = {0};
    return scene;
}

} // namespace

ImportScene read_with_assimp(const std::string& path) {
    // A fresh importer per file: its settings and its scene are this read's
    // alone, and the scene is freed with it. The library logs nothing unless
    // a logger is made, which this program never does.
    if (const std::string reason = check_declared_counts(path); !reason.empty()) refuse(reason);
    Assimp::Importer importer;
    configure(importer);
    const aiScene* scene = nullptr;
    try {
        const QuietStreams quiet;
        scene = importer.ReadFile(path, POST_PROCESS);
    } catch (const std::bad_alloc&) {
        throw; // the program's own message for that
    } catch (const std::exception& e) {
        refuse_with_library_reason(e.what(), path);
    }
    if (!scene) refuse_with_library_reason(importer.GetErrorString(), path);
    return copy_scene(*scene, path);
}

bool assimp_reads_extension(const std::string& path) {
    // The library's list, "*.3d;*.3ds;...", read once.
    static const std::set<std::string> known = [] {
        std::string list;
        Assimp::Importer().GetExtensionList(list);
        std::set<std::string> set;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            std::string item = list.substr(start, end - start);
            if (item.starts_with("*.")) item.erase(0, 2);
            if (!item.empty()) set.insert(lower(item));
            start = end + 1;
        }
        return set;
    }();
    const std::string ext = extension_of(path);
    return !ext.empty() && known.count(ext) > 0;
}

} // namespace kf
