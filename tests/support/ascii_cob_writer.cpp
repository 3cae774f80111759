/*
 * Turns a binary COB scene into its text form, chunk by chunk. write_ascii_cob keeps the 32-byte
 * header and first scans the chunk heads for an id above all of the scene's. It then reads each
 * chunk through a Reader limited to that chunk's bytes. PolH, Grou and Mat1 chunks go to their own
 * helpers, and any other chunk with data becomes a hex Data line. A scene cut short, or bytes
 * these helpers cannot express, throws std::invalid_argument, and the output ends at the END
 * chunk.
 */
#include "support/ascii_cob_writer.h"

#include "base/bytes.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace kft {

namespace {

// Bytes of the binary scene, read in order; a read past the end throws.
struct Reader {
    std::span<const uint8_t> data;
    size_t pos = 0;

    const uint8_t* take(size_t n) {
        // Comparing the remainder with n, rather than pos + n with the size, cannot overflow,
        // because pos never passes data.size().
        if (data.size() - pos < n) throw std::invalid_argument("write_ascii_cob: the scene ends early");
        const uint8_t* p = data.data() + pos;
        pos += n;
        return p;
    }
    uint8_t u8() { return *take(1); }
    uint16_t u16() { return kf::le_u16(take(2)); }
    uint32_t u32() { return kf::le_u32(take(4)); }
    int32_t i32() { return kf::le_i32(take(4)); }
    float f32() { return kf::le_f32(take(4)); }
    std::string text(size_t n) {
        const uint8_t* p = take(n);
        return {p, p + n};
    }
};

std::string number(float f) {
    char s[32];
    // Nine significant digits are enough to print any float so that it reads back to the same
    // value.
    std::snprintf(s, sizeof s, "%.9g", static_cast<double>(f));
    return s;
}

std::string chunk_line(const std::string& tag, uint16_t major, uint16_t minor, int32_t id, int32_t parent,
                       size_t size) {
    char s[128];
    // The minor version is padded to two digits and the size to eight, so major 0, minor 4 and
    // size 42 give "V0.04 … Size 00000042".
    std::snprintf(s, sizeof s, "%s V%u.%02u Id %d Parent %d Size %08zu\n", tag.c_str(), unsigned{major},
                  unsigned{minor}, id, parent, size);
    return s;
}

std::string name_line(Reader& in) {
    const uint16_t dupecount = in.u16();
    const std::string name = in.text(in.u16());
    const size_t comma = name.rfind(',');
    // Empty names are written as NoName and a nonzero dupecount as a ",N" suffix. A literal
    // NoName, or a name already ending in a comma and digits such as "wing,2", would therefore be
    // indistinguishable in the text. A bare trailing comma passes.
    if (name == "NoName" ||
        (comma != std::string::npos && comma + 1 < name.size() &&
         name.find_first_not_of("0123456789", comma + 1) == std::string::npos))
        throw std::invalid_argument("write_ascii_cob: the text cannot hold the name " + name);
    std::string line = "Name " + (name.empty() ? std::string("NoName") : name);
    if (dupecount != 0) line += "," + std::to_string(dupecount);
    return line + "\n";
}

std::string transform_lines(Reader& in) {
    // Holds twelve floats for center and the three axes, then three transform rows of four. The
    // fixed fourth row is written without being read.
    float f[24];
    for (float& v : f) v = in.f32();
    std::string s;
    const char* axes[4] = {"center", "x axis", "y axis", "z axis"};
    for (int i = 0; i < 4; ++i)
        s += std::string(axes[i]) + " " + number(f[3 * i]) + " " + number(f[3 * i + 1]) + " " + number(f[3 * i + 2]) +
             "\n";
    s += "Transform\n";
    for (int row = 0; row < 3; ++row) {
        const float* r = f + 12 + 4 * row;
        s += number(r[0]) + " " + number(r[1]) + " " + number(r[2]) + " " + number(r[3]) + "\n";
    }
    return s + "0 0 0 1\n";
}

std::string polh_lines(Reader& in) {
    std::string s = name_line(in);
    s += transform_lines(in);
    const uint32_t n_vertices = in.u32();
    s += "World Vertices " + std::to_string(n_vertices) + "\n";
    for (uint32_t i = 0; i < n_vertices; ++i) {
        const float x = in.f32(), y = in.f32(), z = in.f32();
        s += number(x) + " " + number(y) + " " + number(z) + "\n";
    }
    const uint32_t n_uvs = in.u32();
    s += "Texture Vertices " + std::to_string(n_uvs) + "\n";
    for (uint32_t i = 0; i < n_uvs; ++i) {
        const float u = in.f32(), v = in.f32();
        s += number(u) + " " + number(v) + "\n";
    }
    const uint32_t n_faces = in.u32();
    s += "Faces " + std::to_string(n_faces) + "\n";
    for (uint32_t i = 0; i < n_faces; ++i) {
        const uint8_t flags = in.u8();
        const uint16_t n = in.u16();
        s += "Face verts " + std::to_string(n) + " flags " + std::to_string(flags);
        // Flag bit 0x08 set means the face stores no material number.
        if (!(flags & 0x08)) s += " mat " + std::to_string(in.u16());
        s += "\n";
        for (uint16_t k = 0; k < n; ++k) {
            const int32_t v = in.i32();
            const int32_t t = in.i32();
            // Each corner is a vertex index and a texture-vertex index, written as "<v,t>".
            s += "<" + std::to_string(v) + "," + std::to_string(t) + "> ";
        }
        s += "\n";
    }
    // The Reader spans exactly this chunk, so leftover bytes are content the text has no place
    // for.
    if (in.pos != in.data.size()) throw std::invalid_argument("write_ascii_cob: bytes after a PolH chunk's faces");
    return s;
}

struct MaterialText {
    std::string lines;
    std::string shader; // the lines of its texture shader, or empty
};

MaterialText mat1_lines(Reader& in) {
    const uint16_t number_ = in.u16();
    const char shader = static_cast<char>(in.u8());
    const char facet = static_cast<char>(in.u8());
    const uint8_t angle = in.u8();
    float f[8];
    for (float& v : f) v = in.f32();
    const std::string shaders[] = {"phong", "flat", "metal", "glass"};
    const auto known =
        std::find_if(std::begin(shaders), std::end(shaders), [&](const std::string& s) { return s[0] == shader; });
    if (facet != 'a' && facet != 'f' && facet != 's')
        throw std::invalid_argument("write_ascii_cob: the text has no facet '" + std::string(1, facet) + "'");
    // An auto facet carries its angle, so angle 32 gives "auto32".
    const std::string facet_word = facet == 'a' ? "auto" + std::to_string(angle) : facet == 'f' ? "faceted" : "smooth";
    MaterialText m;
    m.lines = "mat# " + std::to_string(number_) + "\nshader: " +
              (known != std::end(shaders) ? *known : std::string(1, shader) + "shader") + "  facet: " + facet_word +
              "\nrgb " + number(f[0]) + "," + number(f[1]) + "," + number(f[2]) + "\nalpha " + number(f[3]) +
              "  ka " + number(f[4]) + "  ks " + number(f[5]) + "  exp " + number(f[6]) + "  ior " + number(f[7]) +
              "\n";
    // A material ending after its eight floats has no texture and so gets no shader lines.
    if (in.pos == in.data.size()) return m;
    if (in.text(2) != "t:") throw std::invalid_argument("write_ascii_cob: Mat1 bytes other than a texture");
    // The texture's flags byte has no place in the text and is dropped.
    in.u8(); // flags
    const std::string file = in.text(in.u16());
    const float offset_u = in.f32(), offset_v = in.f32(), repeat_u = in.f32(), repeat_v = in.f32();
    if (in.pos != in.data.size()) throw std::invalid_argument("write_ascii_cob: Mat1 bytes after its texture");
    // The file stores the offsets before the repeats, but the text lists the repeats first.
    m.shader = "Shader class: color\nShader name: \"texture map\" (texture map)\nNumber of parameters: 7\n"
               "file name: string \"" + file + "\"\nS repeat: float " + number(repeat_u) + "\nT repeat: float " +
               number(repeat_v) + "\nS offset: float " + number(offset_u) + "\nT offset: float " + number(offset_v) +
               "\nanimate: bool 0\nfilter: bool 0\n";
    return m;
}

std::string hex_line(std::span<const uint8_t> data) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "Data:";
    // Each byte becomes a space and two lowercase hex digits, so 0x0a gives " 0a".
    for (uint8_t b : data) s += {' ', digits[b >> 4], digits[b & 15]};
    return s + "\n";
}

} // namespace

