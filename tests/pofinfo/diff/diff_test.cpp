// pofinfo --diff, run as a user would run it: pairs of models that differ
// in one known way, each difference reported once at its place with both
// values; files whose bytes differ but whose models do not; the tolerance;
// invalid and unreadable files; the arguments.
#include "pofinfo/support/fixtures.h"

#include "pofinfo/diff/diff.h"
#include "pofread/pofread.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

using namespace kft;
using namespace pft;

namespace {

struct DiffRun {
    int status = -1;
    std::string out, err;
};

// Runs the built pofinfo with `args` in a fresh folder that holds a.pof and
// b.pof (a file left empty is not written), named so in the arguments.
DiffRun run_diff(const std::vector<std::string>& args, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const TempFolder dir;
    if (!a.empty()) write_file(dir / "a.pof", a);
    if (!b.empty()) write_file(dir / "b.pof", b);
    std::string cmd = "cd " + shell_quote(dir.path().string()) + " && " + shell_quote(POFINFO_BINARY);
    for (const std::string& arg : args) cmd += " " + shell_quote(arg);
    cmd += " > .stdout 2> .stderr";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(dir / ".stdout"), read_text(dir / ".stderr")};
}

// ---- the models

const std::vector<uint8_t>& example() {
    static const std::vector<uint8_t> pof = example_pof();
    return pof;
}

const pofread::Model& example_model() {
    static const pofread::Model m = pofread::parse(example());
    return m;
}

float get_f32(const std::vector<uint8_t>& b, size_t offset) { return std::bit_cast<float>(get_i32(b, offset)); }
void put_f32(std::vector<uint8_t>& b, size_t offset, float v) { put_i32(b, offset, std::bit_cast<int32_t>(v)); }

size_t body_of(const std::vector<uint8_t>& pof, const std::string& id) { return nth_chunk(chunk_heads(pof), id).offset + 8; }

// File offset of point `i` of subobject `sub`: the points start where the
// point list's data offset says, each followed by its normals.
size_t point_offset(const pofread::Model& m, size_t sub, size_t i) {
    const pofread::Subobject& s = m.subobjects.at(sub);
    size_t at = s.data_offset + static_cast<size_t>(get_i32(example(), s.data_offset + 16));
    for (size_t k = 0; k < i; ++k) at += 12 * (size_t{1} + s.normal_counts.at(k));
    return at;
}

// The first textured polygon of the hull at least three sorting nodes deep.
const pofread::Op& deep_polygon() {
    for (const pofread::Op& op : example_model().subobjects.at(0).ops)
        if (op.id == 3 && op.depth >= 3) return op;
    throw std::runtime_error("the example has no textured polygon three nodes deep");
}

// `pof` with a chunk `id` of `body` inserted before its chunk number
// `before` (at the end when there is no such chunk).
std::vector<uint8_t> with_chunk(std::vector<uint8_t> pof, size_t before, const std::string& id,
                                const std::vector<uint8_t>& body) {
    const auto heads = chunk_heads(pof);
    const size_t at = before < heads.size() ? heads[before].offset : pof.size();
    Bytes chunk;
    chunk.text(id).i32(static_cast<int32_t>(body.size())).raw(body);
    pof.insert(pof.begin() + static_cast<ptrdiff_t>(at), chunk.data.begin(), chunk.data.end());
    return pof;
}

struct Pair {
    std::vector<uint8_t> a, b;
};

Pair point_moved(float by) {
    auto b = example();
    const size_t at = point_offset(example_model(), 0, 5) + 8; // z of point 5
    put_f32(b, at, get_f32(b, at) + by);
    return {example(), b};
}

Pair texture_renamed() {
    auto b = example();
    const size_t name = body_of(b, "TXTR") + 8; // after the count and the first name's length
    EXPECT_EQ(std::string(b.begin() + static_cast<ptrdiff_t>(name), b.begin() + static_cast<ptrdiff_t>(name) + 4), "hull");
    b[name + 3] = 'k';
    return {example(), b};
}

Pair deep_texture_changed() {
    auto b = example();
    const size_t texture = deep_polygon().offset + 40;
    EXPECT_EQ(get_i32(b, texture), 0);
    put_i32(b, texture, 1);
    return {example(), b};
}

Pair shield_neighbour_changed() {
    auto b = example();
    const size_t faces = body_of(b, "SHLD") + 4 + 12 * example_model().shield->vertices.size() + 4;
    const size_t neighbour = faces + 36 * 3 + 24 + 4; // face 3, its second neighbour
    EXPECT_EQ(get_i32(b, neighbour), 1);
    put_i32(b, neighbour, 7);
    return {example(), b};
}

Pair detail_list_changed() {
    auto b = example();
    const size_t list = body_of(b, "HDR2") + 36; // count, then the entries
    EXPECT_EQ(get_i32(b, list), 2);
    put_i32(b, list + 4, 1);
    put_i32(b, list + 8, 0);
    return {example(), b};
}

