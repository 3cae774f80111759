// The importer library's reader: small files written by the test, read into
// an ImportScene and compared whole as text (node tree, matrices, names,
// points, normals, flipped texture coordinates, faces, materials), the files
// it refuses with their error lines, the extensions it knows, and a few
// models of the package assimp-testmodels that show what the library hands
// over for a format.
#include "assimp/read_with_assimp.h"
#include "base/keelforge.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using namespace kft;

namespace {

// %g gives at most six significant digits, so 0.75 prints as 0.75 and 1 as 1. Adding 0.0 turns -0
// into +0, because -0 + 0 is +0.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v + 0.0); // -0 as 0
    return text;
}

// Joins the values with single spaces: {0.5, 1, -2} gives "0.5 1 -2".
template <size_t N> std::string numbers(const std::array<double, N>& values) {
    std::string s;
    for (double v : values) s += (s.empty() ? "" : " ") + number(v);
    return s;
}

// Puts a space before each value, so "roots" + list({0}) reads "roots 0" and an empty list adds
// nothing.
std::string list(const std::vector<uint32_t>& values) {
    std::string s;
    for (uint32_t v : values) s += " " + std::to_string(v);
    return s;
}

// The whole scene as text, one line per node, per mesh field and per
// material; a node's matrix row by row, and only when it is not the identity.
std::string describe(const kf::ImportScene& scene) {
    // Lines come in a fixed order: nodes, then meshes, then materials, each by index. Any change
    // in order or count therefore shows in the compared text.
    std::string s = "format " + scene.format + "\nroots" + list(scene.roots) + "\n";
    // The matrix is stored column by column, with the move in m[12], m[13] and m[14], so row r is
    // m[r], m[4 + r], m[8 + r], m[12 + r]. The Collada body moved by (10, 20, 30) prints as rows
    // [1 0 0 10 | 0 1 0 20 | 0 0 1 30 | 0 0 0 1].
    const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const kf::ImportNode& n = scene.nodes[i];
        s += "node " + std::to_string(i) + " '" + n.name + "'";
        if (!n.children.empty()) s += " children" + list(n.children);
        if (!n.meshes.empty()) s += " meshes" + list(n.meshes);
        // The comparison is exact, so a matrix that differs from the identity by any rounding is
        // printed.
        if (n.matrix != identity) {
            const auto& m = n.matrix;
            s += " rows [" + numbers(std::array<double, 4>{m[0], m[4], m[8], m[12]}) + " | " +
                 numbers(std::array<double, 4>{m[1], m[5], m[9], m[13]}) + " | " +
                 numbers(std::array<double, 4>{m[2], m[6], m[10], m[14]}) + " | " +
                 numbers(std::array<double, 4>{m[3], m[7], m[11], m[15]}) + "]";
        }
        s += "\n";
    }
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const kf::ImportMesh& m = scene.meshes[i];
        s += "mesh " + std::to_string(i) + " '" + m.name + "' material " + std::to_string(m.material) + "\n";
        s += "  points";
        // One parenthesised triple per point, in the mesh's order.
        for (const auto& p : m.positions) s += " (" + numbers(p) + ")";
        s += "\n";
        // Normals and texture coordinates print only when the mesh has them, so their absence is
        // part of the expected text.
        if (!m.normals.empty()) {
            s += "  normals";
            for (const auto& n : m.normals) s += " (" + numbers(n) + ")";
            s += "\n";
        }
        if (!m.uvs.empty()) {
            s += "  uvs";
            for (const auto& t : m.uvs) s += " (" + numbers(t) + ")";
            s += "\n";
        }
        // face_sizes holds each face's corner count, and indices holds all corners in one row. A
        // quad and a triangle give "faces 4 3" and seven corners.
        s += "  faces" + list(m.face_sizes) + "\n  corners" + list(m.indices) + "\n";
    }
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const kf::ImportMaterial& m = scene.materials[i];
        // An empty texture prints as '', so a material without a texture is still one full line.
        s += "material " + std::to_string(i) + " '" + m.name + "' colour " + numbers(m.base_colour) + " texture '" +
             m.texture + "'\n";
    }
    return s;
}

using Files = std::vector<std::pair<std::string, std::string>>; // name, text

