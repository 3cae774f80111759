// The glTF export read back with the glTF library: every node, mesh,
// position, normal, texture coordinate, material, image and scene against
// the POF file, and every triangle's winding against its polygon's normal
// after the change of axes. Each model is exported once in every variant
// (.glb and .gltf, with and without texture images) and each test checks
// one aspect of those files.
#include "pofinfo/support/export_fixtures.h"
#include "pofinfo/support/fixtures.h"

#include "pofinfo/export/export.h"
#include "tinygltf/gltf_library.h"
#include "pofinfo/preview/preview_parts.h"
#include "support/export_scenes.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace pft;

namespace {

// Keeps an image's bytes as they are in the file instead of decoding them.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                      int size, void*) {
    image->image.assign(bytes, bytes + size);
    return true;
}

bool load(const std::string& path, tinygltf::Model& g, std::string& problems) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keep_image_bytes, nullptr);
    std::string err, warn;
    const bool ok = path.ends_with(".glb") ? loader.LoadBinaryFromFile(&g, &err, &warn, path)
                                           : loader.LoadASCIIFromFile(&g, &err, &warn, path);
    problems = err + warn;
    return ok;
}

// The values of an accessor of floats, `width` per element, wherever its
// view and buffer put them.
std::vector<float> floats(const tinygltf::Model& g, int accessor, int width) {
    const tinygltf::Accessor& a = g.accessors.at(static_cast<size_t>(accessor));
    EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
    EXPECT_EQ(a.type, width == 2 ? TINYGLTF_TYPE_VEC2 : TINYGLTF_TYPE_VEC3);
    const tinygltf::BufferView& v = g.bufferViews.at(static_cast<size_t>(a.bufferView));
    const auto& data = g.buffers.at(static_cast<size_t>(v.buffer)).data;
    const size_t stride = v.byteStride ? v.byteStride : sizeof(float) * static_cast<size_t>(width);
    std::vector<float> out;
    for (size_t i = 0; i < a.count; ++i)
        for (size_t k = 0; k < static_cast<size_t>(width); ++k) {
            float f;
            std::memcpy(&f, data.data() + v.byteOffset + a.byteOffset + i * stride + k * sizeof(float), sizeof f);
            out.push_back(f);
        }
    return out;
}

std::vector<uint32_t> indices(const tinygltf::Model& g, int accessor) {
    const tinygltf::Accessor& a = g.accessors.at(static_cast<size_t>(accessor));
    const tinygltf::BufferView& v = g.bufferViews.at(static_cast<size_t>(a.bufferView));
    const unsigned char* at = g.buffers.at(static_cast<size_t>(v.buffer)).data.data() + v.byteOffset + a.byteOffset;
    std::vector<uint32_t> out;
    for (size_t i = 0; i < a.count; ++i) {
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t x;
            std::memcpy(&x, at + 2 * i, 2);
            out.push_back(x);
        } else {
            EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
            uint32_t x;
            std::memcpy(&x, at + 4 * i, 4);
            out.push_back(x);
        }
    }
    return out;
}

kf::vec3 vec_at(const std::vector<float>& f, size_t i) { return {f[3 * i], f[3 * i + 1], f[3 * i + 2]}; }

// The subobject node's expected translation: its offset, or its
// model-space offset when it is a listed root with a parent.
std::vector<double> expected_translation(const pofread::Model& m, size_t i) {
    kf::vec3 t = m.subobjects[i].offset;
    if (listed_root(m, i) && m.subobjects[i].parent != -1) {
        const auto o = model_offsets(m)[i];
        t = {static_cast<float>(o[0]), static_cast<float>(o[1]), static_cast<float>(o[2])};
    }
    t = mirrored(t);
    if (t.x == 0 && t.y == 0 && t.z == 0) return {};
    return {t.x, t.y, t.z};
}

