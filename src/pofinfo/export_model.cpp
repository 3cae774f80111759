// The export's steps: find the texture images, build what both formats
// share, lay it out in one format, write the file.
#include "pofinfo/export.h"
#include "pofinfo/export_parts.h"

#include "base/output_file.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace pofinfo {

namespace exporting {

// The material table is built first because each subobject mesh and the shield mesh refer to
// materials by their index in it. The first subobject that reports a problem stops the build with
// that text.
std::string build_export(const pofread::Model& m, const TextureFiles& files, Export& out) {
    out = {};
    out.table = build_material_table(m, files);
    out.meshes.resize(m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i) {
        const std::string problem = build_subobject_mesh(m, i, out.table, out.meshes[i]);
        if (!problem.empty()) return problem;
    }
    if (m.shield && !m.shield->faces.empty()) {
        // The shield's material is appended at the table's end, so its index is size minus one. A
        // shield without faces adds neither a material nor a mesh.
        out.table.materials.push_back(shield_material());
        Mesh shield;
        const std::string problem = build_shield_mesh(*m.shield, out.table.materials.size() - 1, shield);
        if (!problem.empty()) return problem;
        out.shield = std::move(shield);
    }
    return lay_out_nodes(m, out.shield.has_value(), out.layout);
}

} // namespace exporting

namespace {

using namespace exporting;

// For "ships/a.glb" this gives "ships". For a bare "a.glb" the parent path is empty, so "." stands
// for the current folder.
std::string folder_of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// The texture search runs only when a folder is named; otherwise an empty TextureFiles goes to
// build_export. Only build problems get the output path as a prefix.
std::string prepare(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                    Export& e) {
    TextureFiles files;
    if (!textures_folder.empty()) {
        const std::string error = find_texture_files(m, textures_folder, files);
        if (!error.empty()) return error;
    }
    const std::string problem = build_export(m, files, e);
    return problem.empty() ? "" : "cannot export to " + path + ": " + problem;
}

} // namespace

std::string export_gltf(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                        ExportSummary& summary) {
    Export e;
    const std::string error = prepare(m, path, textures_folder, e);
    if (!error.empty()) return error;
    // The extension's letter case is ignored, so "ship.GLB" is written as binary too. Any other
    // extension gives text glTF.
    const bool binary = lower_case(fs::path(path).extension().string()) == ".glb";
    const std::vector<uint8_t> bytes = gltf_bytes(m, e, binary, folder_of(path), summary);
    // A file without a triangle shows nothing in any tool, and some refuse it.
    if (summary.triangles == 0) return "cannot export to " + path + ": the model has no triangles";
    return kf::write_whole_file(path, bytes);
}

std::string export_obj(const pofread::Model& m, const std::string& path, const std::string& textures_folder,
                       ExportSummary& summary) {
    Export e;
    const std::string error = prepare(m, path, textures_folder, e);
    if (!error.empty()) return error;
    const std::string mtl_path = obj_material_path(path);
    // Only the material file's name goes into the mtllib line, so the two files are meant to sit
    // in one folder.
    const ObjText text = obj_text(m, e, fs::path(mtl_path).filename().string(), folder_of(path), summary);
    // The OBJ holds detail level 0 only: the other pieces cannot make up for it.
    if (summary.triangles == 0) return "cannot export to " + path + ": detail level 0 has no triangles";
    const auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    // The material file is written first, and a failure there leaves the OBJ unwritten.
    const std::string mtl_error = kf::write_whole_file(mtl_path, bytes(text.mtl));
    if (!mtl_error.empty()) return mtl_error;
    return kf::write_whole_file(path, bytes(text.obj));
}

std::string obj_material_path(const std::string& obj_path) {
    // "ship.obj" becomes "ship.mtl". A path without an extension gains ".mtl".
    return fs::path(obj_path).replace_extension(".mtl").string();
}

} // namespace pofinfo