Pair header_radius_one_step() {
    auto b = example();
    const size_t radius = body_of(b, "HDR2");
    put_f32(b, radius, std::nextafter(get_f32(b, radius), 1e9f));
    return {example(), b};
}

// The header's radius made `value`: a valid file still, as the reader
// does not judge numbers.
Pair header_radius(float value) {
    auto b = example();
    put_f32(b, body_of(b, "HDR2"), value);
    return {example(), b};
}

Pair sorting_node_reserved_field() {
    auto b = example();
    const pofread::Subobject& hull = example_model().subobjects.at(0);
    const pofread::Op& root = hull.ops.at(1);
    EXPECT_EQ(root.id, 4);
    put_i32(b, root.offset + 32, 5);
    return {example(), b};
}

// The hull has 73 points: its normal counts are followed by 3 bytes of padding.
Pair point_list_padding() {
    auto b = example();
    const pofread::Subobject& hull = example_model().subobjects.at(0);
    EXPECT_EQ(hull.vertices.size(), 73u);
    b[hull.data_offset + 20 + 73 + 1] = 0xff;
    return {example(), b};
}

Pair info_changed() {
    auto b = example();
    b[body_of(b, "PINF")] = 'k'; // "Keelforge2 ..." -> "keelforge2 ..."
    return {example(), b};
}

Pair subobject_name_changed() {
    auto b = example();
    const pofread::Subobject& s = example_model().subobjects.at(1);
    const size_t name = s.chunk_offset + 8 + 60 + 4;
    b[name + 6] = '9'; // "detail1" -> "detail9"
    return {example(), b};
}

// A hull, and in the second scene also a small core inside it, which
// changes neither the model's radius nor its box.
Pair subobject_added() {
    CobBuilder one, two;
    int32_t hull = 0;
    for (CobBuilder* cob : {&one, &two}) {
        cob->grou("hull");
        hull = cob->last_id();
        cob->polh(cube(1.0f)).mat1(flat_material(0, 0.5f, 0.5f, 0.5f));
    }
    two.grou("core", {}, std::nullopt, hull).polh(cube(0.5f)).mat1(flat_material(0, 1, 0, 0));
    return {convert(one.end().bytes()), convert(two.end().bytes())};
}

// A textured cube, re-converted after an edit: its vertex 6 moved up, or a
// triangle added inside it.
std::vector<uint8_t> cube_scene(float lift, bool triangle_inside) {
    CobBuilder cob;
    cob.grou("hull");
    Polh o = cube(1.0f);
    o.vertices[6].z += lift;
    cob.polh(o).mat1(textured_material(0, "D:\\maps\\plate.bmp"));
    if (triangle_inside)
        cob.polh(triangle({0.2f, 0.2f, 0.2f}, {0.5f, 0.2f, 0.2f}, {0.2f, 0.5f, 0.2f})).mat1(textured_material(0, "D:\\maps\\plate.bmp"));
    return convert(cob.end().bytes());
}

Pair subobject_removed() {
    Pair p = subobject_added();
    return {p.b, p.a};
}

// One triangle, flat in the first scene and textured in the second.
Pair polygon_kind_changed() {
    auto scene = [](const Mat1& material) {
        return convert(CobBuilder().grou("wing").polh(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})).mat1(material).end().bytes());
    };
    return {scene(flat_material(0, 1, 0, 0)), scene(textured_material(0, "D:\\maps\\wing.bmp"))};
}

const std::vector<uint8_t> xtra_body = {1, 2, 3, 4};

Pair unknown_chunk_added() { return {example(), with_chunk(example(), 99, "XTRA", xtra_body)}; }

Pair unknown_chunk_removed() { return {with_chunk(example(), 2, "XTRA", xtra_body), example()}; }

Pair unknown_chunk_bytes_changed() {
    return {with_chunk(example(), 99, "XTRA", xtra_body), with_chunk(example(), 99, "XTRA", {1, 2, 9, 4})};
}

Pair long_unknown_chunk_bytes_changed() {
    std::vector<uint8_t> body(40);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i);
    auto other = body;
    other[20] = 0xff;
    return {with_chunk(example(), 99, "XTRA", body), with_chunk(example(), 99, "XTRA", other)};
}

Pair second_unknown_chunk_changed() {
    const auto once = with_chunk(example(), 99, "XTRA", xtra_body);
    return {with_chunk(once, 99, "XTRA", {5, 6}), with_chunk(once, 99, "XTRA", {5, 7})};
}

Pair unknown_chunks_reordered() {
    const auto a = with_chunk(with_chunk(example(), 99, "AAAA", xtra_body), 99, "BBBB", {5, 6});
    const auto b = with_chunk(with_chunk(example(), 99, "BBBB", {5, 6}), 99, "AAAA", xtra_body);
    return {a, b};
}

Pair unknown_chunk_moved() { return {with_chunk(example(), 1, "XTRA", xtra_body), with_chunk(example(), 99, "XTRA", xtra_body)}; }

