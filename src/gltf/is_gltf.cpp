// Whether a file is glTF, told by its content.
#include "gltf/gltf.h"
#include "gltf/json_scan.h"

#include <cstring>

namespace kf {

bool is_gltf(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) return true;
    gltf::JsonScan json{{reinterpret_cast<const char*>(bytes.data()), bytes.size()}};
    if (json.text.starts_with("\xEF\xBB\xBF")) json.at = 3; // a UTF-8 byte order mark
    if (!json.take('{')) return false;
    do {
        std::string_view name;
        if (!json.name(name)) return false;
        if (name == "asset") return json.next_is('{');
        if (!json.skip_value()) return false;
    } while (json.take(','));
    return false;
}

} // namespace kf
