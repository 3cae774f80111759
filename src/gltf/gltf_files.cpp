// The files the glTF library may read for a .gltf file (its buffers and
// images), and how its messages become an error line.
#include "gltf/gltf_parts.h"
#include "gltf/json_scan.h"

#include "base/keelforge.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace kf::gltf {

namespace {

// The library looks for an external file in the glTF file's folder and then
// in the working folder; a file is meant to be beside the glTF file, so only
// paths in that folder exist for it. A folder or a device is no file either.
std::vector<unsigned char>* embedded_file(const std::string& path, FileAccess& access) {
    for (auto& [name, bytes] : access.embedded)
        if (path.ends_with(name)) return &bytes;
    return nullptr;
}

bool file_exists(const std::string& path, void* user) {
    FileAccess& access = *static_cast<FileAccess*>(user);
    if (embedded_file(path, access) != nullptr) return true;
    const std::string& folder = access.folder;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A URI's path is used as it stands: nothing in it is expanded.
std::string expand_path(const std::string& path, void*) { return path; }

bool read_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    if (std::vector<unsigned char>* bytes = embedded_file(path, *static_cast<FileAccess*>(user))) {
        out->swap(*bytes); // each is read once, by its buffer
        return true;
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        if (err) *err = std::strerror(errno);
        return false;
    }
    out->clear();
    unsigned char chunk[1 << 16];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) out->insert(out->end(), chunk, chunk + n);
    if (std::ferror(f.get())) {
        if (err) *err = std::strerror(errno);
        return false;
    }
    return true;
}

bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "the reader writes no files";
    return false;
}

// A data URI's base64 data ("data:TYPE;base64,DATA") into `out`; false
// for any other URI, and for data with a character that is not base64 or a
// JSON escape (left for the library).
bool decode_data_uri(std::string_view uri, std::vector<unsigned char>& out) {
    if (!uri.starts_with("data:")) return false;
    const size_t comma = uri.find(',');
    if (comma == std::string_view::npos || comma < 7 || uri.substr(comma - 7, 7) != ";base64") return false;
    std::string_view data = uri.substr(comma + 1);
    while (data.ends_with('=')) data.remove_suffix(1);
    if (uri.size() - comma - 1 - data.size() > 2 || data.size() % 4 == 1) return false;
    static const std::array<int8_t, 256> value = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int8_t i = 0; i < 64; ++i) v[static_cast<unsigned char>(digits[i])] = i;
        return v;
    }();
    out.resize(data.size() / 4 * 3 + (data.size() % 4 == 0 ? 0 : data.size() % 4 - 1));
    size_t k = 0;
    uint32_t bits = 0;
    int held = 0;
    for (char c : data) {
        const int8_t v = value[static_cast<unsigned char>(c)];
        if (v < 0) return false;
        bits = bits << 6 | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out[k++] = static_cast<unsigned char>(bits >> held);
        }
    }
    return true;
}

} // namespace

tinygltf::FsCallbacks file_access(FileAccess* access) {
    tinygltf::FsCallbacks fs{};
    fs.FileExists = file_exists;
    fs.ExpandFilePath = expand_path;
    fs.ReadWholeFile = read_file;
    fs.WriteWholeFile = refuse_write;
    fs.user_data = access;
    return fs;
}

std::string take_embedded_buffers(std::string_view json, FileAccess& access) {
    struct Cut {
        size_t at, size;
        std::string name;
    };
    std::vector<Cut> cuts;
    JsonScan s{json};
    if (json.starts_with("\xEF\xBB\xBF")) s.at = 3;
    const std::string as_given(json);
    if (!s.take('{')) return as_given;
    do {
        std::string_view member;
        if (!s.name(member)) return as_given;
        if (member != "buffers" || !s.take('[')) {
            if (!s.skip_value()) return as_given;
            continue;
        }
        for (size_t k = 0; !s.next_is(']'); ++k) {
            std::string_view uri;
            size_t uri_at = 0;
            double length = -1;
            if (!s.take('{')) return as_given;
            while (!s.next_is('}')) {
                std::string_view key;
                if (!s.name(key)) return as_given;
                if (key == "uri" && s.next_is('"')) {
                    uri_at = s.at + 1;
                    if (!s.string(uri)) return as_given;
                } else if (key == "byteLength") {
                    const size_t start = s.at;
                    if (!s.skip_value()) return as_given;
                    length = std::strtod(std::string(json.substr(start, s.at - start)).c_str(), nullptr);
                } else if (!s.skip_value()) {
                    return as_given;
                }
                if (!s.take(',')) break;
            }
            if (!s.take('}')) return as_given;
            std::vector<unsigned char> data;
            // Without a byteLength that is a count of bytes the library
            // gives its own error.
            const bool counted = length >= 0 && length <= 0x1p53 && length == std::floor(length);
            if (counted && decode_data_uri(uri, data)) {
                if (static_cast<double>(data.size()) != length)
                    throw Fatal(" Error: glTF buffer " + std::to_string(k) + ": its data URI holds " +
                                std::to_string(data.size()) + " bytes, its byteLength says " +
                                std::to_string(static_cast<uint64_t>(length)));
                std::string name = "\x7f" "embedded buffer " + std::to_string(k);
                cuts.push_back({uri_at, uri.size(), name});
                access.embedded.emplace_back(std::move(name), std::move(data));
            }
            if (!s.take(',')) break;
        }
        if (!s.take(']')) return as_given;
    } while (s.take(','));

    std::string text;
    size_t from = 0;
    for (const Cut& cut : cuts) {
        text.append(json.substr(from, cut.at - from)).append(cut.name);
        from = cut.at + cut.size;
    }
    return text.append(json.substr(from));
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string one_line(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line;
}

} // namespace kf::gltf