// One flat triangle, without and with an empty texture chunk.
Pair empty_texture_chunk() {
    const auto a = convert(CobBuilder().grou("wing").polh(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})).mat1(flat_material(0, 1, 0, 0)).end().bytes());
    return {a, with_chunk(a, 0, "TXTR", {0, 0, 0, 0})};
}

// Two sorting nodes, the second in the front list of the first, each with a
// one-triangle back list: the same tree, with the first node's back list
// laid down before the second node's instead of after all of it.
Pair model_data_laid_out_otherwise() {
    const auto a = deep_tree_pof(2);
    auto b = a;
    const size_t data = pofread::parse(a).subobjects.at(0).data_offset;
    // In `a`: node 0 at 96, node 1 at 184, node 1's front leaf at 272, its
    // back leaf at 368, its three closing lists at 464; node 0's back leaf
    // at 488, its three closing lists at 584.
    std::copy(a.begin() + static_cast<ptrdiff_t>(data + 368), a.begin() + static_cast<ptrdiff_t>(data + 464),
              b.begin() + static_cast<ptrdiff_t>(data + 464)); // node 1's back leaf at 464
    std::copy(a.begin() + static_cast<ptrdiff_t>(data + 464), a.begin() + static_cast<ptrdiff_t>(data + 488),
              b.begin() + static_cast<ptrdiff_t>(data + 560)); // and its closing lists at 560
    put_i32(b, data + 96 + 40, 368 - 96);  // node 0's back leaf at 368
    const int32_t node1 = 184;
    put_i32(b, data + node1 + 40, 464 - node1);
    for (int32_t k = 0; k < 3; ++k) put_i32(b, data + static_cast<size_t>(node1 + 44 + 4 * k), 560 - node1 + 8 * k);
    return {a, b};
}

// ---- the table

// A pair and what `pofinfo --diff a.pof b.pof OPTIONS` prints for it.
struct PairCase {
    const char* name;
    Pair (*make)();
    std::vector<std::string> options;
    int status;
    std::string out; // all of standard output
};