void expect_near(kf::vec3 a, kf::vec3 b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void expect_same(kf::vec3 a, kf::vec3 b, const std::string& what) {
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// Counts the triangles whose winding was checked and those without an area.
struct Windings {
    size_t checked = 0, degenerate = 0;
};

// A triangle of the file against the one read back.
void expect_triangle(const ExpectedTriangle& want, const kf::vec3 p[3], const kf::vec3 n[3], const float uv[3][2],
                     bool textured, Windings& w, const std::string& where) {
    for (size_t k = 0; k < 3; ++k) {
        const std::string corner = where + ", corner " + std::to_string(k);
        expect_same(p[k], want.corner[k].position, corner + " position");
        const kf::vec3 wn = want.corner[k].normal;
        if (wn.x == 0 && wn.y == 0 && wn.z == 0)
            EXPECT_NEAR(std::hypot(n[k].x, n[k].y, n[k].z), 1.0, 1e-6) << corner << " normal";
        else
            expect_near(n[k], wn, 1e-6, corner + " normal");
        if (textured) {
            EXPECT_EQ(uv[k][0], want.corner[k].u) << corner << " u";
            EXPECT_EQ(uv[k][1], want.corner[k].v) << corner << " v";
        }
    }
    // The front side (counter-clockwise corners) must face where the
    // polygon's stored normal points, for any triangle with an area.
    if (double_area(p[0], p[1], p[2]) == 0) {
        ++w.degenerate;
        return;
    }
    ++w.checked;
    EXPECT_GT(winding(p[0], p[1], p[2], want.polygon_normal), 0)
        << where << ": the triangle faces away from its polygon's normal";
}

enum class Form { GLB, GLTF };

struct Variant {
    Form form;
    bool textures;
};

const Variant variants[] = {{Form::GLB, false}, {Form::GLTF, false}, {Form::GLB, true}, {Form::GLTF, true}};

std::string variant_name(const Variant& v) {
    return std::string(v.form == Form::GLB ? ".glb" : ".gltf") + (v.textures ? " with textures" : "");
}

// One variant's export of a model: what the export said and left, and the
// file read back right after it was written.
struct GltfFile {
    Variant variant{};
    std::string path;
    std::string error;        // what the export threw, or empty
    bool left_a_file = false; // whether `path` existed after the export
    pofinfo::ExportSummary summary;
    bool loaded = false;
    std::string problems; // the loader's errors and warnings
    tinygltf::Model g;
};

// A model exported in every variant: the model read, the texture images the
// variants with textures were given, and one file per variant.
struct GltfExports {
    pofread::Model m;
    size_t n = 0;            // subobjects
    bool has_shield = false; // a shield with faces
    std::map<std::string, std::vector<uint8_t>> texture_files; // the png and the jpeg, by lower-case base name
    std::vector<GltfFile> files;                               // in the order of `variants`
};

GltfExports export_all(const std::string& name) {
    GltfExports x;
    x.m = pofread::parse(export_model(name).pof);
    if (!x.m.ok) return x; // the fixture reports it
    x.n = x.m.subobjects.size();
    x.has_shield = x.m.shield && !x.m.shield->faces.empty();

    const kft::TempFolder dir;
    std::filesystem::create_directories(dir / "textures");
    for (const kft::TextureFile& t : kft::export_texture_files()) {
        kft::write_file(dir / ("textures/" + t.name), t.bytes);
        std::string base = std::filesystem::path(t.name).stem().string();
        for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t.bytes[0] == 0x89 || t.bytes[0] == 0xff) x.texture_files[base] = t.bytes; // the png and the jpeg
    }
    // Each file is read back before the next variant writes over it.
    for (const Variant& variant : variants) {
        GltfFile f;
        f.variant = variant;
        f.path = dir / (variant.form == Form::GLB ? "model.glb" : "model.gltf");
        f.error = pft::failure_of(
            [&] { pofinfo::export_gltf(x.m, f.path, variant.textures ? dir / "textures" : "", f.summary); });
        f.left_a_file = std::filesystem::exists(f.path);
        if (f.error.empty()) f.loaded = load(f.path, f.g, f.problems);
        x.files.push_back(std::move(f));
    }
    return x;
}

// Each model is exported once per test program, whichever aspect asks first.
const GltfExports& gltf_exports(const std::string& name) {
    static std::map<std::string, GltfExports> made;
    if (const auto found = made.find(name); found != made.end()) return found->second;
    return made.emplace(name, export_all(name)).first->second;
}

// The export of the model named by the parameter, in every variant; each
// test checks one aspect of the files.
class GltfRoundTrip : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        x_ = &gltf_exports(GetParam());
        ASSERT_TRUE(x_->m.ok) << x_->m.problem;
    }

    const GltfExports& exports() const { return *x_; }
    const pofread::Model& model() const { return x_->m; }

    // A model without a triangle is refused, and no file is written
    // (GltfRoundTrip.Written checks that).
    bool refused() const { return model_triangles(x_->m) == 0; }

    // The files that were written and read back. One that should have been
    // fails the test here (GltfRoundTrip.Written says why).
    std::vector<const GltfFile*> written() const {
        std::vector<const GltfFile*> out;
        for (const GltfFile& f : x_->files) {
            if (f.error.empty() && f.loaded)
                out.push_back(&f);
            else
                ADD_FAILURE() << variant_name(f.variant) << " was not written and read back: " << f.error << f.problems;
        }
        return out;
    }

