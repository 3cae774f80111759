// The materials of an imported scene as the scene tables hold a COB scene's:
// a record per material, a texture name per distinct image, and the look
// each material gives its faces.
#include "import/import_parts.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kf {

namespace {

// One sRGB channel (0 .. 1) as an 8-bit value, rounded to the nearest: the
// glTF export writes an 8-bit value v as the linear factor of v / 255, and a
// reader turns that back into sRGB with an error far below half a step.
uint32_t channel_byte(double c) { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); }

void put_u16(CobMaterial& r, size_t at, uint16_t v) {
    r.raw[at] = static_cast<uint8_t>(v & 0xff);
    r.raw[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put_f32(CobMaterial& r, size_t at, float f) {
    const auto v = std::bit_cast<uint32_t>(f);
    for (size_t k = 0; k < 4; ++k) r.raw[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The record a COB scene would hold for the material: its number, faceted,
// its colour.
CobMaterial material_record(uint32_t number, const ImportMaterial& m) {
    CobMaterial r;
    put_u16(r, MAT1_NUMBER, static_cast<uint16_t>(number));
    r.raw[MAT1_FACET] = 'f';
    put_f32(r, MAT1_RED, static_cast<float>(m.base_colour[0]));
    put_f32(r, MAT1_GREEN, static_cast<float>(m.base_colour[1]));
    put_f32(r, MAT1_BLUE, static_cast<float>(m.base_colour[2]));
    return r;
}

// Slot of `name` among the distinct texture names, adding it when new.
int32_t texture_slot(Scene& scene, const std::string& name) {
    for (size_t i = 0; i < scene.texture_name.size(); ++i)
        if (scene.texture_name[i] == name) return static_cast<int32_t>(i);
    if (scene.n_textures() + 1 > TEXTURE_MAX) throw Fatal(" Error: Textures > TEXTURE_MAX");
    scene.texture_name.push_back(name);
    return static_cast<int32_t>(scene.n_textures() - 1);
}

} // namespace

MaterialLooks import_materials(const ImportScene& in, Scene& scene, FILE* out) {
    MaterialLooks looks;
    for (uint32_t i = 0; i < in.materials.size(); ++i) {
        const ImportMaterial& m = in.materials[i];
        for (double c : m.base_colour)
            if (std::isnan(c))
                throw Fatal(" Error: material " + std::to_string(i) + " " + quoted_name(m.name) +
                            ": its colour is not a number");
        if (scene.Matlcount() + 1 > MATL_MAX) throw Fatal(" Error: Matlcount > MATL_MAX");
        FaceLook look;
        look.material_index = static_cast<int32_t>(i);
        std::fprintf(out, " Material %u %s: ", i, quoted_name(m.name).c_str());
        if (!m.texture.empty()) {
            look.type = FACE_TMAPPED;
            look.color_or_texture = texture_slot(scene, m.texture);
            std::fprintf(out, "texture %d = %s\n", look.color_or_texture, quoted_name(m.texture).c_str());
        } else {
            const uint32_t r = channel_byte(m.base_colour[0]), g = channel_byte(m.base_colour[1]),
                           b = channel_byte(m.base_colour[2]);
            look.type = FACE_FLAT;
            look.color_or_texture = static_cast<int32_t>(r + 256 * g + 65536 * b);
            std::fprintf(out, "flat colour red = %u, green = %u, blue = %u\n", r, g, b);
        }
        scene.cob_material.push_back(material_record(i, m));
        looks.looks.push_back(look);
    }
    // One placement per material, all zero: texture coordinates are used as
    // the file gives them.
    if (!scene.cob_material.empty()) scene.texture_map.assign(scene.cob_material.size(), TextureMap{});
    return looks;
}

} // namespace kf