const PairCase pair_cases[] = {
    {"Identical", [] { return Pair{example(), example()}; }, {}, 0, "identical\n"},
    // One change each, at its place, with both values.
    {"PointMoved", [] { return point_moved(0.5f); }, {}, 1,
     "subobject 0 / points: point 5 (-18, -8, 50) -> (-18, -8, 50.5)\n"
     "1 difference in 1 place\n"},
    {"TextureRenamed", texture_renamed, {}, 1,
     "textures: texture 0 \"hull\" -> \"hulk\"\n"
     "1 difference in 1 place\n"},
    {"PolygonTextureDeepInTree", deep_texture_changed, {}, 1,
     "subobject 0 / sortnorm @0xe7c / front / sortnorm @0xed4 / front / sortnorm @0xf2c / front / tmappoly @0xfa4: "
     "texture 0 -> 1\n"
     "1 difference in 1 place\n"},
    {"SubobjectAdded", subobject_added, {}, 1,
     "header: subobjects 1 -> 2\n"
     "subobject 1 added: \"core\", parent 0, 8 points, 6 polygons\n"
     "2 differences in 2 places\n"},
    {"SubobjectRemoved", subobject_removed, {}, 1,
     "header: subobjects 2 -> 1\n"
     "subobject 1 removed: \"core\", parent 0, 8 points, 6 polygons\n"
     "2 differences in 2 places\n"},
    // Scenes converted again after an edit: every place the edit reaches.
    {"VertexMovedInScene", [] { return Pair{cube_scene(0, false), cube_scene(0.25f, false)}; }, {}, 1,
     "header: radius 34.641018 -> 37.749172\n"
     "header: box (-20, -20, -20) to (20, 20, 20) -> (-20, -20, -20) to (20, 25, 20)\n"
     "subobject 0: radius 34.641018 -> 37.749172\n"
     "subobject 0: box (-20, -20, -20) to (20, 20, 20) -> (-20, -20, -20) to (20, 25, 20)\n"
     "subobject 0 / points: point 4 normal 0 (0, -1, 0) -> (-0.12403473, -0.99227786, -0)\n"
     "subobject 0 / points: point 5 normal 0 (0, -1, 0) -> (-0.12403473, -0.99227786, -0)\n"
     "subobject 0 / points: point 6 (-20, 20, 20) -> (-20, 25, 20)\n"
     "subobject 0 / points: point 6 normal 0 (0, -1, 0) -> (-0.12403473, -0.99227786, -0)\n"
     "subobject 0 / points: point 7 normal 0 (0, -1, 0) -> (-0.12403473, -0.99227786, -0)\n"
     "subobject 0 / sortnorm @0x19c: normal (1, 0, 0) -> (0, 1, 0)\n"
     "subobject 0 / sortnorm @0x19c: point (0, 0, 0) -> (0, 2.5, 0)\n"
     "subobject 0 / sortnorm @0x19c: box (-20, -20, -20) to (20, 20, 20) -> (-20, -20, -20) to (20, 25, 20)\n"
     "12 differences in 2 places\n"},
    // The new triangle's points make the point lists differ in length, so
    // their points are not compared; the opcodes after the longer point list
    // stand at other offsets, shown as first/second.
    {"TriangleAddedInScene", [] { return Pair{cube_scene(0, false), cube_scene(0, true)}; }, {}, 1,
     "subobject 0 / points: points 8 -> 11\n"
     "subobject 0 / sortnorm @0x19c/0x1e8 / back / boundbox @0x648/0x694: box (-20.001, -20.001, -20.001) to "
     "(-19.999, 20.001, 20.001) -> (-20, -20, -20) to (-4, 20, 20)\n"
     "subobject 0 / sortnorm @0x19c/0x1e8 / back: tmappoly @0x710 added: 3 corners, texture 0, points 8 9 10\n"
     "3 differences in 1 place\n"},
    {"ShieldNeighbourChanged", shield_neighbour_changed, {}, 1,
     "shield: face 3 neighbours 2 1 0 -> 2 7 0\n"
     "1 difference in 1 place\n"},
    {"DetailListChanged", detail_list_changed, {}, 1,
     "header: detail levels 0 1 -> 1 0\n"
     "1 difference in 1 place\n"},
    // An empty list is shown with what every mode of pofinfo takes in its place.
    {"DetailListEmptied", [] { return Pair{example(), without_detail_list(example())}; }, {}, 1,
     "header: detail levels 0 1 -> none (subobject 0 stands in as detail level 0)\n"
     "1 difference in 1 place\n"},
    {"HeaderRadiusOneStep", header_radius_one_step, {}, 1,
     // One step between floats is seen, and printed with the digits that show it.
     "header: radius 138.52075 -> 138.52077\n"
     "1 difference in 1 place\n"},
    {"SortingNodeReservedField", sorting_node_reserved_field, {}, 1,
     "subobject 0 / sortnorm @0xe7c: reserved 0 -> 5\n"
     "1 difference in 1 place\n"},
    {"InfoChanged", info_changed, {}, 1,
     "info: text \"Keelforge2 Version 0.01 10-23-99\\n\" -> \"keelforge2 Version 0.01 10-23-99\\n\"\n"
     "1 difference in 1 place\n"},
    {"SubobjectRenamed", subobject_name_changed, {}, 1,
     "subobject 1: name \"detail1\" -> \"detail9\"\n"
     "1 difference in 1 place\n"},
    {"PolygonKindChanged", polygon_kind_changed, {}, 1,
     "textures: texture 0 added: \"wing\"\n"
     "subobject 0: opcode @0x80 flatpoly: 3 corners, colour #ff0000, points 0 1 2 -> "
     "tmappoly: 3 corners, texture 0, points 0 1 2\n"
     "2 differences in 2 places\n"},
    {"UnknownChunkAdded", unknown_chunk_added, {}, 1,
     "unknown chunks: chunk \"XTRA\" added: 4 bytes: 01 02 03 04\n"
     "1 difference in 1 place\n"},
    {"UnknownChunkRemoved", unknown_chunk_removed, {}, 1,
     "unknown chunks: chunk \"XTRA\" removed: 4 bytes: 01 02 03 04\n"
     "1 difference in 1 place\n"},
    {"UnknownChunkBytesChanged", unknown_chunk_bytes_changed, {}, 1,
     "unknown chunks: chunk \"XTRA\" 4 bytes: 01 02 03 04 -> 4 bytes: 01 02 09 04\n"
     "1 difference in 1 place\n"},
    {"LongUnknownChunkBytesChanged", long_unknown_chunk_bytes_changed, {}, 1,
     "unknown chunks: chunk \"XTRA\" 40 bytes, at 20: 14 15 16 17 18 19 1a 1b ... -> "
     "40 bytes, at 20: ff 15 16 17 18 19 1a 1b ...\n"
     "1 difference in 1 place\n"},
    {"SecondUnknownChunkOfAnIdChanged", second_unknown_chunk_changed, {}, 1,
     "unknown chunks: chunk \"XTRA\" (#2) 2 bytes: 05 06 -> 2 bytes: 05 07\n"
     "1 difference in 1 place\n"},
    // Different bytes, the same model: said so, and why.
    {"UnknownChunksReordered", unknown_chunks_reordered, {}, 0,
     "identical in structure: the bytes differ only in the order of the unknown chunks\n"},
    {"UnknownChunkMoved", unknown_chunk_moved, {}, 0,
     "identical in structure: the bytes differ only in where the unknown chunks stand among the other chunks\n"},
    {"EmptyTextureChunk", empty_texture_chunk, {}, 0,
     "identical in structure: the bytes differ only in an empty texture chunk that only one file has\n"},
    {"PointListPadding", point_list_padding, {}, 0,
     "identical in structure: the bytes differ only in the padding after the normal counts of a point list\n"},
    {"ModelDataLaidOutOtherwise", model_data_laid_out_otherwise, {}, 0,
     "identical in structure: the bytes differ only in where the opcodes stand in the model data of subobject 0\n"},
    // The tolerance.
    {"PointMovedWithinTolerance", [] { return point_moved(0.001f); }, {"--tolerance", "0.01"}, 0,
     "identical in structure: the bytes differ only in 1 value within the tolerance of 0.01\n"},
    {"PointMovedBeyondTolerance", [] { return point_moved(0.001f); }, {"--tolerance", "0.0001"}, 1,
     "subobject 0 / points: point 5 (-18, -8, 50) -> (-18, -8, 50.001)\n"
     "1 difference in 1 place\n"},
    {"HeaderRadiusWithinTolerance", header_radius_one_step, {"--tolerance", "0.001"}, 0,
     "identical in structure: the bytes differ only in 1 value within the tolerance of 0.001\n"},
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class DiffPair : public ::testing::TestWithParam<PairCase> {};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The start of the text line of one difference of the JSON document, up
// to its values (which the JSON gives as data, see DiffJson).
std::string head_of(const nlohmann::json& d) {
    std::string line = d["path"].get<std::string>();
    if (!d["field"].get<std::string>().empty()) line += ": " + d["field"].get<std::string>();
    if (d["a"].is_null()) return line + " added: ";
    if (d["b"].is_null()) return line + " removed: ";
    return line + " ";
}

} // namespace