private:
    const GltfExports* x_ = nullptr;
};

const char* const no_file = "the model has no triangles: no file is written";

} // namespace

// A model with triangles is written in every variant and reads back without
// a complaint; a file without a triangle is refused, and none is written.
TEST_P(GltfRoundTrip, Written) {
    for (const GltfFile& f : exports().files) {
        SCOPED_TRACE(variant_name(f.variant));
        if (refused()) {
            EXPECT_EQ(f.error, "cannot export to " + f.path + ": the model has no triangles");
            EXPECT_FALSE(f.left_a_file);
            continue;
        }
        ASSERT_EQ(f.error, "");
        ASSERT_TRUE(f.loaded) << f.problems;
        EXPECT_EQ(f.problems, "");
        EXPECT_EQ(f.g.asset.version, "2.0");
    }
}

// What pofinfo says it wrote is what the file holds.
TEST_P(GltfRoundTrip, Summary) {
    if (refused()) GTEST_SKIP() << no_file;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        size_t primitives = 0, triangles = 0;
        for (const auto& mesh : g.meshes)
            for (const auto& p : mesh.primitives) {
                ++primitives;
                triangles += g.accessors.at(static_cast<size_t>(p.indices)).count / 3;
            }
        EXPECT_EQ(f->summary.nodes, g.nodes.size());
        EXPECT_EQ(f->summary.meshes, g.meshes.size());
        EXPECT_EQ(f->summary.primitives, primitives);
        EXPECT_EQ(f->summary.triangles, triangles);
    }
}

// Nodes: one per subobject, named as in the file, in its parent's frame;
// then the shield's.
TEST_P(GltfRoundTrip, Nodes) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const size_t n = exports().n;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        ASSERT_EQ(g.nodes.size(), n + (exports().has_shield ? 1 : 0));
        for (size_t i = 0; i < n; ++i) {
            const tinygltf::Node& node = g.nodes[i];
            const pofread::Subobject& s = m.subobjects[i];
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + s.name);
            EXPECT_EQ(node.name, s.name);
            EXPECT_EQ(node.translation, expected_translation(m, i));
            EXPECT_TRUE(node.rotation.empty() && node.scale.empty() && node.matrix.empty());
            std::vector<int> children;
            for (size_t j = 0; j < n; ++j)
                if (m.subobjects[j].parent == static_cast<int32_t>(i) && !listed_root(m, j))
                    children.push_back(static_cast<int>(j));
            EXPECT_EQ(node.children, children);
        }
    }
}

