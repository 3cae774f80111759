// The modeller's text scenes of the system's test-model package, each read
// through transcode_ascii_cob, against the binary scenes saved beside them:
// the same tables up to the precision the text prints, and the same report.
#include "cob/ascii_cob.h"
#include "cob/read_scene.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace kft;

namespace {

ReadResult read_text_scene(const std::string& file) {
    return read_scene(kf::transcode_ascii_cob(read_real_scene(file)));
}

// The text prints floats with six significant digits (transforms, colours)
// or six decimals (vertices, texture vertices): a float read back is within
// a relative 1e-5 of the binary's, or within 1e-6 of it when it is that
// near zero. A world position sums a row of the transform times the vertex,
// so its error is relative to the largest term of the sum, not to the sum.
bool close(double text, double binary, double scale = 0.0) {
    const double tolerance = std::max(1e-5 * std::max(std::fabs(binary), scale), 1e-6);
    return std::fabs(text - binary) <= tolerance;
}

// A face's packed colour, one component of which a colour read back from
// six digits may truncate to one step lower (0.345098 x 255 = 87.99999
// where the binary's float gives 88.0000).
bool colour_close(int32_t text, int32_t binary) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (text >> shift) & 0xff, b = (binary >> shift) & 0xff;
        if (a != b && a + 1 != b) return false;
    }
    return true;
}

// Magnitude of the scene's largest coordinate, the scale of the world
// positions' errors.
double extent(const kf::Scene& s) {
    double m = 0.0;
    for (const kf::CobVertex& v : s.cob_vertex)
        m = std::max({m, std::fabs(double{v.position.x}), std::fabs(double{v.position.y}),
                      std::fabs(double{v.position.z})});
    return m;
}

class AsciiTwin : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(AsciiTwin, GivesTheTablesOfItsBinaryTwin) {
    const std::string name = GetParam();
    const ReadResult text = read_text_scene(name + "_ascii.cob");
    const ReadResult binary = read_scene(read_real_scene(name + ".cob"));
    ASSERT_FALSE(text.error) << *text.error;
    ASSERT_FALSE(binary.error) << *binary.error;
    const kf::Scene& t = text.scene;
    const kf::Scene& b = binary.scene;

    EXPECT_EQ(t.chunknum, b.chunknum);
    ASSERT_EQ(t.cob_section.size(), b.cob_section.size());
    for (size_t i = 0; i < b.cob_section.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_EQ(t.cob_section[i].name, b.cob_section[i].name);
        EXPECT_EQ(t.cob_section[i].parent, b.cob_section[i].parent);
        EXPECT_TRUE(close(t.cob_section[i].position.x, b.cob_section[i].position.x));
        EXPECT_TRUE(close(t.cob_section[i].position.y, b.cob_section[i].position.y));
        EXPECT_TRUE(close(t.cob_section[i].position.z, b.cob_section[i].position.z));
    }

    ASSERT_EQ(t.cob_vcount(), b.cob_vcount());
    const double scale = extent(b);
    size_t far = 0;
    for (size_t i = 0; i < b.cob_vertex.size(); ++i) {
        const kf::CobVertex &tv = t.cob_vertex[i], &bv = b.cob_vertex[i];
        EXPECT_EQ(tv.section, bv.section);
        EXPECT_EQ(tv.chunk, bv.chunk);
        far += !close(tv.position.x, bv.position.x, scale) || !close(tv.position.y, bv.position.y, scale) ||
               !close(tv.position.z, bv.position.z, scale);
    }
    EXPECT_EQ(far, 0u) << "vertices further from their binary positions than the text's precision";

    ASSERT_EQ(t.UVcount(), b.UVcount());
    for (size_t i = 0; i < b.cob_uv.size(); ++i)
        ASSERT_TRUE(close(t.cob_uv[i].u, b.cob_uv[i].u) && close(t.cob_uv[i].v, b.cob_uv[i].v)) << "uv " << i;

    ASSERT_EQ(t.cob_pcount(), b.cob_pcount());
    for (size_t i = 0; i < b.cob_face.size(); ++i) {
        const kf::CobFace &tf = t.cob_face[i], &bf = b.cob_face[i];
        SCOPED_TRACE("face " + std::to_string(i));
        ASSERT_EQ(tf.n_points, bf.n_points);
        ASSERT_EQ(tf.section, bf.section);
        ASSERT_EQ(tf.chunk, bf.chunk);
        ASSERT_EQ(tf.material_id, bf.material_id);
        ASSERT_EQ(tf.facet, bf.facet);
        ASSERT_EQ(tf.type, bf.type);
        ASSERT_EQ(tf.material_index, bf.material_index);
        ASSERT_EQ(tf.first_corner, bf.first_corner);
        if (bf.type == kf::FACE_FLAT)
            ASSERT_TRUE(colour_close(tf.color_or_texture, bf.color_or_texture));
        else
            ASSERT_EQ(tf.color_or_texture, bf.color_or_texture);
    }
    ASSERT_EQ(t.cob_corner.size(), b.cob_corner.size());
    for (size_t i = 0; i < b.cob_corner.size(); ++i) {
        ASSERT_EQ(t.cob_corner[i].vertex, b.cob_corner[i].vertex) << "corner " << i;
        ASSERT_EQ(t.cob_corner[i].uv, b.cob_corner[i].uv) << "corner " << i;
    }

