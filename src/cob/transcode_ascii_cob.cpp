// Text COB scenes: each chunk's lines parsed into the binary chunk that holds
// the same fields, so that one reader (read_cob_file) gives both variants
// their meaning, their checks and their report.
#include "cob/ascii_cob.h"

#include "base/keelforge.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

namespace {

constexpr size_t HEADER_SIZE = 32;
constexpr size_t VARIANT_OFFSET = 15;

// Lines of the text, taken one at a time. A line ends at "\n", which is not
// part of it, and a "\r" before it is dropped too.
struct TextLines {
    std::string_view text;
    size_t pos = 0;    // where the next line starts
    size_t number = 0; // number of the last line taken; the first line is 1

    bool at_end() const { return pos >= text.size(); }

    // The next line, and in `next` where the line after it starts.
    std::string_view peek(size_t& next) const {
        const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
        next = nl ? end + 1 : end;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    void move_to(size_t next) {
        pos = next;
        ++number;
    }
    std::string_view take() {
        size_t next = 0;
        const std::string_view line = peek(next);
        move_to(next);
        return line;
    }
};

[[noreturn]] void fail(size_t line, const std::string& what) {
    throw Fatal(" Error: ASCII COB line " + std::to_string(line) + ": " + what);
}

std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The words of a line, separated by blanks.
struct Words {
    std::string_view rest;

    std::string_view next() {
        size_t start = 0;
        while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t')) ++start;
        size_t end = start;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
        const std::string_view word = rest.substr(start, end - start);
        rest.remove_prefix(end);
        return word;
    }
    bool done() {
        const std::string_view word = next();
        return word.empty();
    }
};

// `word` as a float32, rounded as strtof rounds it: from_chars reads it
// unless the value is beyond float's range, where strtof gives the infinity
// or the zero it rounds to.
bool parse_float(std::string_view word, float& value) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        const std::string copy(word);
        value = std::strtof(copy.c_str(), nullptr);
        return true;
    }
    return ec == std::errc{};
}

// `word` as a whole number from `low` to `high`, with a "-" for a negative one.
bool parse_integer(std::string_view word, int64_t low, int64_t high, int64_t& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return !word.empty() && ec == std::errc{} && ptr == end && value >= low && value <= high;
}

// `word` as digits alone, of a value up to `high`.
bool parse_unsigned(std::string_view word, uint64_t high, uint64_t& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return !word.empty() && ec == std::errc{} && ptr == end && value <= high;
}

// `n` floats and nothing else in `words`.
bool parse_floats(Words words, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!parse_float(words.next(), out[i])) return false;
    return words.done();
}

// The rest of `line` after `keyword` and a blank, or nullopt when the line
// does not start with that keyword.
std::optional<std::string_view> after_keyword(std::string_view line, std::string_view keyword) {
    if (!line.starts_with(keyword)) return std::nullopt;
    line.remove_prefix(keyword.size());
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') return std::nullopt;
    return line;
}

// The header line of a chunk: "TAG Vmajor.minor Id ID Parent ID Size SIZE".
struct ChunkLine {
    std::array<char, 4> tag{};
    uint16_t major = 0;
    uint16_t minor = 0;
    uint32_t id = 0;
    uint32_t parent = 0;
    size_t line = 0;

    bool is(std::string_view t) const { return std::string_view(tag.data(), 4) == t; }
};

// The chunks whose lines are read; the others are only named.
bool is_read_tag(std::string_view tag) { return tag == "PolH" || tag == "Mat1" || tag == "Grou" || tag == "END "; }

// "Vmajor.minor" ("V0.08": major 0, minor 8).
bool parse_version(std::string_view word, uint16_t& major, uint16_t& minor) {
    const size_t dot = word.find('.');
    uint64_t a = 0, b = 0;
    if (!word.starts_with('V') || dot == std::string_view::npos ||
        !parse_unsigned(word.substr(1, dot - 1), 0xffff, a) || !parse_unsigned(word.substr(dot + 1), 0xffff, b))
        return false;
    major = static_cast<uint16_t>(a);
    minor = static_cast<uint16_t>(b);
    return true;
}

// An id as the binary chunk stores it: 32 bits, written signed or unsigned.
bool parse_id(std::string_view word, uint32_t& id) {
    int64_t v = 0;
    if (!parse_integer(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), v))
        return false;
    id = static_cast<uint32_t>(v);
    return true;
}

