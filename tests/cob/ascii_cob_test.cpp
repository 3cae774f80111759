// Text scenes written by hand: the header's variant, the binary bytes each
// kind of chunk becomes (stated with the scene builder), the reader's view of
// them, and the one-line error of every kind of bad text.
#include "cob/ascii_cob.h"
#include "cob/read_scene.h"
#include "support/cob_builder.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace kft;

namespace {

// Copies a string byte for byte into the vector form that transcode_ascii_cob and
// classify_cob_header take, so text scenes can be written as string literals.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Replaces every occurrence of `from` with `to`. The search resumes just past the inserted `to`,
// so a replacement that itself contains `from` (as "\r\n" contains "\n") is not found again and
// the loop ends. For example, "a\nb" becomes "a\r\nb", and the next search starts at index 3.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The 32-byte header of a text scene, as the modeller writes it.
const std::string text_header = [] {
    // The builder's header with variant letter 'A' is the text header; 'B' gives the binary one
    // used in the header cases and the binary-rejection test.
    const std::vector<uint8_t> b = CobBuilder('A').bytes();
    return std::string(b.begin(), b.end());
}();

std::vector<uint8_t> transcode(const std::string& body) {
    return kf::transcode_ascii_cob(bytes_of(text_header + body));
}

// The Fatal message transcoding `body` ends with, or "" when it does not fail.
std::string transcode_error(const std::string& body) {
    try {
        // The transcoded bytes are dropped; only whether the call throws matters here.
        transcode(body);
    } catch (const kf::Fatal& e) {
        // Every Fatal from the transcoder is expected to carry status 1; a wrong status is
        // recorded, but the message is still returned for comparison.
        EXPECT_EQ(e.status(), 1);
        return e.what();
    }
    return "";
}

} // namespace

// ---- The header ----

namespace {

// The bytes come from a function, so the real scene files are read only when a case runs, not
// while the array is being initialised.
struct HeaderCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    kf::CobVariant variant;
};

// gtest calls PrintTo to show a parameter in failure output; printing the name alone keeps that
// output to the case's label.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// A header with `replacement` written from offset `at` on, past its end if need be.
std::vector<uint8_t> header_with(char variant, size_t at, const std::string& replacement) {
    // Starts from a valid header of the given variant letter and overwrites `replacement.size()`
    // bytes from offset `at`.
    std::vector<uint8_t> b = CobBuilder(variant).bytes();
    // Grows the vector with zero bytes when the replacement runs past the end. For example,
    // writing "\r\n" at 31 gives 33 bytes: the old last byte becomes '\r' and '\n' follows at
    // offset 32. An empty replacement leaves the bytes as built.
    b.resize(std::max(b.size(), at + replacement.size()));
    std::copy(replacement.begin(), replacement.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// Each case changes one place in a valid header. At offset 16, "HL" keeps a binary header valid
// while "LL" is unrecognised. At offset 31, the last byte, a "\r\n" ending is accepted only for
// text, and a lone '\r' is rejected. A NUL at offset 3 and a header cut to 31 bytes are both
// rejected.
const HeaderCase header_cases[] = {
    {"Binary", [] { return CobBuilder('B').bytes(); }, kf::CobVariant::BINARY},
    {"Text", [] { return CobBuilder('A').bytes(); }, kf::CobVariant::TEXT},
    {"BinaryBigEndianMark", [] { return header_with('B', 16, "HL"); }, kf::CobVariant::BINARY},
    {"TextWithCrLf", [] { return header_with('A', 31, "\r\n"); }, kf::CobVariant::TEXT},
    {"BinaryWithCr", [] { return header_with('B', 31, "\r\n"); }, kf::CobVariant::NOT_COB},
    {"TextCrWithoutLf", [] { return header_with('A', 31, "\r"); }, kf::CobVariant::NOT_COB},
    {"OtherVariantLetter", [] { return header_with('C', 0, ""); }, kf::CobVariant::NOT_COB},
    {"VersionNotDigits", [] { return header_with('B', 10, "0x"); }, kf::CobVariant::NOT_COB},
    {"NoVersionMark", [] { return header_with('B', 9, "v"); }, kf::CobVariant::NOT_COB},
    {"UnknownByteOrder", [] { return header_with('B', 16, "LL"); }, kf::CobVariant::NOT_COB},
    {"NoLineEnd", [] { return header_with('B', 31, " "); }, kf::CobVariant::NOT_COB},
    {"ControlByteInTheName", [] { return header_with('B', 3, std::string(1, '\0')); }, kf::CobVariant::NOT_COB},
    {"ShortOfThe32Bytes", [] { return CobBuilder('B').bytes(31); }, kf::CobVariant::NOT_COB},
    {"Empty", [] { return std::vector<uint8_t>{}; }, kf::CobVariant::NOT_COB},
    {"OtherText", [] { return bytes_of("# a text file that is no scene, and long enough for a header\n"); },
     kf::CobVariant::NOT_COB},
    {"RealBinaryScene", [] { return read_real_scene("dwarf.cob"); }, kf::CobVariant::BINARY},
    {"RealTextScene", [] { return read_real_scene("dwarf_ascii.cob"); }, kf::CobVariant::TEXT},
};

class Header : public ::testing::TestWithParam<HeaderCase> {};

} // namespace

// The real scene files are passed whole, so the classifier must decide from the first bytes and
// ignore whatever follows them.
TEST_P(Header, TellsTheVariant) {
    EXPECT_EQ(kf::classify_cob_header(GetParam().bytes()), GetParam().variant);
}

// Each instantiated test is named after its case, so the names must be unique and contain only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Ascii, Header, ::testing::ValuesIn(header_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Scenes that transcode: each text against the binary scene it stands for ----

namespace {

// A chunk of the scene builder with the version and ids the texts give.
CobBuilder& chunk(CobBuilder& b, const char* tag, const std::vector<uint8_t>& data, int32_t id, int32_t parent = 0) {
    // Forwards to the builder with a default parent of 0, returning the builder so calls can be
    // chained as with_end does.
    return b.chunk(tag, data, id, parent);
}

// The object that several texts spell out: a quad and a triangle over four vertices, with
// duplicate count 2 and a translation that matches the fourth column of the text's Transform rows.
Polh quad_and_triangle() {
    Polh o;
    o.name = "Hull";
    o.dupecount = 2;
    o.translate(10, -2.5f, 0.125f);
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    o.uvs = {{0, 0}, {1, 0}, {1, 1}, {0.25f, 0.75f}};
    // The text writes corner i as <vertices[i],uvs[i]>, so vertices {0, 2, 3} with uvs {3, 2, 0}
    // is "<0,3> <2,2> <3,0>". Material 65535 is written as "mat 65535".
    o.faces = {Face{.vertices = {0, 1, 2, 3}, .uvs = {0, 1, 2, 3}, .material = 3},
               Face{.vertices = {0, 2, 3}, .uvs = {3, 2, 0}, .material = 65535}};
    return o;
}

// "Name Hull,2" carries the duplicate count after the comma. The Size values in these texts need
// not match the data: texts with "Size 0" still transcode to the builder's chunks.
const char* const quad_and_triangle_text = R"(PolH V0.01 Id 1 Parent 0 Size 00000300
Name Hull,2
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 10
0 1 0 -2.5
0 0 1 0.125
0 0 0 1
World Vertices 4
0.000000 0.000000 0.000000
1.000000 0.000000 0.000000
1.000000 1.000000 0.000000
0.000000 1.000000 0.500000
Texture Vertices 4
0.000000 0.000000
1.000000 0.000000
1.000000 1.000000
0.250000 0.750000
Faces 2
Face verts 4 flags 0 mat 3
<0,0> <1,1> <2,2> <3,3> 
Face verts 3 flags 0 mat 65535
<0,3> <2,2> <3,0> 
DrawFlags 0
)";

// A group at (1.5, -2, 3), the parent of the object above.
const char* const wing_group_text = R"(Grou V0.01 Id 7 Parent 0 Size 00000252
Name Wing
center 1.5 -2 3
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 1.5
0 1 0 -2
0 0 1 3
0 0 0 1
)";

