// The OBJ export read back line by line: one object and group per subobject
// of detail level 0, each material's triangles after its usemtl, every
// position (in model space), normal and texture coordinate against the POF
// file, and a material file with each material's colour or image. Each model
// is exported once with and once without texture images, and each test
// checks one aspect of those files.
#include "pofinfo/support/export_fixtures.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/export/export.h"
#include "pofinfo/preview/preview_parts.h"
#include "support/export_scenes.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Each subobject's name in the OBJ: its own, or "subobject_N" for one
// without a name.
std::vector<std::string> object_names(const pofread::Model& m) {
    std::vector<std::string> names(m.subobjects.size());
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        names[i] = m.subobjects[i].name.empty() ? "subobject_" + std::to_string(i) : m.subobjects[i].name;
    return names;
}

// One export of a model, with or without texture images: what the export
// said and left, and both files read back right after they were written.
struct ObjExportRun {
    bool textures = false;
    std::string obj_path;
    std::string error;                       // what the export threw, or empty
    bool left_obj = false, left_mtl = false; // whether the files existed after the export
    pofinfo::ExportSummary summary;
    ObjFile obj;
    std::map<std::string, MtlEntry> mtl;
    std::string mtl_problem;
};

// A model exported with and without texture images.
struct ObjExports {
    pofread::Model m;
    std::vector<ObjExportRun> runs; // without textures, then with
};

ObjExports export_both(const std::string& name) {
    ObjExports x;
    x.m = pofread::parse(export_model(name).pof);
    if (!x.m.ok) return x; // the fixture reports it
    const kft::TempFolder dir;
    std::filesystem::create_directories(dir / "textures");
    for (const kft::TextureFile& t : kft::export_texture_files()) kft::write_file(dir / ("textures/" + t.name), t.bytes);
    // Each file is read back before the next run writes over it.
    for (const bool textures : {false, true}) {
        ObjExportRun r;
        r.textures = textures;
        r.obj_path = dir / "model.obj";
        r.error = pft::failure_of(
            [&] { pofinfo::export_obj(x.m, r.obj_path, textures ? dir / "textures" : "", r.summary); });
        r.left_obj = std::filesystem::exists(dir / "model.obj");
        r.left_mtl = std::filesystem::exists(dir / "model.mtl");
        if (r.error.empty()) {
            r.obj = read_obj(kft::read_text(dir / "model.obj"));
            r.mtl = read_mtl(kft::read_text(dir / "model.mtl"), r.mtl_problem);
        }
        x.runs.push_back(std::move(r));
    }
    return x;
}

// Each model is exported once per test program, whichever aspect asks first.
const ObjExports& obj_exports(const std::string& name) {
    static std::map<std::string, ObjExports> made;
    if (const auto found = made.find(name); found != made.end()) return found->second;
    return made.emplace(name, export_both(name)).first->second;
}

const char* run_name(const ObjExportRun& r) { return r.textures ? "with textures" : "without textures"; }

// The export of the model named by the parameter, with and without texture
// images; each test checks one aspect of the files.
class ObjExport : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        x_ = &obj_exports(GetParam());
        ASSERT_TRUE(x_->m.ok) << x_->m.problem;
    }

    const ObjExports& exports() const { return *x_; }
    const pofread::Model& model() const { return x_->m; }

    // An OBJ without a triangle is refused, and neither file is written
    // (ObjExport.Written checks that).
    bool refused() const { return detail0_triangles(x_->m) == 0; }

    // The runs that wrote both files in a form that reads back. One that
    // should have fails the test here (ObjExport.Written says why).
    std::vector<const ObjExportRun*> written() const {
        std::vector<const ObjExportRun*> out;
        for (const ObjExportRun& r : x_->runs) {
            if (r.error.empty() && r.obj.problem.empty())
                out.push_back(&r);
            else
                ADD_FAILURE() << run_name(r) << ": the OBJ was not written or does not read back: " << r.error
                              << r.obj.problem;
        }
        return out;
    }

private:
    const ObjExports* x_ = nullptr;
};

const char* const no_file = "detail level 0 has no triangles: no file is written";

} // namespace

// A model whose detail level 0 has triangles is written, with and without
// textures, as an OBJ that names its material file and a material file that
// reads back; one without is refused, and neither file is written.
TEST_P(ObjExport, Written) {
    for (const ObjExportRun& r : exports().runs) {
        SCOPED_TRACE(run_name(r));
        if (refused()) {
            EXPECT_EQ(r.error, "cannot export to " + r.obj_path + ": detail level 0 has no triangles");
            EXPECT_FALSE(r.left_obj);
            EXPECT_FALSE(r.left_mtl);
            continue;
        }
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.obj.problem, "");
        EXPECT_EQ(r.obj.mtllib, "model.mtl");
        EXPECT_EQ(r.mtl_problem, "");
    }
}

