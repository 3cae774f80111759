// The JSON of a glTF file checked before the library reads it. The library
// passes over a member of the wrong kind as if it were not there (a material
// whose pbrMetallicRoughness is a list loses its texture, a texture index of
// -1 reads as none), so each member the glTF format defines is checked for
// its kind here, with the path to it in the error line. Extensions the file
// requires are checked first: a file compressed with one that the reader
// lacks would otherwise fail on the data it replaces, with a less telling
// message.
#include "gltf/gltf_parts.h"

#include "base/keelforge.h"

#include <nlohmann/json.hpp>

namespace kf::gltf {

namespace {

using Json = nlohmann::json;

enum class Kind {
    OBJECT,  // an object, of `shape` when one is given
    OBJECTS, // an array of objects of `shape`
    STRING,
    STRINGS,
    NUMBER,
    NUMBERS,
    INDEX,   // a whole number, 0 or more
    INDICES, // an array of them
    INDEX_MAP,  // an object whose members are indices (a primitive's attributes)
    INDEX_MAPS, // an array of those (its morph targets)
    BOOL,
};

struct Shape;
struct Member {
    const char* name;
    Kind kind;
    const Shape* shape = nullptr;
    size_t count = 0; // of an array of NUMBERS: how many it holds (0 for any)
};
struct Shape {
    std::vector<Member> members;
};

// The members of the glTF objects, as the format defines them. Members not
// listed (extras, and extensions other than those the reader reads) are not
// looked at.
const Shape& gltf_shape() {
    static const Shape transform{{{"offset", Kind::NUMBERS, nullptr, 2}, {"rotation", Kind::NUMBER}, {"scale", Kind::NUMBERS, nullptr, 2},
                                  {"texCoord", Kind::INDEX}}};
    static const Shape texture_extensions{{{"KHR_texture_transform", Kind::OBJECT, &transform}}};
    static const Shape texture_info{{{"index", Kind::INDEX},
                                     {"texCoord", Kind::INDEX},
                                     {"scale", Kind::NUMBER},
                                     {"strength", Kind::NUMBER},
                                     {"extensions", Kind::OBJECT, &texture_extensions}}};
    static const Shape metallic{{{"baseColorFactor", Kind::NUMBERS, nullptr, 4},
                                 {"baseColorTexture", Kind::OBJECT, &texture_info},
                                 {"metallicFactor", Kind::NUMBER},
                                 {"roughnessFactor", Kind::NUMBER},
                                 {"metallicRoughnessTexture", Kind::OBJECT, &texture_info}}};
    static const Shape gloss{{{"diffuseFactor", Kind::NUMBERS, nullptr, 4},
                              {"diffuseTexture", Kind::OBJECT, &texture_info},
                              {"specularFactor", Kind::NUMBERS, nullptr, 3},
                              {"glossinessFactor", Kind::NUMBER},
                              {"specularGlossinessTexture", Kind::OBJECT, &texture_info}}};
    static const Shape material_extensions{{{"KHR_materials_pbrSpecularGlossiness", Kind::OBJECT, &gloss}}};
    static const Shape material{{{"name", Kind::STRING},
                                 {"pbrMetallicRoughness", Kind::OBJECT, &metallic},
                                 {"normalTexture", Kind::OBJECT, &texture_info},
                                 {"occlusionTexture", Kind::OBJECT, &texture_info},
                                 {"emissiveTexture", Kind::OBJECT, &texture_info},
                                 {"emissiveFactor", Kind::NUMBERS, nullptr, 3},
                                 {"alphaMode", Kind::STRING},
                                 {"alphaCutoff", Kind::NUMBER},
                                 {"doubleSided", Kind::BOOL},
                                 {"extensions", Kind::OBJECT, &material_extensions}}};
    static const Shape sparse_indices{{{"bufferView", Kind::INDEX}, {"byteOffset", Kind::INDEX}, {"componentType", Kind::INDEX}}};
    static const Shape sparse_values{{{"bufferView", Kind::INDEX}, {"byteOffset", Kind::INDEX}}};
    static const Shape sparse{{{"count", Kind::INDEX},
                               {"indices", Kind::OBJECT, &sparse_indices},
                               {"values", Kind::OBJECT, &sparse_values}}};
    static const Shape accessor{{{"name", Kind::STRING},
                                 {"bufferView", Kind::INDEX},
                                 {"byteOffset", Kind::INDEX},
                                 {"componentType", Kind::INDEX},
                                 {"normalized", Kind::BOOL},
                                 {"count", Kind::INDEX},
                                 {"type", Kind::STRING},
                                 {"max", Kind::NUMBERS},
                                 {"min", Kind::NUMBERS},
                                 {"sparse", Kind::OBJECT, &sparse}}};
    static const Shape buffer_view{{{"name", Kind::STRING},
                                    {"buffer", Kind::INDEX},
                                    {"byteOffset", Kind::INDEX},
                                    {"byteLength", Kind::INDEX},
                                    {"byteStride", Kind::INDEX},
                                    {"target", Kind::INDEX}}};
    static const Shape buffer{{{"name", Kind::STRING}, {"uri", Kind::STRING}, {"byteLength", Kind::INDEX}}};
    static const Shape image{{{"name", Kind::STRING}, {"uri", Kind::STRING}, {"mimeType", Kind::STRING},
                              {"bufferView", Kind::INDEX}}};
    static const Shape texture{{{"name", Kind::STRING}, {"sampler", Kind::INDEX}, {"source", Kind::INDEX}}};
    static const Shape primitive{{{"attributes", Kind::INDEX_MAP},
                                  {"indices", Kind::INDEX},
                                  {"material", Kind::INDEX},
                                  {"mode", Kind::INDEX},
                                  {"targets", Kind::INDEX_MAPS}}};
    static const Shape mesh{{{"name", Kind::STRING}, {"primitives", Kind::OBJECTS, &primitive}, {"weights", Kind::NUMBERS}}};
    static const Shape node{{{"name", Kind::STRING},
                             {"camera", Kind::INDEX},
                             {"children", Kind::INDICES},
                             {"skin", Kind::INDEX},
                             {"matrix", Kind::NUMBERS, nullptr, 16},
                             {"mesh", Kind::INDEX},
                             {"rotation", Kind::NUMBERS, nullptr, 4},
                             {"scale", Kind::NUMBERS, nullptr, 3},
                             {"translation", Kind::NUMBERS, nullptr, 3},
                             {"weights", Kind::NUMBERS}}};
    static const Shape scene{{{"name", Kind::STRING}, {"nodes", Kind::INDICES}}};
    static const Shape asset{{{"version", Kind::STRING}, {"minVersion", Kind::STRING}, {"generator", Kind::STRING},
                              {"copyright", Kind::STRING}}};
    static const Shape file{{{"asset", Kind::OBJECT, &asset},
                             {"scene", Kind::INDEX},
                             {"scenes", Kind::OBJECTS, &scene},
                             {"nodes", Kind::OBJECTS, &node},
                             {"meshes", Kind::OBJECTS, &mesh},
                             {"materials", Kind::OBJECTS, &material},
                             {"textures", Kind::OBJECTS, &texture},
                             {"images", Kind::OBJECTS, &image},
                             {"accessors", Kind::OBJECTS, &accessor},
                             {"bufferViews", Kind::OBJECTS, &buffer_view},
                             {"buffers", Kind::OBJECTS, &buffer},
                             {"extensionsUsed", Kind::STRINGS},
                             {"extensionsRequired", Kind::STRINGS}}};
    return file;
}

// A whole number written as one (the library passes over 3.0 where it
// reads an integer), within the library's int.
bool is_index(const Json& v) { return v.is_number_unsigned() && v.get<uint64_t>() <= INT32_MAX; }

bool all_of(const Json& v, bool (*test)(const Json&)) {
    if (!v.is_array()) return false;
    for (const Json& e : v)
        if (!test(e)) return false;
    return true;
}

bool index_map(const Json& v) {
    if (!v.is_object()) return false;
    for (const auto& member : v.items())
        if (!is_index(member.value())) return false;
    return true;
}

void check_shape(const Json& v, const Shape& shape, const std::string& path);

// Whether `v` is of `kind`; the text that says what it should be when not.
const char* kind_problem(const Json& v, Kind kind) {
    switch (kind) {
    case Kind::OBJECT: return v.is_object() ? nullptr : "is not an object";
    case Kind::OBJECTS: return all_of(v, [](const Json& e) { return e.is_object(); }) ? nullptr : "is not an array of objects";
    case Kind::STRING: return v.is_string() ? nullptr : "is not a string";
    case Kind::STRINGS: return all_of(v, [](const Json& e) { return e.is_string(); }) ? nullptr : "is not an array of strings";
    case Kind::NUMBER: return v.is_number() ? nullptr : "is not a number";
    case Kind::NUMBERS: return all_of(v, [](const Json& e) { return e.is_number(); }) ? nullptr : "is not an array of numbers";
    case Kind::INDEX: return is_index(v) ? nullptr : "is not a whole number of 0 or more";
    case Kind::INDICES: return all_of(v, is_index) ? nullptr : "is not an array of whole numbers of 0 or more";
    case Kind::INDEX_MAP: return index_map(v) ? nullptr : "is not an object of whole numbers of 0 or more";
    case Kind::INDEX_MAPS: return all_of(v, index_map) ? nullptr : "is not an array of objects of whole numbers of 0 or more";
    case Kind::BOOL: return v.is_boolean() ? nullptr : "is not true or false";
    }
    return nullptr;
}

void check_shape(const Json& v, const Shape& shape, const std::string& path) {
    for (const Member& m : shape.members) {
        const auto found = v.find(m.name);
        if (found == v.end()) continue;
        const std::string at = path.empty() ? m.name : path + "." + m.name;
        if (const char* problem = kind_problem(*found, m.kind)) throw Fatal(" Error: glTF " + one_line(at) + " " + problem);
        if (m.count != 0 && found->size() != m.count)
            throw Fatal(" Error: glTF " + one_line(at) + " has " + std::to_string(found->size()) + " numbers, not " +
                        std::to_string(m.count));
        if (m.shape == nullptr) continue;
        if (m.kind == Kind::OBJECT) check_shape(*found, *m.shape, at);
        if (m.kind == Kind::OBJECTS)
            for (size_t i = 0; i < found->size(); ++i)
                check_shape((*found)[i], *m.shape, at + "[" + std::to_string(i) + "]");
    }
}

} // namespace

bool understood(const std::string& extension) {
    return extension == "KHR_mesh_quantization" || extension == "KHR_texture_transform" ||
           extension.starts_with("KHR_materials_");
}

void check_json(std::string_view text) {
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return; // the library says what is wrong with it
    const auto required = json.find("extensionsRequired");
    if (required != json.end() && required->is_array())
        for (const Json& e : *required)
            if (e.is_string() && !understood(e.get<std::string>()))
                throw Fatal(" Error: the glTF file requires the extension " + one_line(e.get<std::string>()) +
                            ", which this reader does not support");
    check_shape(json, gltf_shape(), "");
}

} // namespace kf::gltf