TEST_P(DiffPair, ReportsEachDifferenceOnceAtItsPlace) {
    const PairCase& c = GetParam();
    const Pair p = c.make();
    ASSERT_TRUE(pofread::parse(p.a).ok) << pofread::parse(p.a).problem;
    ASSERT_TRUE(pofread::parse(p.b).ok) << pofread::parse(p.b).problem;
    std::vector<std::string> args = {"--diff", "a.pof", "b.pof"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const DiffRun r = run_diff(args, p.a, p.b);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);

    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "a line twice:\n" << r.out;

    // The JSON form holds the same differences and summary.
    args.push_back("--json");
    const DiffRun j = run_diff(args, p.a, p.b);
    EXPECT_EQ(j.status, c.status);
    const nlohmann::json doc = nlohmann::json::parse(j.out);
    EXPECT_EQ(doc["a"], "a.pof");
    EXPECT_EQ(doc["b"], "b.pof");
    EXPECT_EQ(doc["identical"], c.status == 0);
    EXPECT_EQ(doc["same_bytes"], p.a == p.b);
    EXPECT_EQ(doc["summary"], lines.back());
    ASSERT_EQ(doc["differences"].size(), lines.size() - 1);
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const nlohmann::json& d = doc["differences"][k];
        EXPECT_TRUE(lines[k].starts_with(head_of(d))) << lines[k] << "\n" << d;
        EXPECT_TRUE(d["path"].get<std::string>().starts_with(d["place"].get<std::string>())) << d;
        EXPECT_FALSE(d["a"].is_null() && d["b"].is_null()) << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, DiffPair, ::testing::ValuesIn(pair_cases),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

// With --json the values are data a script can compare: numbers as
// numbers, points and vectors as [x, y, z], boxes as [[min], [max]], lists
// as arrays, names and texts as strings, a thing in one file only as an
// object of its fields; the text stays as it was (DiffPair).
struct JsonValues {
    const char* name;
    Pair (*make)();
    std::string field; // the first difference with this field
    std::string a, b;  // its values as JSON text
};

const JsonValues json_values[] = {
    {"PointAsArray", [] { return point_moved(0.5f); }, "point 5", "[-18, -8, 50]", "[-18, -8, 50.5]"},
    {"NameAsString", texture_renamed, "texture 0", R"("hull")", R"("hulk")"},
    {"IntegerAsNumber", subobject_added, "subobjects", "1", "2"},
    {"SubobjectAsObject", subobject_added, "", "null", R"({"name": "core", "parent": 0, "points": 8, "polygons": 6})"},
    {"DetailListAsArray", detail_list_changed, "detail levels", "[0, 1]", "[1, 0]"},
    {"EmptyDetailList", [] { return Pair{example(), without_detail_list(example())}; }, "detail levels", "[0, 1]", "[]"},
    // The shortest decimal that gives the float back, as the text shows it.
    {"FloatAsShortestNumber", header_radius_one_step, "radius", "138.52075", "138.52077"},
    {"BoxAsTwoPoints", [] { return Pair{cube_scene(0, false), cube_scene(0.25f, false)}; }, "box",
     "[[-20, -20, -20], [20, 20, 20]]", "[[-20, -20, -20], [20, 25, 20]]"},
    {"NormalAsArray", [] { return Pair{cube_scene(0, false), cube_scene(0.25f, false)}; }, "point 4 normal 0", "[0, -1, 0]",
     "[-0.12403473, -0.99227786, -0]"},
    {"AddedOpcodeAsObject", [] { return Pair{cube_scene(0, false), cube_scene(0, true)}; }, "tmappoly @0x710", "null",
     R"({"opcode": "tmappoly", "corners": 3, "texture": 0, "points": [8, 9, 10]})"},
    {"OpcodeKindsAsObjects", polygon_kind_changed, "opcode @0x80",
     R"({"opcode": "flatpoly", "corners": 3, "colour": 255, "points": [0, 1, 2]})",
     R"({"opcode": "tmappoly", "corners": 3, "texture": 0, "points": [0, 1, 2]})"},
    {"NeighboursAsArray", shield_neighbour_changed, "face 3 neighbours", "[2, 1, 0]", "[2, 7, 0]"},
    {"TextAsString", info_changed, "text", R"("Keelforge2 Version 0.01 10-23-99\n")", R"("keelforge2 Version 0.01 10-23-99\n")"},
    {"ChunkBytesAsNumbers", long_unknown_chunk_bytes_changed, R"(chunk "XTRA")",
     R"({"size": 40, "at": 20, "bytes": [20, 21, 22, 23, 24, 25, 26, 27]})",
     R"({"size": 40, "at": 20, "bytes": [255, 21, 22, 23, 24, 25, 26, 27]})"},
    {"AddedChunkAsObject", unknown_chunk_added, R"(chunk "XTRA")", "null", R"({"size": 4, "at": 0, "bytes": [1, 2, 3, 4]})"},
    {"DeepFieldAsNumber", deep_texture_changed, "texture", "0", "1"},
    // JSON has no number for these.
    {"NotANumberAsString", [] { return header_radius(std::nanf("")); }, "radius", "138.52075", R"("nan")"},
    {"InfinityAsString", [] { return header_radius(-INFINITY); }, "radius", "138.52075", R"("-inf")"},
};

void PrintTo(const JsonValues& c, std::ostream* os) { *os << c.name; }

class DiffJson : public ::testing::TestWithParam<JsonValues> {};

} // namespace