std::optional<ChunkLine> parse_chunk_line(std::string_view line) {
    ChunkLine c;
    std::memcpy(c.tag.data(), line.data(), 4);
    Words w{line.substr(4)};
    // The size is not used: a chunk's lines end where the next chunk starts.
    uint64_t size = 0;
    if (!parse_version(w.next(), c.major, c.minor) || w.next() != "Id" || !parse_id(w.next(), c.id) ||
        w.next() != "Parent" || !parse_id(w.next(), c.parent) || w.next() != "Size" ||
        !parse_unsigned(w.next(), UINT64_MAX, size) || !w.done())
        return std::nullopt;
    return c;
}

// Whether `line` (number `number`) starts a chunk: four characters, a blank
// and "V". A line of that shape that does not parse is an error for the
// chunks that are read, and an ordinary line of its chunk for the others.
std::optional<ChunkLine> chunk_line(std::string_view line, size_t number) {
    if (line.size() < 6 || line[4] != ' ' || line[5] != 'V') return std::nullopt;
    std::optional<ChunkLine> c = parse_chunk_line(line);
    if (c) {
        c->line = number;
        return c;
    }
    if (is_read_tag(line.substr(0, 4)))
        fail(number, "expected '" + std::string(line.substr(0, 4)) + " Vmajor.minor Id ID Parent ID Size SIZE'");
    return std::nullopt;
}

// What a place in the text requires, said only when the text fails it:
// messages are put together on the error path alone.
struct Said {
    const char* text;
    std::string operator()() const { return text; }
};

template <typename Expected>
[[noreturn]] void fail_expected(const TextLines& lines, const Expected& expected) {
    fail(lines.number, "expected " + expected());
}

// The next line of the chunk being read. One that starts the next chunk, or
// the end of the text, is an error naming what was expected there.
template <typename Expected>
std::string_view take_line(TextLines& lines, const Expected& expected) {
    if (lines.at_end()) fail(lines.number + 1, "expected " + expected() + ", found the end of the file");
    size_t next = 0;
    const std::string_view line = lines.peek(next);
    if (chunk_line(line, lines.number + 1))
        fail(lines.number + 1, "expected " + expected() + ", found a chunk header");
    lines.move_to(next);
    return line;
}

// Whether the next line starts a chunk (or the text has ended).
bool at_chunk_end(const TextLines& lines) {
    size_t next = 0;
    return lines.at_end() || chunk_line(lines.peek(next), lines.number + 1);
}

// Moves past the lines of the current chunk that are not read.
void skip_to_next_chunk(TextLines& lines) {
    while (!at_chunk_end(lines)) lines.take();
}

// The bytes of the binary scene.
struct Output {
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        bytes.insert(bytes.end(), b, b + 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        bytes.insert(bytes.end(), b, b + 4);
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }

