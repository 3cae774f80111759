/*
 * Helpers that make POF files and read or patch their bytes. They convert COB scenes through the
 * built converter, build the rich scene and a hand-made deep sorting tree, read and write
 * little-endian int32 fields, and walk chunk heads. run_pofinfo runs the pofinfo binary inside a
 * temporary folder. The byte helpers throw out_of_range instead of touching bytes past the vector.
 * without_detail_list and with_parent locate their fields through chunk_heads or a fresh parse
 * before writing.
 */
#include "pofinfo/support/fixtures.h"

#include "base/bytes.h"
#include "pofread/pofread.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace kft;

namespace pft {

std::vector<uint8_t> convert(const std::vector<uint8_t>& cob) {
    RunResult r = run_keelforge(cob);
    // A failed conversion is a non-fatal test failure showing the converter's output. The caller
    // then gets an empty vector if no file was produced.
    EXPECT_EQ(r.status, 0) << r.stdout_text;
    return r.pof.value_or(std::vector<uint8_t>{});
}

Polh tetrahedron(float r) {
    Polh o;
    o.name = "Tetra";
    o.vertices = {{r, r, r}, {r, -r, -r}, {-r, r, -r}, {-r, -r, r}};
    o.uvs = {{0, 0}};
    o.faces = {Face{.vertices = {0, 1, 2}}, Face{.vertices = {0, 3, 1}}, Face{.vertices = {1, 3, 2}},
               Face{.vertices = {2, 3, 0}}};
    return o;
}

Polh cube_at(Point p, float h) {
    Polh o = cube(h);
    // The cube's own vertices are in world space, so the group's origin and
    // the object's place agree.
    for (Point& v : o.vertices) v = {v.x + p.x, v.y + p.y, v.z + p.z};
    return o;
}

std::vector<uint8_t> rich_scene() {
    CobBuilder cob;
    cob.grou("hull", {0, 0, 0});
    const int32_t hull = cob.last_id();
    Polh body = cube(1.0f);
    // Faces 3, 4 and 5 of the body get material 1, the flat colour added after the texture.
    for (size_t f = 3; f < 6; ++f) body.faces[f].material = 1;
    cob.polh(body).mat1(textured_material(0, "D:\\maps\\plate.bmp")).mat1(flat_material(1, 0.8f, 0.2f, 0.1f));

    // The turret hangs from the hull and the barrel from the turret. The corruption table relies
    // on this parent chain for its subobjects 1 and 2.
    cob.grou("turret", {0, 0, 1.5f}, std::nullopt, hull);
    const int32_t turret = cob.last_id();
    cob.polh(cube_at({0, 0, 1.5f}, 0.4f)).mat1(textured_material(0, "D:\\maps\\gun.tga"));

    cob.grou("barrel", {1.0f, 0, 1.5f}, std::nullopt, turret);
    cob.polh(cube_at({1.2f, 0, 1.5f}, 0.15f)).mat1(flat_material(0, 0.3f, 0.3f, 0.3f));

    cob.grou("detail1", {0, 0, 0});
    cob.polh(cube(0.9f)).mat1(flat_material(0, 0.5f, 0.5f, 0.5f));

    cob.grou("debris01", {0, 3, 0});
    cob.polh(triangle({0, 3, 0}, {1, 3, 0}, {0, 3, 1})).mat1(textured_material(0, "D:\\maps\\plate.bmp"));

    cob.grou("shield", {0, 0, 0.5f});
    const int32_t shield = cob.last_id();
    cob.polh(tetrahedron(3.0f)).mat1(flat_material(0, 0.2f, 0.6f, 1.0f));

    // The fin is a child of the shield group.
    cob.grou("fin", {-1.0f, 0, 1.2f}, std::nullopt, shield);
    cob.polh(triangle({-1, 0, 1}, {-1.5f, 0, 1}, {-1, 0, 1.6f}, 7));
    return cob.end().bytes();
}

std::vector<uint8_t> example_pof() {
    // The example is committed: read_file throws if it is missing.
    return convert(read_file((fs::path(KEELFORGE_SOURCE_DIR) / "examples" / "ship.cob").string()));
}

int32_t get_i32(const std::vector<uint8_t>& b, size_t offset) {
    // The check allows an offset only if four bytes follow it: an 8-byte vector accepts offsets 0
    // to 4.
    if (offset + 4 > b.size()) throw std::out_of_range("get_i32 past the end");
    return kf::le_i32(b.data() + offset);
}

void put_i32(std::vector<uint8_t>& b, size_t offset, int32_t value) {
    if (offset + 4 > b.size()) throw std::out_of_range("put_i32 past the end");
    const auto u = static_cast<uint32_t>(value);
    // Writes the least significant byte first, matching le_i32 in get_i32.
    for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

std::vector<ChunkAt> chunk_heads(const std::vector<uint8_t>& pof) {
    std::vector<ChunkAt> out;
    // The walk starts after the 8-byte file head and stops when fewer than 8 bytes remain, so a
    // short tail is not listed. The size is taken unsigned, so a size of -1 becomes 4294967295,
    // which pushes pos past the end and ends the walk.
    for (size_t pos = 8; pos + 8 <= pof.size();) {
        const auto size = static_cast<uint32_t>(get_i32(pof, pos + 4));
        out.push_back({std::string(pof.begin() + static_cast<ptrdiff_t>(pos), pof.begin() + static_cast<ptrdiff_t>(pos) + 4),
                       pos, size});
        pos += 8 + size;
    }
    return out;
}

const ChunkAt& nth_chunk(const std::vector<ChunkAt>& chunks, const std::string& id, size_t n) {
    for (const ChunkAt& c : chunks)
        if (c.id == id && n-- == 0) return c;
    throw std::out_of_range("no such chunk: " + id);
}

std::vector<uint8_t> deep_tree_pof(int depth) {
    Bytes data; // the model data
    auto eof = [&] { data.i32(0).i32(0); };
    auto vec = [&](float x, float y, float z) { data.f32(x).f32(y).f32(z); };
    // Three points with one normal each.
    data.i32(1).i32(24 + 12 * 6).i32(3).i32(3).i32(24).u8(1).u8(1).u8(1).u8(0);
    for (int i = 0; i < 3; ++i) {
        vec(float(i), float(i == 1), 0);
        vec(0, 0, 1);
    }
    auto leaf = [&] {
        data.i32(5).i32(32);
        vec(0, 0, 0);
        vec(1, 1, 0);
        // A flat polygon of three corners is 44 head bytes plus 4 per corner, which gives 56.
        data.i32(2).i32(56);
        vec(0, 0, 1);
        vec(0.3f, 0.3f, 0);
        data.f32(1).i32(3).i32(0x00ff00);
        for (uint16_t k = 0; k < 3; ++k) data.u16(k).u16(k);
        eof();
    };
    auto patch = [&](size_t at, int32_t v) {
        for (size_t i = 0; i < 4; ++i) data.data[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    std::vector<size_t> nodes;
    for (int d = 0; d < depth; ++d) {
        nodes.push_back(data.data.size());
        // The node is 80 bytes. Front is fixed at 88, past the node and the OP_EOF written after
        // it. Back and the three lists are zero until patched below.
        data.i32(4).i32(80);
        vec(1, 0, 0);
        vec(0, 0, 0);
        data.i32(0).i32(88).i32(0).i32(0).i32(0).i32(0);
        vec(0, 0, 0);
        vec(1, 1, 0);
        eof();
    }
    leaf(); // the front list of the innermost node
    // Nodes are patched innermost first. Each back list is a leaf written after all deeper
    // content, followed by three empty lists of one OP_EOF each, 8 bytes apart.
    for (size_t i = nodes.size(); i-- > 0;) {
        const size_t node = nodes[i];
        // All patched offsets are relative to the node, measured to the current end of data.
        patch(node + 40, static_cast<int32_t>(data.data.size() - node));
        leaf();
        const auto pre = static_cast<int32_t>(data.data.size() - node);
        patch(node + 44, pre);
        patch(node + 48, pre + 8);
        patch(node + 52, pre + 16);
        eof();
        eof();
        eof();
    }
    eof(); // closes the model data

    Bytes f;
    f.text("PSPO").i32(2116);
    // 108 is the byte count of the HDR2 fields written on the following lines.
    f.text("HDR2").i32(108).f32(1).i32(1).i32(1);
    for (int i = 0; i < 6; ++i) f.f32(0);
    f.i32(1).i32(0).i32(0).f32(10000.0f);
    for (int i = 0; i < 12; ++i) f.f32(0);
    f.i32(0).i32(0);
    const auto m = static_cast<int32_t>(data.data.size());
    // The body holds 92 bytes of fields, with the 4-byte name, before the m bytes of model data;
    // the last of those fields is m itself.
    f.text("OBJ2").i32(88 + 4 + m).i32(0).f32(1).i32(-1);
    for (int i = 0; i < 12; ++i) f.f32(0);
    f.i32(4).text("deep").i32(4).i32(0).i32(-1).i32(-1).i32(0).i32(m).raw(data.data);
    f.text("PINF").i32(5).text("deep\n");
    return f.data;
}

std::vector<uint8_t> without_detail_list(std::vector<uint8_t> pof) {
    const ChunkAt hdr2 = nth_chunk(chunk_heads(pof), "HDR2"); // a copy: the list goes at the end of the line
    const size_t list = hdr2.offset + 8 + 36; // the detail count, then its entries
    const auto entries = static_cast<size_t>(get_i32(pof, list));
    // Erases the entries and zeroes the count. The chunk shrinks by 4 per entry, so two entries
    // shorten HDR2 by 8.
    pof.erase(pof.begin() + static_cast<ptrdiff_t>(list + 4), pof.begin() + static_cast<ptrdiff_t>(list + 4 + 4 * entries));
    put_i32(pof, list, 0);
    put_i32(pof, hdr2.offset + 4, static_cast<int32_t>(hdr2.size - 4 * entries));
    return pof;
}

std::vector<uint8_t> with_parent(std::vector<uint8_t> pof, size_t sub, int32_t parent) {
    const pofread::Model m = pofread::parse(pof);
    put_i32(pof, m.subobjects.at(sub).chunk_offset + 8 + 8, parent); // the OBJ2 body's parent field
    return pof;
}

namespace {

void replace_all(std::string& s, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}

} // namespace

PofinfoRun run_pofinfo(const std::vector<std::string>& args, const std::vector<uint8_t>& pof,
                       const std::string& file_name, const std::vector<Placed>& placed) {
    const TempFolder dir;
    const std::string file = dir / file_name, png = dir / "out.png";
    write_file(file, pof);
    for (const Placed& p : placed) {
        fs::create_directories(fs::path(dir / p.name).parent_path());
        if (p.kind == Placed::SYMLINK)
            fs::create_symlink(p.target, dir / p.name);
        else if (p.kind == Placed::HARD_LINK)
            fs::create_hard_link(dir / p.target, dir / p.name);
        else
            write_file(dir / p.name, p.bytes);
    }
    // pofinfo runs inside the folder so relative paths resolve there. Each argument is
    // shell-quoted after its placeholders are filled in.
    std::string cmd = "cd " + shell_quote(dir.path().string()) + " && " + shell_quote(POFINFO_BINARY);
    for (std::string a : args) {
        replace_all(a, "{file}", file);
        replace_all(a, "{png}", png);
        replace_all(a, "{dir}", dir.path().string());
        cmd += " " + shell_quote(a);
    }
    // Output goes to two files in the folder. They are left out of r.files, but the recursive walk
    // below still puts them in r.contents.
    cmd += " > .stdout 2> .stderr";
    const int raw = std::system(cmd.c_str());

    PofinfoRun r;
    // A run ended by a signal gives -1; otherwise the status is the exit code.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(dir / ".stdout");
    r.err = read_text(dir / ".stderr");
    if (fs::exists(png)) r.png = read_file(png);
    r.folder = dir.path().string();
    for (const std::string& e : dir.entries())
        if (e != ".stdout" && e != ".stderr") r.files.push_back(e);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) r.contents[fs::relative(e.path(), dir.path()).generic_string()] = read_file(e.path().string());
    return r;
}

std::vector<uint8_t> small_model() {
    return convert(kft::CobBuilder()
                       .grou("wing")
                       .polh(kft::triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))
                       .mat1(kft::flat_material(0, 1, 0, 0))
                       .end()
                       .bytes());
}

std::vector<uint8_t> damaged_model() {
    auto pof = small_model();
    put_i32(pof, 4, 7); // the version
    return pof;
}

const std::string usage_lines = "usage: pofinfo [--tree | --json | --png OUT.png] FILE.pof\n"
                                "       pofinfo (--gltf OUT.glb|OUT.gltf | --obj OUT.obj) [--textures DIR] FILE.pof\n"
                                "       pofinfo --diff [--geometry] A.pof B.pof [--tolerance X] [--json]\n"
                                "       pofinfo -h | --help | --version\n";

} // namespace pft