TEST_P(DiffJson, ValuesAreData) {
    const JsonValues& c = GetParam();
    const Pair p = c.make();
    const DiffRun r = run_diff({"--diff", "a.pof", "b.pof", "--json"}, p.a, p.b);
    EXPECT_EQ(r.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    const auto& list = doc["differences"];
    const auto found = std::find_if(list.begin(), list.end(), [&](const nlohmann::json& d) { return d["field"] == c.field; });
    ASSERT_NE(found, list.end()) << r.out;
    EXPECT_EQ((*found)["a"], nlohmann::json::parse(c.a)) << *found;
    EXPECT_EQ((*found)["b"], nlohmann::json::parse(c.b)) << *found;
}

INSTANTIATE_TEST_SUITE_P(Values, DiffJson, ::testing::ValuesIn(json_values),
                         [](const auto& p) { return std::string(p.param.name); });


// A difference at the bottom of a tree far deeper than any real model's:
// its path names every sorting node on the way, and nothing else is
// reported. (A walk that kept a copy of its path for every list would need
// gigabytes here.)
TEST(Diff, PathThroughADeepTree) {
    constexpr int depth = 5000;
    const auto a = deep_tree_pof(depth);
    auto b = a;
    const size_t data = pofread::parse(a).subobjects.at(0).data_offset;
    // The nodes follow the point list (96 bytes), 88 bytes each with their
    // own list's OP_EOF; then the innermost front list: a box, a triangle.
    const size_t triangle = 96 + 88 * static_cast<size_t>(depth) + 32;
    put_i32(b, data + triangle + 40, 0x0000ff);
    std::string path = "subobject 0";
    char step[48];
    for (size_t k = 0; k < depth; ++k) {
        std::snprintf(step, sizeof step, " / sortnorm @0x%zx / front", 96 + 88 * k);
        path += step;
    }
    const DiffRun r = run_diff({"--diff", "a.pof", "b.pof"}, a, b);
    EXPECT_EQ(r.status, 1);
    char tail[64];
    std::snprintf(tail, sizeof tail, " / flatpoly @0x%zx: colour #00ff00 -> #ff0000\n", triangle);
    EXPECT_EQ(r.out, path + tail + "1 difference in 1 place\n");
}

// The real scenes, each converted twice: the same model, to the byte.
TEST(Diff, RealScenesConvertedTwiceAreIdentical) {
    for (const char* name : REAL_SCENES) {
        const auto scene = read_real_scene(std::string(name) + ".cob");
        const auto first = convert(scene), second = convert(scene);
        ASSERT_FALSE(first.empty()) << name;
        const DiffRun r = run_diff({"--diff", "a.pof", "b.pof"}, first, second);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "identical\n") << name;
        const DiffRun self = run_diff({"--diff", "a.pof", "a.pof", "--json"}, first, {});
        EXPECT_EQ(self.status, 0) << name;
        EXPECT_EQ(nlohmann::json::parse(self.out)["identical"], true) << name;
    }
}

