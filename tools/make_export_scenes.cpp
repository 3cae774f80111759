// make_export_scenes FOLDER writes the scenes that scripts/check-exports
// exports (tests/support/export_scenes.cpp) as FOLDER/NAME.cob, and the
// image files for their textures into FOLDER/textures.
#include "support/export_scenes.h"
#include "support/files.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_export_scenes FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder / "textures");
        for (const kft::ExportScene& s : kft::export_scenes()) {
            kft::write_file((folder / (s.name + ".cob")).string(), s.cob);
            std::printf("%s\n", s.name.c_str());
        }
        for (const kft::TextureFile& t : kft::export_texture_files())
            kft::write_file((folder / "textures" / t.name).string(), t.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_export_scenes: %s\n", e.what());
        return 1;
    }
    return 0;
}
