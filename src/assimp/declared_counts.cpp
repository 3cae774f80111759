// Each declared item takes some bytes of the file at the least, so a count
// is checked against the bytes there are, twice over: a loose bound that a
// real file, even one cut short, is never near, and that still stops a
// count of billions in a small file. What is short of it the library reads
// as it does any cut file.
// The file is recognised by its first bytes, as the library recognises a
// file whose extension it does not know, and by its extension.
#include "assimp/declared_counts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kf {

namespace {

// How much of the file is looked at: any real PLY or OFF header is far
// shorter. A header that goes on past it is left to the library.
constexpr size_t HEAD_BYTES = 64 * 1024;
// What is read first, to tell a PLY or OFF file by its first word.
constexpr size_t FIRST_LINE_BYTES = 256;

// The tokens of one line and where the next line starts.
struct Line {
    std::vector<std::string_view> tokens;
    size_t next = 0;
};

Line read_line(std::string_view text, size_t pos) {
    Line line;
    size_t end = text.find('\n', pos);
    line.next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    size_t i = pos;
    while (i < end) {
        while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) line.tokens.push_back(text.substr(start, i - start));
    }
    return line;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A count written in decimal digits; one too long for 64 bits is as good as
// endless here. False for anything that is not a count: the library judges
// that.
bool parse_count(std::string_view token, uint64_t& count) {
    if (token.empty() || !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    count = 0;
    for (char c : token) {
        const auto digit = static_cast<uint64_t>(c - '0');
        if (count > (UINT64_MAX - digit) / 10) {
            count = UINT64_MAX;
            return true;
        }
        count = count * 10 + digit;
    }
    return true;
}

// Takes `count` items of at least `item_bytes` each out of `room`; false
// when they do not fit.
bool take(uint64_t count, uint64_t item_bytes, uint64_t& room) {
    if (count > room / item_bytes) return false;
    room -= count * item_bytes;
    return true;
}

std::string too_many(std::string_view count, const std::string& what, uint64_t file_bytes) {
    return "the header counts " + std::string(count) + " " + what + ", more than the file's " +
           std::to_string(file_bytes) + " bytes can hold";
}

// The bytes of one value of a PLY property type (1 for a type the library
// will judge).
uint64_t ply_type_bytes(const std::string& type) {
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" || type == "float32")
        return 4;
    if (type == "double" || type == "float64") return 8;
    return 1;
}

struct PlyElement {
    std::string_view name, count_text;
    uint64_t count = 0;
    uint64_t binary_bytes = 0; // the scalars' bytes and each list's count
    uint64_t properties = 0;
};

// A PLY header: "element NAME COUNT" lines, each followed by its properties.
// In a binary file an item takes its properties' bytes (a list at least its
// count); in a text file each property is a number and a separator.
std::string check_ply(std::string_view head, uint64_t file_bytes) {
    std::vector<PlyElement> elements;
    bool binary = false;
    size_t pos = 0;
    while (pos < head.size()) {
        const Line line = read_line(head, pos);
        pos = line.next;
        if (line.tokens.empty()) continue;
        const std::string key = lower(line.tokens[0]);
        if (key == "format" && line.tokens.size() > 1) {
            binary = lower(line.tokens[1]) != "ascii";
        } else if (key == "element" && line.tokens.size() > 2) {
            PlyElement e;
            e.name = line.tokens[1];
            e.count_text = line.tokens[2];
            if (!parse_count(e.count_text, e.count)) return "";
            elements.push_back(e);
        } else if (key == "property" && !elements.empty() && line.tokens.size() > 1) {
            const bool list = lower(line.tokens[1]) == "list";
            elements.back().binary_bytes += ply_type_bytes(lower(line.tokens[list && line.tokens.size() > 2 ? 2 : 1]));
            elements.back().properties += 1;
        } else if (key == "end_header") {
            uint64_t room = 2 * (file_bytes - std::min<uint64_t>(pos, file_bytes));
            for (const PlyElement& e : elements) {
                const uint64_t item = std::max<uint64_t>(1, binary ? e.binary_bytes : 2 * e.properties);
                if (!take(e.count, item, room))
                    return too_many(e.count_text, "of element '" + std::string(e.name) + "'", file_bytes);
            }
            return "";
        }
    }
    return "";
}

// Whether a word is an OFF file's keyword: "OFF", "COFF", "NOFF", "STOFF", ...
bool off_keyword(std::string_view word) { return word.size() <= 7 && lower(word).ends_with("off"); }

// An OFF header: its keyword (optional with the extension .off), then the
// numbers of points and faces, past comment lines. Each point and each face
// takes a number and a separator at the least. (A dimension after the
// keyword, read as the number of points, only makes the bound looser.)
std::string check_off(std::string_view head, uint64_t file_bytes, bool off_extension) {
    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos < head.size() && tokens.size() < 4) {
        const Line line = read_line(head, pos);
        pos = line.next;
        if (line.tokens.empty() || line.tokens[0].starts_with("#")) continue;
        tokens.insert(tokens.end(), line.tokens.begin(), line.tokens.end());
    }
    size_t first = 0;
    if (!tokens.empty() && off_keyword(tokens[0])) first = 1;
    else if (!off_extension) return "";
    uint64_t points = 0, faces = 0;
    if (tokens.size() < first + 2 || !parse_count(tokens[first], points) || !parse_count(tokens[first + 1], faces))
        return "";
    uint64_t room = 2 * file_bytes;
    if (!take(points, 2, room)) return too_many(tokens[first], "points", file_bytes);
    if (!take(faces, 2, room)) return too_many(tokens[first + 1], "faces", file_bytes);
    return "";
}

} // namespace

std::string check_declared_counts(const std::string& path) {
    // (C's stdio: opening a C++ stream cost more than the whole check.)
    std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat st {};
    if (!in || fstat(fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) return ""; // the library says why
    const auto file_bytes = static_cast<uint64_t>(st.st_size);
    const std::string extension = lower(std::filesystem::path(path).extension().string());
    // The first line tells a PLY or OFF file; only those are read further.
    std::string head(FIRST_LINE_BYTES, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), in.get()));
    const Line first = read_line(head, 0);
    const bool ply = !first.tokens.empty() && lower(first.tokens[0]) == "ply";
    const bool off = extension == ".off" || (!first.tokens.empty() && off_keyword(first.tokens[0]));
    if (!ply && !off) return "";
    if (head.size() == FIRST_LINE_BYTES) {
        head.resize(HEAD_BYTES);
        const size_t more = std::fread(head.data() + FIRST_LINE_BYTES, 1, HEAD_BYTES - FIRST_LINE_BYTES, in.get());
        head.resize(FIRST_LINE_BYTES + more);
    }
    return ply ? check_ply(head, file_bytes) : check_off(head, file_bytes, extension == ".off");
}

} // namespace kf
