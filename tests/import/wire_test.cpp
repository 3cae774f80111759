// An imported scene as the bytes keelforge-import writes and keelforge reads:
// every field comes back, and damaged bytes end with one error line instead
// of a crash or a large allocation.
#include "base/keelforge.h"
#include "import/import_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a scene that sets every field: two materials, one without a texture; a mesh with a
// triangle and a quad over shared indices, each face with its own material; a coordinate of
// -1.5e300, far outside float range, so the value only comes back intact if the wire keeps
// doubles; an empty second mesh; and a root node translated through matrix slot 12.
kf::ImportScene full_scene() {
    kf::ImportScene s;
    s.format = "OBJ";
    s.materials = {{"Skin", {0.25, 0.5, 1.0}, "skin.png"}, {"Plain", {1, 1, 1}, ""}};
    kf::ImportMesh m;
    m.name = "Hull";
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1.5e300}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0.25}};
    m.face_sizes = {3, 4};
    m.indices = {0, 1, 2, 0, 1, 2, 3};
    m.material = 1;
    m.face_materials = {0, 1};
    s.meshes = {m, kf::ImportMesh{}};
    kf::ImportNode root{"root", {}, {1}, {}};
    root.matrix[12] = 7.25;
    s.nodes = {root, kf::ImportNode{"child", {}, {}, {0, 1}}};
    s.roots = {0};
    s.notes = {"mesh 2: points, which have no faces"};
    return s;
}

// Compares field by field so a failure names the field; the size checks stop the test before the
// loops index past the shorter vector.
void expect_same(const kf::ImportScene& a, const kf::ImportScene& b) {
    EXPECT_EQ(a.format, b.format);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].name, b.materials[i].name);
        EXPECT_EQ(a.materials[i].base_colour, b.materials[i].base_colour);
        EXPECT_EQ(a.materials[i].texture, b.materials[i].texture);
    }
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const kf::ImportMesh &x = a.meshes[i], &y = b.meshes[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.positions, y.positions);
        EXPECT_EQ(x.normals, y.normals);
        EXPECT_EQ(x.uvs, y.uvs);
        EXPECT_EQ(x.face_sizes, y.face_sizes);
        EXPECT_EQ(x.indices, y.indices);
        EXPECT_EQ(x.material, y.material);
        EXPECT_EQ(x.face_materials, y.face_materials);
    }
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].name, b.nodes[i].name);
        EXPECT_EQ(a.nodes[i].matrix, b.nodes[i].matrix);
        EXPECT_EQ(a.nodes[i].children, b.nodes[i].children);
        EXPECT_EQ(a.nodes[i].meshes, b.nodes[i].meshes);
    }
    EXPECT_EQ(a.roots, b.roots);
    EXPECT_EQ(a.notes, b.notes);
}

// Returns the Fatal message, or an empty string when the bytes read without error, so bytes the
// reader accepts fail the comparison with `damaged`.
std::string failure_of(const std::vector<uint8_t>& bytes) {
    try {
        kf::read_import_scene(bytes);
    } catch (const kf::Fatal& e) {
        return e.what();
    }
    return "";
}

// Every refusal, whatever the damage, must produce exactly this message.
const std::string damaged = " Error: the scene reader's output is damaged";

} // namespace

TEST(ImportWire, EveryFieldComesBack) {
    const kf::ImportScene scene = full_scene();
    expect_same(kf::read_import_scene(kf::write_import_scene(scene)), scene);
    // The default scene checks that empty strings and vectors survive as well.
    expect_same(kf::read_import_scene(kf::write_import_scene(kf::ImportScene{})), kf::ImportScene{});
}

TEST(ImportWire, DamagedBytesAreRefused) {
    // Each prefix from zero bytes up to one byte short of the whole must be refused.
    const std::vector<uint8_t> whole = kf::write_import_scene(full_scene());
    // Every cut, and a byte too many.
    for (size_t n = 0; n < whole.size(); ++n)
        ASSERT_EQ(failure_of(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), damaged)
            << "cut at " << n;
    std::vector<uint8_t> longer = whole;
    // A trailing extra byte must also be refused, so the reader has to check that it used up the
    // input.
    longer.push_back(0);
    EXPECT_EQ(failure_of(longer), damaged);
    // Another magic or version; a count of four thousand million materials,
    // which must be refused before anything is allocated for them.
    for (size_t at : {size_t{0}, size_t{4}, size_t{8 + 4 + 3}}) {
        // Each case starts again from the whole bytes, so only one field is damaged at a time.
        std::vector<uint8_t> bad = whole;
        for (size_t k = 0; k < 4; ++k) bad[at + k] = 0xff;
        EXPECT_EQ(failure_of(bad), damaged) << "at " << at;
    }
}
