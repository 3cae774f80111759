// The image files that --textures names: for each texture of the model, an
// image in the folder whose base name is the texture's name.
#include "pofinfo/export/export_parts.h"

#include "base/bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pofinfo::exporting {

namespace {

// The extensions looked for, most preferred first.
constexpr const char* image_extensions[] = {".png", ".jpg", ".jpeg", ".tga"};
constexpr size_t NO_RANK = sizeof image_extensions / sizeof image_extensions[0];
constexpr size_t TGA_RANK = NO_RANK - 1; // not an image type of glTF

size_t extension_rank(const std::string& extension) {
    for (size_t r = 0; r < NO_RANK; ++r)
        if (lower_case(extension) == image_extensions[r]) return r;
    return NO_RANK;
}

// glTF takes png and jpeg images only, told apart by their first bytes.
std::string image_mime(const std::vector<uint8_t>& b) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= sizeof png && std::equal(png, png + sizeof png, b.begin())) return "image/png";
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return "image/jpeg";
    return "";
}

void read_image(const std::string& path, std::vector<uint8_t>& bytes) {
    std::string reason;
    bytes.clear();
    if (!kf::read_whole_file(path, bytes, reason)) throw kf::Fatal("cannot read " + path + ": " + reason);
}

struct Candidate {
    size_t rank;
    bool exact_case;
    std::string name;
};

} // namespace

std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

void find_texture_files(const pofread::Model& m, const std::string& folder, TextureFiles& found) {
    found = {};
    found.gltf.resize(m.textures.size());
    found.obj.resize(m.textures.size());

    // The folder's image files by lower-case base name.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw kf::Fatal("cannot read " + folder + ": " + ec.message());
    std::vector<std::pair<std::string, Candidate>> images;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw kf::Fatal("cannot read " + folder + ": " + ec.message());
        const fs::path name = it->path().filename();
        const size_t rank = extension_rank(name.extension().string());
        if (rank == NO_RANK || !it->is_regular_file(ec)) continue;
        images.push_back({lower_case(name.stem().string()), {rank, false, name.string()}});
    }
    if (ec) throw kf::Fatal("cannot read " + folder + ": " + ec.message());

    for (size_t t = 0; t < m.textures.size(); ++t) {
        const std::string& texture = m.textures[t];
        std::vector<Candidate> candidates;
        for (const auto& [stem, c] : images)
            if (stem == lower_case(texture) && !texture.empty()) {
                Candidate exact = c;
                exact.exact_case = fs::path(c.name).stem().string() == texture;
                candidates.push_back(exact);
            }
        // Preferred extension first, then the name's own letter case, then
        // the file name, so that the choice never depends on the folder's order.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            if (a.exact_case != b.exact_case) return a.exact_case;
            return a.name < b.name;
        });
        // The first png or jpeg that holds what its name says goes to both
        // formats; without one, the OBJ takes the first tga.
        for (const Candidate& c : candidates) {
            const std::string path = (fs::path(folder) / c.name).string();
            if (c.rank == TGA_RANK) {
                if (found.obj[t].empty()) found.obj[t] = path;
                continue;
            }
            TextureImage image;
            image.path = path;
            read_image(path, image.bytes);
            image.mime = image_mime(image.bytes);
            if (image.mime.empty()) continue;
            found.obj[t] = path;
            found.gltf[t] = std::move(image);
            break;
        }
    }
}

std::string relative_path(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) return path;
    const fs::path target = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path relative = target.lexically_normal().lexically_relative(base.lexically_normal());
    return relative.empty() ? path : relative.generic_string();
}

} // namespace pofinfo::exporting
