// The OBJ export read back line by line: one object and group per subobject
// of detail level 0, each material's triangles after its usemtl, every
// position (in model space), normal and texture coordinate against the POF
// file, and a material file with each material's colour or image.
#include "pofinfo/support/export_fixtures.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/export/export.h"
#include "pofinfo/preview/preview_parts.h"
#include "support/export_scenes.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace pft;

namespace {

struct ObjCorner {
    size_t v = 0, vt = 0, vn = 0; // 1-based; vt 0 when absent
};

// The faces of one object in one material.
struct ObjPart {
    std::string object, material;
    std::vector<std::array<ObjCorner, 3>> faces;
};

struct ObjFile {
    std::string mtllib;
    std::vector<std::string> objects, groups;
    std::vector<kf::vec3> v, vn;
    std::vector<std::array<float, 2>> vt;
    std::vector<ObjPart> parts;
    size_t faces = 0;
    std::string problem; // the first line that is not as expected
};

ObjCorner read_corner(const std::string& word, std::string& problem) {
    ObjCorner c;
    const size_t a = word.find('/'), b = word.find('/', a + 1);
    if (a == std::string::npos || b == std::string::npos) {
        problem = "corner without normal: " + word;
        return c;
    }
    c.v = std::stoul(word.substr(0, a));
    if (b > a + 1) c.vt = std::stoul(word.substr(a + 1, b - a - 1));
    c.vn = std::stoul(word.substr(b + 1));
    return c;
}

ObjFile read_obj(const std::string& text) {
    ObjFile f;
    std::istringstream in(text);
    std::string line, object;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind.empty() || kind[0] == '#') continue;
        if (kind == "mtllib") words >> f.mtllib;
        else if (kind == "o") {
            words >> object;
            f.objects.push_back(object);
        } else if (kind == "g") {
            std::string g;
            words >> g;
            f.groups.push_back(g);
        } else if (kind == "v" || kind == "vn") {
            kf::vec3 p;
            words >> p.x >> p.y >> p.z;
            (kind == "v" ? f.v : f.vn).push_back(p);
        } else if (kind == "vt") {
            std::array<float, 2> t{};
            words >> t[0] >> t[1];
            f.vt.push_back(t);
        } else if (kind == "usemtl") {
            ObjPart part;
            part.object = object;
            words >> part.material;
            f.parts.push_back(part);
        } else if (kind == "f") {
            std::vector<std::string> corners;
            for (std::string w; words >> w;) corners.push_back(w);
            if (corners.size() != 3 || f.parts.empty() || f.parts.back().object != object) {
                if (f.problem.empty()) f.problem = "unexpected face line: " + line;
                continue;
            }
            std::array<ObjCorner, 3> face;
            for (size_t k = 0; k < 3; ++k) face[k] = read_corner(corners[k], f.problem);
            f.parts.back().faces.push_back(face);
            ++f.faces;
        } else if (f.problem.empty()) {
            f.problem = "unexpected line: " + line;
        }
    }
    return f;
}

struct MtlEntry {
    std::array<double, 3> kd{-1, -1, -1};
    std::string map;
};

std::map<std::string, MtlEntry> read_mtl(const std::string& text, std::string& problem) {
    std::map<std::string, MtlEntry> out;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "newmtl") {
            words >> current;
            if (out.count(current)) problem = "two materials named " + current;
            out[current];
        } else if (kind == "Kd") {
            auto& kd = out[current].kd;
            words >> kd[0] >> kd[1] >> kd[2];
        } else if (kind == "map_Kd") {
            words >> out[current].map;
        }
    }
    return out;
}

class ObjExport : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(ObjExport, MatchesThePofFile) {
    const pofread::Model m = pofread::parse(export_model(GetParam()).pof);
    ASSERT_TRUE(m.ok) << m.problem;
    const kft::TempFolder dir;
    std::filesystem::create_directories(dir / "textures");
    for (const kft::TextureFile& t : kft::export_texture_files()) kft::write_file(dir / ("textures/" + t.name), t.bytes);
    // The image each texture gets: the png, the jpeg, or for "plate" the tga
    // (its .png holds no PNG).
    const std::map<std::string, std::string> images = {
        {"metal", "textures/metal.png"}, {"glass", "textures/glass.JPG"}, {"plate", "textures/plate.tga"}};