// The meshes: none for a subobject without triangles; otherwise one named
// after the subobject, with one primitive of triangles per material, the
// texture coordinates where the material is textured, three indices per
// fan triangle of that material and the bounds glTF asks of positions.
TEST_P(GltfRoundTrip, Meshes) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const size_t n = exports().n;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        ASSERT_GE(g.nodes.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const tinygltf::Node& node = g.nodes[i];
            const pofread::Subobject& s = m.subobjects[i];
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + s.name);
            const auto expected = expected_triangles(m, i);
            if (expected.empty()) {
                EXPECT_EQ(node.mesh, -1);
                continue;
            }
            ASSERT_GE(node.mesh, 0);
            const tinygltf::Mesh& mesh = g.meshes.at(static_cast<size_t>(node.mesh));
            EXPECT_EQ(mesh.name, s.name);
            ASSERT_EQ(mesh.primitives.size(), expected.size());
            std::set<std::string> seen;
            for (const tinygltf::Primitive& p : mesh.primitives) {
                EXPECT_EQ(p.mode, TINYGLTF_MODE_TRIANGLES);
                const std::string material = g.materials.at(static_cast<size_t>(p.material)).name;
                SCOPED_TRACE("material " + material);
                EXPECT_TRUE(seen.insert(material).second) << "two primitives of one material";
                ASSERT_TRUE(expected.count(material));
                const auto& want = expected.at(material);
                const bool textured = textured_material(m, material);
                ASSERT_EQ(p.attributes.count("TEXCOORD_0"), textured ? 1u : 0u);
                const auto positions = floats(g, p.attributes.at("POSITION"), 3);
                const auto index = indices(g, p.indices);
                ASSERT_EQ(index.size(), 3 * want.size());
                // The bounds glTF asks of positions.
                const tinygltf::Accessor& pa = g.accessors.at(static_cast<size_t>(p.attributes.at("POSITION")));
                std::vector<double> lo(3, INFINITY), hi(3, -INFINITY);
                for (size_t k = 0; k < positions.size(); ++k) {
                    lo[k % 3] = std::min(lo[k % 3], double(positions[k]));
                    hi[k % 3] = std::max(hi[k % 3], double(positions[k]));
                }
                EXPECT_EQ(pa.minValues, lo);
                EXPECT_EQ(pa.maxValues, hi);
            }
        }
    }
}

// Every fan triangle of every subobject, in polygon order, corner by
// corner: the position, the normal and the texture coordinate as in the
// file after the change of axes, and its front facing where its polygon's
// normal points.
TEST_P(GltfRoundTrip, Triangles) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const size_t n = exports().n;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        ASSERT_GE(g.nodes.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const tinygltf::Node& node = g.nodes[i];
            SCOPED_TRACE("subobject " + std::to_string(i) + " " + m.subobjects[i].name);
            const auto expected = expected_triangles(m, i);
            if (expected.empty()) continue;
            ASSERT_GE(node.mesh, 0);
            const tinygltf::Mesh& mesh = g.meshes.at(static_cast<size_t>(node.mesh));
            Windings w;
            for (const tinygltf::Primitive& p : mesh.primitives) {
                const std::string material = g.materials.at(static_cast<size_t>(p.material)).name;
                SCOPED_TRACE("material " + material);
                ASSERT_TRUE(expected.count(material));
                const auto& want = expected.at(material);
                const bool textured = textured_material(m, material);
                ASSERT_EQ(p.attributes.count("TEXCOORD_0"), textured ? 1u : 0u);
                const auto positions = floats(g, p.attributes.at("POSITION"), 3);
                const auto normals = floats(g, p.attributes.at("NORMAL"), 3);
                const auto uvs = textured ? floats(g, p.attributes.at("TEXCOORD_0"), 2) : std::vector<float>{};
                const auto index = indices(g, p.indices);
                ASSERT_EQ(index.size(), 3 * want.size());
                for (size_t t = 0; t < want.size(); ++t) {
                    kf::vec3 pos[3], nor[3];
                    float uv[3][2] = {};
                    for (size_t k = 0; k < 3; ++k) {
                        const uint32_t v = index[3 * t + k];
                        ASSERT_LT(v, positions.size() / 3);
                        pos[k] = vec_at(positions, v);
                        nor[k] = vec_at(normals, v);
                        if (textured) {
                            uv[k][0] = uvs[2 * v];
                            uv[k][1] = uvs[2 * v + 1];
                        }
                    }
                    expect_triangle(want[t], pos, nor, uv, textured, w, "triangle " + std::to_string(t));
                    if (::testing::Test::HasFailure()) return; // one report, not thousands
                }
            }
            EXPECT_GT(w.checked, w.degenerate); // the real spiders have a few triangles without area
        }
    }
}

