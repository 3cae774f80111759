// pofinfo's reports run as a user runs them: the summary, the opcode tree
// and the JSON of valid and damaged models.
#include "pofinfo/support/fixtures.h"

#include "pofread/pofread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

using namespace pft;

// The whole standard output is compared byte for byte, so any change to a column width, a label or
// a line order in the summary fails here; only the temporary file's name differs from run to run.
TEST(CliReport, SummaryOfSmallModel) {
    const auto pof = small_model();
    const PofinfoRun r = run_pofinfo({"{file}"}, pof);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // "file: " is six characters, so the name runs from byte 6 to the first comma; a comma inside
    // the temporary path would cut it short.
    const std::string path = r.out.substr(6, r.out.find(',') - 6); // the temporary file's name
    // The chunk offsets follow from the sizes with 8 bytes between one chunk's data and the next:
    // 8 + 108 + 8 = 124, 124 + 292 + 8 = 424, and 424 + 33 + 8 = 465, the file size on the first
    // line.
    EXPECT_EQ(r.out, "file: " + path + ", 465 bytes, POF version 2116\n"
                     "chunks: 3\n"
                     "  HDR2 at byte        8,      108 bytes\n"
                     "  OBJ2 at byte      124,      292 bytes\n"
                     "  PINF at byte      424,       33 bytes\n"
                     "model: radius 20.000, box (-20.000, 0.000, 0.000) to (0.000, 0.000, 20.000)\n"
                     "subobjects: 1\n"
                     "    #  name  parent  offset                                    radius   verts   norms   polys  nodes  leaves  depth\n"
                     "    0  wing      -1  (0.000, 0.000, 0.000)                     20.000       3       3       1      0       1      0\n"
                     "detail levels: 1: 0 (wing)\n"
                     "debris: 0\n"
                     "textures: 0\n"
                     "shield: none\n"
                     "info: Keelforge2 Version 0.01 10-23-99\n"
                     "warnings: 0\n"
                     "valid\n");
}

TEST(CliReport, TreeOfSmallModel) {
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, small_model());
    EXPECT_EQ(r.status, 0);
    // Offsets count from byte 224: the 96-byte point list ends where the bounding box starts, the
    // box takes 32 bytes (96 to 128), the 56-byte polygon ends at 184, and the two 8-byte OP_EOF
    // records end at 200, the stated size.
    EXPECT_EQ(r.out, "subobject 0 \"wing\", parent -1: model data at byte 224, 200 bytes (offsets below count from there)\n"
                     "  @0 OP_DEFPOINTS size 96: 3 points, 3 normals\n"
                     "  @96 OP_BOUNDBOX: (-20.000, 0.000, 0.000) to (-0.000, 0.000, 20.000)\n"
                     "  @128 OP_FLATPOLY size 56: 3 corners, colour #ff0000, points 0 1 2\n"
                     "  @184 OP_EOF\n"
                     "  @192 OP_EOF\n"
                     "valid\n");
}

TEST(CliReport, TreeNestsTheSortingNodes) {
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, convert(rich_scene()));
    EXPECT_EQ(r.status, 0);
    // The hull's root node, then its front list one level deeper.
    const size_t root = r.out.find("\n  @");
    ASSERT_NE(root, std::string::npos);
    const size_t node = r.out.find("OP_SORTNORM: split normal");
    ASSERT_NE(node, std::string::npos);
    const size_t line_end = r.out.find('\n', node);
    // "    front:\n" is 11 characters, so line_end + 12 is the start of the next line, whose 6
    // spaces put the front list's first node two deeper than its label.
    EXPECT_EQ(r.out.substr(line_end + 1, 11), "    front:\n");
    EXPECT_EQ(r.out.substr(line_end + 12, 7), "      @");
    // The other lists are only checked to appear somewhere, not for their nesting.
    for (const char* list : {"back:", "prelist:", "postlist:", "online:"}) EXPECT_NE(r.out.find(list), std::string::npos);
    EXPECT_NE(r.out.find("texture 0 (plate)"), std::string::npos);
    // A texture number with no TXTR entry is printed with that note.
    EXPECT_NE(r.out.find("texture 7 (no TXTR entry)"), std::string::npos);
}

