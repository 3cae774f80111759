// The JSON of a glTF file checked before the library reads it. The library
// passes over a member of the wrong kind as if it were not there (a material
// whose pbrMetallicRoughness is a list loses its texture, a texture index of
// -1 reads as none), so each member the glTF format defines is checked for
// its kind here, with the path to it in the error line. The version and the
// extensions the file requires are checked first: a glTF 1 file is laid out
// otherwise, and a file compressed with an extension the reader lacks would
// otherwise fail on the data it replaces, both with less telling messages.
// The check walks the text once without building a value tree: building one
// took as long as the library's own reading.
#include "gltf/gltf_parts.h"

#include "base/keelforge.h"

#include "gltf/json_scan.h"

#include <cstring>

namespace kf::gltf {

namespace {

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
// The walk over the text: the first problem found, the extensions the file
// requires, and whether the text could be followed at all (when not, the
// library says what is wrong with it).
struct Walk {
    JsonScan s;
    std::string problem;
    std::vector<std::string> required;
    std::string_view version; // asset.version as written
};

void found(Walk& w, const std::string& path, const std::string& what) {
    if (w.problem.empty()) w.problem = " Error: glTF " + one_line(path) + " " + what;
}

// A number or a literal (true, false, null): the characters up to the next
// blank, comma or bracket.
std::string_view bare_token(JsonScan& s) {
    s.blanks();
    const size_t start = s.at;
    while (s.at < s.text.size() && std::strchr(" \t\r\n,]}:", s.text[s.at]) == nullptr) ++s.at;
    return s.text.substr(start, s.at - start);
}

bool is_number(std::string_view t) {
    return !t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9')) &&
           t.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

// A whole number written as one (the library passes over 3.0 where it reads
// an integer), within the library's int.
bool is_index(std::string_view t) {
    return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos &&
           std::stoull(std::string(t)) <= INT32_MAX;
}

// The elements of an array at the scan's position, each read by `element`
// (which takes the element's index); false when the text cannot be followed.
template <typename Element> bool each_element(JsonScan& s, Element element) {
    if (!s.take('[')) return false;
    for (size_t i = 0; !s.next_is(']'); ++i) {
        if (!element(i)) return false;
        if (!s.take(',')) break;
    }
    return s.take(']');
}

// Likewise the members of an object, `member` taking each one's name.
template <typename MemberOf> bool each_member(JsonScan& s, MemberOf member) {
    if (!s.take('{')) return false;
    while (!s.next_is('}')) {
        std::string_view name;
        if (!s.name(name) || !member(name)) return false;
        if (!s.take(',')) break;
    }
    return s.take('}');
}

bool check_object(Walk& w, const Shape& shape, const std::string& path);

// One scalar element of an array of `kind`: false when it is not one.
bool scalar_of(JsonScan& s, Kind kind, std::string_view& token) {
    if (kind == Kind::STRINGS) return s.next_is('"') && s.string(token);
    token = bare_token(s);
    return kind == Kind::INDICES ? is_index(token) : is_number(token);
}

// The value of member `m` at the scan's position, named by `path`.
bool check_value(Walk& w, const Member& m, const std::string& path) {
    JsonScan& s = w.s;
    s.blanks();
    const char c = s.at < s.text.size() ? s.text[s.at] : '\0';
    const char* problem = nullptr;
    bool followed = true;
    switch (m.kind) {
    case Kind::OBJECT:
        if (c != '{') problem = "is not an object";
        else if (m.shape != nullptr) return check_object(w, *m.shape, path);
        break;
    case Kind::OBJECTS:
        if (c != '[') {
            problem = "is not an array of objects";
            break;
        }
        return each_element(s, [&](size_t i) {
            if (s.next_is('{')) return check_object(w, *m.shape, path + "[" + std::to_string(i) + "]");
            found(w, path, "is not an array of objects");
            return s.skip_value();
        });
    case Kind::STRING: {
        std::string_view text;
        if (c != '"') problem = "is not a string";
        else if (!s.string(text)) return false;
        else if (path == "asset.version") w.version = text;
        if (problem == nullptr) return true;
        break;
    }
    case Kind::NUMBER:
    case Kind::INDEX:
    case Kind::BOOL: {
        if (c == '"' || c == '{' || c == '[') {
            problem = m.kind == Kind::NUMBER ? "is not a number" : m.kind == Kind::INDEX ? "is not a whole number of 0 or more" : "is not true or false";
            break;
        }
        const std::string_view token = bare_token(s);
        if (m.kind == Kind::NUMBER && !is_number(token)) found(w, path, "is not a number");
        if (m.kind == Kind::INDEX && !is_index(token)) found(w, path, "is not a whole number of 0 or more");
        if (m.kind == Kind::BOOL && token != "true" && token != "false") found(w, path, "is not true or false");
        return true;
    }
    case Kind::STRINGS:
    case Kind::NUMBERS:
    case Kind::INDICES: {
        const char* what = m.kind == Kind::STRINGS   ? "is not an array of strings"
                           : m.kind == Kind::NUMBERS ? "is not an array of numbers"
                                                     : "is not an array of whole numbers of 0 or more";
        if (c != '[') {
            problem = what;
            break;
        }
        size_t count = 0;
        followed = each_element(s, [&](size_t) {
            ++count;
            std::string_view token;
            if (s.next_is('{') || s.next_is('[') || (m.kind != Kind::STRINGS && s.next_is('"')) ||
                !scalar_of(s, m.kind, token)) {
                found(w, path, what);
                return s.skip_value();
            }
            if (path == "extensionsRequired") w.required.emplace_back(token);
            return true;
        });
        if (followed && m.count != 0 && count != m.count)
            found(w, path, "has " + std::to_string(count) + " numbers, not " + std::to_string(m.count));
        return followed;
    }
    case Kind::INDEX_MAP:
    case Kind::INDEX_MAPS: {
        const char* what = m.kind == Kind::INDEX_MAP ? "is not an object of whole numbers of 0 or more"
                                                     : "is not an array of objects of whole numbers of 0 or more";
        auto index_map = [&] {
            if (!s.next_is('{')) {
                found(w, path, what);
                return s.skip_value();
            }
            return each_member(s, [&](std::string_view) {
                if (s.next_is('"') || s.next_is('{') || s.next_is('[') || !is_index(bare_token(s))) {
                    found(w, path, what);
                    return s.skip_value();
                }
                return true;
            });
        };
        if (m.kind == Kind::INDEX_MAP) return index_map();
        if (c != '[') {
            problem = what;
            break;
        }
        return each_element(s, [&](size_t) { return index_map(); });
    }
    }
    if (problem != nullptr) found(w, path, problem);
    return s.skip_value();
}

bool check_object(Walk& w, const Shape& shape, const std::string& path) {
    return each_member(w.s, [&](std::string_view name) {
        for (const Member& m : shape.members)
            if (name == m.name) return check_value(w, m, path.empty() ? m.name : path + "." + m.name);
        return w.s.skip_value(); // not a member the format defines here
    });
}

} // namespace

bool understood(const std::string& extension) {
    return extension == "KHR_mesh_quantization" || extension == "KHR_texture_transform" ||
           extension.starts_with("KHR_materials_");
}

void check_json(std::string_view text) {
    Walk w{JsonScan{text}, {}, {}, {}};
    if (text.starts_with("\xEF\xBB\xBF")) w.s.at = 3; // a UTF-8 byte order mark
    if (!check_object(w, gltf_shape(), "")) return; // the library says what is wrong with the text
    // A glTF 1 file is laid out otherwise: its version says more than the
    // kinds of its members.
    if (!w.version.empty() && !w.version.starts_with("2."))
        throw Fatal(" Error: the file is glTF version " + one_line(std::string(w.version)) + "; only glTF 2 is read");
    for (const std::string& extension : w.required)
        if (!understood(extension))
            throw Fatal(" Error: the glTF file requires the extension " + one_line(extension) +
                        ", which this reader does not support");
    if (!w.problem.empty()) throw Fatal(w.problem);
}

} // namespace kf::gltf
