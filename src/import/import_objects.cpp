// The meshes of an imported scene as polygon objects of the scene tables:
// world positions welded per object, faces turned round for the change of
// hands and split to the corner limit, the file's normals and texture
// coordinates kept.
#include "import/import_parts.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kf {

namespace {

std::string mesh_label(const ImportScene& in, size_t m) {
    return "mesh " + std::to_string(m) + " " + quoted_name(in.meshes[m].name);
}

template <size_t N> bool finite(const std::array<double, N>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

template <size_t N>
void check_finite(const ImportScene& in, size_t m, const std::vector<std::array<double, N>>& list, const char* what) {
    for (size_t i = 0; i < list.size(); ++i)
        if (!finite(list[i]))
            throw Fatal(" Error: " + mesh_label(in, m) + ": " + what + " " + std::to_string(i) + " is not finite");
}

// Element (row r, column c) of the transform's upper left 3 x 3.
double at(const Matrix& w, size_t r, size_t c) { return w[4 * c + r]; }

double determinant3(const Matrix& w) {
    return at(w, 0, 0) * (at(w, 1, 1) * at(w, 2, 2) - at(w, 1, 2) * at(w, 2, 1)) -
           at(w, 0, 1) * (at(w, 1, 0) * at(w, 2, 2) - at(w, 1, 2) * at(w, 2, 0)) +
           at(w, 0, 2) * (at(w, 1, 0) * at(w, 2, 1) - at(w, 1, 1) * at(w, 2, 0));
}

// The matrix that carries normals (row-major): the cofactors of the upper
// left 3 x 3, which are its inverse transposed times its determinant, taken
// negative when the determinant is, so that a normal keeps its side of the
// surface. The builder makes each normal unit length; unlike the inverse,
// the cofactors exist for a flattened (singular) transform too.
std::array<double, 9> normal_matrix(const Matrix& w) {
    std::array<double, 9> n{};
    const double sign = determinant3(w) < 0 ? -1.0 : 1.0;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            const size_t r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            n[3 * r + c] = sign * (at(w, r1, c1) * at(w, r2, c2) - at(w, r1, c2) * at(w, r2, c1));
        }
    return n;
}

// The entries an object has made, found by the bits of their value: open
// addressing over a table at most half full, sized once for the object, so
// that finding a corner's entry costs a hash and a comparison or two, and no
// allocation.
struct WeldTable {
    std::vector<int32_t> slots; // entry numbers, -1 for an empty slot
    size_t mask = 0;

    void size_for(size_t entries) {
        size_t n = 16;
        while (n < 2 * entries) n <<= 1;
        slots.assign(n, -1);
        mask = n - 1;
    }
    // The slot of the entry whose value `same` recognises, or the empty slot
    // where it belongs.
    template <typename Same> int32_t& slot(uint64_t bits, Same same) {
        uint64_t h = bits * 0x9e3779b97f4a7c15ULL;
        for (size_t i = static_cast<size_t>(h ^ (h >> 29)) & mask;; i = (i + 1) & mask)
            if (slots[i] < 0 || same(slots[i])) return slots[i];
    }
};

uint64_t bits_of(float a, float b) {
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b);
}

// One instance of a mesh on its way into the scene tables.
struct ObjectBuilder {
    const ImportMesh& mesh;
    const Matrix& world;
    const std::array<double, 9> normals;
    Scene& scene;
    CobFace face; // the next face but for its corners: its object, group and look
    // Per position of the mesh: its scene vertex and texture coordinate
    // entry, -1 until a face uses it.
    std::vector<int32_t> vertex_of, uv_of;
    // Bit-identical world positions, and texture coordinates, share one entry.
    WeldTable vertex_at, uv_at;
    int32_t shared_uv = -1; // a mesh without texture coordinates: its one (0, 0) entry

    int32_t vertex(uint32_t p) {
        if (vertex_of[p] >= 0) return vertex_of[p];
        const std::array<double, 3>& q = mesh.positions[p];
        const Matrix& w = world;
        const vec3 v = scene_axes(w[0] * q[0] + w[4] * q[1] + w[8] * q[2] + w[12],
                                  w[1] * q[0] + w[5] * q[1] + w[9] * q[2] + w[13],
                                  w[2] * q[0] + w[6] * q[1] + w[10] * q[2] + w[14]);
        int32_t& entry = vertex_at.slot(bits_of(v.x, v.y) ^ std::bit_cast<uint32_t>(v.z) * 0xbf58476d1ce4e5b9ULL,
                                        [&](int32_t k) {
                                            const vec3& o = scene.cob_vertex[static_cast<size_t>(k)].position;
                                            return bits_of(o.x, o.y) == bits_of(v.x, v.y) &&
                                                   std::bit_cast<uint32_t>(o.z) == std::bit_cast<uint32_t>(v.z);
                                        });
        if (entry < 0) {
            if (scene.cob_vcount() + 1 > VEC_MAX) throw Fatal(" Error: Vertices > VEC_MAX");
            entry = static_cast<int32_t>(scene.cob_vcount());
            scene.cob_vertex.push_back({v, face.section, face.chunk});
        }
        return vertex_of[p] = entry;
    }

