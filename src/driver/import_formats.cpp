// The formats besides COB that --import reads: glTF with the converter's own
// reader, and every other one through keelforge-import, a program of its own
// that links the system's importer library (import_program.cpp). Both give
// an imported scene, which one set of conventions turns into scene tables.
#include "driver/import_program.h"
#include "driver/read_scene.h"

#include "base/keelforge.h"
#include "cob/reader.h"
#include "gltf/gltf.h"
#include "import/import_scene.h"

namespace kf {

void read_other_format(std::span<const uint8_t> bytes, const std::string& path, double scale, Scene& scene,
                       FILE* out) {
    ImportScene imported;
    if (is_gltf(bytes)) {
        read_gltf(bytes, path, imported);
    } else if (has_extension(path, ".cob")) {
        // What the content cannot tell, the name does: a damaged COB scene
        // is best told what is wrong with it by the COB reader, a damaged
        // glTF file by the glTF reader.
        read_cob_file(bytes, scene, out);
        scene.model_scale *= scale;
        return;
    } else if (has_extension(path, ".gltf") || has_extension(path, ".glb")) {
        read_gltf(bytes, path, imported);
    } else {
        // The importer library reads files, with what lies beside them (an
        // OBJ's material file, say): a scene that came through a pipe is not one.
        if (path.empty()) throw Fatal(" Error: a scene in this format is read from a file, not from a pipe");
        imported = read_with_import_program(path);
    }
    build_scene_from_import(imported, scale, scene, out);
}

} // namespace kf
