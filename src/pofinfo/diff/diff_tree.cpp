// Compares the model data of two subobjects: the point lists point by point,
// and the opcode trees list by list, both trees walked side by side. The
// first opcode that differs on a path is reported, by its path in the tree,
// and nothing below it on that path.
#include "pofinfo/diff/diff_parts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace pofinfo::diff {
namespace {

using pofread::Op;
using pofread::Polygon;
using pofread::Subobject;

const char* const LIST_NAMES[5] = {"front", "back", "prelist", "postlist", "online"};

// ---- point lists

void compare_points(Diff& d, const Where& subobject, const Subobject& a, const Subobject& b) {
    const Where w{subobject.place, subobject.path + " / points"};
    // Points are numbered by their use: with another count, the same
    // number need not mean the same point, so none are compared.
    if (!compare_integer(d, w, "points", static_cast<int64_t>(a.vertices.size()), static_cast<int64_t>(b.vertices.size())))
        return;
    size_t normal_a = 0, normal_b = 0; // the point's first normal in each list
    for (size_t i = 0; i < a.vertices.size() && i < a.normal_counts.size() && i < b.normal_counts.size(); ++i) {
        const std::string point = "point " + std::to_string(i);
        compare_vec(d, w, point, a.vertices[i], b.vertices[i]);
        const size_t count_a = a.normal_counts[i], count_b = b.normal_counts[i];
        if (compare_integer(d, w, point + " normals", static_cast<int64_t>(count_a), static_cast<int64_t>(count_b)))
            for (size_t k = 0; k < count_a && normal_a + k < a.normals.size() && normal_b + k < b.normals.size(); ++k)
                compare_vec(d, w, point + " normal " + std::to_string(k), a.normals[normal_a + k], b.normals[normal_b + k]);
        normal_a += count_a;
        normal_b += count_b;
    }
}

// ---- the trees' lists

// One subobject's opcodes with, for each, the index just past its subtree.
struct Tree {
    const Subobject& s;
    std::vector<size_t> ends;
};

// A sorting node's lists follow it in tree order, one level deeper; its
// subtree ends at the next opcode at its own level or above.
Tree tree_of(const Subobject& s) {
    Tree t{s, std::vector<size_t>(s.ops.size(), s.ops.size())};
    std::vector<size_t> open;
    for (size_t i = 0; i < s.ops.size(); ++i) {
        while (!open.empty() && s.ops[open.back()].depth >= s.ops[i].depth) {
            t.ends[open.back()] = i;
            open.pop_back();
        }
        open.push_back(i);
    }
    return t;
}

// One opcode list: its opcodes, the closing OP_EOF left out (it holds
// nothing), and the index just past that OP_EOF.
struct List {
    std::vector<size_t> items;
    size_t after = 0;
};

List read_list(const Tree& t, size_t first) {
    List l;
    size_t i = first;
    while (i < t.s.ops.size() && t.s.ops[i].id != kf::OP_EOF) {
        l.items.push_back(i);
        i = t.s.ops[i].id == kf::OP_SORTNORM ? t.ends[i] : i + 1;
    }
    l.after = std::min(i + 1, t.s.ops.size());
    return l;
}

// The five lists of the sorting node at `node`, front first.
std::array<List, 5> node_lists(const Tree& t, size_t node) {
    std::array<List, 5> lists;
    size_t first = node + 1;
    for (List& l : lists) {
        l = read_list(t, first);
        first = l.after;
    }
    return lists;
}

// ---- single opcodes

const char* op_word(int32_t id) {
    switch (id) {
    case kf::OP_FLATPOLY: return "flatpoly";
    case kf::OP_TMAPPOLY: return "tmappoly";
    case kf::OP_SORTNORM: return "sortnorm";
    case kf::OP_BOUNDBOX: return "boundbox";
    default: return "opcode";
    }
}

size_t data_offset(const Tree& t, size_t i) { return t.s.ops[i].offset - t.s.data_offset; }

std::string hex(size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zx", n);
    return text;
}

// "@0x1a8", or "@0x1a8/0x1b0" when the opcode stands elsewhere in the second file.
std::string at_text(const Tree& ta, size_t ia, const Tree& tb, size_t ib) {
    const size_t a = data_offset(ta, ia), b = data_offset(tb, ib);
    return "@" + hex(a) + (a == b ? "" : "/" + hex(b));
}

// As JSON: the number the file holds, red + 256 green + 65536 blue.
Value colour_value(int32_t colour) { return {colour_text(colour), static_cast<uint32_t>(colour)}; }

nlohmann::json points_json(const Polygon& p) {
    nlohmann::json points = nlohmann::json::array();
    for (const pofread::Corner& c : p.corners) points.push_back(c.vertex);
    return points;
}

std::string points_text(const Polygon& p) {
    std::string text;
    for (const pofread::Corner& c : p.corners) text += (text.empty() ? "" : " ") + std::to_string(c.vertex);
    return text;
}

// "3: points 0 1 2"; as JSON the points, one per corner.
Value corners_value(const Polygon& p) {
    return {std::to_string(p.corners.size()) + ": points " + points_text(p), points_json(p)};
}

const Polygon* polygon_of(const Tree& t, const Op& op) {
    if (op.polygon < 0 || static_cast<size_t>(op.polygon) >= t.s.polygons.size()) return nullptr;
    return &t.s.polygons[static_cast<size_t>(op.polygon)];
}

// What an opcode holds, for one that is in one file only or of another
// kind in each: the text without the opcode's name (`named` puts it in
// front), and as JSON an object with "opcode" and the fields.
Value op_value(const Tree& t, size_t i, bool named = false) {
    const Op& op = t.s.ops[i];
    Value v{named ? std::string(op_word(op.id)) + ": " : "", {{"opcode", op_word(op.id)}}};
    if (op.id == kf::OP_SORTNORM) {
        v.text += "normal " + vec_text(op.a) + ", point " + vec_text(op.b);
        v.data["normal"] = vec_json(op.a);
        v.data["point"] = vec_json(op.b);
        return v;
    }
    if (op.id == kf::OP_BOUNDBOX) {
        v.text += box_text(op.a, op.b);
        v.data["box"] = box_json(op.a, op.b);
        return v;
    }
    const Polygon* p = polygon_of(t, op);
    if (!p) return v;
    v.data["corners"] = p->corners.size();
    v.text += count_of(p->corners.size(), "corner", "corners") + ", ";
    if (p->kind == kf::POLY_TMAPPED) {
        v.text += "texture " + integer_text(p->color_or_texture);
        v.data["texture"] = p->color_or_texture;
    } else {
        const Value colour = colour_value(p->color_or_texture);
        v.text += "colour " + colour.text;
        v.data["colour"] = colour.data;
    }
    v.text += ", points " + points_text(*p);
    v.data["points"] = points_json(*p);
    return v;
}

void compare_polygons(Diff& d, const Where& w, const Polygon& a, const Polygon& b) {
    compare_vec(d, w, "normal", a.normal, b.normal);
    compare_vec(d, w, "center", a.center, b.center);
    compare_number(d, w, "radius", a.radius, b.radius);
    const bool mapped = a.kind == kf::POLY_TMAPPED;
    if (mapped)
        compare_integer(d, w, "texture", a.color_or_texture, b.color_or_texture);
    else if (a.color_or_texture != b.color_or_texture)
        note(d, w, "colour", colour_value(a.color_or_texture), colour_value(b.color_or_texture));
    if (a.corners.size() != b.corners.size()) {
        note(d, w, "corners", corners_value(a), corners_value(b));
        return;
    }
    for (size_t k = 0; k < a.corners.size(); ++k) {
        const pofread::Corner &ca = a.corners[k], &cb = b.corners[k];
        const std::string corner = "corner " + std::to_string(k);
        compare_integer(d, w, corner + " point", ca.vertex, cb.vertex);
        compare_integer(d, w, corner + " normal", ca.normal, cb.normal);
        const float uv_a[2] = {ca.u, ca.v}, uv_b[2] = {cb.u, cb.v};
        if (mapped && !same_floats(d, uv_a, uv_b))
            note(d, w, corner + " uv",
                 Value{"(" + number_text(ca.u) + ", " + number_text(ca.v) + ")", {number_json(ca.u), number_json(ca.v)}},
                 Value{"(" + number_text(cb.u) + ", " + number_text(cb.v) + ")", {number_json(cb.u), number_json(cb.v)}});
    }
}

// Compares the fields of two opcodes of one kind, noting each that differs.
void compare_op_fields(Diff& d, const Where& w, const Tree& ta, const Op& a, const Tree& tb, const Op& b) {
    switch (a.id) {
    case kf::OP_SORTNORM:
        compare_vec(d, w, "normal", a.a, b.a);
        compare_vec(d, w, "point", a.b, b.b);
        compare_box(d, w, "box", a.box_min, a.box_max, b.box_min, b.box_max);
        compare_integer(d, w, "reserved", a.reserved, b.reserved);
        break;
    case kf::OP_BOUNDBOX:
        compare_box(d, w, "box", a.a, a.b, b.a, b.b);
        break;
    case kf::OP_FLATPOLY:
    case kf::OP_TMAPPOLY: {
        const Polygon *pa = polygon_of(ta, a), *pb = polygon_of(tb, b);
        if (pa && pb) compare_polygons(d, w, *pa, *pb);
        break;
    }
    default:
        break;
    }
}

// How two opcodes at the same place in their lists differ: in kind, or
// field by field. The differences have no place or path yet: a path costs
// a walk up the tree, and is made only for opcodes that differ.
Diff op_differences(const Diff& d, const Tree& ta, size_t ia, const Tree& tb, size_t ib) {
    Diff op;
    op.tolerance = d.tolerance;
    const Op &a = ta.s.ops[ia], &b = tb.s.ops[ib];
    if (a.id != b.id)
        note(op, {}, "opcode " + at_text(ta, ia, tb, ib), op_value(ta, ia, true), op_value(tb, ib, true));
    else
        compare_op_fields(op, {}, ta, a, tb, b);
    return op;
}

bool same_op(const Diff& d, const Tree& ta, size_t ia, const Tree& tb, size_t ib) {
    return op_differences(d, ta, ia, tb, ib).found.empty();
}

// ---- walking two lists side by side

enum class StepKind { PAIR, ONLY_A, ONLY_B };

struct Step {
    StepKind kind;
    size_t a = 0, b = 0; // opcode indices
};

// Pairs the opcodes of two lists: the equal ones at the start and at the
// end by their place from either end, so that one opcode added or removed
// in a list is reported as that alone; those between by their place, and
// the rest of the longer list as in one file only.
std::vector<Step> pair_lists(const Diff& d, const Tree& ta, const List& a, const Tree& tb, const List& b) {
    const size_t na = a.items.size(), nb = b.items.size();
    size_t head = 0;
    while (head < na && head < nb && same_op(d, ta, a.items[head], tb, b.items[head])) ++head;
    size_t tail = 0;
    while (tail < std::min(na, nb) - head && same_op(d, ta, a.items[na - 1 - tail], tb, b.items[nb - 1 - tail])) ++tail;
    std::vector<Step> steps;
    const size_t middle_a = na - tail, middle_b = nb - tail;
    size_t i = 0;
    for (; i < std::min(middle_a, middle_b); ++i) steps.push_back({StepKind::PAIR, a.items[i], b.items[i]});
    for (size_t k = i; k < middle_a; ++k) steps.push_back({StepKind::ONLY_A, a.items[k], 0});
    for (size_t k = i; k < middle_b; ++k) steps.push_back({StepKind::ONLY_B, 0, b.items[k]});
    for (size_t k = 0; k < tail; ++k) steps.push_back({StepKind::PAIR, a.items[middle_a + k], b.items[middle_b + k]});
    return steps;
}

// The paths of the lists share their beginnings: each list's path is its
// parent's and one step more, kept once, so that a deep tree does not make
// a long copy of its path for every list.
constexpr size_t NO_PARENT = SIZE_MAX;

struct PathStep {
    size_t parent; // index in the walk's path steps, or NO_PARENT
    std::string text;
};

std::string path_text(const std::vector<PathStep>& steps, size_t at) {
    std::vector<const std::string*> parts;
    for (size_t i = at; i != NO_PARENT; i = steps[i].parent) parts.push_back(&steps[i].text);
    std::string text;
    for (size_t k = parts.size(); k-- > 0;) text += *parts[k];
    return text;
}

// Two lists being walked; the walk keeps a stack of these instead of
// recursing, so that no tree is too deep for it.
struct Frame {
    size_t path; // index in the walk's path steps
    std::vector<Step> steps;
    size_t next = 0;
};

void compare_trees(Diff& d, const Where& subobject, const Tree& ta, const Tree& tb) {
    // Opcode 0 is the point list; the top-level list follows it.
    if (ta.s.ops.size() < 2 || tb.s.ops.size() < 2) return;
    std::vector<PathStep> paths = {{NO_PARENT, subobject.path}};
    std::vector<Frame> stack;
    stack.push_back({0, pair_lists(d, ta, read_list(ta, 1), tb, read_list(tb, 1)), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.steps.size()) {
            stack.pop_back();
            continue;
        }
        const Step step = f.steps[f.next++];
        const size_t path = f.path; // a copy: pushing below moves the frames
        if (step.kind == StepKind::ONLY_A) {
            note(d, {subobject.place, path_text(paths, path)},
                 std::string(op_word(ta.s.ops[step.a].id)) + " @" + hex(data_offset(ta, step.a)), op_value(ta, step.a),
                 std::nullopt);
            continue;
        }
        if (step.kind == StepKind::ONLY_B) {
            note(d, {subobject.place, path_text(paths, path)},
                 std::string(op_word(tb.s.ops[step.b].id)) + " @" + hex(data_offset(tb, step.b)), std::nullopt,
                 op_value(tb, step.b));
            continue;
        }
        const Op& a = ta.s.ops[step.a];
        Diff op = op_differences(d, ta, step.a, tb, step.b);
        if (!op.found.empty()) {
            // The first difference on this path: reported, and nothing below it.
            std::string where = path_text(paths, path);
            if (a.id == tb.s.ops[step.b].id) where += std::string(" / ") + op_word(a.id) + " " + at_text(ta, step.a, tb, step.b);
            for (Difference& found : op.found) {
                found.place = subobject.place;
                found.path = where;
                d.found.push_back(std::move(found));
            }
            continue;
        }
        d.within_tolerance += op.within_tolerance;
        if (data_offset(ta, step.a) != data_offset(tb, step.b) &&
            std::find(d.relaid.begin(), d.relaid.end(), ta.s.number) == d.relaid.end())
            d.relaid.push_back(ta.s.number);
        if (a.id != kf::OP_SORTNORM) continue;
        // Equal sorting nodes: their lists next, front first, before the
        // rest of this list.
        const std::array<List, 5> la = node_lists(ta, step.a), lb = node_lists(tb, step.b);
        const std::string node = " / sortnorm " + at_text(ta, step.a, tb, step.b) + " / ";
        for (size_t k = 5; k-- > 0;) {
            paths.push_back({path, node + LIST_NAMES[k]});
            stack.push_back({paths.size() - 1, pair_lists(d, ta, la[k], tb, lb[k]), 0});
        }
    }
}

} // namespace

void compare_model_data(Diff& d, const Where& w, const Subobject& a, const Subobject& b) {
    compare_points(d, w, a, b);
    compare_trees(d, w, tree_of(a), tree_of(b));
}

} // namespace pofinfo::diff