    int32_t new_uv(float u, float v) {
        if (scene.UVcount() + 1 > UV_MAX) throw Fatal(" Error: UVcount > VEC_MAX*2");
        scene.cob_uv.push_back({u, v});
        return static_cast<int32_t>(scene.UVcount() - 1);
    }

    // The builder counts v from the image's bottom (it takes -v of the
    // scene's), the file from its top: stored negated, v stays as the file
    // counts it.
    int32_t uv(uint32_t p) {
        if (mesh.uvs.empty()) {
            if (shared_uv < 0) shared_uv = new_uv(0.0f, 0.0f);
            return shared_uv;
        }
        if (uv_of[p] >= 0) return uv_of[p];
        const auto u = static_cast<float>(mesh.uvs[p][0]), v = static_cast<float>(-mesh.uvs[p][1]);
        int32_t& entry = uv_at.slot(bits_of(u, v), [&](int32_t k) {
            const CobUv& w = scene.cob_uv[static_cast<size_t>(k)];
            return bits_of(w.u, w.v) == bits_of(u, v);
        });
        if (entry < 0) entry = new_uv(u, v);
        return uv_of[p] = entry;
    }

    vec3 normal(uint32_t p) const {
        const std::array<double, 3>& n = mesh.normals[p];
        const std::array<double, 9>& m = normals;
        return scene_axes(m[0] * n[0] + m[1] * n[1] + m[2] * n[2], m[3] * n[0] + m[4] * n[1] + m[5] * n[2],
                          m[6] * n[0] + m[7] * n[1] + m[8] * n[2]);
    }

    // One face of the scene from `count` corners, given as positions of the mesh.
    void add_face(const uint32_t* corners, uint32_t count) {
        CobFace f = face;
        f.n_points = count;
        f.first_corner = static_cast<uint32_t>(scene.cob_corner.size());
        // The corner normals stay empty until a face brings its own; from
        // then on they run parallel to the corners.
        if (f.given_normals) scene.corner_normal.resize(f.first_corner);
        const bool parallel = !scene.corner_normal.empty() || f.given_normals;
        for (uint32_t k = 0; k < count; ++k) {
            const CobCorner corner{vertex(corners[k]), uv(corners[k])};
            scene.cob_corner.push_back(corner);
            if (parallel) scene.corner_normal.push_back(f.given_normals ? normal(corners[k]) : vec3{});
        }
        if (scene.cob_pcount() + 1 > POLY_MAX) throw Fatal(" Error: Polygons > POLY_MAX");
        scene.cob_face.push_back(f);
    }
};

} // namespace

vec3 scene_axes(double x, double y, double z) {
    return {static_cast<float>(z), static_cast<float>(x), static_cast<float>(y)};
}

bool has_faces(const ImportMesh& mesh) {
    for (uint32_t size : mesh.face_sizes)
        if (size >= 3) return true;
    return false;
}

void check_meshes(const ImportScene& in) {
    for (size_t m = 0; m < in.meshes.size(); ++m) {
        const ImportMesh& mesh = in.meshes[m];
        const size_t n = mesh.positions.size();
        if (!mesh.normals.empty() && mesh.normals.size() != n)
            throw Fatal(" Error: " + mesh_label(in, m) + ": " + std::to_string(mesh.normals.size()) + " normals for " +
                        std::to_string(n) + " positions");
        if (!mesh.uvs.empty() && mesh.uvs.size() != n)
            throw Fatal(" Error: " + mesh_label(in, m) + ": " + std::to_string(mesh.uvs.size()) +
                        " texture coordinates for " + std::to_string(n) + " positions");
        uint64_t corners = 0;
        for (uint32_t size : mesh.face_sizes) corners += size;
        if (corners != mesh.indices.size())
            throw Fatal(" Error: " + mesh_label(in, m) + ": its faces have " + std::to_string(corners) +
                        " corners, its index list " + std::to_string(mesh.indices.size()));
        for (size_t i = 0; i < mesh.indices.size(); ++i)
            if (mesh.indices[i] >= n)
                throw Fatal(" Error: " + mesh_label(in, m) + ": corner " + std::to_string(i) + " names position " +
                            std::to_string(mesh.indices[i]) + ", outside its " + std::to_string(n) + " positions");
        if (!mesh.face_materials.empty() && mesh.face_materials.size() != mesh.face_sizes.size())
            throw Fatal(" Error: " + mesh_label(in, m) + ": " + std::to_string(mesh.face_materials.size()) +
                        " face materials for " + std::to_string(mesh.face_sizes.size()) + " faces");
        for (int32_t material : mesh.face_materials.empty() ? std::vector<int32_t>{mesh.material} : mesh.face_materials)
            if (material < -1 || (material >= 0 && static_cast<size_t>(material) >= in.materials.size()))
                throw Fatal(" Error: " + mesh_label(in, m) + ": material " + std::to_string(material) +
                            " is not a material of the scene");
        check_finite(in, m, mesh.positions, "position");
        check_finite(in, m, mesh.normals, "normal");
        for (size_t i = 0; i < mesh.normals.size(); ++i)
            if (mesh.normals[i] == std::array<double, 3>{0, 0, 0})
                throw Fatal(" Error: " + mesh_label(in, m) + ": normal " + std::to_string(i) + " has no direction");
        check_finite(in, m, mesh.uvs, "texture coordinate");
    }
}

