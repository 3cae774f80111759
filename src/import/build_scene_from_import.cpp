// The import conventions in sequence: an imported scene's materials, groups
// and objects into the scene tables, and the report of what was read.
#include "import/import_parts.h"

namespace kf {

std::string quoted_name(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7f ? '?' : c;
    }
    return out + "\"";
}

void build_scene_from_import(const ImportScene& imported, double scale, Scene& scene, FILE* out) {
    std::fprintf(out, " Reading %s scene...\n", imported.format.c_str());
    for (const std::string& note : imported.notes) std::fprintf(out, " Left out: %s\n", note.c_str());

    scene = Scene{};
    scene.model_scale = scale;
    // Room for every table at its limit, as the COB reader makes it: the
    // tables never move while they grow, and room a scene does not fill is
    // never touched.
    scene.cob_vertex.reserve(VEC_MAX);
    scene.cob_uv.reserve(UV_MAX);
    scene.cob_face.reserve(POLY_MAX);
    scene.cob_corner.reserve(size_t{POLY_MAX} * POINTS_MAX);
    scene.corner_normal.reserve(size_t{POLY_MAX} * POINTS_MAX);

    check_meshes(imported);
    const NodeWalk walk = walk_nodes(imported);
    const MaterialLooks looks = import_materials(imported, scene, out);

    for (size_t g = 0; g < walk.group_node.size(); ++g) {
        const uint32_t n = walk.group_node[g];
        const ImportNode& node = imported.nodes[n];
        if (scene.cob_scount() + 1 > SOBJ_MAX) throw Fatal(" Error: Sections > SOBJ_MAX");
        CobSection section;
        section.name = node.name;
        const Matrix& w = walk.world[n];
        section.position = scene_axes(w[12], w[13], w[14]); // the node's origin in the scene
        section.parent = walk.group_parent[g];
        scene.cob_section.push_back(section);
        std::fprintf(out, " Group %zu %s, parent %d\n", g, quoted_name(node.name).c_str(), section.parent);
        for (uint32_t m : node.meshes)
            if (has_faces(imported.meshes[m]))
                import_object(imported, m, w, static_cast<int32_t>(g), looks, scene, out);
    }
    std::fprintf(out, " Groups = %u, objects = %u, materials = %u, textures = %u\n", scene.cob_scount(), scene.chunknum,
                 scene.Matlcount(), scene.n_textures());
    if (scene.cob_face.empty()) throw Fatal(" Error: the scene has no faces to convert");
}

} // namespace kf