    for (const bool textures : {false, true}) {
        SCOPED_TRACE(textures ? "with textures" : "without textures");
        pofinfo::ExportSummary summary;
        const std::string error = pft::failure_of(
            [&] { pofinfo::export_obj(m, dir / "model.obj", textures ? dir / "textures" : "", summary); });
        if (detail0_triangles(m) == 0) {
            // An OBJ without a triangle is refused, and neither file is written.
            EXPECT_EQ(error, "cannot export to " + dir / "model.obj" + ": detail level 0 has no triangles");
            EXPECT_FALSE(std::filesystem::exists(dir / "model.obj"));
            EXPECT_FALSE(std::filesystem::exists(dir / "model.mtl"));
            continue;
        }
        ASSERT_EQ(error, "");
        const ObjFile obj = read_obj(kft::read_text(dir / "model.obj"));
        ASSERT_EQ(obj.problem, "");
        EXPECT_EQ(obj.mtllib, "model.mtl");
        std::string problem;
        const auto mtl = read_mtl(kft::read_text(dir / "model.mtl"), problem);
        EXPECT_EQ(problem, "");

        // One object and one group per subobject of detail level 0, in file order.
        // (A subobject without a name is named by its number.)
        const std::vector<bool> in0 = detail0_subobjects(m);
        std::vector<std::string> names(m.subobjects.size());
        std::vector<std::string> objects;
        for (size_t i = 0; i < m.subobjects.size(); ++i) {
            names[i] = m.subobjects[i].name.empty() ? "subobject_" + std::to_string(i) : m.subobjects[i].name;
            if (in0[i]) objects.push_back(names[i]);
        }
        EXPECT_EQ(obj.objects, objects);
        EXPECT_EQ(obj.groups, objects);
        EXPECT_EQ(summary.nodes, objects.size());
        EXPECT_EQ(summary.primitives, obj.parts.size());
        EXPECT_EQ(summary.triangles, obj.faces);
        EXPECT_EQ(obj.v.size(), obj.vn.size()); // each vertex with its normal

        const auto offsets = model_offsets(m);
        std::set<std::string> used;
        for (size_t i = 0; i < m.subobjects.size(); ++i) {
            if (!in0[i]) continue;
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + m.subobjects[i].name);
            const auto expected = expected_triangles(m, i);
            std::set<std::string> materials;
            for (const ObjPart& part : obj.parts) {
                if (part.object != names[i]) continue;
                SCOPED_TRACE("material " + part.material);
                EXPECT_TRUE(materials.insert(part.material).second) << "the material's faces are not in one part";
                used.insert(part.material);
                ASSERT_TRUE(expected.count(part.material));
                const auto& want = expected.at(part.material);
                ASSERT_EQ(part.faces.size(), want.size());
                const bool textured = textured_material(m, part.material);
                for (size_t t = 0; t < want.size(); ++t)
                    for (size_t k = 0; k < 3; ++k) {
                        const ObjCorner& c = part.faces[t][k];
                        ASSERT_TRUE(c.v >= 1 && c.v <= obj.v.size() && c.vn >= 1 && c.vn <= obj.vn.size());
                        const ExpectedCorner& e = want[t].corner[k];
                        // Model space: the subobject's vertex moved by its chain of offsets.
                        const kf::vec3 at{static_cast<float>(e.position.x - offsets[i][0]),
                                          static_cast<float>(e.position.y + offsets[i][1]),
                                          static_cast<float>(e.position.z + offsets[i][2])};
                        const kf::vec3 got = obj.v[c.v - 1];
                        EXPECT_TRUE(got.x == at.x && got.y == at.y && got.z == at.z)
                            << "triangle " << t << " corner " << k << ": (" << got.x << ", " << got.y << ", " << got.z
                            << ") against (" << at.x << ", " << at.y << ", " << at.z << ")";
                        const kf::vec3 n = obj.vn[c.vn - 1];
                        if (e.normal.x != 0 || e.normal.y != 0 || e.normal.z != 0) {
                            EXPECT_NEAR(n.x, e.normal.x, 1e-6);
                            EXPECT_NEAR(n.y, e.normal.y, 1e-6);
                            EXPECT_NEAR(n.z, e.normal.z, 1e-6);
                        }
                        ASSERT_EQ(c.vt != 0, textured);
                        if (textured) {
                            ASSERT_LE(c.vt, obj.vt.size());
                            // OBJ counts v from the image's bottom.
                            EXPECT_EQ(obj.vt[c.vt - 1][0], e.u);
                            EXPECT_EQ(obj.vt[c.vt - 1][1], static_cast<float>(1.0 - e.v));
                        }
                    }
                // Counter-clockwise towards the polygon's normal, as in the glTF.
                for (size_t t = 0; t < want.size(); ++t) {
                    const kf::vec3 a = obj.v[part.faces[t][0].v - 1], b = obj.v[part.faces[t][1].v - 1],
                                   c = obj.v[part.faces[t][2].v - 1];
                    // Moved into model space, a triangle's corners are rounded anew:
                    // one of nearly no area may turn over.
                    const double area = double_area(a, b, c), w = winding(a, b, c, want[t].polygon_normal);
                    if (std::fabs(w) > 1e-4 * area) {
                        EXPECT_GT(w, 0) << "triangle " << t;
                    }
                }
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_EQ(materials.size(), expected.size());
        }

        // The material file: every material used, with its colour or image.
        for (const std::string& name : used) {
            SCOPED_TRACE("material " + name);
            ASSERT_TRUE(mtl.count(name));
            const MtlEntry& e = mtl.at(name);
            if (name.starts_with("colour_")) {
                const auto c = static_cast<uint32_t>(std::stoul(name.substr(7), nullptr, 16));
                EXPECT_NEAR(e.kd[0], (c >> 16 & 0xff) / 255.0, 1e-6);
                EXPECT_NEAR(e.kd[1], (c >> 8 & 0xff) / 255.0, 1e-6);
                EXPECT_NEAR(e.kd[2], (c & 0xff) / 255.0, 1e-6);
                EXPECT_EQ(e.map, "");
                continue;
            }
            std::string base = name;
            for (char& ch : base) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            bool named = false;
            int32_t number = -1;
            for (size_t t = 0; t < m.textures.size(); ++t)
                if (m.textures[t] == name) named = true, number = static_cast<int32_t>(t);
            if (!named) number = std::stoi(name.substr(8)); // texture_N
            if (textures && named && images.count(base)) {
                EXPECT_EQ(e.map, images.at(base));
                EXPECT_EQ(e.kd, (std::array<double, 3>{1, 1, 1}));
            } else {
                EXPECT_EQ(e.map, "");
                const pofinfo::preview::Rgb c = pofinfo::preview::texture_colour(number);
                EXPECT_NEAR(e.kd[0], c.r, 1e-6);
                EXPECT_NEAR(e.kd[1], c.g, 1e-6);
                EXPECT_NEAR(e.kd[2], c.b, 1e-6);
            }
        }
        EXPECT_EQ(mtl.size(), used.size()) << "materials that detail level 0 does not use";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ObjExport,
                         ::testing::Values("example", "dwarf", "molecule", "spider_4_3", "spider_6_6", "flat_faceted",
                                           "textured_smooth", "hierarchy", "levels", "rich", "no_subobjects",
                                           "empty_group", "shield_without_faces", "no_detail_list",
                                           "debris_on_hull", "bare_hull_with_child", "bare_hull"),
                         [](const auto& p) { return p.param; });
