// The parts that the glTF and the OBJ export share: the change of axes, the
// material table, the texture images found for it, each subobject's mesh,
// and where every node hangs and which scene holds it. The writers only lay
// these out in their own formats.
#pragma once

#include "pofinfo/export/export.h"
#include "pofread/hierarchy.h"
#include "base/keelforge.h"
#include "pofread/pofread.h"
#include "pofread/triangles.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pofinfo::exporting {

using pofread::ModelPoint;

// POF axes are left-handed: x right, y up, z forward. glTF's and OBJ's are
// right-handed with y up, and a glTF model faces +z, with its right side
// towards -x. Mirroring x takes one to the other without turning the model:
// a point or normal (x, y, z) becomes (-x, y, z), and so does a node's
// translation. A mirror turns every triangle's corner order round, so each
// fan triangle (c0, ck, ck+1) is emitted as (c0, ck+1, ck): seen from
// outside its corners still run counter-clockwise, glTF's and OBJ's front.
// Lengths are kept: units stay as in the file. (For kf::vec3 and for
// ModelPoint, the model-space offsets summed in double.)
template <class Point> Point change_axes(Point p) {
    p.x = -p.x;
    return p;
}

// A colour as 8-bit sRGB values scaled to 0 .. 1, as the file and the
// preview give it.
struct DisplayColour {
    double r = 0, g = 0, b = 0;
};

// One sRGB channel (0 .. 1) as the linear value that glTF's colour factors
// hold.
double linear_from_srgb(double c);

// An image file found for a texture in the --textures folder.
struct TextureImage {
    std::string path;            // the folder joined with the file's name
    std::string mime;            // "image/png" or "image/jpeg", by its first bytes
    std::vector<uint8_t> bytes;  // the file
};

// Per texture number: the image glTF can use (png or jpeg) and the image
// the OBJ's material file names (the same, or a tga when that is all there
// is).
struct TextureFiles {
    std::vector<std::optional<TextureImage>> gltf; // by texture number, as many as TXTR entries
    std::vector<std::string> obj;                  // path, or empty
};

// Looks in `folder` for an image named after each TXTR entry: the entry
// followed by .png, .jpg, .jpeg or .tga, letter case ignored, preferred in
// that order. Throws kf::Fatal("cannot read PATH: REASON").
void find_texture_files(const pofread::Model& m, const std::string& folder, TextureFiles& found);

struct Material {
    enum Kind { TEXTURE, COLOUR, SHIELD } kind = COLOUR;
    std::string name;             // texture name, "texture_N", "colour_rrggbb" or "shield"
    int32_t texture = -1;         // TEXTURE: the texture number
    uint32_t colour = 0;          // COLOUR: 0xbbggrr as the file packs it
    DisplayColour display;        // the flat colour, or the preview's colour of the texture
    double alpha = 1;
    std::optional<TextureImage> gltf_image; // TEXTURE with a png or jpeg image
    std::string obj_map;                    // TEXTURE with any image
};

// One material per texture number and per flat colour that a polygon of
// the model uses, in the order of first use (subobjects in file order,
// polygons in tree order).
struct MaterialTable {
    std::vector<Material> materials;
    std::map<std::pair<int, int64_t>, size_t> index; // (kind, texture number or colour) to material
};
MaterialTable build_material_table(const pofread::Model& m, const TextureFiles& files);
// The material of a polygon in the table.
size_t material_of(const MaterialTable& t, const pofread::Polygon& p);
// The shield's material: light blue and see-through.
Material shield_material();
// Counts a material that a file holds into the summary's textures when it
// is a texture with a TXTR entry: with the image that the format takes
// (`gltf`: a png or jpeg; else any), or among those without one.
void count_texture(const pofread::Model& m, const Material& mat, bool gltf, ExportSummary& counts);

struct Vertex {
    kf::vec3 position, normal; // glTF axes
    float u = 0, v = 0;        // as in the file; 0 on flat polygons
};

// The triangles of one subobject that share a material, with their own
// vertex list: each distinct corner (position, normal, texture coordinates)
// once.
struct Primitive {
    size_t material = 0;
    bool textured = false;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // three per triangle, already reversed for glTF's winding
};

struct Mesh {
    std::vector<Primitive> primitives; // in the material table's order
    size_t triangles = 0;
};

// Why subobject s cannot be exported: `subobject N "NAME": what`, the name
// as the reports print it (a control byte in it, a NUL say, would cut or
// garble the line).
std::string subobject_problem(const pofread::Subobject& s, const std::string& what);

// A subobject's polygons as fan triangles in its own frame and glTF axes,
// one primitive per material. Each corner's normal is the point list's
// normal, made unit length (where it has no length or is not finite: the
// polygon's stored normal, else the triangle's own). Throws kf::Fatal with
// what keeps the subobject from being exported: a point or texture
// coordinate that is not a finite number.
void build_subobject_mesh(const pofread::Model& m, size_t subobject, const MaterialTable& table,
                                 Mesh& mesh);

// The shield's triangles in glTF axes, each corner with its face's normal,
// all in one primitive of material `material`. Throws kf::Fatal for a point
// that is not a finite number.
void build_shield_mesh(const pofread::Shield& shield, size_t material, Mesh& mesh);

// Where each subobject's node hangs and which scenes hold what, from the
// model's hierarchy: a node hangs from its parent inside its piece, its
// offset as translation; the root of a detail level or debris piece that
// the file gives a parent leaves that parent and takes its model-space
// offset as translation, so it stays in place. The scenes: "detail0" (the
// default), "detail1" and on, "debris", "unlisted" (roots that the header
// lists nowhere, so that every node is in a scene) and "shield".
struct Scene {
    std::string name;
    std::vector<size_t> roots; // subobject numbers; SHIELD_NODE for the shield
};
constexpr size_t SHIELD_NODE = static_cast<size_t>(-1);

struct Layout {
    pofread::Hierarchy hierarchy;      // parents inside the pieces, model-space offsets (POF axes), the pieces
    std::vector<kf::vec3> translation; // per subobject, POF axes, relative to its parent in the hierarchy
    std::vector<Scene> scenes;         // only scenes with nodes; detail0 first when the model has one
};
// Throws kf::Fatal naming the subobject whose translation is not a finite
// number.
void lay_out_nodes(const pofread::Model& m, bool with_shield, Layout& layout);

// Everything both writers need.
struct Export {
    MaterialTable table;       // the polygons' materials, then the shield's when it has faces
    std::vector<Mesh> meshes;  // per subobject
    std::optional<Mesh> shield;
    Layout layout;
};
// Throws kf::Fatal with why the model cannot be exported.
void build_export(const pofread::Model& m, const TextureFiles& files, Export& out);

// The glTF file: binary (.glb, images inside) or JSON (.gltf, the buffer as a
// data URI, images by URIs relative to `out_folder`).
std::vector<uint8_t> gltf_bytes(const pofread::Model& m, const Export& e, bool binary, const std::string& out_folder,
                                ExportSummary& counts);

// The OBJ file and its material file, whose name `mtl_name` the OBJ's mtllib
// gives. Image paths are relative to `out_folder`, where both files go.
struct ObjText {
    std::string obj, mtl;
};
ObjText obj_text(const pofread::Model& m, const Export& e, const std::string& mtl_name, const std::string& out_folder,
                 ExportSummary& counts);

// ASCII letters made lower case.
std::string lower_case(std::string s);

// `path` relative to `folder` (both as given, resolved against the working
// folder), with / between its parts; `path` itself when no relative form exists.
std::string relative_path(const std::string& path, const std::string& folder);

} // namespace pofinfo::exporting