namespace {

std::vector<uint8_t> damaged(std::vector<uint8_t> pof) {
    put_i32(pof, 4, 7); // the version
    return pof;
}

// A comparison that cannot be made: one line on standard output naming the
// file (or one JSON document), status 2.
struct Failure {
    const char* name;
    std::vector<std::string> args;
    bool a_damaged, b_damaged; // otherwise the example; b.pof is not written when b is "missing"
    bool b_missing;
    std::string out;
};

const Failure failures[] = {
    {"SecondInvalid", {"--diff", "a.pof", "b.pof"}, false, true, false,
     "pofinfo: b.pof: invalid: at byte 4 (0x4): format version 7, expected 2116\n"},
    {"FirstInvalid", {"--diff", "a.pof", "b.pof"}, true, false, false,
     "pofinfo: a.pof: invalid: at byte 4 (0x4): format version 7, expected 2116\n"},
    {"BothInvalidNamesTheFirst", {"--diff", "a.pof", "b.pof"}, true, true, false,
     "pofinfo: a.pof: invalid: at byte 4 (0x4): format version 7, expected 2116\n"},
    {"SecondMissing", {"--diff", "a.pof", "b.pof"}, false, false, true,
     "pofinfo: cannot read b.pof: No such file or directory\n"},
    {"FolderAsFile", {"--diff", ".", "a.pof"}, false, false, false, "pofinfo: cannot read .: Is a directory\n"},
    {"SecondInvalidAsJson", {"--json", "--diff", "a.pof", "b.pof"}, false, true, false,
     R"({"a":"a.pof","b":"b.pof","error":"b.pof: invalid: at byte 4 (0x4): format version 7, expected 2116"})"},
    {"SecondMissingAsJson", {"--diff", "a.pof", "b.pof", "--json"}, false, false, true,
     R"({"a":"a.pof","b":"b.pof","error":"cannot read b.pof: No such file or directory"})"},
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class DiffFailure : public ::testing::TestWithParam<Failure> {};

} // namespace

TEST_P(DiffFailure, NamesTheFileWithStatusTwo) {
    const Failure& c = GetParam();
    const auto a = c.a_damaged ? damaged(example()) : example();
    const auto b = c.b_missing ? std::vector<uint8_t>{} : c.b_damaged ? damaged(example()) : example();
    const DiffRun r = run_diff(c.args, a, b);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    if (c.out.starts_with("{"))
        EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(c.out)) << r.out;
    else
        EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Files, DiffFailure, ::testing::ValuesIn(failures),
                         [](const auto& p) { return std::string(p.param.name); });

namespace {

const std::string& usage = pft::usage_lines;

struct DiffUsage {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

const DiffUsage diff_usage_errors[] = {
    {"OneFile", {"--diff", "a.pof"}, "--diff needs two files, 1 given"},
    {"NoFile", {"--diff"}, "--diff needs two files, 0 given"},
    {"ThreeFiles", {"a.pof", "--diff", "b.pof", "a.pof"}, "--diff needs two files, 3 given"},
    {"DiffTwice", {"--diff", "a.pof", "b.pof", "--diff"}, "--diff given twice"},
    {"WithTree", {"--diff", "a.pof", "b.pof", "--tree"}, "--diff cannot be combined with --tree, --png, --gltf or --obj"},
    {"WithPng", {"--png", "x.png", "--diff", "a.pof", "b.pof"}, "--diff cannot be combined with --tree, --png, --gltf or --obj"},
    {"JsonTwice", {"--json", "--diff", "a.pof", "b.pof", "--json"}, "only one of --tree, --json, --png, --gltf and --obj can be given"},
    {"ToleranceWithoutDiff", {"--tolerance", "0.1", "a.pof"}, "--tolerance is only for --diff"},
    {"ToleranceWithoutValue", {"--diff", "a.pof", "b.pof", "--tolerance"}, "--tolerance needs a number"},
    {"NegativeTolerance", {"--diff", "a.pof", "b.pof", "--tolerance", "-1"}, "--tolerance needs a non-negative number, not -1"},
    {"ToleranceNotANumber", {"--diff", "a.pof", "b.pof", "--tolerance", "b.pof"},
     "--tolerance needs a non-negative number, not b.pof"},
    {"ToleranceWithTrailingText", {"--diff", "a.pof", "b.pof", "--tolerance", "0.1mm"},
     "--tolerance needs a non-negative number, not 0.1mm"},
    {"InfiniteTolerance", {"--diff", "a.pof", "b.pof", "--tolerance", "inf"}, "--tolerance needs a non-negative number, not inf"},
    {"NanTolerance", {"--diff", "a.pof", "b.pof", "--tolerance", "nan"}, "--tolerance needs a non-negative number, not nan"},
    {"EmptyTolerance", {"--diff", "a.pof", "b.pof", "--tolerance", ""}, "--tolerance needs a non-negative number, not "},
    {"ToleranceTwice", {"--diff", "a.pof", "b.pof", "--tolerance", "1", "--tolerance", "2"}, "--tolerance given twice"},
    {"TwoFilesWithoutDiff", {"a.pof", "b.pof"}, "more than one file: a.pof, b.pof"},
};

void PrintTo(const DiffUsage& c, std::ostream* os) { *os << c.name; }

class DiffUsageError : public ::testing::TestWithParam<DiffUsage> {};

} // namespace

TEST_P(DiffUsageError, GoesToStandardErrorWithStatusTwo) {
    const DiffRun r = run_diff(GetParam().args, example(), example());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pofinfo: " + GetParam().reason + "\n" + usage);
}

INSTANTIATE_TEST_SUITE_P(Calls, DiffUsageError, ::testing::ValuesIn(diff_usage_errors),
                         [](const auto& p) { return std::string(p.param.name); });

// The options may stand anywhere, as in the other modes; "--" ends them.
TEST(Diff, OptionsInAnyPosition) {
    const Pair p = point_moved(0.001f);
    const std::string moved = "subobject 0 / points: point 5 (-18, -8, 50) -> (-18, -8, 50.001)\n1 difference in 1 place\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"a.pof", "--diff", "b.pof"},
                                                                  {"a.pof", "b.pof", "--diff"},
                                                                  {"--diff", "--", "a.pof", "b.pof"},
                                                                  {"--tolerance", "0", "a.pof", "b.pof", "--diff"}}) {
        const DiffRun r = run_diff(args, p.a, p.b);
        EXPECT_EQ(r.status, 1) << args[0] << r.err;
        EXPECT_EQ(r.out, moved);
    }
    const DiffRun j = run_diff({"a.pof", "--json", "--tolerance", "0.01", "b.pof", "--diff"}, p.a, p.b);
    EXPECT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(nlohmann::json::parse(j.out)["identical"], true);
}