// Materials: one per texture and flat colour, named after it; the
// shield's, see-through.
TEST_P(GltfRoundTrip, Materials) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        const Variant& variant = f->variant;
        for (const tinygltf::Material& mat : g.materials) {
            SCOPED_TRACE("material " + mat.name);
            const auto& pbr = mat.pbrMetallicRoughness;
            EXPECT_EQ(pbr.metallicFactor, 0.0);
            ASSERT_EQ(pbr.baseColorFactor.size(), 4u);
            if (mat.name == "shield") {
                EXPECT_TRUE(exports().has_shield);
                EXPECT_EQ(mat.alphaMode, "BLEND");
                EXPECT_LT(pbr.baseColorFactor[3], 1.0);
                continue;
            }
            EXPECT_EQ(mat.alphaMode, "OPAQUE");
            if (mat.name.starts_with("colour_")) {
                const auto c = static_cast<uint32_t>(std::stoul(mat.name.substr(7), nullptr, 16)); // rrggbb
                const double want[3] = {linear(uint8_t(c >> 16)), linear(uint8_t(c >> 8)), linear(uint8_t(c))};
                for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pbr.baseColorFactor[k], want[k], 1e-12);
                EXPECT_EQ(pbr.baseColorFactor[3], 1.0);
                EXPECT_EQ(pbr.baseColorTexture.index, -1);
                continue;
            }
            // A texture: its number in the file, the image found for it or
            // the preview's colour for it.
            int32_t number = -1;
            for (size_t t = 0; t < m.textures.size(); ++t)
                if (m.textures[t] == mat.name) number = static_cast<int32_t>(t);
            if (number < 0) {
                ASSERT_TRUE(mat.name.starts_with("texture_"));
                number = std::stoi(mat.name.substr(8));
            }
            std::string base = mat.name;
            for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool named =
                static_cast<size_t>(number) < m.textures.size() && m.textures[static_cast<size_t>(number)] == mat.name;
            const auto& texture_files = exports().texture_files;
            const bool image = variant.textures && named && texture_files.count(base);
            if (!image) {
                EXPECT_EQ(pbr.baseColorTexture.index, -1);
                const pofinfo::preview::Rgb c = pofinfo::preview::texture_colour(number);
                const double preview[3] = {c.r, c.g, c.b};
                for (size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(pbr.baseColorFactor[k], linear(static_cast<uint8_t>(std::lround(preview[k] * 255))), 1e-12);
                continue;
            }
            EXPECT_EQ(pbr.baseColorFactor, (std::vector<double>{1, 1, 1, 1}));
            ASSERT_GE(pbr.baseColorTexture.index, 0);
            const tinygltf::Texture& texture = g.textures.at(static_cast<size_t>(pbr.baseColorTexture.index));
            const tinygltf::Image& img = g.images.at(static_cast<size_t>(texture.source));
            EXPECT_EQ(img.image, texture_files.at(base)) << "the image is not the file's bytes";
            if (variant.form == Form::GLB) {
                EXPECT_EQ(img.uri, "");
                EXPECT_EQ(img.mimeType, texture_files.at(base)[0] == 0x89 ? "image/png" : "image/jpeg");
            } else {
                EXPECT_TRUE(img.uri.starts_with("textures/")) << img.uri;
            }
        }
    }
}

