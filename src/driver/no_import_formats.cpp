// A keelforge built without the import of other formats (KEELFORGE_IMPORT
// off, or its libraries missing) reads COB scenes only.
#include "driver/read_scene.h"

#include "base/keelforge.h"
#include "cob/reader.h"

namespace kf {

void read_other_format(std::span<const uint8_t> bytes, const std::string& path, double scale, Scene& scene,
                       FILE* out) {
    // A damaged COB scene is best told what is wrong with it by the COB reader.
    if (!has_extension(path, ".cob"))
        throw Fatal(" Error: this keelforge reads COB scenes only: it was built without the import of other formats");
    read_cob_file(bytes, scene, out);
    scene.model_scale *= scale;
}

} // namespace kf