// The file may end right after this line, with no newline. The tag "END " keeps its trailing
// space, hence the two spaces before "V", and the size is padded with spaces.
const char* const end_text = "END  V0.01 Id 9 Parent 0 Size        0";

// Appends the END chunk with id 9, matching end_text, and returns the finished scene bytes.
std::vector<uint8_t> with_end(CobBuilder& b) { return chunk(b, "END ", {}, 9).bytes(); }

struct SceneCase {
    const char* name;
    std::string text; // after the header
    std::function<std::vector<uint8_t>()> binary;
    // The test replaces every "\n" after joining header and body, so the header's own last byte is
    // turned into "\r\n" as well.
    bool crlf = false; // every line, the header's too, ends in "\r\n"
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// The lines of a shader chunk whose colour shader is a texture map.
std::string texture_shader(int32_t id, int32_t parent, const std::string& file, const std::string& placement) {
    return "ShBx V0.01 Id " + std::to_string(id) + " Parent " + std::to_string(parent) + R"( Size 00000700
Shader class: color
Shader name: "texture map" (texture map)
Number of parameters: 7
file name: string ")" + file + "\"\n" + placement + R"(animate: bool 0
filter: bool 0
Flags: 3
Shader class: transparency
Shader name: "none" (none)
Number of parameters: 0
Flags: 3
)";
}

// Repeats of 1 and offsets of 0; these show up as sub_t(file, 0, 0, 1, 1, ...) where a case
// expects them.
const std::string default_placement = "S repeat: float 1\nT repeat: float 1\nS offset: float 0\nT offset: float 0\n";

