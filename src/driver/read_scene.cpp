#include "driver/read_scene.h"

#include "base/bytes.h"
#include "cob/reader.h"
#include "cob/ascii_cob.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kf {

namespace {

constexpr size_t COB_HEADER_SIZE = 32;

} // namespace

bool has_extension(const std::string& path, const char* extension) {
    const size_t n = std::strlen(extension);
    if (path.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != extension[i]) return false;
    return true;
}

namespace {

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

SceneFormat scene_format(std::span<const uint8_t> head) {
    switch (classify_cob_header(head)) {
    case CobVariant::BINARY:
        return SceneFormat::BINARY_COB;
    case CobVariant::TEXT:
        return SceneFormat::ASCII_COB;
    case CobVariant::NOT_COB:
        break;
    }
    return SceneFormat::OTHER;
}

void read_any_scene(FILE* in, const std::string& path, double scale, Scene& scene, FILE* out) {
    struct stat st {};
    const bool regular = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && scene_format(read_head(in)) == SceneFormat::BINARY_COB) {
        // The plain path: a binary COB scene converts as without --import.
        read_input(in, scene, out);
        scene.model_scale *= scale;
        return;
    }
    // All of the file: a regular file in one read of its size, anything
    // else as it comes.
    std::vector<uint8_t> bytes;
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
    switch (scene_format(bytes)) {
    case SceneFormat::BINARY_COB:
        read_cob_file(bytes, scene, out);
        break;
    case SceneFormat::ASCII_COB:
        // Turned into the binary chunks, read by the one COB reader.
        read_cob_file(transcode_ascii_cob(bytes), scene, out);
        break;
    case SceneFormat::OTHER:
        read_other_format(bytes, regular ? path : "", scale, scene, out);
        return;
    }
    scene.model_scale *= scale;
}

} // namespace kf
