// A glTF file's materials as the import needs them: the base colour in sRGB
// and the name of the base colour image, and how that texture reads the
// texture coordinates.
#include "gltf/gltf_parts.h"

#include "base/keelforge.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kf::gltf {

namespace {

// glTF's colour factors are linear; the scene's colours are sRGB.
double srgb_from_linear(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

std::string material_label(const tinygltf::Model& g, size_t i) {
    return "material " + std::to_string(i) + " " + quoted_name(g.materials[i].name);
}

// The member `key` of an object value, or nullptr.
const tinygltf::Value* member(const tinygltf::Value* v, const char* key) {
    if (v == nullptr || !v->IsObject() || !v->Has(key)) return nullptr;
    return &v->Get(key);
}

// A number of the file, `fallback` when it is not given; Fatal when it is
// given but is no finite number.
double number(const tinygltf::Value* v, double fallback, const std::string& where) {
    if (v == nullptr) return fallback;
    if (!v->IsNumber() || !std::isfinite(v->GetNumberAsDouble()))
        throw Fatal(" Error: glTF " + where + " is not a finite number");
    return v->GetNumberAsDouble();
}

// `v` checked to hold `n` finite numbers.
std::vector<double> checked(const std::vector<double>& v, size_t n, const std::string& where) {
    if (v.size() != n || !std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
        throw Fatal(" Error: glTF " + where + " is not a list of " + std::to_string(n) + " finite numbers");
    return v;
}

// A list of numbers of the file, `fallback` when it is not given; Fatal
// unless it holds as many finite numbers as `fallback`.
std::vector<double> numbers(const tinygltf::Value* v, const std::vector<double>& fallback, const std::string& where) {
    if (v == nullptr) return fallback;
    std::vector<double> list;
    for (size_t k = 0; k < v->ArrayLen(); ++k) {
        const tinygltf::Value& x = v->Get(static_cast<int>(k));
        list.push_back(x.IsNumber() ? x.GetNumberAsDouble() : NAN);
    }
    return checked(list, fallback.size(), where);
}

// A texture reference: the texture, the texture coordinate set, and the
// KHR_texture_transform placement when it has one.
struct TextureRef {
    int index = -1;
    double set = 0;
    const tinygltf::Value* transform = nullptr;
};

TextureRef texture_ref(const tinygltf::TextureInfo& info) {
    TextureRef ref{info.index, static_cast<double>(info.texCoord), nullptr};
    const auto t = info.extensions.find("KHR_texture_transform");
    if (t != info.extensions.end()) ref.transform = &t->second;
    return ref;
}

TextureRef texture_ref(const tinygltf::Value* info, const std::string& where) {
    TextureRef ref;
    if (info == nullptr) return ref;
    const double index = number(member(info, "index"), -1, where + " texture index");
    if (index < 0 || index > 1e9 || index != std::floor(index))
        throw Fatal(" Error: glTF " + where + ": texture index is not a number of a texture");
    ref.index = static_cast<int>(index);
    ref.set = number(member(info, "texCoord"), 0, where + " texCoord");
    ref.transform = member(member(info, "extensions"), "KHR_texture_transform");
    return ref;
}

// KHR_texture_transform: (u', v') = T R S (u, v), with the rotation turning
// counter-clockwise in the image as the extension defines it.
void read_transform(const tinygltf::Value* t, const std::string& where, TextureCoordinates& tc) {
    if (t == nullptr) return;
    const std::vector<double> offset = numbers(member(t, "offset"), {0, 0}, where + " texture offset");
    const std::vector<double> scale = numbers(member(t, "scale"), {1, 1}, where + " texture scale");
    const double r = number(member(t, "rotation"), 0, where + " texture rotation");
    const double c = std::cos(r), s = std::sin(r);
    tc.transform = {c * scale[0], s * scale[1], offset[0], -s * scale[0], c * scale[1], offset[1]};
    const tinygltf::Value* set = member(t, "texCoord");
    if (set != nullptr) {
        const double n = number(set, 0, where + " texCoord");
        if (n < 0 || n > 1e9 || n != std::floor(n)) throw Fatal(" Error: glTF " + where + ": texCoord is not a set number");
        tc.set = static_cast<int>(n);
    }
}

std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "%41" to "A" in a URI's path; a '%' that starts no escape stays.
std::string percent_decoded(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

std::string without_folder(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file name an image stands for. An image in its own file is named by
// that file. An image inside the glTF file (a GLB's buffer, a data URI) has
// no file name: it takes the image's name (else "imageN") with the
// extension of its type added when the name does not already end in one, so
// that pofinfo's export, which names each embedded image after its texture
// ("hull", or "hull.v2"), gives back "hull.png" ("hull.v2.png"), and the
// model's texture name is "hull" ("hull.v2") again.
std::string image_file_name(const tinygltf::Model& g, size_t i) {
    const tinygltf::Image& image = g.images[i];
    if (!image.uri.empty()) return without_folder(percent_decoded(image.uri));
    if (image.bufferView >= 0) view_bytes(g, image.bufferView, "image " + std::to_string(i)); // its bytes are in the file
    std::string name = without_folder(image.name);
    if (name.empty()) name = "image" + std::to_string(i);
    std::vector<std::string> extensions;
    if (image.mimeType == "image/png") extensions = {".png"};
    else if (image.mimeType == "image/jpeg") extensions = {".jpg", ".jpeg"};
    const std::string lower = lower_case(name);
    const bool has_one = std::any_of(extensions.begin(), extensions.end(), [&](const std::string& e) {
        return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    });
    if (!extensions.empty() && !has_one) name += extensions[0];
    return name;
}

// The image a texture shows: its source, or the source that an image-format
// extension (KHR_texture_basisu, EXT_texture_webp, ...) gives it; -1 for none.
int texture_source(const tinygltf::Texture& t) {
    if (t.source >= 0) return t.source;
    for (const auto& [name, value] : t.extensions) {
        const tinygltf::Value* source = member(&value, "source");
        if (source != nullptr && source->IsInt()) return source->GetNumberAsInt();
    }
    return -1;
}

} // namespace

void read_materials(const tinygltf::Model& g, ImportScene& scene, std::vector<TextureCoordinates>& coordinates) {
    scene.materials.clear();
    coordinates.clear();
    for (size_t i = 0; i < g.materials.size(); ++i) {
        const tinygltf::Material& m = g.materials[i];
        const std::string where = material_label(g, i);
        ImportMaterial out;
        out.name = m.name;
        // A specular-glossiness material gives its colour as the diffuse
        // factor and texture; readers that know the extension take those.
        const auto gloss = m.extensions.find("KHR_materials_pbrSpecularGlossiness");
        std::vector<double> factor;
        TextureRef ref;
        if (gloss != m.extensions.end()) {
            factor = numbers(member(&gloss->second, "diffuseFactor"), {1, 1, 1, 1}, where + " diffuse factor");
            ref = texture_ref(member(&gloss->second, "diffuseTexture"), where + " diffuse texture");
        } else {
            factor = checked(m.pbrMetallicRoughness.baseColorFactor, 4, where + " base colour factor");
            ref = texture_ref(m.pbrMetallicRoughness.baseColorTexture);
        }
        for (size_t c = 0; c < 3; ++c) out.base_colour[c] = srgb_from_linear(factor[c]);

        TextureCoordinates tc;
        if (ref.index >= 0) {
            if (static_cast<size_t>(ref.index) >= g.textures.size())
                throw Fatal(" Error: glTF " + where + ": texture " + std::to_string(ref.index) + " is not in the file");
            if (ref.set < 0 || ref.set > 1e9 || ref.set != std::floor(ref.set))
                throw Fatal(" Error: glTF " + where + ": texCoord is not a set number");
            tc.set = static_cast<int>(ref.set);
            read_transform(ref.transform, where, tc);
            const int source = texture_source(g.textures[static_cast<size_t>(ref.index)]);
            if (source >= 0 && static_cast<size_t>(source) >= g.images.size())
                throw Fatal(" Error: glTF texture " + std::to_string(ref.index) + ": image " + std::to_string(source) +
                            " is not in the file");
            if (source >= 0) out.texture = image_file_name(g, static_cast<size_t>(source));
            else scene.notes.push_back(where + ": texture " + std::to_string(ref.index) +
                                       ", which names no image (its faces keep the flat colour)");
        }
        scene.materials.push_back(out);
        coordinates.push_back(tc);
    }
}

} // namespace kf::gltf