    // Writes a chunk's header with its size left open; returns where its
    // data starts, for end_chunk to fill the size in.
    size_t begin_chunk(const ChunkLine& c) {
        text(std::string_view(c.tag.data(), 4));
        u16(c.major);
        u16(c.minor);
        u32(c.id);
        u32(c.parent);
        u32(0);
        return bytes.size();
    }
    void end_chunk(size_t data_start, const ChunkLine& c) {
        const size_t size = bytes.size() - data_start;
        if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            fail(c.line, "the chunk holds more than a binary chunk can");
        for (size_t i = 0; i < 4; ++i) bytes[data_start - 4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
};

// A count after `keyword` on a line of its own ("World Vertices 114"), as
// the 32-bit count of the binary chunk.
uint32_t read_count(TextLines& lines, const char* keyword) {
    const auto expected = [&] { return "'" + std::string(keyword) + " COUNT'"; };
    const std::optional<std::string_view> rest = after_keyword(take_line(lines, expected), keyword);
    if (!rest) fail_expected(lines, expected);
    Words w{*rest};
    uint64_t count = 0;
    if (!parse_unsigned(w.next(), UINT64_MAX, count) || !w.done()) fail_expected(lines, expected);
    if (count > std::numeric_limits<uint32_t>::max())
        fail(lines.number, "the count after '" + std::string(keyword) + "' is more than 4294967295");
    return static_cast<uint32_t>(count);
}

// `n` floats after `keyword` ("center 0 0 0").
void read_floats_after(TextLines& lines, const char* keyword, float* out, size_t n) {
    const auto expected = [&] { return std::to_string(n) + " numbers after '" + keyword + "'"; };
    const std::optional<std::string_view> rest = after_keyword(take_line(lines, expected), keyword);
    if (!rest || !parse_floats(Words{*rest}, out, n)) fail_expected(lines, expected);
}

// "Name NAME[,DUPECOUNT]": the name, and the duplicate count after its last
// comma (none means 0). "NoName" stands for an empty name.
void write_name(TextLines& lines, Output& out) {
    const Said expected{"'Name NAME'"};
    const std::optional<std::string_view> rest = after_keyword(take_line(lines, expected), "Name");
    if (!rest) fail_expected(lines, expected);
    std::string_view name = rest->empty() ? *rest : rest->substr(1);
    uint64_t dupecount = 0;
    const size_t comma = name.rfind(',');
    if (comma != std::string_view::npos && parse_unsigned(name.substr(comma + 1), 0xffff, dupecount))
        name = name.substr(0, comma);
    else
        dupecount = 0;
    if (name == "NoName") name = {};
    if (name.size() > 0xffff) fail(lines.number, "the name is longer than 65535 bytes");
    out.u16(static_cast<uint16_t>(dupecount));
    out.u16(static_cast<uint16_t>(name.size()));
    out.text(name);
}

// The local axes (the center, then the x, y and z directions) and the
// current position, 4 rows of which the binary chunk keeps the first 3 (the
// fourth is 0 0 0 1).
void write_transform(TextLines& lines, Output& out) {
    float block[24];
    read_floats_after(lines, "center", block, 3);
    read_floats_after(lines, "x axis", block + 3, 3);
    read_floats_after(lines, "y axis", block + 6, 3);
    read_floats_after(lines, "z axis", block + 9, 3);
    const Said transform{"'Transform'"};
    if (take_line(lines, transform) != "Transform") fail_expected(lines, transform);
    for (int row = 1; row <= 4; ++row) {
        const auto expected = [&] { return "4 numbers in row " + std::to_string(row) + " of 'Transform'"; };
        float values[4];
        if (!parse_floats(Words{take_line(lines, expected)}, values, 4)) fail_expected(lines, expected);
        if (row <= 3) std::memcpy(block + 12 + 4 * (row - 1), values, sizeof values);
    }
    for (float f : block) out.f32(f);
}

void write_grou(TextLines& lines, Output& out) {
    write_name(lines, out);
    write_transform(lines, out);
}

// "<v,t>": a corner's vertex and texture vertex, each a 32-bit number.
bool parse_corner(std::string_view word, int32_t& vertex, int32_t& uv) {
    if (word.size() < 5 || word.front() != '<' || word.back() != '>') return false;
    word = word.substr(1, word.size() - 2);
    const size_t comma = word.find(',');
    if (comma == std::string_view::npos) return false;
    int64_t v = 0, t = 0;
    constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    if (!parse_integer(word.substr(0, comma), low, high, v) || !parse_integer(word.substr(comma + 1), low, high, t))
        return false;
    vertex = static_cast<int32_t>(v);
    uv = static_cast<int32_t>(t);
    return true;
}

// A face: "Face verts N flags F mat M", then its N corners "<v,t>" on the
// line or lines that follow. A hole (flag 0x08) has no material in the
// binary record, and its line may leave "mat M" out.
void write_face(TextLines& lines, Output& out, uint32_t face, uint32_t count) {
    constexpr uint64_t FACE_HOLE = 0x08;
    const auto of_face = [&] { return "face " + std::to_string(face + 1) + " of " + std::to_string(count); };
    const auto expected = [&] { return "'Face verts N flags F mat M' for " + of_face(); };
    Words w{take_line(lines, expected)};
    uint64_t n = 0, flags = 0, material = 0;
    if (w.next() != "Face" || w.next() != "verts" || !parse_unsigned(w.next(), 0xffff, n) || w.next() != "flags" ||
        !parse_unsigned(w.next(), 0xff, flags))
        fail_expected(lines, expected);
    const bool hole = (flags & FACE_HOLE) != 0;
    const std::string_view mat = w.next();
    if (mat == "mat" ? !parse_unsigned(w.next(), 0xffff, material) : !(mat.empty() && hole))
        fail_expected(lines, expected);
    if (!w.done()) fail_expected(lines, expected);

    out.u8(static_cast<uint8_t>(flags));
    out.u16(static_cast<uint16_t>(n));
    if (!hole) out.u16(static_cast<uint16_t>(material));
    uint64_t done = 0;
    const auto corner = [&] { return "corner " + std::to_string(done + 1) + " of " + of_face() + " as '<v,t>'"; };
    while (done < n) {
        Words corners{take_line(lines, corner)};
        std::string_view word = corners.next();
        if (word.empty()) fail_expected(lines, corner);
        for (; !word.empty(); word = corners.next()) {
            if (done == n) fail(lines.number, "more corners than the " + std::to_string(n) + " of " + of_face());
            int32_t v = 0, t = 0;
            if (!parse_corner(word, v, t)) fail_expected(lines, corner);
            out.u32(static_cast<uint32_t>(v));
            out.u32(static_cast<uint32_t>(t));
            ++done;
        }
    }
}

void write_polh(TextLines& lines, Output& out) {
    write_name(lines, out);
    write_transform(lines, out);

    const uint32_t n_vertices = read_count(lines, "World Vertices");
    out.u32(n_vertices);
    for (uint32_t i = 0; i < n_vertices; ++i) {
        const auto expected = [&] {
            return "3 numbers for vertex " + std::to_string(i + 1) + " of " + std::to_string(n_vertices);
        };
        float p[3];
        if (!parse_floats(Words{take_line(lines, expected)}, p, 3)) fail_expected(lines, expected);
        for (float f : p) out.f32(f);
    }

    const uint32_t n_uvs = read_count(lines, "Texture Vertices");
    out.u32(n_uvs);
    for (uint32_t i = 0; i < n_uvs; ++i) {
        const auto expected = [&] {
            return "2 numbers for texture vertex " + std::to_string(i + 1) + " of " + std::to_string(n_uvs);
        };
        float uv[2];
        if (!parse_floats(Words{take_line(lines, expected)}, uv, 2)) fail_expected(lines, expected);
        out.f32(uv[0]);
        out.f32(uv[1]);
    }

    const uint32_t n_faces = read_count(lines, "Faces");
    out.u32(n_faces);
    for (uint32_t i = 0; i < n_faces; ++i) write_face(lines, out, i, n_faces);
}

// "r,g,b": numbers separated by commas, blanks allowed around them.
bool parse_comma_floats(std::string_view s, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const size_t comma = i + 1 < n ? s.find(',') : s.size();
        if (comma == std::string_view::npos) return false;
        Words w{s.substr(0, comma)};
        if (!parse_float(w.next(), out[i]) || !w.done()) return false;
        s.remove_prefix(i + 1 < n ? comma + 1 : comma);
    }
    return true;
}

// A texture map of a material's colour shader: its file and placement.
struct Texture {
    std::string_view file;
    float offset_u = 0.0f, offset_v = 0.0f, repeat_u = 0.0f, repeat_v = 0.0f;
};

// "KEY: float NUMBER", a parameter of a shader.
void read_float_parameter(const TextLines& lines, std::string_view rest, const char* key, float& value) {
    Words w{rest};
    if (w.next() != "float" || !parse_float(w.next(), value) || !w.done())
        fail(lines.number, "expected '" + std::string(key) + " float NUMBER'");
}

// The texture of a shader chunk (ShBx) whose lines start at `lines`: the
// "file name" and placement parameters of its colour shader, if that has a
// file name. The colour shader runs from "Shader class: color" to the next
// "Shader class:" line.
std::optional<Texture> read_shader_texture(TextLines lines) {
    bool in_colour = false;
    size_t file_line = 0;
    Texture texture;
    bool have[4] = {};
    float* values[4] = {&texture.offset_u, &texture.offset_v, &texture.repeat_u, &texture.repeat_v};
    static constexpr const char* keys[4] = {"S offset:", "T offset:", "S repeat:", "T repeat:"};
    while (!at_chunk_end(lines)) {
        const std::string_view line = lines.take();
        if (const auto cls = after_keyword(line, "Shader class:")) {
            if (in_colour) break;
            Words w{*cls};
            in_colour = w.next() == "color" && w.done();
            continue;
        }
        if (!in_colour) continue;
        if (const auto rest = after_keyword(line, "file name:")) {
            Words w{*rest};
            const std::string_view type = w.next();
            const std::string_view quoted = trim(w.rest);
            if (type != "string" || quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
                fail(lines.number, "expected 'file name: string \"FILE\"'");
            texture.file = quoted.substr(1, quoted.size() - 2);
            file_line = lines.number;
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (const auto rest = after_keyword(line, keys[i])) {
                read_float_parameter(lines, *rest, keys[i], *values[i]);
                have[i] = true;
            }
        }
    }
    if (file_line == 0) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!have[i]) fail(file_line, "the texture has no '" + std::string(keys[i]) + " float NUMBER'");
    if (texture.file.size() > 0xffff) fail(file_line, "the texture's file name is longer than 65535 bytes");
    return texture;
}

// The texture of material `id`: that of the first shader chunk whose parent
// it is, among the chunks that follow up to the next chunk that is read.
std::optional<Texture> find_texture(TextLines lines, uint32_t id) {
    while (!lines.at_end()) {
        const size_t number = lines.number + 1;
        const std::optional<ChunkLine> c = chunk_line(lines.take(), number);
        if (!c) continue;
        if (is_read_tag(std::string_view(c->tag.data(), 4))) break;
        if (c->is("ShBx") && c->parent == id) return read_shader_texture(lines);
    }
    return std::nullopt;
}

// How the material's faces are shaded: "auto" and the angle up to which
// edges are smoothed, "faceted" or "smooth", as the binary record's facet
// letter and angle.
void parse_facet(const TextLines& lines, std::string_view word, uint8_t& facet, uint8_t& angle) {
    uint64_t degrees = 0;
    if (word.starts_with("auto") && parse_unsigned(word.substr(4), 0xff, degrees)) {
        facet = 'a';
        angle = static_cast<uint8_t>(degrees);
    } else if (word == "faceted") {
        facet = 'f';
        angle = 0;
    } else if (word == "smooth") {
        facet = 's';
        angle = 0;
    } else {
        fail(lines.number, "expected a facet 'autoANGLE' (0 to 255), 'faceted' or 'smooth'");
    }
}

// A colour channel is saved as an 8-bit value over 255 and printed with six
// significant digits, which can fall just under k/255 and so truncate to
// k - 1 where the binary scene's float gives k ("0.345098" x 255 is
// 87.99999). A channel within the printed precision of some k/255 is taken
// as the float of k/255, the value the binary scene holds; any other is
// kept as printed.
float saved_colour_channel(float printed) {
    const double k = std::round(static_cast<double>(printed) * 255.0);
    const float saved = static_cast<float>(k / 255.0);
    const double precision = 5e-6 * std::fabs(static_cast<double>(saved));
    return std::fabs(static_cast<double>(printed) - static_cast<double>(saved)) <= precision ? saved : printed;
}

// The material record: number, shader letter (the shader name's first
// letter: 'p' for phong), facet letter and angle, colour, then opacity,
// ambient and specular factors, exponent and refraction; "kd" (the diffuse
// factor) follows the record as the binary chunk holds it. Then a "t:"
// sub-chunk for a texture.
void write_mat1(TextLines& lines, const ChunkLine& chunk, Output& out) {
    const Said number_line{"'mat# NUMBER'"};
    Words w{take_line(lines, number_line)};
    uint64_t number = 0;
    if (w.next() != "mat#" || !parse_unsigned(w.next(), 0xffff, number) || !w.done())
        fail_expected(lines, number_line);

    const Said shader_line{"'shader: NAME  facet: FACET'"};
    w = Words{take_line(lines, shader_line)};
    if (w.next() != "shader:") fail_expected(lines, shader_line);
    const std::string_view shader = w.next();
    if (shader.empty() || w.next() != "facet:") fail_expected(lines, shader_line);
    uint8_t facet = 0, angle = 0;
    parse_facet(lines, w.next(), facet, angle);
    if (!w.done()) fail_expected(lines, shader_line);

    const Said rgb_line{"'rgb R,G,B'"};
    float rgb[3];
    const std::optional<std::string_view> rgb_rest = after_keyword(take_line(lines, rgb_line), "rgb");
    if (!rgb_rest || !parse_comma_floats(*rgb_rest, rgb, 3)) fail_expected(lines, rgb_line);
    for (float& channel : rgb) channel = saved_colour_channel(channel);

    const Said factors_line{"'alpha A  ka KA  ks KS  exp E  ior R' (and optionally '  kd KD')"};
    w = Words{take_line(lines, factors_line)};
    float factors[5];
    for (size_t i = 0; i < 5; ++i) {
        static constexpr const char* keys[5] = {"alpha", "ka", "ks", "exp", "ior"};
        if (w.next() != keys[i] || !parse_float(w.next(), factors[i])) fail_expected(lines, factors_line);
    }
    const std::string_view kd_key = w.next();
    float kd = 0.0f;
    if (!kd_key.empty() && (kd_key != "kd" || !parse_float(w.next(), kd) || !w.done()))
        fail_expected(lines, factors_line);
    // What follows the record in the binary chunk is read (as sub-chunks):
    // a line this reading does not know must not be dropped unseen. Blank
    // lines say nothing.
    for (size_t next = 0; !at_chunk_end(lines) && trim(lines.peek(next)).empty();) lines.take();
    if (!at_chunk_end(lines)) fail(lines.number + 1, "expected the end of the Mat1 chunk");

    out.u16(static_cast<uint16_t>(number));
    out.u8(static_cast<uint8_t>(shader[0]));
    out.u8(facet);
    out.u8(angle);
    for (float f : rgb) out.f32(f);
    for (float f : factors) out.f32(f);
    if (!kd_key.empty()) out.f32(kd);

    if (const std::optional<Texture> texture = find_texture(lines, chunk.id)) {
        // The flags byte is not read; 0x02 is what the modeller writes.
        out.text("t:");
        out.u8(0x02);
        out.u16(static_cast<uint16_t>(texture->file.size()));
        out.text(texture->file);
        out.f32(texture->offset_u);
        out.f32(texture->offset_v);
        out.f32(texture->repeat_u);
        out.f32(texture->repeat_v);
    }
}

bool printable(uint8_t c) { return c >= 0x20 && c < 0x7f; }

} // namespace