// Each case's lambda builds, with the scene builder, the exact bytes its text must transcode to.
const SceneCase scene_cases[] = {
    {"ObjectWithFacesOfTwoSizes", std::string(quad_and_triangle_text) + end_text,
     [] {
         CobBuilder b;
         chunk(b, "PolH", polh_data(quad_and_triangle()), 1);
         return with_end(b);
     }},
    {"GroupAndItsObject", std::string(wing_group_text) + quad_and_triangle_text + end_text,
     [] {
         CobBuilder b;
         chunk(b, "Grou", grou_data("Wing", {1.5f, -2, 3}), 7);
         chunk(b, "PolH", polh_data(quad_and_triangle()), 1);
         return with_end(b);
     }},
    {"SkippedChunksBecomeEmptyChunksOfTheirTag", R"(Unit V0.01 Id 4 Parent 7 Size 00000009
Units 2
OLay V0.01 Id 4294967295 Parent -2 Size 00000053
Layer Index 32767
Show Notebook 0
Object Mode Off 0
BitM V0.01 Id 0 Parent 0 Size 00000040
ThumbNailHdrSize 40
ZippedThumbnail:78 9c ed 9b 67 54 94 d7
Face verts 3 flags 0 mat 0
)" + std::string(end_text),
     [] {
         // Unit, OLay and BitM are skipped: each becomes an empty chunk that keeps its tag, id and
         // parent. The "Face verts" line inside BitM's text is not read as object data.
         CobBuilder b;
         chunk(b, "Unit", {}, 4, 7);
         // OLay's id 4294967295 in the text is the same 32 bits as the -1 given here.
         chunk(b, "OLay", {}, -1, -2);
         chunk(b, "BitM", {}, 0);
         return with_end(b);
     }},
    {"FlatMaterial", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000083
mat# 3
shader: phong  facet: auto40
rgb 1,0.5,0.25
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
)" + std::string(end_text),
     [] {
         CobBuilder b;
         Mat1 m = flat_material(3, 1, 0.5f, 0.25f, 'a');
         // Flat_material's 'a' facet with an angle of 40 is what "facet: auto40" becomes.
         m.facet_angle = 40;
         b.chunk("Mat1", mat1_data(m), 5, 1);
         return with_end(b);
     }},
    {"FacetedAndSmoothMaterialsAndOtherShaders", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000083
mat# 0
shader: flat  facet: faceted
rgb 0, 0 ,1
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
Mat1 V0.01 Id 6 Parent 1 Size 00000083
mat# 65535
shader: metal  facet: smooth
rgb 0.2,0.4,0.6
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
)" + std::string(end_text),
     [] {
         CobBuilder b;
         // Shader 'f' stands for "flat" and 'm' for "metal"; facet 'f' stands for "faceted" and
         // 's' for "smooth", each with angle 0. The text's "rgb 0, 0 ,1" shows that spaces around
         // the commas are accepted.
         Mat1 faceted{.number = 0, .shader = 'f', .facet = 'f', .facet_angle = 0, .red = 0, .green = 0, .blue = 1};
         Mat1 smooth{.number = 65535, .shader = 'm', .facet = 's', .facet_angle = 0, .red = 0.2f, .green = 0.4f,
                     .blue = 0.6f};
         chunk(b, "Mat1", mat1_data(faceted), 5, 1);
         chunk(b, "Mat1", mat1_data(smooth), 6, 1);
         return with_end(b);
     }},
    {"DiffuseFactorFollowsTheRecord", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000102
mat# 1
shader: phong  facet: auto40
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1  kd 0.6

)" + std::string(end_text),
     [] {
         CobBuilder b;
         Mat1 m = flat_material(1, 0.8f, 0.8f, 0.8f, 'a');
         m.facet_angle = 40;
         // The optional "kd 0.6" becomes one float in the material's subchunks, after the record.
         // The blank line after it is accepted, unlike the text line in
         // LineAfterTheMaterialRecord.
         Bytes kd;
         kd.f32(0.6f);
         m.subchunks = kd.data;
         chunk(b, "Mat1", mat1_data(m), 5, 1);
         return with_end(b);
     }},
    {"TexturedMaterialTakesItsShadersTexture", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000089
mat# 2
shader: phong  facet: auto40
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
)" +
         texture_shader(6, 5, "hull plates.png",
                        "S repeat: float 2\nT repeat: float 4\nS offset: float 0.5\nT offset: float -0.25\n") +
         "OLay V0.01 Id 8 Parent 0 Size 00000049\nLayer Index 0\n" + end_text,
     [] {
         CobBuilder b;
         Mat1 m = flat_material(2, 0.8f, 0.8f, 0.8f, 'a');
         m.facet_angle = 40;
         // From the text, the offsets 0.5 and -0.25 come before the repeats 2 and 4 in sub_t's
         // arguments.
         m.subchunks = sub_t("hull plates.png", 0.5f, -0.25f, 2, 4, 0x02);
         chunk(b, "Mat1", mat1_data(m), 5, 1);
         // The shader's texture went into the material, so its own chunk carries no data.
         chunk(b, "ShBx", {}, 6, 5);
         chunk(b, "OLay", {}, 8);
         return with_end(b);
     }},
    {"ShaderFoundPastOtherChunksBeforeTheNextObject", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000089
mat# 2
shader: phong  facet: auto40
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
Unit V0.01 Id 6 Parent 5 Size 00000009
Units 2
)" + texture_shader(6, 99, "other.png", default_placement) +
         texture_shader(7, 5, "own.png", default_placement) + texture_shader(8, 5, "second.png", default_placement) +
         end_text,
     [] {
         CobBuilder b;
         Mat1 m = flat_material(2, 0.8f, 0.8f, 0.8f, 'a');
         m.facet_angle = 40;
         // Only "own.png" is taken. The shader with id 6 has parent 99, not 5. "second.png" is
         // also parented to 5, but only the first matching shader is used. The Unit chunk between
         // them does not stop the search, even though it shares id 6 with a shader.
         m.subchunks = sub_t("own.png", 0, 0, 1, 1, 0x02);
         chunk(b, "Mat1", mat1_data(m), 5, 1);
         chunk(b, "Unit", {}, 6, 5);
         chunk(b, "ShBx", {}, 6, 99);
         chunk(b, "ShBx", {}, 7, 5);
         chunk(b, "ShBx", {}, 8, 5);
         return with_end(b);
     }},
    {"NoTextureFromAPlainShaderOrOneAfterTheNextObject", R"(Mat1 V0.01 Id 5 Parent 1 Size 00000089
mat# 2
shader: phong  facet: auto40
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
ShBx V0.01 Id 6 Parent 5 Size 00000604
Shader class: color
Shader name: "plain color" (plain)
Number of parameters: 1
colour: color (204, 204, 204)
Flags: 3
Shader class: reflectance
Shader name: "texture map" (texture map)
file name: string "not the colour.png"
Mat1 V0.01 Id 9 Parent 1 Size 00000089
mat# 3
shader: phong  facet: auto40
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
)" + std::string(quad_and_triangle_text) +
         texture_shader(10, 9, "too late.png", default_placement) + end_text,
     [] {
         CobBuilder b;
         // No texture subchunk is expected. Shader 6 holds a plain colour, and its texture map
         // sits under the reflectance class, which is not the colour shader. Material 9's texture
         // shader comes only after the PolH chunk.
         Mat1 m = flat_material(2, 0.8f, 0.8f, 0.8f, 'a');
         m.facet_angle = 40;
         chunk(b, "Mat1", mat1_data(m), 5, 1);
         chunk(b, "ShBx", {}, 6, 5);
         // The same material record is reused, with only its number changed to match "mat# 3".
         m.number = 3;
         chunk(b, "Mat1", mat1_data(m), 9, 1);
         chunk(b, "PolH", polh_data(quad_and_triangle()), 1);
         chunk(b, "ShBx", {}, 10, 9);
         return with_end(b);
     }},
    {"HolesHaveNoMaterialInTheirRecord", R"(PolH V0.01 Id 1 Parent 0 Size 00000300
Name Plate
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 3
0 0 0
1 0 0
0 1 0
Texture Vertices 1
0 0
Faces 3
Face verts 3 flags 0 mat 4
<0,0> <1,0> <2,0>
Face verts 3 flags 8 mat 4
<2,0> <1,0> <0,0>
Face verts 3 flags 25
<0,0> <2,0> <1,0>
)" + std::string(end_text),
     [] {
         Polh o;
         o.name = "Plate";
         o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         o.uvs = {{0, 0}};
         // Flags 8 marks a hole. The third face's "flags 25" is 0x19, which is 0x08 plus the extra
         // flags 0x11. Its line has no "mat" at all, and this is accepted here, while a face with
         // flags 0 and no mat is an error.
         o.faces = {Face{.vertices = {0, 1, 2}, .material = 4},
                    Face{.vertices = {2, 1, 0}, .material = 4, .hole = true},
                    Face{.vertices = {0, 2, 1}, .hole = true, .extra_flags = 0x11}};
         CobBuilder b;
         chunk(b, "PolH", polh_data(o), 1);
         return with_end(b);
     }},
    {"NamesAndDuplicateCounts", R"(Grou V0.01 Id 1 Parent 0 Size 0
Name NoName,3
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
Grou V0.01 Id 2 Parent 0 Size 0
Name fore, aft,x
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
Grou V0.01 Id 3 Parent 0 Size 0
Name gun,70000
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
Grou V0.01 Id 4 Parent 0 Size 0
Name
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
)" + std::string(end_text),
     [] {
         CobBuilder b;
         // "NoName,3" becomes an empty name with count 3, and a bare "Name" becomes an empty name.
         // "fore, aft,x" and "gun,70000" are kept whole as names, with no count taken from them.
         chunk(b, "Grou", grou_data("", {}, 3), 1);
         chunk(b, "Grou", grou_data("fore, aft,x", {}), 2);
         chunk(b, "Grou", grou_data("gun,70000", {}), 3);
         chunk(b, "Grou", grou_data("", {}), 4);
         return with_end(b);
     }},
    {"CornersOverSeveralLinesAndNumbersAsStrtofReadsThem", R"(PolH V0.01 Id 1 Parent 0 Size 00000300
Name Hull,2
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 1e1
0 1.0 0 -25e-1
0 0 1 +0.125
0 0 0 1
World Vertices 4
0.000000 0.000000 0.000000
1 0 0
1.000000 1.000000 -0
0 1 5.000000e-001
Texture Vertices 4
0 0
1 0
1 1
.25 0.75
Faces 2
Face verts 4 flags 0 mat 3
<0,0>
<1,1> <2,2>	<3,3>
Face verts 3 flags 0 mat 65535
	<0,3> <2,2>   <3,0>
)" + std::string(end_text),
     [] {
         Polh o = quad_and_triangle();
         // The text's "-0" keeps its sign. The expected bytes hold -0.0f, whose bit pattern
         // differs from 0. The other forms, such as 1e1, -25e-1, +0.125, .25 and 5.000000e-001,
         // give the same floats as before. Corners may also span lines and be separated by tabs.
         o.vertices[2].z = -0.0f;
         CobBuilder b;
         chunk(b, "PolH", polh_data(o), 1);
         return with_end(b);
     }},
    {"NumbersBeyondFloatsRangeAsStrtofRoundsThem", R"(PolH V0.01 Id 1 Parent 0 Size 00000300
Name Far
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 2
1e39 -3.5e38 1e-50
-1e-50 7.1e-46 1e-40
Texture Vertices 1
inf -INF
Faces 0
)" + std::string(end_text),
     [] {
         Polh o;
         o.name = "Far";
         const float inf = std::numeric_limits<float>::infinity();
         // As strtof rounds them: 1e39 overflows to +inf and -3.5e38 to -inf; 1e-50 underflows to
         // 0 and -1e-50 to -0. 7.1e-46 lies above half of 2^-149 (about 1.4e-45), so it rounds up
         // to that smallest subnormal. 1e-40 becomes the nearest subnormal, 9.99994610e-41, and
         // "inf" and "-INF" are read as infinities.
         o.vertices = {{inf, -inf, 0.0f}, {-0.0f, 0x1p-149f, 9.99994610e-41f}};
         o.uvs = {{inf, -inf}};
         CobBuilder b;
         chunk(b, "PolH", polh_data(o), 1);
         return with_end(b);
     }},
    {"LinesEndingInCrLf", std::string(quad_and_triangle_text) + end_text,
     [] {
         CobBuilder b;
         chunk(b, "PolH", polh_data(quad_and_triangle()), 1);
         return with_end(b);
     },
     true},
    {"NothingAfterEndIsRead", std::string(end_text) + "\nPolH V0.01 Id 1 Parent\nnot a chunk\n",
     [] {
         // Anything after the END chunk is ignored, even a cut header and a line that is no chunk
         // at all.
         CobBuilder b;
         return with_end(b);
     }},
};

