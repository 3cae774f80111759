// import_info [-v] FILE: reads FILE with the importer library's reader and
// prints what the imported scene holds, for scripts/third-party-models:
//
//   read: FORMAT nodes N meshes N faces N triangles N
//
// (the faces and triangles the node tree draws, each mesh as often as nodes
// name it, each face a fan of corners - 2 triangles), or "refused: LINE"
// with the reader's error line and exit status 1. With -v the node tree, the
// meshes and the materials follow, as the reader filled them.
//   import_info --reads-extension FILE   exits 0 when the library knows FILE's extension, 1 otherwise.
#include "assimp/read_with_assimp.h"
#include "base/keelforge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The faces and triangles the node tree draws: each mesh as often as nodes
// name it, as the conventions take it (a mesh no node names is not drawn).
void count_drawn(const kf::ImportScene& scene, uint64_t& faces, uint64_t& triangles) {
    faces = triangles = 0;
    std::vector<uint32_t> stack(scene.roots.begin(), scene.roots.end());
    while (!stack.empty()) {
        const kf::ImportNode& node = scene.nodes[stack.back()];
        stack.pop_back();
        for (uint32_t m : node.meshes) {
            faces += scene.meshes[m].face_sizes.size();
            for (uint32_t size : scene.meshes[m].face_sizes) triangles += size - 2;
        }
        stack.insert(stack.end(), node.children.begin(), node.children.end());
    }
}

void print_node(const kf::ImportScene& scene, uint32_t index, int depth) {
    const kf::ImportNode& node = scene.nodes[index];
    const auto& m = node.matrix;
    // Row by row, as one reads a matrix; the translation is the last column.
    std::printf("%*snode '%s' rows [%g %g %g %g | %g %g %g %g | %g %g %g %g] meshes", depth * 2, "", node.name.c_str(),
                m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14]);
    for (uint32_t mesh : node.meshes) std::printf(" %u", mesh);
    std::printf("\n");
    for (uint32_t child : node.children) print_node(scene, child, depth + 1);
}

void print_details(const kf::ImportScene& scene) {
    for (uint32_t root : scene.roots) print_node(scene, root, 0);
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const kf::ImportMesh& mesh = scene.meshes[i];
        uint32_t largest = 0;
        for (uint32_t size : mesh.face_sizes) largest = std::max(largest, size);
        std::printf("mesh %zu '%s' points %zu faces %zu largest %u normals %s uvs %s material %d\n", i,
                    mesh.name.c_str(), mesh.positions.size(), mesh.face_sizes.size(), largest,
                    mesh.normals.empty() ? "no" : "yes", mesh.uvs.empty() ? "no" : "yes", mesh.material);
    }
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const kf::ImportMaterial& mat = scene.materials[i];
        std::printf("material %zu '%s' colour %g %g %g texture '%s'\n", i, mat.name.c_str(), mat.base_colour[0],
                    mat.base_colour[1], mat.base_colour[2], mat.texture.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--reads-extension") == 0) return kf::assimp_reads_extension(argv[2]) ? 0 : 1;
    const bool verbose = argc == 3 && std::strcmp(argv[1], "-v") == 0;
    if (argc != 2 && !verbose) {
        std::fprintf(stderr, "usage: import_info [-v] FILE | --reads-extension FILE\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    try {
        const kf::ImportScene scene = kf::read_with_assimp(path);
        uint64_t faces = 0, triangles = 0;
        count_drawn(scene, faces, triangles);
        std::printf("read: %s nodes %zu meshes %zu faces %llu triangles %llu\n", scene.format.c_str(),
                    scene.nodes.size(), scene.meshes.size(), static_cast<unsigned long long>(faces),
                    static_cast<unsigned long long>(triangles));
        if (verbose) print_details(scene);
        return 0;
    } catch (const kf::Fatal& e) {
        std::printf("refused:%s\n", e.what());
        return 1;
    }
}