TEST(CliReport, TreeIndentStaysBoundedForDeepTrees) {
    // A 300-deep chain of sorting nodes must neither grow its lines past 250 characters nor lose
    // its deepest level.
    const PofinfoRun r = run_pofinfo({"--tree", "{file}"}, deep_tree_pof(300));
    EXPECT_EQ(r.status, 0);
    size_t longest = 0;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        longest = std::max(longest, end - start);
    EXPECT_LT(longest, 250u);
    // The deepest front list is still printed, labelled by its depth in brackets.
    EXPECT_NE(r.out.find("[300] front:\n"), std::string::npos);
}

TEST(CliReport, JsonParsesBackToTheSameModel) {
    const auto pof = convert(rich_scene());
    // The model parsed in-process is the reference that every JSON count and field below is
    // checked against.
    const pofread::Model m = pofread::parse(pof);
    const PofinfoRun r = run_pofinfo({"--json", "{file}"}, pof);
    EXPECT_EQ(r.status, 0);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["size"], pof.size());
    EXPECT_EQ(j["version"], 2116);
    EXPECT_EQ(j["valid"], true);
    EXPECT_TRUE(j["problem"].is_null());
    EXPECT_EQ(j["chunks"].size(), m.chunks.size());
    EXPECT_EQ(j["textures"], nlohmann::json({"plate", "gun"}));
    EXPECT_EQ(j["detail_levels"], nlohmann::json({0, 3}));
    EXPECT_EQ(j["debris"], nlohmann::json({4}));
    EXPECT_EQ(j["shield"]["faces"], 4);
    EXPECT_EQ(j["shield"]["open_edges"], 0);
    EXPECT_EQ(j["info"], "Keelforge2 Version 0.01 10-23-99\n");
    ASSERT_EQ(j["subobjects"].size(), m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i) {
        const auto& s = j["subobjects"][i];
        EXPECT_EQ(s["name"], m.subobjects[i].name);
        EXPECT_EQ(s["parent"], m.subobjects[i].parent);
        EXPECT_EQ(s["polygons"], m.subobjects[i].polygons.size());
        EXPECT_EQ(s["bsp_nodes"], m.subobjects[i].bsp_nodes);
        EXPECT_EQ(s["offset"][1], m.subobjects[i].offset.y);
    }
    // The rich scene gives exactly one warning.
    EXPECT_EQ(j["warnings"].size(), 1u);
}

TEST(CliReport, JsonOfDamagedFileNamesTheProblem) {
    const PofinfoRun r = run_pofinfo({"--json", "{file}"}, damaged_model());
    // A damaged file makes pofinfo exit with status 1 while still printing JSON that parses.
    EXPECT_EQ(r.status, 1);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["valid"], false);
    EXPECT_EQ(j["problem"]["offset"], 4);
    EXPECT_EQ(j["problem"]["message"], "format version 7, expected 2116");
}

// The summary says what stands in for a detail list that the header leaves
// empty; a listed one is printed as before.
TEST(HierarchySummary, NamesTheStandIn) {
    const auto example = pft::example_pof();
    const pft::PofinfoRun listed = pft::run_pofinfo({"{file}"}, example);
    EXPECT_NE(listed.out.find("\ndetail levels: 2: 0 (hull), 1 (detail1)\n"), std::string::npos) << listed.out;
    const pft::PofinfoRun empty = pft::run_pofinfo({"{file}"}, pft::without_detail_list(example));
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("\ndetail levels: 0 (none listed: detail level 0 is subobject 0 (hull) and what hangs "
                             "from it)\n"),
              std::string::npos)
        << empty.out;
}
