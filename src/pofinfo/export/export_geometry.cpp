// Each subobject's polygons as triangles in glTF's axes, grouped by
// material: the geometry both exports write.
#include "pofinfo/export/export_parts.h"

#include <array>
#include <bit>
#include <cmath>
#include <map>

namespace pofinfo::exporting {

namespace {

bool finite(kf::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// `v` made unit length in double, or nothing when it has no length or is
// not finite.
std::optional<kf::vec3> unit(kf::vec3 v) {
    // Squaring in double keeps large components from overflowing: a float of 1e20 squares to 1e40,
    // beyond float's range but well within double's.
    const double x = v.x, y = v.y, z = v.z;
    const double l = std::sqrt(x * x + y * y + z * z);
    // The negated test also rejects a NaN length, since NaN compares false to everything.
    if (!(l > 0) || !std::isfinite(l)) return std::nullopt;
    return kf::vec3{static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l)};
}

// Cross product (b - a) × (c - a), in double and not normalised. Callers pass raw POF points, so
// the result is in POF axes, and it is zero for a degenerate triangle, which unit then rejects.
kf::vec3 triangle_normal(kf::vec3 a, kf::vec3 b, kf::vec3 c) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    return {static_cast<float>(uy * vz - uz * vy), static_cast<float>(uz * vx - ux * vz),
            static_cast<float>(ux * vy - uy * vx)};
}

// The first choice of normal that has a direction; +y when none has.
kf::vec3 first_unit(std::initializer_list<kf::vec3> choices) {
    for (kf::vec3 c : choices)
        if (auto u = unit(c)) return *u;
    return {0, 1, 0};
}

// Adds vertices to one primitive, each distinct one once.
struct PrimitiveBuilder {
    Primitive* primitive;
    // Keys are the exact bit patterns of position, normal and texture coordinates, so 0.0 and -0.0
    // count as different corners. The value is the vertex's index in primitive->vertices.
    std::map<std::array<uint32_t, 8>, uint32_t> seen;

    uint32_t add(const Vertex& v) {
        const std::array<uint32_t, 8> key = {
            std::bit_cast<uint32_t>(v.position.x), std::bit_cast<uint32_t>(v.position.y),
            std::bit_cast<uint32_t>(v.position.z), std::bit_cast<uint32_t>(v.normal.x),
            std::bit_cast<uint32_t>(v.normal.y),   std::bit_cast<uint32_t>(v.normal.z),
            std::bit_cast<uint32_t>(v.u),          std::bit_cast<uint32_t>(v.v)};
        // A new key takes the index the vertex is about to get, the current size. An existing key
        // returns its earlier index, and nothing is appended.
        const auto [at, added] = seen.emplace(key, static_cast<uint32_t>(primitive->vertices.size()));
        if (added) primitive->vertices.push_back(v);
        return at->second;
    }

    // One triangle, its corners given in the file's order; stored reversed
    // (see change_axes).
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
        const uint32_t ia = add(a), ib = add(b), ic = add(c);
        primitive->indices.insert(primitive->indices.end(), {ia, ic, ib});
    }
};

} // namespace

// The mesh is cleared first, so nothing from an earlier subobject is left in it.
void build_subobject_mesh(const pofread::Model& m, size_t subobject, const MaterialTable& table, Mesh& mesh) {
    const pofread::Subobject& s = m.subobjects[subobject];
    mesh = {};
    // Primitives by material number, made as the polygons need them and
    // ordered by the table afterwards.
    std::map<size_t, Primitive> primitives;
    // Each builder points into an entry of `primitives`. std::map never moves its elements on
    // insertion, so those pointers stay valid until the final move below.
    std::map<size_t, PrimitiveBuilder> builders;
    for (const pofread::Polygon& p : s.polygons) {
        const std::vector<pofread::FanTriangle> fan = pofread::fan_triangles(p.corners.size());
        // A polygon from which fan_triangles makes nothing adds no primitive here.
        if (fan.empty()) continue;
        const size_t material = material_of(table, p);
        Primitive& primitive = primitives[material];
        primitive.material = material;
        primitive.textured = p.kind == kf::POLY_TMAPPED;
        PrimitiveBuilder& builder = builders.try_emplace(material, PrimitiveBuilder{&primitive, {}}).first->second;

        for (const pofread::FanTriangle& f : fan) {
            Vertex v[3];
            for (size_t k = 0; k < 3; ++k) {
                const pofread::Corner& c = p.corners[f.corner[k]];
                const kf::vec3 point = s.vertices[c.vertex];
                if (!finite(point))
                    throw kf::Fatal(subobject_problem(s, "point " + std::to_string(c.vertex) + " is not a finite number"));
                v[k].position = change_axes(point);
                if (primitive.textured) {
                    if (!std::isfinite(c.u) || !std::isfinite(c.v))
                        throw kf::Fatal(subobject_problem(s, "a texture coordinate is not a finite number"));
                    v[k].u = c.u;
                    v[k].v = c.v;
                }
            }
            // The triangle's own normal comes from the untransformed points. Like the other
            // choices, it is mirrored only after one has been picked.
            const kf::vec3 own = triangle_normal(s.vertices[p.corners[f.corner[0]].vertex],
                                                 s.vertices[p.corners[f.corner[1]].vertex],
                                                 s.vertices[p.corners[f.corner[2]].vertex]);
            for (size_t k = 0; k < 3; ++k)
                v[k].normal = change_axes(first_unit({s.normals[p.corners[f.corner[k]].normal], p.normal, own}));
            builder.triangle(v[0], v[1], v[2]);
            ++mesh.triangles;
        }
    }
    // Map iteration runs in ascending material number, which is the table's order, so the
    // primitives come out in the order Mesh gives.
    for (auto& [material, primitive] : primitives) mesh.primitives.push_back(std::move(primitive));
}

void build_shield_mesh(const pofread::Shield& shield, size_t material, Mesh& mesh) {
    mesh = {};
    Primitive primitive;
    primitive.material = material;
    // One builder serves all faces, so a corner is shared between faces only when its position and
    // its face normal both match.
    PrimitiveBuilder builder{&primitive, {}};
    for (const pofread::ShieldFace& f : shield.faces) {
        Vertex v[3];
        kf::vec3 p[3];
        for (size_t k = 0; k < 3; ++k) {
            p[k] = shield.vertices[static_cast<size_t>(f.vertex[k])];
            if (!finite(p[k])) throw kf::Fatal("shield point " + std::to_string(f.vertex[k]) + " is not a finite number");
            v[k].position = change_axes(p[k]);
        }
        // The stored face normal comes first, else the one from the points, and +y when neither
        // has a direction.
        const kf::vec3 normal = change_axes(first_unit({f.normal, triangle_normal(p[0], p[1], p[2])}));
        for (Vertex& corner : v) corner.normal = normal;
        builder.triangle(v[0], v[1], v[2]);
        ++mesh.triangles;
    }
    // A shield without faces leaves the mesh with no primitive and zero triangles.
    if (!primitive.indices.empty()) mesh.primitives.push_back(std::move(primitive));
}

} // namespace pofinfo::exporting
