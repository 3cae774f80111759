// The export's steps: find the texture images, build what both formats
// share, lay it out in one format, write the file.
#include "pofinfo/export/export.h"
#include "pofinfo/export/export_parts.h"

#include "base/output_file.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace pofinfo {

namespace exporting {

void build_export(const pofread::Model& m, const TextureFiles& files, Export& out) {
    out = {};
    out.table = build_material_table(m, files);
    out.meshes.resize(m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i) build_subobject_mesh(m, i, out.table, out.meshes[i]);
    if (m.shield && !m.shield->faces.empty()) {
        out.table.materials.push_back(shield_material());
        Mesh shield;
        build_shield_mesh(*m.shield, out.table.materials.size() - 1, shield);
        out.shield = std::move(shield);
    }
    lay_out_nodes(m, out.shield.has_value(), out.layout);
}

} // namespace exporting

namespace {

using namespace exporting;

[[noreturn]] void refuse(const std::string& path, const std::string& problem) {
    throw kf::Fatal("cannot export to " + path + ": " + problem);
}

std::string folder_of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// The texture images and everything both writers need; a model that cannot
// be exported is refused with the output's name.
void prepare(const pofread::Model& m, const std::string& path, const std::string& textures_folder, Export& e) {
    TextureFiles files;
    if (!textures_folder.empty()) find_texture_files(m, textures_folder, files);
    try {
        build_export(m, files, e);
    } catch (const kf::Fatal& problem) {
        refuse(path, problem.what());
    }
}

// Writes a file whole or not at all, or throws why not.
void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string failure = kf::write_whole_file(path, bytes);
    if (!failure.empty()) throw kf::Fatal(failure);
}

} // namespace

void export_gltf(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                 ExportSummary& summary) {
    Export e;
    prepare(m, path, textures_folder, e);
    const bool binary = lower_case(fs::path(path).extension().string()) == ".glb";
    const std::vector<uint8_t> bytes = gltf_bytes(m, e, binary, folder_of(path), summary);
    // A file without a triangle shows nothing in any tool, and some refuse it.
    if (summary.triangles == 0) refuse(path, "the model has no triangles");
    write_file(path, bytes);
}

void export_obj(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                ExportSummary& summary) {
    Export e;
    prepare(m, path, textures_folder, e);
    const std::string mtl_path = obj_material_path(path);
    const ObjText text = obj_text(m, e, fs::path(mtl_path).filename().string(), folder_of(path), summary);
    // The OBJ holds detail level 0 only: the other pieces cannot make up for it.
    if (summary.triangles == 0) refuse(path, "detail level 0 has no triangles");
    const auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    write_file(mtl_path, bytes(text.mtl));
    write_file(path, bytes(text.obj));
}

std::string obj_material_path(const std::string& obj_path) {
    return fs::path(obj_path).replace_extension(".mtl").string();
}

} // namespace pofinfo