    ASSERT_EQ(t.Matlcount(), b.Matlcount());
    for (size_t i = 0; i < b.cob_material.size(); ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        const auto &tr = t.cob_material[i].raw, &br = b.cob_material[i].raw;
        // Number, shader, facet and facet angle, then eight floats: the
        // colour, opacity, ambient and specular factors, exponent, refraction.
        EXPECT_TRUE(std::equal(tr.begin(), tr.begin() + 5, br.begin()));
        for (size_t offset = 5; offset < kf::MAT1_RECORD_SIZE; offset += 4) {
            float tv, bv;
            std::memcpy(&tv, tr.data() + offset, 4);
            std::memcpy(&bv, br.data() + offset, 4);
            EXPECT_TRUE(close(tv, bv)) << "float at " << offset << ": " << tv << " against " << bv;
        }
    }
    EXPECT_EQ(t.texture_name, b.texture_name);
    ASSERT_EQ(t.texture_map.size(), b.texture_map.size());
    for (size_t i = 0; i < b.texture_map.size(); ++i) {
        const kf::TextureMap &tm = t.texture_map[i], &bm = b.texture_map[i];
        EXPECT_TRUE(close(tm.offset_u, bm.offset_u) && close(tm.offset_v, bm.offset_v) &&
                    close(tm.repeat_u, bm.repeat_u) && close(tm.repeat_v, bm.repeat_v))
            << "placement " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Package, AsciiTwin, ::testing::ValuesIn(REAL_SCENES),
                         [](const auto& p) { return std::string(p.param); });

namespace {

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

// The report of a text scene is that of the binary scene holding the same
// chunks. The package's two spider files are not saved in pairs as their
// names say: spider_6_6_ascii.cob holds the chunks of spider_4_3.cob (the
// thumbnail, the RSOb stream, the materials' diffuse factor "kd" that the
// binary reader meets as two unknown sub-chunk markers), and
// spider_4_3_ascii.cob, saved by an older version, holds those of
// spider_6_6.cob less its thumbnail (BitM), radiosity (ObRQ) and layer
// (OLay) chunks.
TEST(AsciiTwinReports, DwarfReportsAsItsBinaryTwin) {
    EXPECT_EQ(read_text_scene("dwarf_ascii.cob").report, read_scene(read_real_scene("dwarf.cob")).report);
}

TEST(AsciiTwinReports, Spider66ReportsAsTheBinarySpider43) {
    EXPECT_EQ(read_text_scene("spider_6_6_ascii.cob").report, read_scene(read_real_scene("spider_4_3.cob")).report);
}

TEST(AsciiTwinReports, Spider43ReportsAsTheBinarySpider66LessTheChunksItLacks) {
    const std::string binary = read_scene(read_real_scene("spider_6_6.cob")).report;
    const std::string text = read_text_scene("spider_4_3_ascii.cob").report;
    // Chunk report lines end in the line of the chunk that follows, so the
    // chunks are dropped as text, not as lines.
    std::string expected = binary;
    for (const char* tag : {"4d746942' New... (BitM)", "5152624f' New... (ObRQ)", "79614c4f' New... (OLay)"})
        expected = replaced(expected, std::string(" the data type is '") + tag + "\n", "");
    EXPECT_EQ(text, expected);
    EXPECT_NE(expected, binary);
}

// The nitrogen's colour is printed "rgb 0.345098,0.435294,0.909804": read
// back, 0.345098 x 255 and 0.435294 x 255 fall just under 88 and 111, which
// the binary's floats reach, and truncate to 87 and 110. Every other line
// is the binary's.
TEST(AsciiTwinReports, MoleculeReportsAsItsBinaryTwinButForTheRoundedColour) {
    std::string expected = read_scene(read_real_scene("molecule.cob")).report;
    expected = replaced(expected, " flatpoly: red = 88, green = 111, blue = 232\n",
                        " flatpoly: red = 87, green = 110, blue = 232\n");
    expected = replaced(expected, " material number = e86f58\n", " material number = e86e57\n");
    EXPECT_EQ(read_text_scene("molecule_ascii.cob").report, expected);
}