class AsciiScene : public ::testing::TestWithParam<SceneCase> {};

} // namespace

TEST_P(AsciiScene, BecomesTheBinaryScene) {
    const SceneCase& c = GetParam();
    std::string text = text_header + c.text;
    // The replacement is applied to the joined text so that every line, including the header's,
    // ends in "\r\n".
    if (c.crlf) text = replaced(text, "\n", "\r\n");
    // The whole output is compared byte for byte, so any padding or field difference anywhere
    // fails the case.
    EXPECT_EQ(kf::transcode_ascii_cob(bytes_of(text)), c.binary());
}

INSTANTIATE_TEST_SUITE_P(Ascii, AsciiScene, ::testing::ValuesIn(scene_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The scene builder writes version 0.1 for every chunk; the text's own
// versions, and ids written signed or unsigned, go into the chunk headers.
TEST(AsciiScene, ChunkHeadersKeepTheirVersionsIdsAndParents) {
    // Each chunk head is built by hand after the binary header: the tag, then the two 16-bit parts
    // of the version ("V12.345" gives 12 and 345), the id as unsigned, the parent as signed, and a
    // last 0 because these chunks carry no data.
    Bytes b;
    b.raw(CobBuilder('B').bytes());
    b.text("OLay").u16(0).u16(8).u32(497163284).i32(-5).u32(0);
    // 3000000000 is above the largest int32 value, so it can only be written as unsigned.
    b.text("Unit").u16(12).u16(345).u32(3000000000u).u32(0).u32(0);
    b.text("END ").u16(1).u16(0).u32(0).u32(0).u32(0);
    EXPECT_EQ(transcode("OLay V0.08 Id 497163284 Parent -5 Size 00000053\nLayer Index 0\n"
                        "Unit V12.345 Id 3000000000 Parent 0 Size 9\n"
                        "END  V1.00 Id 0 Parent 0 Size        0"),
              b.data);
}

// The reader reads a transcoded scene with its own rules and report: a
// group, its object, a skipped chunk and a textured material.
TEST(AsciiScene, ReadsWithTheBinaryReadersReport) {
    const std::string text = std::string(wing_group_text) + quad_and_triangle_text + R"(Mat1 V0.01 Id 5 Parent 1 Size 00000089
mat# 3
shader: phong  facet: smooth
rgb 0.8,0.8,0.8
alpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1
)" + texture_shader(6, 5, "hull.png", default_placement) +
                             end_text;
    // The report is assembled from the support helpers in chunk order: the group, the object, the
    // material's texture, the shader chunk's tag line, and then END.
    const ReadResult r = read_scene(transcode(text));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.report, reading_line + grou_report("Wing") + polh_report("Hull", 4, 2, 4, 2, 4, 0, 2) +
                            texture_report("hull.png", 0, 1) + tag_line("78426853") + " New... (ShBx)\n" + end_line);
    const kf::Scene& s = r.scene;
    ASSERT_EQ(s.cob_scount(), 1u);
    EXPECT_EQ(s.cob_section[0].position.y, -2.0f);
    // Vertex 3 at (0, 1, 0.5) is moved by the object's own translation (10, -2.5, 0.125): x is 0 +
    // 10 = 10 and z is 0.5 + 0.125 = 0.625. The group's offset is not added.
    EXPECT_EQ(s.cob_vertex[3].position.x, 10.0f);
    EXPECT_EQ(s.cob_vertex[3].position.z, 0.625f);
    // Face 0 names material 3, the smooth textured one, so it is texture-mapped with facet 's'.
    EXPECT_EQ(s.cob_face[0].type, kf::FACE_TMAPPED);
    EXPECT_EQ(s.cob_face[0].facet, 's');
    EXPECT_EQ(s.cob_face[1].facet, 0); // material 65535 is not this one
    EXPECT_EQ(s.texture_name, std::vector<std::string>{"hull.png"});
    // The default placement's S repeat of 1 is carried through to the texture map.
    EXPECT_EQ(s.texture_map[0].repeat_u, 1.0f);
}

