#include "support/export_scenes.h"

#include "support/cob_builder.h"
#include "support/tiny_images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace kft {

namespace {


// An ellipsoid around `centre` from an octahedron whose triangles are split
// into four `levels` times. Faces run clockwise seen from outside, as the
// modeller stores them; each corner has its own texture coordinate. Faces
// in the upper half take material `upper`, the others `lower`.
Polh ellipsoid(const std::string& name, Point centre, Point radius, int levels, uint16_t upper, uint16_t lower) {
    using Tri = std::vector<Point>;
    const Point axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Tri> tris;
    for (int sx : {0, 1})
        for (int sy : {2, 3})
            for (int sz : {4, 5}) tris.push_back({axes[sx], axes[sy], axes[sz]});
    for (int level = 0; level < levels; ++level) {
        std::vector<Tri> finer;
        for (const Tri& t : tris) {
            const Point ab = unit(t[0] + t[1]), bc = unit(t[1] + t[2]), ca = unit(t[2] + t[0]);
            finer.insert(finer.end(), {{t[0], ab, ca}, {ab, t[1], bc}, {ca, bc, t[2]}, {ab, bc, ca}});
        }
        tris = std::move(finer);
    }
    Polh o;
    o.name = name;
    std::map<std::tuple<float, float, float>, int32_t> shared; // neighbouring faces share their corners
    for (Tri& t : tris) {
        if (dot(cross(t[1] - t[0], t[2] - t[0]), t[0] + t[1] + t[2]) > 0) std::swap(t[1], t[2]);
        Face f;
        for (const Point& p : t) {
            const auto [at, added] = shared.emplace(std::tuple{p.x, p.y, p.z}, static_cast<int32_t>(o.vertices.size()));
            if (added) o.vertices.push_back(centre + Point{p.x * radius.x, p.y * radius.y, p.z * radius.z});
            f.vertices.push_back(at->second);
            f.uvs.push_back(static_cast<int32_t>(o.uvs.size()));
            o.uvs.emplace_back(0.5f + std::atan2(p.y, p.x) / 6.2831853f, 0.5f + p.z * 0.5f);
        }
        f.material = t[0].z + t[1].z + t[2].z > 0 ? upper : lower;
        o.faces.push_back(f);
    }
    return o;
}

// A flat disc of `corners` corners facing up (+z in the scene), as one face.
Polh disc(const std::string& name, Point centre, float radius, int corners, uint16_t material) {
    Polh o;
    o.name = name;
    Face f;
    f.material = material;
    for (int k = corners; k-- > 0;) {
        const double a = 2 * std::acos(-1.0) * k / corners;
        f.vertices.push_back(static_cast<int32_t>(o.vertices.size()));
        f.uvs.push_back(static_cast<int32_t>(o.uvs.size()));
        o.vertices.push_back(centre + Point{radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a)), 0});
        o.uvs.emplace_back(0.5f + 0.5f * static_cast<float>(std::cos(a)), 0.5f + 0.5f * static_cast<float>(std::sin(a)));
    }
    o.faces.push_back(f);
    return o;
}

// A cube of half size h around p, each face in its own material 0 .. 5.
Polh coloured_cube(Point p, float h) {
    Polh o = cube(h);
    for (Point& v : o.vertices) v = v + p;
    for (size_t f = 0; f < o.faces.size(); ++f) o.faces[f].material = static_cast<uint16_t>(f);
    return o;
}

// One group, one cube, six flat colours, faceted.
std::vector<uint8_t> flat_faceted() {
    CobBuilder cob;
    cob.grou("box");
    cob.polh(coloured_cube({0, 0, 0}, 1.5f));
    const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.6f}};
    for (uint16_t m = 0; m < 6; ++m) cob.mat1(flat_material(m, colours[m][0], colours[m][1], colours[m][2]));
    return cob.end().bytes();
}

// One group, an ellipsoid with two smooth textures.
std::vector<uint8_t> textured_smooth() {
    CobBuilder cob;
    cob.grou("ball");
    cob.polh(ellipsoid("Ball", {0, 0, 0}, {3, 2, 1.5f}, 2, 0, 1))
        .mat1(textured_material(0, "D:\\maps\\metal.bmp", 's'))
        .mat1(textured_material(1, "D:\\maps\\Glass.BMP", 's'));
    return cob.end().bytes();
}