// The shield: its triangles with their face normals, in a node of its own
// after the subobjects'.
TEST_P(GltfRoundTrip, Shield) {
    if (refused()) GTEST_SKIP() << no_file;
    if (!exports().has_shield) GTEST_SKIP() << "the model has no shield faces";
    const pofread::Model& m = model();
    const size_t n = exports().n;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        ASSERT_GT(g.nodes.size(), n);
        const tinygltf::Node& node = g.nodes[n];
        EXPECT_EQ(node.name, "shield");
        EXPECT_TRUE(node.translation.empty() && node.children.empty());
        const tinygltf::Mesh& mesh = g.meshes.at(static_cast<size_t>(node.mesh));
        ASSERT_EQ(mesh.primitives.size(), 1u);
        const auto& p = mesh.primitives[0];
        EXPECT_EQ(g.materials.at(static_cast<size_t>(p.material)).name, "shield");
        const auto positions = floats(g, p.attributes.at("POSITION"), 3);
        const auto normals = floats(g, p.attributes.at("NORMAL"), 3);
        const auto index = indices(g, p.indices);
        ASSERT_EQ(index.size(), 3 * m.shield->faces.size());
        Windings w;
        for (size_t face_number = 0; face_number < m.shield->faces.size(); ++face_number) {
            const pofread::ShieldFace& face = m.shield->faces[face_number];
            ExpectedTriangle want;
            want.polygon_normal = mirrored(face.normal);
            const int32_t order[3] = {face.vertex[0], face.vertex[2], face.vertex[1]};
            const double l = std::hypot(face.normal.x, face.normal.y, face.normal.z);
            for (size_t k = 0; k < 3; ++k) {
                want.corner[k].position = mirrored(m.shield->vertices[static_cast<size_t>(order[k])]);
                want.corner[k].normal = mirrored({static_cast<float>(face.normal.x / l), static_cast<float>(face.normal.y / l),
                                                  static_cast<float>(face.normal.z / l)});
            }
            kf::vec3 pos[3], nor[3];
            const float uv[3][2] = {};
            for (size_t k = 0; k < 3; ++k) {
                pos[k] = vec_at(positions, index[3 * face_number + k]);
                nor[k] = vec_at(normals, index[3 * face_number + k]);
            }
            expect_triangle(want, pos, nor, uv, false, w, "shield face " + std::to_string(face_number));
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(w.checked, m.shield->faces.size());
    }
}

