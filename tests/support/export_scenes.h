// Scenes that together reach every part of the glTF and OBJ export: flat and
// textured, smooth and faceted, a chain of parents, wide polygons, a texture
// number without a texture name, several detail levels, debris and a shield.
// Written by tools/make_export_scenes for scripts/check-exports and used by
// the export's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kft {

struct ExportScene {
    std::string name; // also the file's base name
    std::vector<uint8_t> cob;
};

std::vector<ExportScene> export_scenes();

// The image files for the scenes' textures, for --textures: "metal" as PNG,
// "Glass" as JPEG under another letter case ("glass.JPG"), and "plate" as
// TGA beside a "plate.png" that holds no PNG (the same TGA).
struct TextureFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<TextureFile> export_texture_files();

} // namespace kft
