// The export as an OBJ file and its material file: detail level 0 in model
// space, one object per subobject, the same triangles, axes and materials
// as the glTF.
#include "pofinfo/export/export_parts.h"
#include "base/version.h"

#include <cstdarg>
#include <cstdio>
#include <set>

namespace pofinfo::exporting {

namespace {

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

// A name as one word of an OBJ or material file: spaces and control
// characters would end it and '#' would start a comment, so each becomes '_'.
std::string obj_word(const std::string& name, const std::string& fallback) {
    if (name.empty()) return fallback;
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == 127) c = '_';
    return out;
}

// A number as text: rounded to float and written with as few digits as
// give that float back exactly, or to `digits` digits. Zero has no sign.
struct Number {
    char text[32];
    explicit Number(double v, int digits = 9) {
        const auto f = static_cast<float>(v);
        std::snprintf(text, sizeof text, "%.*g", digits, f == 0 ? 0.0 : static_cast<double>(f));
    }
};

} // namespace

ObjText obj_text(const pofread::Model& m, const Export& e, const std::string& mtl_name, const std::string& out_folder,
                 ExportSummary& counts) {
    counts = {};
    ObjText out;

    // The materials that detail level 0 uses, in the table's order, each
    // under a name that no other of them has.
    std::vector<bool> used(e.table.materials.size(), false);
    for (size_t i = 0; i < m.subobjects.size(); ++i)
        if (pofread::in_detail0(e.layout.hierarchy, i))
            for (const Primitive& p : e.meshes[i].primitives) used[p.material] = true;
    std::vector<std::string> names(e.table.materials.size());
    std::set<std::string> taken;
    for (size_t k = 0; k < used.size(); ++k) {
        if (!used[k]) continue;
        const std::string base = obj_word(e.table.materials[k].name, "material_" + std::to_string(k));
        std::string name = base;
        for (int n = 2; !taken.insert(name).second; ++n) name = base + "_" + std::to_string(n);
        names[k] = name;
    }

    append(out.mtl, "# Materials of detail level 0 of a POF model, written by pofinfo %s.\n", KEELFORGE_VERSION);
    for (size_t k = 0; k < used.size(); ++k) {
        if (!used[k]) continue;
        const Material& mat = e.table.materials[k];
        const bool mapped = !mat.obj_map.empty();
        out.mtl += "\nnewmtl " + names[k] + "\n";
        // The file's colour values; an image gives the colour as it is.
        const DisplayColour c = mapped ? DisplayColour{1, 1, 1} : mat.display;
        append(out.mtl, "Kd %s %s %s\nKs 0 0 0\nillum 1\n", Number(c.r, 6).text, Number(c.g, 6).text, Number(c.b, 6).text);
        if (mapped) out.mtl += "map_Kd " + relative_path(mat.obj_map, out_folder) + "\n";
        count_texture(m, mat, false, counts);
    }

    append(out.obj, "# Detail level 0 of a POF model, written by pofinfo %s.\n", KEELFORGE_VERSION);
    out.obj += "# y up, front towards +z, right side towards -x: the model's x mirrored. Units as in the model.\n";
    out.obj += "mtllib " + mtl_name + "\n";
    size_t first_v = 1, first_vt = 1;
    for (size_t i = 0; i < m.subobjects.size(); ++i) {
        if (!pofread::in_detail0(e.layout.hierarchy, i)) continue;
        ++counts.nodes;
        const std::string name = obj_word(m.subobjects[i].name, "subobject_" + std::to_string(i));
        out.obj += "\no " + name + "\ng " + name + "\n";
        const ModelPoint o = change_axes(e.layout.hierarchy.offset[i]);
        for (const Primitive& p : e.meshes[i].primitives) {
            for (const Vertex& v : p.vertices)
                append(out.obj, "v %s %s %s\n", Number(v.position.x + o.x).text, Number(v.position.y + o.y).text,
                       Number(v.position.z + o.z).text);
            for (const Vertex& v : p.vertices)
                append(out.obj, "vn %s %s %s\n", Number(v.normal.x).text, Number(v.normal.y).text, Number(v.normal.z).text);
            // OBJ counts v from the image's bottom edge, POF from its top.
            if (p.textured)
                for (const Vertex& v : p.vertices) append(out.obj, "vt %s %s\n", Number(v.u).text, Number(1.0 - v.v).text);
            out.obj += "usemtl " + names[p.material] + "\n";
            for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
                out.obj += "f";
                for (size_t k = 0; k < 3; ++k) {
                    const size_t vi = first_v + p.indices[t + k];
                    if (p.textured)
                        append(out.obj, " %zu/%zu/%zu", vi, first_vt + p.indices[t + k], vi);
                    else
                        append(out.obj, " %zu//%zu", vi, vi);
                }
                out.obj += "\n";
            }
            first_v += p.vertices.size();
            if (p.textured) first_vt += p.vertices.size();
            ++counts.primitives;
            counts.triangles += p.indices.size() / 3;
        }
    }
    counts.meshes = counts.primitives;
    return out;
}

} // namespace pofinfo::exporting