// Scenes: detail level 0 by default (subobject 0 where the header lists
// none), then each further level, the debris, the roots listed nowhere and
// the shield; none without nodes. Every node is in some scene.
TEST_P(GltfRoundTrip, Scenes) {
    if (refused()) GTEST_SKIP() << no_file;
    const pofread::Model& m = model();
    const size_t n = exports().n;
    for (const GltfFile* f : written()) {
        SCOPED_TRACE(variant_name(f->variant));
        const tinygltf::Model& g = f->g;
        std::vector<std::pair<std::string, std::vector<int>>> scenes;
        for (size_t level = 0; level < m.header.detail.size(); ++level)
            if (m.header.detail[level] >= 0 && static_cast<size_t>(m.header.detail[level]) < n)
                scenes.push_back({"detail" + std::to_string(level), {m.header.detail[level]}});
        if (m.header.detail.empty() && n > 0) scenes.push_back({"detail0", {0}});
        if (!m.header.debris.empty()) scenes.push_back({"debris", {m.header.debris.begin(), m.header.debris.end()}});
        std::vector<int> unlisted;
        for (size_t i = 0; i < n; ++i)
            if (m.subobjects[i].parent == -1 && !listed_root(m, i)) unlisted.push_back(static_cast<int>(i));
        if (!unlisted.empty()) scenes.push_back({"unlisted", unlisted});
        if (exports().has_shield) scenes.push_back({"shield", {static_cast<int>(n)}});
        ASSERT_EQ(g.scenes.size(), scenes.size());
        for (size_t k = 0; k < scenes.size(); ++k) {
            EXPECT_EQ(g.scenes[k].name, scenes[k].first);
            EXPECT_EQ(g.scenes[k].nodes, scenes[k].second);
        }
        EXPECT_EQ(g.defaultScene, scenes.empty() ? -1 : 0);
        // Every node is in some scene: a scene root or below one.
        std::vector<bool> reached(g.nodes.size(), false);
        std::vector<int> todo;
        for (const auto& s : g.scenes) todo.insert(todo.end(), s.nodes.begin(), s.nodes.end());
        while (!todo.empty()) {
            const auto k = static_cast<size_t>(todo.back());
            todo.pop_back();
            reached.at(k) = true;
            todo.insert(todo.end(), g.nodes[k].children.begin(), g.nodes[k].children.end());
        }
        EXPECT_EQ(std::count(reached.begin(), reached.end(), false), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GltfRoundTrip,
                         ::testing::Values("example", "dwarf", "molecule", "spider_4_3", "spider_6_6", "flat_faceted",
                                           "textured_smooth", "hierarchy", "levels", "rich", "no_subobjects",
                                           "empty_group", "shield_without_faces", "no_detail_list",
                                           "debris_on_hull", "bare_hull_with_child", "bare_hull"),
                         [](const auto& p) { return p.param; });

// A POF file's names are bytes of any kind, but glTF's JSON holds UTF-8
// only: the export keeps valid UTF-8 as it is and puts U+FFFD for each byte
// that starts no valid sequence (the JSON writer used to throw on them and
// end the program; the pofread fuzzer found it).
TEST(GltfNames, BytesThatAreNoUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;    // put in place of "hull", the example's first texture's name
        std::string expected; // the material's name in the glTF
    } cases[] = {
        {"h\xFF\x1Dl", "h" + replacement + "\x1Dl"},                       // a byte no UTF-8 has
        {"\xC3\xA9t\xC3", "\xC3\xA9t" + replacement},                      // valid, then a sequence cut short
        {"\xC0\x80ll", replacement + replacement + "ll"},                  // an overlong zero
        {"\x80hu\xED", replacement + "hu" + replacement},                  // a lone continuation byte
        {"\xED\xA0\x80l", replacement + replacement + replacement + "l"},  // a surrogate
    };
    const ExportModel& example = export_model("example");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<uint8_t> pof = example.pof;
        const auto at = std::search(pof.begin(), pof.end(), std::begin("hull"), std::end("hull") - 1);
        ASSERT_NE(at, pof.end());
        std::copy(c.bytes.begin(), c.bytes.end(), at);
        const pofread::Model m = pofread::parse(pof);
        ASSERT_TRUE(m.ok) << m.problem;
        const kft::TempFolder dir;
        for (const char* name : {"names.glb", "names.gltf"}) {
            pofinfo::ExportSummary summary;
            ASSERT_EQ(pft::failure_of([&] { pofinfo::export_gltf(m, dir / name, "", summary); }), "");
            tinygltf::Model g;
            std::string problems;
            ASSERT_TRUE(load(dir / name, g, problems)) << problems;
            EXPECT_TRUE(std::any_of(g.materials.begin(), g.materials.end(),
                                    [&](const tinygltf::Material& mat) { return mat.name == c.expected; }))
                << name;
        }
    }
}