// One object and one group per subobject of detail level 0, in file order.
// (A subobject without a name is named by its number.)
TEST_P(ObjExport, Objects) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const std::vector<bool> in0 = detail0_subobjects(m);
    const std::vector<std::string> names = object_names(m);
    std::vector<std::string> objects;
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        if (in0[i]) objects.push_back(names[i]);
    for (const ObjExportRun* r : written()) {
        SCOPED_TRACE(run_name(*r));
        EXPECT_EQ(r->obj.objects, objects);
        EXPECT_EQ(r->obj.groups, objects);
    }
}

// What pofinfo says it wrote is what the file holds.
TEST_P(ObjExport, Summary) {
    if (refused()) GTEST_SKIP() << no_file;
    const std::vector<bool> in0 = detail0_subobjects(model());
    const auto objects = static_cast<size_t>(std::count(in0.begin(), in0.end(), true));
    for (const ObjExportRun* r : written()) {
        SCOPED_TRACE(run_name(*r));
        EXPECT_EQ(r->summary.nodes, objects);
        EXPECT_EQ(r->summary.primitives, r->obj.parts.size());
        EXPECT_EQ(r->summary.triangles, r->obj.faces);
    }
}

// Each subobject's triangles of one material after one usemtl, in polygon
// order; every corner's position (in model space), normal and texture
// coordinate as in the file.
TEST_P(ObjExport, Faces) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const std::vector<bool> in0 = detail0_subobjects(m);
    const std::vector<std::string> names = object_names(m);
    const auto offsets = model_offsets(m);
    for (const ObjExportRun* r : written()) {
        SCOPED_TRACE(run_name(*r));
        const ObjFile& obj = r->obj;
        EXPECT_EQ(obj.v.size(), obj.vn.size()); // each vertex with its normal
        for (size_t i = 0; i < m.subobjects.size(); ++i) {
            if (!in0[i]) continue;
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + m.subobjects[i].name);
            const auto expected = expected_triangles(m, i);
            std::set<std::string> materials;
            for (const ObjPart& part : obj.parts) {
                if (part.object != names[i]) continue;
                SCOPED_TRACE("material " + part.material);
                EXPECT_TRUE(materials.insert(part.material).second) << "the material's faces are not in one part";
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
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_EQ(materials.size(), expected.size());
        }
    }
}

// Counter-clockwise towards the polygon's normal, as in the glTF.
TEST_P(ObjExport, Winding) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const std::vector<bool> in0 = detail0_subobjects(m);
    const std::vector<std::string> names = object_names(m);
    for (const ObjExportRun* r : written()) {
        SCOPED_TRACE(run_name(*r));
        const ObjFile& obj = r->obj;
        for (size_t i = 0; i < m.subobjects.size(); ++i) {
            if (!in0[i]) continue;
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + m.subobjects[i].name);
            const auto expected = expected_triangles(m, i);
            for (const ObjPart& part : obj.parts) {
                if (part.object != names[i]) continue;
                SCOPED_TRACE("material " + part.material);
                ASSERT_TRUE(expected.count(part.material));
                const auto& want = expected.at(part.material);
                ASSERT_EQ(part.faces.size(), want.size());
                for (size_t t = 0; t < want.size(); ++t) {
                    for (const ObjCorner& c : part.faces[t]) ASSERT_TRUE(c.v >= 1 && c.v <= obj.v.size());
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
        }
    }
}

// The material file: every material used by detail level 0, with its colour
// or image, and no other.
TEST_P(ObjExport, MaterialFile) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const std::vector<bool> in0 = detail0_subobjects(m);
    const std::vector<std::string> names = object_names(m);
    // The image each texture gets: the png, the jpeg, or for "plate" the tga
    // (its .png holds no PNG).
    const std::map<std::string, std::string> images = {
        {"metal", "textures/metal.png"}, {"glass", "textures/glass.JPG"}, {"plate", "textures/plate.tga"}};
    for (const ObjExportRun* r : written()) {
        SCOPED_TRACE(run_name(*r));
        const auto& mtl = r->mtl;
        std::set<std::string> used;
        for (size_t i = 0; i < m.subobjects.size(); ++i)
            if (in0[i])
                for (const ObjPart& part : r->obj.parts)
                    if (part.object == names[i]) used.insert(part.material);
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
            if (r->textures && named && images.count(base)) {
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