// A chain of parents (hull, turret on the hull, barrel on the turret) mixing
// flat and textured, smooth and faceted; a disc of 20 corners; a face whose
// material number reaches no material, so it names texture 7, which has no
// texture name.
std::vector<uint8_t> hierarchy() {
    CobBuilder cob;
    cob.grou("hull", {0, 0, 0});
    const int32_t hull = cob.last_id();
    Polh body = cube(2.0f);
    body.faces[4].material = 1;
    body.faces[5].material = 7;
    cob.polh(body).mat1(textured_material(0, "D:\\maps\\plate.tga")).mat1(flat_material(1, 0.9f, 0.6f, 0.1f, 's'));
    cob.polh(disc("Deck", {0, 0, 2.5f}, 1.5f, 20, 0)).mat1(flat_material(0, 0.1f, 0.7f, 0.3f));

    cob.grou("turret", {0, 0, 3.5f}, std::nullopt, hull);
    const int32_t turret = cob.last_id();
    cob.polh(ellipsoid("Dome", {0, 0, 3.5f}, {0.8f, 0.8f, 0.6f}, 1, 0, 0)).mat1(textured_material(0, "D:\\maps\\metal.bmp", 's'));

    cob.grou("barrel", {1.2f, 0, 3.6f}, std::nullopt, turret);
    Polh barrel = cube(0.2f);
    for (Point& v : barrel.vertices) v = Point{v.x * 4 + 1.8f, v.y, v.z + 3.6f};
    cob.polh(barrel).mat1(flat_material(0, 0.3f, 0.3f, 0.35f));
    return cob.end().bytes();
}

// Detail levels 0 to 3, two debris pieces and a closed shield, each group
// naming the hull as its parent (the converter makes them roots).
std::vector<uint8_t> levels() {
    CobBuilder cob;
    cob.grou("hull", {0, 0, 0});
    const int32_t hull = cob.last_id();
    cob.polh(ellipsoid("Hull", {0, 0, 0}, {4, 1.5f, 1}, 2, 0, 1))
        .mat1(textured_material(0, "D:\\maps\\metal.bmp", 's'))
        .mat1(flat_material(1, 0.4f, 0.4f, 0.45f, 's'));
    const float sizes[3] = {1.0f, 0.5f, 0.25f};
    for (int level = 1; level <= 3; ++level) {
        cob.grou("detail" + std::to_string(level), {0, 0, 0.5f * static_cast<float>(level)}, std::nullopt, hull);
        cob.polh(ellipsoid("Low", {0, 0, 0.5f * static_cast<float>(level)}, {4, 1.5f, 1}, 2 - std::min(level, 2), 0, 0))
            .mat1(flat_material(0, sizes[level - 1], 0.5f, 0.2f));
    }
    cob.grou("debris01", {-2, 3, 0}, std::nullopt, hull);
    cob.polh(coloured_cube({-2, 3, 0}, 0.5f));
    for (uint16_t m = 0; m < 6; ++m) cob.mat1(flat_material(m, 0.1f * m, 0.5f, 0.9f));
    cob.grou("debris02", {2, -3, 0.5f}, std::nullopt, hull);
    cob.polh(triangle({2, -3, 0.5f}, {3, -3, 0.5f}, {2, -2, 0.5f})).mat1(textured_material(0, "D:\\maps\\Glass.BMP"));
    cob.grou("shield", {0, 0, 0}, std::nullopt, hull);
    cob.polh(ellipsoid("ShieldMesh", {0, 0, 0}, {5.5f, 3, 2.5f}, 1, 0, 0));
    return cob.end().bytes();
}

} // namespace

std::vector<ExportScene> export_scenes() {
    return {{"flat_faceted", flat_faceted()},
            {"textured_smooth", textured_smooth()},
            {"hierarchy", hierarchy()},
            {"levels", levels()}};
}

std::vector<TextureFile> export_texture_files() {
    return {{"metal.png", tiny_png()}, {"glass.JPG", tiny_jpeg()}, {"plate.tga", tiny_tga()}, {"plate.png", tiny_tga()}};
}

} // namespace kft
