// The material table that both exports share: one material per texture
// number and per flat colour the polygons use.
#include "pofinfo/export/export_parts.h"
#include "pofinfo/present/present.h"

#include <cmath>
#include <cstdio>

namespace pofinfo::exporting {

double linear_from_srgb(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

namespace {

// The colour is 8-bit red, green and blue packed as r + 256 g + 65536 b;
// the top byte is unused.
uint32_t packed_colour(int32_t colour) { return static_cast<uint32_t>(colour) & 0xffffff; }

// Names stay single words without '#', so that the OBJ's usemtl and the
// material file's newmtl give them as they are in the glTF.
Material colour_material(uint32_t c) {
    Material mat;
    mat.kind = Material::COLOUR;
    mat.colour = c;
    const unsigned r = c & 0xff, g = c >> 8 & 0xff, b = c >> 16 & 0xff;
    char name[32];
    std::snprintf(name, sizeof name, "colour_%02x%02x%02x", r, g, b);
    mat.name = name;
    mat.display = {r / 255.0, g / 255.0, b / 255.0};
    return mat;
}

Material texture_material(const pofread::Model& m, int32_t t, const TextureFiles& files) {
    Material mat;
    mat.kind = Material::TEXTURE;
    mat.texture = t;
    const bool listed = t >= 0 && static_cast<size_t>(t) < m.textures.size();
    mat.name = listed ? m.textures[static_cast<size_t>(t)] : "texture_" + std::to_string(t);
    // Until an image is given, the texture shows in the preview's colour for it.
    const Colour8 c = texture_palette_colour(t);
    mat.display = {c.r / 255.0, c.g / 255.0, c.b / 255.0};
    if (listed && static_cast<size_t>(t) < files.gltf.size()) mat.gltf_image = files.gltf[static_cast<size_t>(t)];
    if (listed && static_cast<size_t>(t) < files.obj.size()) mat.obj_map = files.obj[static_cast<size_t>(t)];
    return mat;
}

// The key under which a polygon's material is found in the table.
std::pair<int, int64_t> material_key(const pofread::Polygon& p) {
    if (p.kind == kf::POLY_FLAT) return {Material::COLOUR, packed_colour(p.color_or_texture)};
    return {Material::TEXTURE, p.color_or_texture};
}

} // namespace

MaterialTable build_material_table(const pofread::Model& m, const TextureFiles& files) {
    MaterialTable t;
    for (const pofread::Subobject& s : m.subobjects)
        for (const pofread::Polygon& p : s.polygons) {
            if (p.corners.size() < 3) continue;
            if (!t.index.emplace(material_key(p), t.materials.size()).second) continue;
            t.materials.push_back(p.kind == kf::POLY_FLAT ? colour_material(packed_colour(p.color_or_texture))
                                                          : texture_material(m, p.color_or_texture, files));
        }
    return t;
}

size_t material_of(const MaterialTable& t, const pofread::Polygon& p) { return t.index.at(material_key(p)); }

void count_texture(const pofread::Model& m, const Material& mat, bool gltf, ExportSummary& counts) {
    if (mat.kind != Material::TEXTURE || mat.texture < 0 || static_cast<size_t>(mat.texture) >= m.textures.size()) return;
    ++counts.textures;
    if (gltf ? mat.gltf_image.has_value() : !mat.obj_map.empty())
        ++counts.texture_images;
    else
        counts.textures_without_image.push_back({mat.texture, !mat.obj_map.empty()});
}

Material shield_material() {
    Material mat;
    mat.kind = Material::SHIELD;
    mat.name = "shield";
    mat.display = {0.35, 0.7, 1.0};
    mat.alpha = 0.3;
    return mat;
}

} // namespace pofinfo::exporting
