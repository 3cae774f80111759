#include "driver/read_scene.h"

#include "base/bytes.h"
#include "cob/reader.h"
#include "gltf/gltf.h"
#include "import/import_scene.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kf {

namespace {

constexpr size_t COB_HEADER_SIZE = 32;

// A COB header by its shape: " V" and the format version "dd.dd" at bytes 8
// to 14, the variant letter at 15 ('B' binary, 'A' text), the byte order
// ("LH" or "HL") at 16. The name before them is not looked at.
char cob_variant(std::span<const uint8_t> head) {
    if (head.size() < 18) return 0;
    auto digit = [&](size_t i) { return std::isdigit(head[i]) != 0; };
    const bool version = head[8] == ' ' && head[9] == 'V' && digit(10) && digit(11) && head[12] == '.' && digit(13) &&
                         digit(14);
    const bool order = (head[16] == 'L' && head[17] == 'H') || (head[16] == 'H' && head[17] == 'L');
    if (!version || !order || (head[15] != 'A' && head[15] != 'B')) return 0;
    return static_cast<char>(head[15]);
}

bool has_extension(const std::string& path, const char* extension) {
    const size_t n = std::strlen(extension);
    if (path.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != extension[i]) return false;
    return true;
}

// The first bytes of a regular file, read where they lie: the file's
// position stays where it was, for the plain COB reader.
std::vector<uint8_t> read_head(FILE* in) {
    std::vector<uint8_t> head(COB_HEADER_SIZE);
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t r = pread(fileno(in), head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw Fatal(std::string(" Error: cannot read the input file: ") + std::strerror(errno));
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    head.resize(got);
    return head;
}

} // namespace

void read_input(FILE* in, Scene& scene, FILE* out) {
    struct stat st {};
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) {
        Cursor cursor = Cursor::over_file(fileno(in), static_cast<size_t>(st.st_size));
        read_cob_file(cursor, scene, out);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!read_whole_file(in, bytes, reason)) throw Fatal(" Error: cannot read the input file: " + reason);
    read_cob_file(bytes, scene, out);
}

SceneFormat scene_format(std::span<const uint8_t> head, bool all, const std::string& path) {
    if (head.size() >= 4 && std::memcmp(head.data(), "glTF", 4) == 0) return SceneFormat::GLTF;
    const char variant = cob_variant(head);
    if (variant == 'B') return SceneFormat::BINARY_COB;
    if (variant == 'A') return SceneFormat::ASCII_COB;
    if (all && is_gltf(head)) return SceneFormat::GLTF;
    // A file that says nothing clear about itself: a damaged glTF file is
    // still best told what is wrong with it by the glTF reader.
    if (has_extension(path, ".gltf") || has_extension(path, ".glb")) return SceneFormat::GLTF;
    return SceneFormat::OTHER;
}

void read_any_scene(FILE* in, const std::string& path, double scale, Scene& scene, FILE* out) {
    struct stat st {};
    const bool regular = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    std::vector<uint8_t> bytes;
    if (regular) {
        bytes = read_head(in);
        const SceneFormat format = scene_format(bytes, false, path);
        if (format == SceneFormat::BINARY_COB || format == SceneFormat::ASCII_COB) {
            // The plain path: a binary COB scene converts as without --import.
            // (An ASCII scene will be turned into a binary one first by
            // transcode_ascii_cob; until then the plain reader refuses it
            // with its own message.)
            read_input(in, scene, out);
            scene.model_scale *= scale;
            return;
        }
    }
    // All of the file: a regular file in one read of its size, anything
    // else as it comes.
    bytes.clear();
    if (regular) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t r = pread(fileno(in), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw Fatal(std::string(" Error: cannot read the input file: ") + std::strerror(errno));
            if (r == 0) break; // the file shrank meanwhile
            got += static_cast<size_t>(r);
        }
        bytes.resize(got);
    } else {
        std::string reason;
        if (!read_whole_file(in, bytes, reason)) throw Fatal(" Error: cannot read the input file: " + reason);
    }
    ImportScene imported;
    switch (scene_format(bytes, true, path)) {
    case SceneFormat::BINARY_COB:
    case SceneFormat::ASCII_COB: // (see above)
        read_cob_file(bytes, scene, out);
        scene.model_scale *= scale;
        return;
    case SceneFormat::GLTF:
        read_gltf(bytes, path, imported);
        break;
    case SceneFormat::OTHER:
        // The formats of the general importer library will be read here,
        // into an ImportScene as the glTF reader fills one.
        throw Fatal(" Error: unsupported scene format");
    }
    build_scene_from_import(imported, scale, scene, out);
}

} // namespace kf