std::string write_ascii_cob(std::span<const uint8_t> binary) {
    // The 32-byte header carries over as the text's first 32 characters, with byte 15 replaced by
    // 'A'.
    if (binary.size() < 32) throw std::invalid_argument("write_ascii_cob: no header");
    std::string text(binary.begin(), binary.begin() + 32);
    text[15] = 'A';

    // The ids of the shader chunks the textures need: past every id of the scene.
    int32_t next_id = 0;
    // Each chunk head is 20 bytes, with the id at +8 and the size at +16. The scan stops once a
    // head no longer fits, so a malformed tail is left for the main loop to reject.
    for (size_t at = 32; at + 20 <= binary.size();) {
        next_id = std::max(next_id, kf::le_i32(binary.data() + at + 8) + 1);
        at += 20 + kf::le_u32(binary.data() + at + 16);
    }

    Reader in{binary, 32};
    // No exit exists except the END chunk; a scene without one runs out of bytes, and take throws.
    for (;;) {
        const std::string tag = in.text(4);
        const uint16_t major = in.u16(), minor = in.u16();
        const int32_t id = in.i32(), parent = in.i32();
        const uint32_t size = in.u32();
        // take also throws when the stated size is larger than what remains.
        Reader data{std::span<const uint8_t>(in.take(size), size)};
        text += chunk_line(tag, major, minor, id, parent, size);
        if (tag == "END ") return text;
        if (tag == "PolH") {
            text += polh_lines(data);
        } else if (tag == "Grou") {
            text += name_line(data);
            text += transform_lines(data);
        } else if (tag == "Mat1") {
            const MaterialText m = mat1_lines(data);
            text += m.lines;
            // The shader chunk takes a fresh id and names the material as its parent. Its size is
            // the byte length of the shader text that follows.
            if (!m.shader.empty()) text += chunk_line("ShBx", 0, 4, next_id++, id, m.shader.size()) + m.shader;
        } else if (size > 0) {
            // Chunks with an empty body get only their chunk line.
            text += hex_line(data.data);
        }
    }
}

} // namespace kft
