// The modeller's text scenes of the system's test-model package, each read
// through transcode_ascii_cob, against the binary scenes saved beside them:
// the same tables up to the precision the text prints, and the same report.
#include "cob/ascii_cob.h"
#include "cob/read_scene.h"
#include "cob/same_tables.h"
#include "support/files.h"

#include <gtest/gtest.h>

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
// near zero; so are the world positions computed from them.
constexpr Precision printed{.relative = 1e-5, .absolute = 1e-6};

class AsciiTwin : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(AsciiTwin, GivesTheTablesOfItsBinaryTwin) {
    const std::string name = GetParam();
    const ReadResult text = read_text_scene(name + "_ascii.cob");
    const ReadResult binary = read_scene(read_real_scene(name + ".cob"));
    ASSERT_FALSE(text.error) << *text.error;
    ASSERT_FALSE(binary.error) << *binary.error;
    expect_same_tables(text.scene, binary.scene, printed);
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

// The nitrogen's colour is printed "rgb 0.345098,0.435294,0.909804":
// 0.345098 x 255 and 0.435294 x 255 fall just under 88 and 111, which the
// binary's floats reach; a channel that close to k/255 is read as the
// binary's k/255, so the report is the binary's to the last line.
TEST(AsciiTwinReports, MoleculeReportsAsItsBinaryTwin) {
    const std::string expected = read_scene(read_real_scene("molecule.cob")).report;
    EXPECT_EQ(read_text_scene("molecule_ascii.cob").report, expected);
}