CobVariant classify_cob_header(std::span<const uint8_t> b) {
    if (b.size() < HEADER_SIZE) return CobVariant::NOT_COB;
    const auto digit = [&](size_t i) { return b[i] >= '0' && b[i] <= '9'; };
    for (size_t i = 0; i < 8; ++i)
        if (!printable(b[i])) return CobVariant::NOT_COB;
    if (b[8] != ' ' || b[9] != 'V' || !digit(10) || !digit(11) || b[12] != '.' || !digit(13) || !digit(14))
        return CobVariant::NOT_COB;
    if (!((b[16] == 'L' && b[17] == 'H') || (b[16] == 'H' && b[17] == 'L'))) return CobVariant::NOT_COB;
    for (size_t i = 18; i < 31; ++i)
        if (!printable(b[i])) return CobVariant::NOT_COB;
    const uint8_t variant = b[VARIANT_OFFSET];
    if (variant == 'B' && b[31] == '\n') return CobVariant::BINARY;
    if (variant == 'A' && (b[31] == '\n' || (b[31] == '\r' && b.size() > HEADER_SIZE && b[32] == '\n')))
        return CobVariant::TEXT;
    return CobVariant::NOT_COB;
}

std::vector<uint8_t> transcode_ascii_cob(std::span<const uint8_t> bytes) {
    if (classify_cob_header(bytes) != CobVariant::TEXT) fail(1, "expected the header of a text COB scene");
    TextLines lines{std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    Output out;
    out.bytes.reserve(bytes.size() / 2);
    out.bytes.assign(bytes.begin(), bytes.begin() + HEADER_SIZE - 1);
    out.bytes[VARIANT_OFFSET] = 'B';
    out.u8('\n');
    lines.take();

    const auto end_of_text = [&] { fail(lines.number + 1, "the file ends before its END chunk"); };
    if (lines.at_end()) end_of_text();
    std::string_view line = lines.take();
    std::optional<ChunkLine> chunk = chunk_line(line, lines.number);
    if (!chunk) fail(lines.number, "expected a chunk header 'TAG Vmajor.minor Id ID Parent ID Size SIZE'");
    for (;;) {
        const size_t data = out.begin_chunk(*chunk);
        if (chunk->is("END ")) return out.bytes;
        if (chunk->is("PolH")) write_polh(lines, out);
        else if (chunk->is("Grou")) write_grou(lines, out);
        else if (chunk->is("Mat1")) write_mat1(lines, *chunk, out);
        out.end_chunk(data, *chunk);
        skip_to_next_chunk(lines);
        if (lines.at_end()) end_of_text();
        line = lines.take();
        chunk = chunk_line(line, lines.number);
    }
}

} // namespace kf
