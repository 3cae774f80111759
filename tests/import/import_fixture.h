// Imported scenes stated in a few lines for the tests of the import
// conventions, and their conversion into scene and model tables with the
// report captured.
#pragma once

#include "import/import_scene.h"
#include "model/model.h"
#include "support/capture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

using Matrix = std::array<double, 16>;
constexpr Matrix IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Column-major translation, scale and rotation about the y axis, and their product.
inline Matrix translation(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
inline Matrix scaling(double x, double y, double z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }
inline Matrix rotation_y(double degrees) {
    const double a = degrees * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r)
            for (size_t k = 0; k < 4; ++k) m[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return m;
}

// A mesh of triangles over its own positions (three indices a face).
inline kf::ImportMesh triangles(const std::string& name, std::vector<std::array<double, 3>> positions,
                                std::vector<uint32_t> indices, int32_t material = -1) {
    kf::ImportMesh m;
    m.name = name;
    m.positions = std::move(positions);
    m.face_sizes.assign(indices.size() / 3, 3);
    m.indices = std::move(indices);
    m.material = material;
    return m;
}

// One triangle near the origin, counter-clockwise seen from +z.
inline kf::ImportMesh small_triangle(const std::string& name = "tri", int32_t material = -1) {
    return triangles(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, material);
}

// Scene stated node by node: each node's index is its place in the list.
struct SceneBuilder {
    kf::ImportScene scene;

    SceneBuilder() { scene.format = "test"; }
    uint32_t mesh(kf::ImportMesh m) {
        scene.meshes.push_back(std::move(m));
        return static_cast<uint32_t>(scene.meshes.size() - 1);
    }
    uint32_t node(const std::string& name, std::vector<uint32_t> meshes = {}, std::vector<uint32_t> children = {},
                  const Matrix& matrix = IDENTITY) {
        kf::ImportNode n;
        n.name = name;
        n.meshes = std::move(meshes);
        n.children = std::move(children);
        n.matrix = matrix;
        scene.nodes.push_back(std::move(n));
        return static_cast<uint32_t>(scene.nodes.size() - 1);
    }
    uint32_t material(const std::string& name, std::array<double, 3> colour, const std::string& texture = "") {
        kf::ImportMaterial m;
        m.name = name;
        m.base_colour = colour;
        m.texture = texture;
        scene.materials.push_back(m);
        return static_cast<uint32_t>(scene.materials.size() - 1);
    }
    SceneBuilder& roots(std::vector<uint32_t> r) {
        scene.roots = std::move(r);
        return *this;
    }
};

// The outcome of build_scene_from_import: the tables, the report, and the
// error message when it threw.
struct Imported {
    kf::Scene scene;
    std::string report;
    std::string error; // empty when it converted
};

inline Imported import_scene(const kf::ImportScene& in, double scale = 1.0) {
    Imported out;
    kft::Capture report;
    try {
        kf::build_scene_from_import(in, scale, out.scene, report);
    } catch (const kf::Fatal& e) {
        out.error = e.what();
    }
    out.report = report.text();
    return out;
}

// The model the builder makes of an imported scene (the report dropped).
inline kf::Model model_of(const kf::Scene& scene) {
    kf::Model model;
    kft::Capture report;
    kf::build_model(scene, model, report);
    return model;
}

} // namespace kit