TEST(Diff, HelpDescribesIt) {
    const DiffRun r = run_diff({"--help"}, {}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with(usage)) << r.out;
    for (const char* part : {"--diff A B", "--tolerance X", "N differences in M places"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

namespace {

pofinfo::Comparison compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const pofread::Model& ma,
                            const pofread::Model& mb, std::optional<double> tolerance = std::nullopt) {
    return pofinfo::compare_models({ma, a}, {mb, b}, tolerance);
}

std::multiset<std::string> places_of(const pofinfo::Comparison& c) {
    std::multiset<std::string> places;
    for (const pofinfo::Difference& d : c.differences) places.insert(d.place);
    return places;
}

} // namespace

// Random changes to valid files that leave them valid: every model equals
// itself; a comparison reports nothing twice, says "identical" exactly when
// nothing differs, and finds as many differences each way round.
TEST(Diff, DamagedModelsAgainstTheirOriginals) {
    const std::vector<uint8_t> bases[] = {example(), convert(rich_scene()), deep_tree_pof(30),
                                          convert(read_real_scene("spider_4_3.cob"))};
    std::vector<pofread::Model> models;
    for (const auto& base : bases) models.push_back(pofread::parse(base));
    std::mt19937 rng(20270321);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int compared = 0;
    for (int round = 0; round < 2000; ++round) {
        const size_t base = pick(std::size(bases));
        const std::vector<uint8_t>& a = bases[base];
        const pofread::Model& ma = models[base];
        ASSERT_TRUE(ma.ok);
        std::vector<uint8_t> b = a;
        for (size_t n = 1 + pick(3); n-- > 0;) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        const pofread::Model mb = pofread::parse(b);
        if (!mb.ok) continue;
        ++compared;
        SCOPED_TRACE("round " + std::to_string(round));

        const pofinfo::Comparison self = compare(b, b, mb, mb);
        EXPECT_EQ(self.summary, "identical");
        EXPECT_TRUE(self.differences.empty());

        const pofinfo::Comparison there = compare(a, b, ma, mb), back = compare(b, a, mb, ma);
        std::set<std::string> lines;
        for (const pofinfo::Difference& d : there.differences) {
            EXPECT_TRUE(lines.insert(pofinfo::difference_line(d)).second) << pofinfo::difference_line(d);
            EXPECT_TRUE(d.a || d.b);
        }
        EXPECT_EQ(places_of(there), places_of(back));
        EXPECT_EQ(there.same_bytes, a == b);
        // A changed byte that changes nothing in the model is explained:
        // the comparison misses no content.
        if (there.differences.empty())
            EXPECT_TRUE(there.summary == "identical" || (there.summary.starts_with("identical in structure: ") &&
                                                         there.summary.find("hold nothing") == std::string::npos))
                << there.summary;
        else
            EXPECT_TRUE(there.summary.find(" in ") != std::string::npos) << there.summary;
        EXPECT_TRUE(nlohmann::json::accept(pofinfo::comparison_json(there, "a.pof", "b.pof")));
        // Any tolerance takes away differences, never adds them.
        EXPECT_LE(compare(a, b, ma, mb, 1.0).differences.size(), there.differences.size());
    }
    EXPECT_GT(compared, 500);
}