void import_object(const ImportScene& in, uint32_t m, const Matrix& world, int32_t section, const MaterialLooks& looks,
                   Scene& scene, FILE* out) {
    const ImportMesh& mesh = in.meshes[m];
    ObjectBuilder b{mesh, world, normal_matrix(world), scene, {}, {}, {}, {}, {}, -1};
    b.face.section = section;
    b.face.chunk = static_cast<int32_t>(scene.chunknum);
    b.face.facet = 'f';
    b.face.given_normals = !mesh.normals.empty();
    b.vertex_of.assign(mesh.positions.size(), -1);
    b.uv_of.assign(mesh.uvs.size(), -1);
    b.vertex_at.size_for(mesh.positions.size());
    b.uv_at.size_for(mesh.uvs.size());
    const uint32_t first_vertex = scene.cob_vcount(), first_face = scene.cob_pcount();

    // The change of hands turns every face round; a transform that mirrors
    // (negative determinant) turns it round once more. The first corner
    // stays first, so each fan triangle (c0, ck, ck+1) becomes
    // (c0, ck+1, ck), as the glTF export turns the model's.
    const bool keep_order = determinant3(world) < 0;
    std::vector<uint32_t> polygon, piece;
    std::vector<int32_t> used; // the materials the faces take, in the order of first use
    size_t next = 0;
    for (size_t f = 0; f < mesh.face_sizes.size(); ++f) {
        const uint32_t size = mesh.face_sizes[f];
        const uint32_t* corners = mesh.indices.data() + next;
        next += size;
        if (size < 3) continue; // a point or a line, not a surface
        const int32_t material = mesh.face_materials.empty() ? mesh.material : mesh.face_materials[f];
        const FaceLook& look = material < 0 ? looks.none : looks.looks[static_cast<size_t>(material)];
        b.face.material_id = look.material_index;
        b.face.color_or_texture = look.color_or_texture;
        b.face.type = look.type;
        b.face.material_index = look.material_index;
        if (std::find(used.begin(), used.end(), material) == used.end()) used.push_back(material);
        polygon.assign(corners, corners + size);
        if (!keep_order) std::reverse(polygon.begin() + 1, polygon.end());
        // A face of more than POINTS_MAX corners becomes a fan of faces
        // around its first corner, each of at most POINTS_MAX: the same
        // triangles as the whole face's fan.
        for (uint32_t start = 1; start + 1 < size; start += POINTS_MAX - 2) {
            const uint32_t end = std::min(size, start + POINTS_MAX - 1);
            piece.assign(1, polygon[0]);
            piece.insert(piece.end(), polygon.begin() + start, polygon.begin() + end);
            b.add_face(piece.data(), static_cast<uint32_t>(piece.size()));
        }
    }

    const uint32_t object = scene.chunknum;
    if (++scene.chunknum > SOBJ_MAX) throw Fatal(" Error: chunk number > SOBJ_MAX");
    std::fprintf(out, "  Object %u %s: vertices = %u, faces = %u, %s", object, quoted_name(mesh.name).c_str(),
                 scene.cob_vcount() - first_vertex, scene.cob_pcount() - first_face,
                 used.size() == 1 ? "material" : "materials");
    for (size_t k = 0; k < used.size(); ++k) {
        if (k > 0) std::fputc(',', out);
        if (used[k] < 0) std::fprintf(out, " none (white)");
        else std::fprintf(out, " %d", used[k]);
    }
    std::fputc('\n', out);
}

} // namespace kf