// What the binary reader refuses, it refuses in a transcoded scene with the
// same message: the text's rules add to its rules, they do not replace them.
TEST(AsciiScene, TheReadersOwnChecksStillApply) {
    std::string text = std::string(quad_and_triangle_text) + end_text;
    // Vertex 4 lies past the object's four vertices (0 to 3). The transcoder passes the index
    // through, and the reader rejects it.
    text.replace(text.find("<3,0>"), 5, "<4,0>");
    const ReadResult r = read_scene(transcode(text));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, " Error: face corner names a vertex outside its object");
}

// ---- Bad text: one line, naming the line ----

namespace {

struct BadCase {
    const char* name;
    std::string text; // after the header (line 1)
    const char* error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The object's text with line `line` (2 is its chunk header) replaced by `by`
// (several lines, or none).
std::string object_with_line(int line, const std::string& by) {
    std::string text = std::string(quad_and_triangle_text) + end_text + "\n";
    size_t start = 0;
    for (int i = 2; i < line; ++i) start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start) + 1;
    return text.replace(start, end - start, by);
}

// The object's text cut before line `line`.
std::string object_up_to(int line) {
    const std::string text = std::string(quad_and_triangle_text) + end_text + "\n";
    size_t start = 0;
    for (int i = 2; i < line; ++i) start = text.find('\n', start) + 1;
    return text.substr(0, start);
}

const std::string material_head = "Mat1 V0.01 Id 5 Parent 1 Size 00000089\n";
const std::string material_body =
    "mat# 2\nshader: phong  facet: auto40\nrgb 0.8,0.8,0.8\nalpha 1  ka 0.1  ks 0.5  exp 0.1  ior 1\n";

// Replaces only the first occurrence of `from` in the body, then closes the chunk with END.
std::string material_with(const std::string& from, const std::string& to) {
    std::string body = material_body;
    body.replace(body.find(from), from.size(), to);
    return material_head + body + end_text;
}

const BadCase bad_cases[] = {
    // The chunk structure.
    {"NothingAfterTheHeader", "", " Error: ASCII COB line 2: the file ends before its END chunk"},
    {"NoEndChunk", object_up_to(29), " Error: ASCII COB line 29: the file ends before its END chunk"},
    {"NoChunkHeaderFirst", "Name Hull\n",
     " Error: ASCII COB line 2: expected a chunk header 'TAG Vmajor.minor Id ID Parent ID Size SIZE'"},
    {"MalformedHeaderOfAChunkThatIsRead", object_with_line(2, "PolH V0.08 Id 1 Parent zero Size 300\n"),
     " Error: ASCII COB line 2: expected 'PolH Vmajor.minor Id ID Parent ID Size SIZE'"},
    {"IdBeyond32Bits", object_with_line(2, "PolH V0.08 Id 4294967296 Parent 0 Size 300\n"),
     " Error: ASCII COB line 2: expected 'PolH Vmajor.minor Id ID Parent ID Size SIZE'"},
    {"VersionBeyond16Bits", "END  V1.65536 Id 0 Parent 0 Size 0",
     " Error: ASCII COB line 2: expected 'END  Vmajor.minor Id ID Parent ID Size SIZE'"},
    {"CutInsideTheEndChunksHeader", "END  V1.00 Id 0 Par",
     " Error: ASCII COB line 2: expected 'END  Vmajor.minor Id ID Parent ID Size SIZE'"},
    // An object's lines.
    {"NoName", object_with_line(3, "Nom Hull\n"), " Error: ASCII COB line 3: expected 'Name NAME'"},
    {"CenterWithTwoNumbers", object_with_line(4, "center 0 0\n"),
     " Error: ASCII COB line 4: expected 3 numbers after 'center'"},
    {"AxisWithAWord", object_with_line(6, "y axis 0 one 0\n"),
     " Error: ASCII COB line 6: expected 3 numbers after 'y axis'"},
    {"AxisLineMissing", object_with_line(7, ""), " Error: ASCII COB line 7: expected 3 numbers after 'z axis'"},
    {"NoTransformLine", object_with_line(8, "Transform:\n"), " Error: ASCII COB line 8: expected 'Transform'"},
    {"TransformRowShort", object_with_line(10, "0 1 0\n"),
     " Error: ASCII COB line 10: expected 4 numbers in row 2 of 'Transform'"},
    {"TransformFourthRowMissing", object_with_line(12, ""),
     " Error: ASCII COB line 12: expected 4 numbers in row 4 of 'Transform'"},
    {"VertexCountNotANumber", object_with_line(13, "World Vertices four\n"),
     " Error: ASCII COB line 13: expected 'World Vertices COUNT'"},
    {"VertexCountBeyond32Bits", object_with_line(13, "World Vertices 99999999999\n"),
     " Error: ASCII COB line 13: the count after 'World Vertices' is more than 4294967295"},
    {"VertexWithTwoNumbers", object_with_line(15, "1.0 0.0\n"),
     " Error: ASCII COB line 15: expected 3 numbers for vertex 2 of 4"},
    {"VertexWithFourNumbers", object_with_line(15, "1.0 0.0 0 0\n"),
     " Error: ASCII COB line 15: expected 3 numbers for vertex 2 of 4"},
    {"VertexNumberWithTrailingText", object_with_line(15, "1.0 0.0 0x\n"),
     " Error: ASCII COB line 15: expected 3 numbers for vertex 2 of 4"},
    {"MoreVerticesAnnouncedThanGiven", object_with_line(13, "World Vertices 5\n"),
     " Error: ASCII COB line 18: expected 3 numbers for vertex 5 of 5"},
    {"VerticesCutByTheNextChunk", object_up_to(15) + end_text,
     " Error: ASCII COB line 15: expected 3 numbers for vertex 2 of 4, found a chunk header"},
    {"CutInTheVertices", object_up_to(16),
     " Error: ASCII COB line 16: expected 3 numbers for vertex 3 of 4, found the end of the file"},
    {"HugeCountCutShort", object_up_to(13) + "World Vertices 4294967295\n0 0 0\n",
     " Error: ASCII COB line 15: expected 3 numbers for vertex 2 of 4294967295, found the end of the file"},
    {"TextureVertexWithThreeNumbers", object_with_line(19, "0 0 0\n"),
     " Error: ASCII COB line 19: expected 2 numbers for texture vertex 1 of 4"},
    {"NoTextureVertexLine", object_with_line(18, "Texture Vertex 4\n"),
     " Error: ASCII COB line 18: expected 'Texture Vertices COUNT'"},
    {"NoFacesLine", object_with_line(23, "Faces -2\n"), " Error: ASCII COB line 23: expected 'Faces COUNT'"},
    {"FaceLineMissingItsMaterial", object_with_line(24, "Face verts 4 flags 0\n"),
     " Error: ASCII COB line 24: expected 'Face verts N flags F mat M' for face 1 of 2"},
    {"FaceFlagsBeyondAByte", object_with_line(24, "Face verts 4 flags 256 mat 3\n"),
     " Error: ASCII COB line 24: expected 'Face verts N flags F mat M' for face 1 of 2"},
    {"FaceCornerCountBeyond16Bits", object_with_line(24, "Face verts 65536 flags 0 mat 3\n"),
     " Error: ASCII COB line 24: expected 'Face verts N flags F mat M' for face 1 of 2"},
    {"MaterialNumberBeyond16Bits", object_with_line(26, "Face verts 3 flags 0 mat 65536\n"),
     " Error: ASCII COB line 26: expected 'Face verts N flags F mat M' for face 2 of 2"},
    {"CornerIndexNotANumber", object_with_line(25, "<0,0> <1,x> <2,2> <3,3>\n"),
     " Error: ASCII COB line 25: expected corner 2 of face 1 of 2 as '<v,t>'"},
    {"CornerIndexBeyond32Bits", object_with_line(25, "<0,0> <1,1> <2,2> <3,2147483648>\n"),
     " Error: ASCII COB line 25: expected corner 4 of face 1 of 2 as '<v,t>'"},
    {"CornerWithoutBrackets", object_with_line(25, "<0,0> 1,1 <2,2> <3,3>\n"),
     " Error: ASCII COB line 25: expected corner 2 of face 1 of 2 as '<v,t>'"},
    {"CornersMissing", object_with_line(25, "\n"),
     " Error: ASCII COB line 25: expected corner 1 of face 1 of 2 as '<v,t>'"},
    {"MoreCornersThanTheFaceHas", object_with_line(25, "<0,0> <1,1> <2,2> <3,3> <0,0>\n"),
     " Error: ASCII COB line 25: more corners than the 4 of face 1 of 2"},
    {"FewerCornersThanTheFaceHas", object_with_line(25, "<0,0> <1,1> <2,2>\n"),
     " Error: ASCII COB line 26: expected corner 4 of face 1 of 2 as '<v,t>'"},
    {"LastFaceCut", object_up_to(27),
     " Error: ASCII COB line 27: expected corner 1 of face 2 of 2 as '<v,t>', found the end of the file"},
    // A material's lines.
    {"MaterialNumberMissing", material_with("mat# 2", "mat#"), " Error: ASCII COB line 3: expected 'mat# NUMBER'"},
    {"ShaderLineWithoutFacet", material_with("  facet: auto40", ""),
     " Error: ASCII COB line 4: expected 'shader: NAME  facet: FACET'"},
    {"UnknownFacet", material_with("auto40", "rounded"),
     " Error: ASCII COB line 4: expected a facet 'autoANGLE' (0 to 255), 'faceted' or 'smooth'"},
    {"FacetAngleBeyondAByte", material_with("auto40", "auto256"),
     " Error: ASCII COB line 4: expected a facet 'autoANGLE' (0 to 255), 'faceted' or 'smooth'"},
    {"ColourWithTwoNumbers", material_with("0.8,0.8,0.8", "0.8,0.8"),
     " Error: ASCII COB line 5: expected 'rgb R,G,B'"},
    {"ColourWithSpacesOnly", material_with("0.8,0.8,0.8", "0.8 0.8 0.8"),
     " Error: ASCII COB line 5: expected 'rgb R,G,B'"},
    {"FactorsOutOfOrder", material_with("ka 0.1  ks 0.5", "ks 0.5  ka 0.1"),
     " Error: ASCII COB line 6: expected 'alpha A  ka KA  ks KS  exp E  ior R' (and optionally '  kd KD')"},
    {"UnknownFactor", material_with("ior 1", "ior 1  kx 2"),
     " Error: ASCII COB line 6: expected 'alpha A  ka KA  ks KS  exp E  ior R' (and optionally '  kd KD')"},
    {"LineAfterTheMaterialRecord", material_with("ior 1\n", "ior 1\n\n \ntexture: 8hull.png\n"),
     " Error: ASCII COB line 9: expected the end of the Mat1 chunk"},
    {"MaterialCut", material_head + "mat# 2\nshader: phong  facet: auto40\n",
     " Error: ASCII COB line 5: expected 'rgb R,G,B', found the end of the file"},
    {"TextureFileNotQuoted",
     material_head + material_body + replaced(texture_shader(6, 5, "x", default_placement), "\"x\"", "x") + end_text,
     " Error: ASCII COB line 11: expected 'file name: string \"FILE\"'"},
    {"TexturePlacementNotANumber",
     material_head + material_body +
         texture_shader(6, 5, "hull.png",
                        "S repeat: float 1\nT repeat: float one\nS offset: float 0\nT offset: float 0\n") +
         end_text,
     " Error: ASCII COB line 13: expected 'T repeat: float NUMBER'"},
    {"TexturePlacementMissing",
     material_head + material_body +
         texture_shader(6, 5, "hull.png", "S repeat: float 1\nT repeat: float 1\nS offset: float 0\n") + end_text,
     " Error: ASCII COB line 11: the texture has no 'T offset: float NUMBER'"},
};

class BadAsciiScene : public ::testing::TestWithParam<BadCase> {};

} // namespace