// Writes each text under the folder, creating subfolders first so that a name like
// "textures/hull.png" can be written.
void write_files(const TempFolder& folder, const Files& files) {
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        write_file(folder / name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
}

// The first file is the scene.
kf::ImportScene read_files(const TempFolder& folder, const Files& files) {
    // Every file is written before the read, so the first file can refer to the others, as the
    // OBJ's mtllib line does.
    write_files(folder, files);
    return kf::read_with_assimp(folder / files.front().first);
}

// The error line the reader ends with, or "read" when it reads the file.
std::string refusal(const std::string& path) {
    try {
        kf::read_with_assimp(path);
        return "read";
    } catch (const kf::Fatal& e) {
        return e.what();
    }
}

// Every refusal line checked here begins with this text, leading space included.
const std::string prefix = " Error: cannot read the scene: ";

// A Collada scene with the up axis z: a node "body" moved by (10, 20, 30)
// holding "wing", turned a quarter about z and moved by 5 along x, whose mesh
// has a quad and a triangle with the file's normal, and a coloured material.
const std::string collada = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_effects>
    <effect id="paint-fx"><profile_COMMON><technique sid="common"><lambert>
      <diffuse><color>0.25 0.5 0.75 1</color></diffuse>
    </lambert></technique></profile_COMMON></effect>
  </library_effects>
  <library_materials>
    <material id="paint" name="paint"><instance_effect url="#paint-fx"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="wing-mesh" name="wing">
      <mesh>
        <source id="wing-pos">
          <float_array id="wing-pos-array" count="15">0 0 0 1 0 0 1 1 0 0 1 0 0.5 0.5 1</float_array>
          <technique_common><accessor source="#wing-pos-array" count="5" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <source id="wing-nrm">
          <float_array id="wing-nrm-array" count="3">0 0 1</float_array>
          <technique_common><accessor source="#wing-nrm-array" count="1" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="wing-vtx"><input semantic="POSITION" source="#wing-pos"/></vertices>
        <polylist material="paint-slot" count="2">
          <input semantic="VERTEX" source="#wing-vtx" offset="0"/>
          <input semantic="NORMAL" source="#wing-nrm" offset="1"/>
          <vcount>4 3</vcount>
          <p>0 0 1 0 2 0 3 0 0 0 1 0 4 0</p>
        </polylist>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="body" name="body">
        <matrix>1 0 0 10 0 1 0 20 0 0 1 30 0 0 0 1</matrix>
        <node id="wing" name="wing">
          <matrix>0 -1 0 5 1 0 0 0 0 0 1 0 0 0 0 1</matrix>
          <instance_geometry url="#wing-mesh">
            <bind_material><technique_common>
              <instance_material symbol="paint-slot" target="#paint"/>
            </technique_common></bind_material>
          </instance_geometry>
        </node>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

// One scene read: a label for failures, the files to write (the first one is read) and the whole
// expected describe text.
struct SceneCase {
    const char* what;
    Files files;
    std::string expected;
};

const SceneCase scene_cases[] = {
    {"an OBJ with two objects and a material file: textured quad with normals, plain triangle",
     {{"two.obj", "mtllib two.mtl\n"
                  "o hull\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                  "vt 0 0\nvt 1 0\nvt 1 0.25\nvt 0 1\nvn 0 0 1\n"
                  "usemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                  "o fin\nv 0 0 1\nv 1 0 1\nv 0 1 1\nusemtl plain\nf 5 6 7\n"},
      {"two.mtl", "newmtl red\nKd 1 0 0\nmap_Kd textures/hull.png\n"
                  "newmtl plain\nKd 0.2 0.4 0.6\n"}},
     // The library adds its own material first; v counts from the image's top.
     "format OBJ\nroots 0\n"
     "node 0 'two.obj' children 1 2\nnode 1 'hull' meshes 0\nnode 2 'fin' meshes 1\n"
     "mesh 0 'hull' material 1\n"
     "  points (0 0 0) (1 0 0) (1 1 0) (0 1 0)\n"
     "  normals (0 0 1) (0 0 1) (0 0 1) (0 0 1)\n"
     "  uvs (0 1) (1 1) (1 0.75) (0 0)\n"
     "  faces 4\n  corners 0 1 2 3\n"
     "mesh 1 'fin' material 2\n  points (0 0 1) (1 0 1) (0 1 1)\n  faces 3\n  corners 0 1 2\n"
     "material 0 'DefaultMaterial' colour 0.6 0.6 0.6 texture ''\n"
     "material 1 'red' colour 1 0 0 texture 'hull.png'\n"
     "material 2 'plain' colour 0.2 0.4 0.6 texture ''\n"},

    {"an OBJ n-gon stays one face; a point and a line are dropped with the point only they use",
     {{"ngon.obj", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 3 2 0\nv 2 3 0\nv 0 3 0\nv -1 1 0\nv 9 9 9\n"
                   "p 8\nl 1 2\nf 1 2 3 4 5 6 7\n"}},
     "format OBJ\nroots 0\n"
     "node 0 'ngon.obj' children 1\nnode 1 'defaultobject' meshes 0\n"
     "mesh 0 'defaultobject' material 0\n"
     "  points (0 0 0) (2 0 0) (3 1 0) (3 2 0) (2 3 0) (0 3 0) (-1 1 0)\n"
     "  faces 7\n  corners 0 1 2 3 4 5 6\n"
     "material 0 'DefaultMaterial' colour 0.6 0.6 0.6 texture ''\n"},

    {"an OBJ face of 24 corners stays whole (the conventions split it); an object of lines alone is no mesh",
     {{"big.obj", [] {
           // Point i is (i, i*i, 0), and the face uses all 24 points in order. The second object
           // holds only a line, so its node has no mesh.
           std::string text = "o rim\n";
           for (int i = 0; i < 24; ++i) text += "v " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
           text += "f";
           for (int i = 1; i <= 24; ++i) text += " " + std::to_string(i);
           return text + "\no wire\nl 1 2 3\n";
       }()}},
     "format OBJ\nroots 0\n"
     "node 0 'big.obj' children 1 2\nnode 1 'rim' meshes 0\nnode 2 'wire'\n"
     "mesh 0 'rim' material 0\n"
     "  points (0 0 0) (1 1 0) (2 4 0) (3 9 0) (4 16 0) (5 25 0) (6 36 0) (7 49 0) (8 64 0) (9 81 0) (10 100 0) "
     "(11 121 0) (12 144 0) (13 169 0) (14 196 0) (15 225 0) (16 256 0) (17 289 0) (18 324 0) (19 361 0) "
     "(20 400 0) (21 441 0) (22 484 0) (23 529 0)\n"
     "  faces 24\n  corners 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n"
     "material 0 'DefaultMaterial' colour 0.6 0.6 0.6 texture ''\n"},

    {"an OBJ normal that is not a number drops its mesh's normals; the points stay",
     {{"nan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn nan 0 1\nf 1//1 2//1 3//2\n"}},
     "format OBJ\nroots 0\n"
     "node 0 'nan.obj' children 1\nnode 1 'defaultobject' meshes 0\n"
     "mesh 0 'defaultobject' material 0\n  points (0 0 0) (1 0 0) (0 1 0)\n  faces 3\n  corners 0 1 2\n"
     "material 0 'DefaultMaterial' colour 0.6 0.6 0.6 texture ''\n"},

    {"a Collada tree: matrices row by row as written, the library turns z up to y up at the root",
     {{"ship.dae", collada}},
     "format Collada\nroots 0\n"
     "node 0 'scene' children 1 rows [1 0 0 0 | 0 0 1 0 | 0 -1 0 0 | 0 0 0 1]\n"
     "node 1 'body' children 2 rows [1 0 0 10 | 0 1 0 20 | 0 0 1 30 | 0 0 0 1]\n"
     "node 2 'wing' meshes 0 rows [0 -1 0 5 | 1 0 0 0 | 0 0 1 0 | 0 0 0 1]\n"
     // The library hands over a point per face corner: the conventions weld.
     "mesh 0 'wing-mesh' material 0\n"
     "  points (0 0 0) (1 0 0) (1 1 0) (0 1 0) (0 0 0) (1 0 0) (0.5 0.5 1)\n"
     "  normals (0 0 1) (0 0 1) (0 0 1) (0 0 1) (0 0 1) (0 0 1) (0 0 1)\n"
     "  faces 4 3\n  corners 0 1 2 3 4 5 6\n"
     "material 0 'paint' colour 0.25 0.5 0.75 texture ''\n"},

    {"a text PLY with normals, texture coordinates and a quad; a texture path written on Windows",
     {{"tile.ply", "ply\nformat ascii 1.0\ncomment TextureFile C:\\art\\tiles\\Tile.PNG\n"
                   "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                   "property float nx\nproperty float ny\nproperty float nz\nproperty float s\nproperty float t\n"
                   "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                   "0 0 0 0 0 1 0 0\n2 0 0 0 0 1 1 0\n2 2 0 0 0 1 1 1\n0 2 0 0 0 1 0 0.5\n4 0 1 2 3\n"}},
     "format PLY\nroots 0\nnode 0 '' meshes 0\n"
     "mesh 0 '' material 0\n"
     "  points (0 0 0) (2 0 0) (2 2 0) (0 2 0)\n"
     "  normals (0 0 1) (0 0 1) (0 0 1) (0 0 1)\n"
     "  uvs (0 1) (1 1) (1 0) (0 0.5)\n"
     "  faces 4\n  corners 0 1 2 3\n"
     // The library's material for the texture has no colour: white.
     "material 0 '' colour 1 1 1 texture 'Tile.PNG'\n"},
};

} // namespace

// Reads each case's files into a scene and compares the whole describe text, so any extra or
// missing node, point or material fails the case.
TEST(ReadWithAssimp, ScenesAsTheLibraryHandsThemOver) {
    for (const SceneCase& c : scene_cases) {
        // Adds the case's label to any failure inside this iteration.
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so no file of one case can be found by the next.
        TempFolder folder;
        EXPECT_EQ(describe(read_files(folder, c.files)), c.expected);
    }
}

// Each file the reader refuses must end in exactly one line that starts with the prefix. The line
// is checked whole, or only by its start when the reason is the library's own wording.
TEST(ReadWithAssimp, RefusedFilesEndWithOneLine) {
    struct Case {
        const char* what;
        Files files; // the first is read; none for a file that does not exist
        std::string line; // the whole line, or the start of it when `starts` is set
        bool starts = false;
    };
    // The header claims 400000000 points while the body holds one line. The refusal must come from
    // the header count weighed against the file's size.
    const std::string many_points = "ply\nformat ascii 1.0\nelement vertex 400000000\nproperty float x\n"
                                    "property float y\nproperty float z\nend_header\n0 0 0\n";
    // The 36 zero bytes are exactly three points of three 4-byte floats, so only the face count is
    // out of reach.
    const std::string many_faces = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                                   "property float y\nproperty float z\nelement face 400000000\n"
                                   "property list uchar int vertex_indices\nend_header\n" +
                                   std::string(36, '\0');
    // A comment line sits between the keyword and the counts line, which claims 3 points and
    // 4000000000000 faces.
    const std::string off_faces = "OFF\n# a cube\n3 4000000000000 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    // COFF with its counts on the keyword's own line. The file name ends in .model, so only the
    // keyword tells the reader the format.
    const std::string coff_points = "COFF 900000000 1 0\n0 0 0\n";
    // Builds the end of the expected message from the text's own size, so the cases stay right
    // when the texts change.
    auto bytes = [](const std::string& text) { return std::to_string(text.size()) + " bytes can hold"; };
    const Case cases[] = {
        {"an OBJ corner outside the points", {{"bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"}}, prefix, true},
        {"an empty OBJ", {{"empty.obj", ""}}, prefix, true},
        {"an OBJ point that is not a number",
         {{"nan.obj", "o hull\nv 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n"}},
         prefix + "a point of mesh 'hull' is not a finite number"},
        {"an OBJ point too large for the library's floats",
         {{"huge.obj", "o hull\nv 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n"}},
         prefix + "a point of mesh 'hull' is not a finite number"},
        {"a Collada node matrix that is not a number",
         {{"nan.dae", [] {
               // The body's matrix start "1 0 0 10 " is nine characters long; replacing it puts
               // nan where the body's x move was.
               std::string text = collada;
               text.replace(text.find("1 0 0 10 "), 9, "1 0 0 nan ");
               return text;
           }()}},
         prefix + "the transformation of node 'body' is not finite"},
        {"a PLY of points alone", {{"points.ply", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\n"
                                                  "property float y\nproperty float z\nend_header\n0 0 0\n1 1 1\n"}},
         prefix, true},
        {"a text PLY header counting more points than the file holds", {{"many.ply", many_points}},
         prefix + "the header counts 400000000 of element 'vertex', more than the file's " + bytes(many_points)},
        {"a binary PLY header counting more faces than the file holds", {{"faces.ply", many_faces}},
         prefix + "the header counts 400000000 of element 'face', more than the file's " + bytes(many_faces)},
        {"an OFF header counting more faces than the file holds, behind a comment", {{"faces.off", off_faces}},
         prefix + "the header counts 4000000000000 faces, more than the file's " + bytes(off_faces)},
        {"an OFF file known by its keyword alone, counts on the keyword's line", {{"faces.model", coff_points}},
         prefix + "the header counts 900000000 points, more than the file's " + bytes(coff_points)},
        {"bytes no reader knows", {{"noise.3ds", std::string("\x4d\x4d\xff\xff\xff\x7f\x01\x02", 8)}}, prefix, true},
        // The report names the scene's path already: the reason names the file.
        {"a file that does not exist", {}, prefix + "Unable to open file \"missing.obj\"."},
        {"an empty PLY", {{"empty.ply", ""}}, prefix + "File empty.ply is empty."},
        {"a node name with a line break, and a matrix that is not a number",
         {{"named.dae", [] {
               // The same nine characters are replaced by inf. The 21 characters replaced next are
               // the whole id="body" name="body" text, and the &#10; in the new name is a line
               // break that the expected line shows as a space.
               std::string text = collada;
               text.replace(text.find("1 0 0 10 "), 9, "1 0 0 inf ");
               text.replace(text.find("id=\"body\" name=\"body\""), 21, "id=\"two&#10;lines\" name=\"two&#10;lines\"");
               return text;
           }()}},
         prefix + "the transformation of node 'two lines' is not finite"},
    };
    // Writes each case's files, reads the first one, and checks the refusal line against the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        write_files(folder, c.files);
        // With no files, a path that was never written is read, which makes the library fail to
        // open it.
        const std::string line = refusal(c.files.empty() ? folder / "missing.obj" : folder / c.files.front().first);
        // Checking only the start leaves the library's wording free, but a prefix with no reason
        // after it still fails.
        if (c.starts) {
            EXPECT_TRUE(line.starts_with(c.line)) << line;
            EXPECT_GT(line.size(), prefix.size()) << "a reason follows";
        } else {
            EXPECT_EQ(line, c.line);
        }
        // Every refusal, however it arises, must be a single line.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }

    // The library's reason quotes the colour's 600 letters: cut, with its end marked.
    TempFolder folder;
    // Replacing the 15 characters of the diffuse colour with 600 letters makes the library quote
    // them in its reason. The line must then be cut to at most 240 characters after the prefix,
    // followed by three dots.
    std::string text = collada;
    text.replace(text.find("0.25 0.5 0.75 1"), 15, std::string(600, 'x'));
    write_files(folder, {{"long.dae", text}});
    const std::string line = refusal(folder / "long.dae");
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    EXPECT_TRUE(line.ends_with("...")) << line;
    EXPECT_LE(line.size(), prefix.size() + 240 + 3) << line;
}

// Matching ignores case and looks at the file name's last extension. A path whose .obj is a
// folder, a name that is only .obj, a trailing dot and a .bak after .obj are all refused.
TEST(ReadWithAssimp, KnowsTheLibrarysExtensionsInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"ship.obj", true},       {"SHIP.OBJ", true},       {"dir/ship.Dae", true},  {"ship.fbx", true},
        {"ship.3ds", true},       {"ship.blend", true},     {"ship.ply", true},      {"ship.stl", true},
        {"ship.x", true},         {"ship.lwo", true},       {"ship.md2", true},      {"ship.mesh.xml", true},
        {"ship.cob", true},       {"ship.gltf", true}, // the library knows them; their own readers come first
        {"ship.txt", false},      {"ship.png", false},      {"ship", false},         {"ship.", false},
        {"ship.obj/model", false}, {".obj", false},         {"ship.obj.bak", false},
    };
    for (const auto& [path, known] : cases) EXPECT_EQ(kf::assimp_reads_extension(path), known) << path;
}

// A failing read must print nothing on standard output or standard error, and must leave the error
// stream working.
TEST(ReadWithAssimp, TheLibraryWritesNothingWhileItReads) {
    // The library's parser of this broken file writes a complaint to the C++
    // standard error stream; the streams work again afterwards.
    TempFolder folder;
    write_files(folder, {{"broken.ogex", "CameraObject {\n  Param (attrib = \"fov\") { float { 0.97 } }\n}\n"
                                         "CameraObject {}\n"}});
    // The error stream's buffer is kept so the test can check that the reader puts it back.
    std::streambuf* err = std::cerr.rdbuf();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string line = refusal(folder / "broken.ogex");
    // Nothing may reach either stream while the library reads.
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    // The same buffer and a good state show that the stream was restored after the read.
    EXPECT_EQ(std::cerr.rdbuf(), err);
    EXPECT_TRUE(std::cerr.good());
}

namespace {

// A model of the package assimp-testmodels; fails the test when the package
// is missing rather than passing on nothing.
std::string package_model(const std::string& name) {
    const std::string path = "/usr/share/assimp/models/" + name;
    // The runtime_error leaves the test body, and googletest reports it as a failure.
    if (!std::filesystem::exists(path))
        throw std::runtime_error(path + " is missing: apt-get install assimp-testmodels");
    return path;
}

// What a format's scene looks like from above: the root's matrix row by row,
// the counts of nodes and drawn faces, the largest face and the textures.
std::string outline(const kf::ImportScene& scene) {
    // at(0) throws when the scene has no root or the root number is out of range, which fails the
    // case instead of reading past the lists.
    const auto& m = scene.nodes.at(scene.roots.at(0)).matrix;
    // Only the upper 3 × 3 part is printed: the turn of the axes, without the move.
    std::string s = "root [" + numbers(std::array<double, 3>{m[0], m[4], m[8]}) + " | " +
                    numbers(std::array<double, 3>{m[1], m[5], m[9]}) + " | " +
                    numbers(std::array<double, 3>{m[2], m[6], m[10]}) + "]";
    size_t faces = 0;
    uint32_t largest = 0;
    // Faces are counted through the nodes, so a mesh that no node uses counts nothing and a mesh
    // used twice counts twice.
    for (const kf::ImportNode& node : scene.nodes)
        for (uint32_t mesh : node.meshes) {
            faces += scene.meshes[mesh].face_sizes.size();
            for (uint32_t size : scene.meshes[mesh].face_sizes) largest = std::max(largest, size);
        }
    s += " nodes " + std::to_string(scene.nodes.size()) + " faces " + std::to_string(faces) + " largest " +
         std::to_string(largest) + " textures";
    // A set lists each texture once, in sorted order, whatever the order of the materials.
    std::set<std::string> textures;
    for (const kf::ImportMaterial& material : scene.materials)
        if (!material.texture.empty()) textures.insert(material.texture);
    for (const std::string& t : textures) s += " " + t;
    return s;
}

} // namespace

// Each case reads one model of the package and compares its outline. The last check needs only the
// refusal line.
TEST(ReadWithAssimp, PackageModelsAsEachFormatHandsThemOver) {
    const struct {
        const char* file;
        const char* what;
        std::string outline;
    } cases[] = {
        {"3DS/test1.3ds", "the library turns 3DS's z up to y up at the root; nine boxes, one texture each",
         "root [1 0 0 | 0 0 1 | 0 -1 0] nodes 10 faces 108 largest 3 textures CWALL02.JPG IMAGE1.JPG IMAGE2.JPG"},
        {"BLEND/BlenderDefault_269.blend", "the library leaves a Blender scene's z up as it is; the cube's quads stay",
         "root [1 0 0 | 0 1 0 | 0 0 1] nodes 4 faces 6 largest 4 textures"},
        {"X/test_cube_text.x", "the file's own swap of y and z, made right-handed by the library: a mirror",
         "root [1 0 0 | 0 0 -1 | 0 -1 0] nodes 2 faces 12 largest 3 textures"},
        {"MD2/faerie.md2", "the library turns MD2's z up; its stand-in name for a missing skin is no texture",
         "root [1 0 0 | 0 0 1 | 0 -1 0] nodes 1 faces 654 largest 3 textures"},
        {"MDL/MDL3 (3DGS A4)/minigun.MDL", "an embedded image, \"*0\", named after the scene",
         "root [1 0 0 | 0 0 1 | 0 -1 0] nodes 1 faces 576 largest 3 textures minigun_embedded0"},
        {"FBX/maxPbrMaterial_metalRough.fbx", "a base colour texture named by a Windows path",
         "root [1 0 0 | 0 1 0 | 0 0 1] nodes 2 faces 6 largest 4 textures albedo.png"},
        {"FBX/box.fbx", "an FBX node's pivots folded into its matrix: no helper nodes",
         "root [1 0 0 | 0 1 0 | 0 0 1] nodes 2 faces 12 largest 3 textures"},
        {"OBJ/testmixed.obj", "24 points and 18 lines dropped, 6 quads kept",
         "root [1 0 0 | 0 1 0 | 0 0 1] nodes 2 faces 6 largest 4 textures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        EXPECT_EQ(outline(kf::read_with_assimp(package_model(c.file))), c.outline);
    }
    // Its header counts 353535235358 points: the library would allocate
    // gigabytes before finding out.
    EXPECT_EQ(refusal(package_model("invalid/OutOfMemory.off")),
              prefix + "the header counts 353535235358 points, more than the file's 309 bytes can hold");
}
