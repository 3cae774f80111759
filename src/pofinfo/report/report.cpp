// The text and JSON reports of pofinfo.
#include "pofinfo/report/report.h"
#include "pofinfo/present/present.h"
#include "pofread/hierarchy.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>

namespace pofinfo {
namespace {

using pofread::Model;
using pofread::Subobject;
using pofread::Vec3;

// Three decimals per axis: (1.5, 0, -2) becomes "(1.500, 0.000, -2.000)".
std::string vec_text(Vec3 v) {
    char text[128];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

// The name in parentheses is added only when n indexes an existing subobject, so a parent of -1
// prints as plain "-1".
std::string subobject_label(const Model& m, int32_t n) {
    std::string label = std::to_string(n);
    if (n >= 0 && static_cast<size_t>(n) < m.subobjects.size())
        label += " (" + clean(m.subobjects[static_cast<size_t>(n)].name) + ")";
    return label;
}

void print_list(FILE* out, const char* title, const Model& m, const std::vector<int32_t>& list,
                const std::string& note = "") {
    // The count comes first, then ": " before the first label and ", " between the others, then
    // the note. An empty list prints only "title: 0" and the note.
    std::fprintf(out, "%s: %zu", title, list.size());
    for (size_t i = 0; i < list.size(); ++i)
        std::fprintf(out, "%s%s", i == 0 ? ": " : ", ", subobject_label(m, list[i]).c_str());
    std::fprintf(out, "%s\n", note.c_str());
}

// What stands in for the detail list when the header lists no detail level,
// as every mode takes it; empty when the list is given.
std::string detail_note(const Model& m) {
    // The hierarchy is rebuilt on each call, to learn which subobject detail level 0 was taken
    // from.
    const pofread::Hierarchy h = pofread::build_hierarchy(m);
    // A note is given only when the header lists no detail level and the hierarchy still found
    // one.
    if (h.detail_listed || h.detail_levels.empty()) return "";
    return " (none listed: detail level 0 is subobject " + subobject_label(m, static_cast<int32_t>(h.detail_levels[0].root)) +
           " and what hangs from it)";
}

std::string texture_name(const Model& m, int32_t t) {
    // An index outside the TXTR names, negative ones included, gets a placeholder instead of a
    // name.
    if (t >= 0 && static_cast<size_t>(t) < m.textures.size()) return clean(m.textures[static_cast<size_t>(t)]);
    return "no TXTR entry";
}

} // namespace

void print_summary(FILE* out, const Model& m, const std::string& path) {
    // One line for the file, then one per chunk in the order the model holds them; unknown chunks
    // are flagged as skipped.
    std::fprintf(out, "file: %s, %zu bytes, POF version %d\n", path.c_str(), m.file_size, m.version);
    std::fprintf(out, "chunks: %zu\n", m.chunks.size());
    for (const auto& c : m.chunks)
        std::fprintf(out, "  %-4s at byte %8zu, %8u bytes%s\n", c.id.c_str(), c.offset, c.size,
                     c.known ? "" : " (unknown, skipped)");

    // Radius and box come from the header, so they are printed only when one was read.
    if (m.has_header)
        std::fprintf(out, "model: radius %.3f, box %s to %s\n", static_cast<double>(m.header.radius),
                     vec_text(m.header.box_min).c_str(), vec_text(m.header.box_max).c_str());

    std::fprintf(out, "subobjects: %zu\n", m.subobjects.size());
    if (!m.subobjects.empty()) {
        // The name column is at least as wide as its heading ("name", 4) and at most 30. The row
        // format's precision uses the same width, so longer names are cut to 30 characters.
        int name_width = 4;
        for (const Subobject& s : m.subobjects)
            name_width = std::max(name_width, std::min(30, static_cast<int>(s.name.size())));
        std::fprintf(out, "  %3s  %-*s  %6s  %-36s  %10s  %6s  %6s  %6s  %5s  %6s  %5s\n", "#", name_width, "name",
                     "parent", "offset", "radius", "verts", "norms", "polys", "nodes", "leaves", "depth");
        for (const Subobject& s : m.subobjects)
            std::fprintf(out, "  %3d  %-*.*s  %6d  %-36s  %10.3f  %6zu  %6zu  %6zu  %5d  %6d  %5d\n", s.number,
                         name_width, name_width, clean(s.name).c_str(), s.parent, vec_text(s.offset).c_str(),
                         static_cast<double>(s.radius), s.vertices.size(), s.normals.size(), s.polygons.size(),
                         s.bsp_nodes, s.bsp_leaves, s.bsp_depth);
    }
    // Detail and debris lists come from the header; only the detail list gets the note about the
    // level taken in their place.
    if (m.has_header) {
        print_list(out, "detail levels", m, m.header.detail, detail_note(m));
        print_list(out, "debris", m, m.header.debris);
    }
    std::fprintf(out, "textures: %zu\n", m.textures.size());
    for (size_t t = 0; t < m.textures.size(); ++t) std::fprintf(out, "  %3zu  %s\n", t, clean(m.textures[t]).c_str());
    if (m.shield)
        std::fprintf(out, "shield: %zu vertices, %zu faces, %zu edges without neighbour\n", m.shield->vertices.size(),
                     m.shield->faces.size(), m.shield->open_edges);
    else
        std::fprintf(out, "shield: none\n");
    if (m.has_info) {
        // Trailing newlines and carriage returns are stripped from a copy, so the info text ends
        // on its own line.
        std::string info = m.info;
        while (!info.empty() && (info.back() == '\n' || info.back() == '\r')) info.pop_back();
        std::fprintf(out, "info: %s\n", clean(info).c_str());
    }
    std::fprintf(out, "warnings: %zu\n", m.warnings.size());
    for (const auto& w : m.warnings) std::fprintf(out, "  %s\n", clean(w).c_str());
}

void print_tree(FILE* out, const Model& m) {
    for (const Subobject& s : m.subobjects) {
        std::fprintf(out, "subobject %d \"%s\", parent %d: model data at byte %zu, %u bytes (offsets below count from there)\n",
                     s.number, clean(s.name).c_str(), s.parent, s.data_offset, s.data_size);
        for (const pofread::Op& op : s.ops) {
            // Deep trees would push the lines off any screen: past MAX_INDENT
            // levels the indent stops growing and the level is printed instead.
            constexpr int MAX_INDENT = 24;
            // Each depth level adds 4 spaces up to MAX_INDENT. At depth 30 the indent is 2 + 4 *
            // 24 = 98 and the line carries "[30] ".
            const int indent = 2 + 4 * std::min(op.depth, MAX_INDENT);
            char level[16] = "";
            if (op.depth > MAX_INDENT) std::snprintf(level, sizeof level, "[%d] ", op.depth);
            // A list label heads its ops, 2 columns to the left of them.
            if (!op.list.empty()) std::fprintf(out, "%*s%s%s:\n", indent - 2, "", level, op.list.c_str());
            // Offsets are relative to the subobject's model data, as the subobject's line above
            // says.
            std::fprintf(out, "%*s%s@%zu %s", indent, "", level, op.offset - s.data_offset, pofread::op_name(op.id));
            switch (op.id) {
            case kf::OP_EOF:
                break;
            case kf::OP_DEFPOINTS:
                std::fprintf(out, " size %d: %zu points, %zu normals", op.size, s.vertices.size(), s.normals.size());
                break;
            case kf::OP_FLATPOLY:
            case kf::OP_TMAPPOLY: {
                const pofread::Polygon& p = s.polygons[static_cast<size_t>(op.polygon)];
                std::fprintf(out, " size %d: %zu corners, ", op.size, p.corners.size());
                if (p.kind == kf::POLY_FLAT) {
                    // The lowest byte of a flat colour is printed first: 0x00336699 prints as
                    // #996633.
                    const auto c = static_cast<uint32_t>(p.color_or_texture);
                    std::fprintf(out, "colour #%02x%02x%02x", c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
                } else {
                    std::fprintf(out, "texture %d (%s)", p.color_or_texture, texture_name(m, p.color_or_texture).c_str());
                }
                std::fprintf(out, ", points");
                for (const auto& c : p.corners) std::fprintf(out, " %u", c.vertex);
                break;
            }
            case kf::OP_SORTNORM:
                // The five list offsets are printed with a leading +.
                std::fprintf(out, ": split normal %s at %s; lists at +%d +%d +%d +%d +%d", vec_text(op.a).c_str(),
                             vec_text(op.b).c_str(), op.lists[0], op.lists[1], op.lists[2], op.lists[3], op.lists[4]);
                break;
            case kf::OP_BOUNDBOX:
                std::fprintf(out, ": %s to %s", vec_text(op.a).c_str(), vec_text(op.b).c_str());
                break;
            default:
                break;
            }
            std::fprintf(out, "\n");
        }
    }
}

void print_verdict(FILE* out, const Model& m) { std::fprintf(out, "%s\n", verdict_text(m).c_str()); }

std::string verdict_text(const Model& m) {
    // Otherwise the offset appears in decimal and hex, e.g. byte 26 gives "invalid: at byte 26
    // (0x1a): " followed by the cleaned problem.
    if (m.ok) return "valid";
    char head[96];
    std::snprintf(head, sizeof head, "invalid: at byte %zu (0x%zx): ", m.problem_offset, m.problem_offset);
    return head + clean(m.problem);
}

std::string summary_json(const Model& m, const std::string& path) {
    using nlohmann::json;
    auto vec = [](Vec3 v) { return json::array({v.x, v.y, v.z}); };
    json j;
    j["file"] = path;
    j["size"] = m.file_size;
    j["version"] = m.version;
    j["chunks"] = json::array();
    for (const auto& c : m.chunks)
        j["chunks"].push_back({{"id", c.id}, {"offset", c.offset}, {"size", c.size}, {"known", c.known}});
    // Without a header, "model" is null rather than absent, so readers can always look the key up.
    if (m.has_header)
        j["model"] = {{"radius", m.header.radius}, {"box_min", vec(m.header.box_min)}, {"box_max", vec(m.header.box_max)},
                      {"mass", m.header.mass}};
    else
        j["model"] = nullptr;
    j["subobjects"] = json::array();
    for (const Subobject& s : m.subobjects)
        j["subobjects"].push_back({{"number", s.number},
                                   {"name", s.name},
                                   {"parent", s.parent},
                                   {"offset", vec(s.offset)},
                                   {"radius", s.radius},
                                   {"box_min", vec(s.box_min)},
                                   {"box_max", vec(s.box_max)},
                                   {"vertices", s.vertices.size()},
                                   {"normals", s.normals.size()},
                                   {"polygons", s.polygons.size()},
                                   {"bsp_nodes", s.bsp_nodes},
                                   {"bsp_leaves", s.bsp_leaves},
                                   {"bsp_depth", s.bsp_depth}});
    // Detail and debris are written from the header fields whether or not a header was read.
    j["detail_levels"] = m.header.detail;
    j["debris"] = m.header.debris;
    j["textures"] = m.textures;
    // An absent shield is written as null, matching "model" and "info".
    if (m.shield)
        j["shield"] = {{"vertices", m.shield->vertices.size()},
                       {"faces", m.shield->faces.size()},
                       {"open_edges", m.shield->open_edges}};
    else
        j["shield"] = nullptr;
    j["info"] = m.has_info ? json(m.info) : json(nullptr);
    j["warnings"] = m.warnings;
    j["valid"] = m.ok;
    // "problem" is null for a valid model; for an invalid one it holds the raw message, not
    // cleaned, and its byte offset.
    j["problem"] = m.ok ? json(nullptr) : json({{"message", m.problem}, {"offset", m.problem_offset}});
    // Names come from the file and need not be UTF-8: replace what is not.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string error_json(const std::string& path, const std::string& error) {
    // This takes the place of the summary when the file gave no model: only the path, false
    // validity and the error text.
    const nlohmann::json j = {{"file", path}, {"valid", false}, {"error", error}};
    // The file name comes from the command line and need not be UTF-8 either.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace pofinfo