TEST_P(BadAsciiScene, EndsWithOneLineNamingTheLine) {
    // transcode_error returns "" on success, so a case that wrongly transcodes fails with an empty
    // message shown.
    EXPECT_EQ(transcode_error(GetParam().text), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Ascii, BadAsciiScene, ::testing::ValuesIn(bad_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BadAsciiScene, HeaderThatIsNotATextScenes) {
    const std::vector<uint8_t> binary = CobBuilder('B').end().bytes();
    const std::vector<uint8_t> no_header = bytes_of("END  V1.00 Id 0 Parent 0 Size 0");
    for (const std::vector<uint8_t>& bytes : {binary, no_header}) {
        try {
            kf::transcode_ascii_cob(bytes);
            ADD_FAILURE() << "no error";
        } catch (const kf::Fatal& e) {
            EXPECT_STREQ(e.what(), " Error: ASCII COB line 1: expected the header of a text COB scene");
        }
    }
}

// Every cut of a scene, and every byte of it replaced by characters that
// matter to the text, either transcodes into a scene the reader takes
// without a crash or ends with an error naming a line.
TEST(BadAsciiScene, EveryCutAndEveryReplacedByteEndsCleanly) {
    // A scene that uses an object, a material and its texture shader, so the cuts and replaced
    // bytes reach every kind of line.
    const std::string whole = text_header + quad_and_triangle_text + material_head + material_body +
                              texture_shader(6, 5, "hull.png", default_placement) + end_text;
    // A text that transcodes must then be read without crashing; the reader's ReadResult is
    // ignored. A text that fails must end with a single-line message that names a line.
    const auto check = [](const std::string& text, const std::string& what) {
        try {
            const std::vector<uint8_t> binary = kf::transcode_ascii_cob(bytes_of(text));
            read_scene(binary);
        } catch (const kf::Fatal& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(" Error: ASCII COB line ")) << what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << what;
        }
    };
    // Every proper prefix must fail, from the empty text through the cut header up to END missing
    // its last character. Only the whole scene ends with a complete END chunk.
    for (size_t n = 0; n < whole.size(); ++n) {
        try {
            kf::transcode_ascii_cob(bytes_of(whole.substr(0, n)));
            ADD_FAILURE() << "the cut at " << n << " transcoded";
        } catch (const kf::Fatal& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(" Error: ASCII COB line ")) << n;
        }
    }
    // Replacement starts after the header so the header stays valid and the text rules themselves
    // are exercised. The characters are those that split lines or fields, or change numbers,
    // corners and chunk headers, plus NUL.
    for (size_t i = text_header.size(); i < whole.size(); ++i)
        for (char c : {'\n', ' ', '-', '9', '<', ',', 'V', '\0'}) {
            std::string text = whole;
            text[i] = c;
            // int{c} prints the character's code, so a NUL shows as 0 in failure messages.
            check(text, "byte " + std::to_string(i) + " as " + std::to_string(int{c}));
        }
}
