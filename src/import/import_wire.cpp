/*
 * Turns an ImportScene into a flat byte stream and back, so a scene built in one process can be
 * handed to another. Writer appends each value little-endian and each list as a 32-bit count
 * followed by its items. Reader takes them back in the same order, checking every read and every
 * count against the bytes that are left. Nothing in the stream names a field, so
 * write_import_scene and read_import_scene must visit the fields in exactly the same order; a
 * field added to one must be added to the other at the same place.
 */
#include "import/import_wire.h"

#include "base/bytes.h"
#include "base/keelforge.h"

#include <bit>
#include <cstring>
#include <string>

namespace kf {

namespace {

constexpr uint32_t WIRE_MAGIC = fourcc("KFIS");
constexpr uint32_t WIRE_VERSION = 1;

// Appending values.
struct Writer {
    std::vector<uint8_t> bytes;

    void u32(uint32_t v) {
        // Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01, whatever the host's byte
        // order.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f64(double v) {
        // bit_cast keeps the exact bits, so infinities and NaNs travel unchanged and each value
        // reads back identical.
        const auto bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    template <size_t N> void doubles(const std::vector<std::array<double, N>>& list) {
        u32(static_cast<uint32_t>(list.size()));
        for (const auto& item : list)
            for (double v : item) f64(v);
    }
    void u32s(const std::vector<uint32_t>& list) {
        u32(static_cast<uint32_t>(list.size()));
        for (uint32_t v : list) u32(v);
    }
    void i32s(const std::vector<int32_t>& list) {
        u32(static_cast<uint32_t>(list.size()));
        for (int32_t v : list) i32(v);
    }
};

// Reading values, each checked against the end of the bytes.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t pos = 0;

    [[noreturn]] static void damaged() { throw Fatal(" Error: the scene reader's output is damaged"); }
    void need(size_t n) const {
        // Compares n with the bytes remaining rather than forming pos + n, which a huge n could
        // wrap; pos never passes the end, so the subtraction cannot go below zero.
        if (n > bytes.size() - pos) damaged();
    }
    uint32_t u32() {
        need(4);
        const uint32_t v = le_u32(bytes.data() + pos);
        pos += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    double f64() {
        need(8);
        // Two little-endian 32-bit halves, low half first, matching the eight bytes that
        // Writer::f64 writes.
        const uint64_t bits = le_u32(bytes.data() + pos) | static_cast<uint64_t>(le_u32(bytes.data() + pos + 4)) << 32;
        pos += 8;
        return std::bit_cast<double>(bits);
    }
    // A count of items of `item_size` bytes each that must all be there.
    uint32_t count(size_t item_size) {
        const uint32_t n = u32();
        // Checked before any resize: a corrupt count of 4,000,000,000 items of 8 bytes with 100
        // bytes left throws here instead of allocating.
        need(size_t{n} * item_size);
        return n;
    }
    std::string text() {
        const uint32_t n = count(1);
        std::string s(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return s;
    }
    template <size_t N> void doubles(std::vector<std::array<double, N>>& list) {
        list.resize(count(8 * N));
        for (auto& item : list)
            for (double& v : item) v = f64();
    }
    void u32s(std::vector<uint32_t>& list) {
        list.resize(count(4));
        for (uint32_t& v : list) v = u32();
    }
    void i32s(std::vector<int32_t>& list) {
        list.resize(count(4));
        for (int32_t& v : list) v = i32();
    }
};

} // namespace

std::vector<uint8_t> write_import_scene(const ImportScene& scene) {
    Writer w;
    w.u32(WIRE_MAGIC);
    w.u32(WIRE_VERSION);
    w.text(scene.format);
    w.u32(static_cast<uint32_t>(scene.materials.size()));
    for (const ImportMaterial& m : scene.materials) {
        w.text(m.name);
        for (double c : m.base_colour) w.f64(c);
        w.text(m.texture);
    }
    w.u32(static_cast<uint32_t>(scene.meshes.size()));
    for (const ImportMesh& m : scene.meshes) {
        w.text(m.name);
        w.doubles(m.positions);
        w.doubles(m.normals);
        w.doubles(m.uvs);
        w.u32s(m.face_sizes);
        w.u32s(m.indices);
        w.i32(m.material);
        w.i32s(m.face_materials);
    }
    w.u32(static_cast<uint32_t>(scene.nodes.size()));
    for (const ImportNode& n : scene.nodes) {
        w.text(n.name);
        for (double v : n.matrix) w.f64(v);
        w.u32s(n.children);
        w.u32s(n.meshes);
    }
    w.u32s(scene.roots);
    w.u32(static_cast<uint32_t>(scene.notes.size()));
    for (const std::string& note : scene.notes) w.text(note);
    return std::move(w.bytes);
}

ImportScene read_import_scene(std::span<const uint8_t> bytes) {
    Reader r{bytes};
    // A stream with another magic or version is rejected before any field is read.
    if (r.u32() != WIRE_MAGIC || r.u32() != WIRE_VERSION) Reader::damaged();
    ImportScene scene;
    scene.format = r.text();
    // Each item takes at least this many bytes, so no count can ask for more
    // items than the bytes can hold.
    scene.materials.resize(r.count(4 + 24 + 4));
    for (ImportMaterial& m : scene.materials) {
        m.name = r.text();
        for (double& c : m.base_colour) c = r.f64();
        m.texture = r.text();
    }
    // 32 bytes per mesh: the name's length, five list counts, the material and the face-material
    // count.
    scene.meshes.resize(r.count(4 * 8));
    for (ImportMesh& m : scene.meshes) {
        m.name = r.text();
        r.doubles(m.positions);
        r.doubles(m.normals);
        r.doubles(m.uvs);
        r.u32s(m.face_sizes);
        r.u32s(m.indices);
        m.material = r.i32();
        r.i32s(m.face_materials);
    }
    // 140 bytes per node: the name's length, sixteen matrix doubles and the two list counts.
    scene.nodes.resize(r.count(4 + 128 + 8));
    for (ImportNode& n : scene.nodes) {
        n.name = r.text();
        for (double& v : n.matrix) v = r.f64();
        r.u32s(n.children);
        r.u32s(n.meshes);
    }
    r.u32s(scene.roots);
    const uint32_t notes = r.count(4);
    for (uint32_t i = 0; i < notes; ++i) scene.notes.push_back(r.text());
    // Bytes left over after the notes count as damage too, so the input must be exactly one scene.
    if (r.pos != bytes.size()) Reader::damaged();
    return scene;
}

} // namespace kf
