// Compares two models place by place: the header, the textures, the
// subobjects (matched by number), the shield, the info text and the unknown
// chunks; then says in one line what the comparison found.
#include "pofinfo/diff/diff_parts.h"
#include "pofread/hierarchy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

namespace pofinfo {
namespace diff {
namespace {

using pofread::Model;
using pofread::Subobject;

// The detail list as the differences show it; an empty one with what every
// mode takes for detail level 0 in its place.
Value detail_value(const Model& m) {
    Value v = numbers_value(m.header.detail);
    const pofread::Hierarchy h = pofread::build_hierarchy(m);
    if (!h.detail_listed && !h.detail_levels.empty())
        v.text += " (subobject " + std::to_string(h.detail_levels[0].root) + " stands in as detail level 0)";
    return v;
}

void compare_headers(Diff& d, const Model& ma, const Model& mb) {
    const pofread::Header &a = ma.header, &b = mb.header;
    const Where w{"header", "header"};
    compare_number(d, w, "radius", a.radius, b.radius);
    compare_integer(d, w, "flags", a.flags, b.flags);
    compare_integer(d, w, "subobjects", a.subobject_count, b.subobject_count);
    compare_box(d, w, "box", a.box_min, a.box_max, b.box_min, b.box_max);
    if (a.detail != b.detail) note(d, w, "detail levels", detail_value(ma), detail_value(mb));
    if (a.debris != b.debris) note(d, w, "debris", numbers_value(a.debris), numbers_value(b.debris));
    compare_number(d, w, "mass", a.mass, b.mass);
    compare_vec(d, w, "mass center", a.mass_center, b.mass_center);
    if (!same_floats(d, a.inertia, b.inertia)) {
        auto value = [](const float (&m)[9]) {
            Value v{"", nlohmann::json::array()};
            for (float x : m) {
                v.text += (v.text.empty() ? "" : " ") + number_text(x);
                v.data.push_back(number_json(x));
            }
            return v;
        };
        note(d, w, "inertia", value(a.inertia), value(b.inertia));
    }
}

// By position: a name at the same number is a rename.
void compare_textures(Diff& d, const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const Where w{"textures", "textures"};
    for (size_t t = 0; t < std::max(a.size(), b.size()); ++t) {
        const std::string field = "texture " + std::to_string(t);
        if (t >= b.size())
            note(d, w, field, text_value(a[t]), std::nullopt);
        else if (t >= a.size())
            note(d, w, field, std::nullopt, text_value(b[t]));
        else
            compare_text(d, w, field, a[t], b[t]);
    }
}

Value subobject_value(const Subobject& s) {
    return {quoted(s.name) + ", parent " + std::to_string(s.parent) + ", " +
                count_of(s.vertices.size(), "point", "points") + ", " +
                count_of(s.polygons.size(), "polygon", "polygons"),
            {{"name", s.name}, {"parent", s.parent}, {"points", s.vertices.size()}, {"polygons", s.polygons.size()}}};
}

void compare_subobject(Diff& d, const Where& w, const Subobject& a, const Subobject& b) {
    compare_text(d, w, "name", a.name, b.name);
    compare_integer(d, w, "parent", a.parent, b.parent);
    compare_vec(d, w, "offset", a.offset, b.offset);
    compare_vec(d, w, "center", a.center, b.center);
    compare_number(d, w, "radius", a.radius, b.radius);
    compare_box(d, w, "box", a.box_min, a.box_max, b.box_min, b.box_max);
    compare_text(d, w, "properties", a.properties, b.properties);
    compare_integer(d, w, "movement type", a.movement_type, b.movement_type);
    compare_integer(d, w, "movement axis", a.movement_axis, b.movement_axis);
    compare_integer(d, w, "reserved", a.reserved, b.reserved);
    compare_model_data(d, w, a, b);
}

// Matched by number; one in one file only is one difference.
void compare_subobjects(Diff& d, const std::vector<Subobject>& a, const std::vector<Subobject>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string name = "subobject " + std::to_string(i);
        const Where w{name, name};
        if (i >= b.size())
            note(d, w, "", subobject_value(a[i]), std::nullopt);
        else if (i >= a.size())
            note(d, w, "", std::nullopt, subobject_value(b[i]));
        else
            compare_subobject(d, w, a[i], b[i]);
    }
}

Value shield_value(const pofread::Shield& s) {
    return {count_of(s.vertices.size(), "vertex", "vertices") + ", " + count_of(s.faces.size(), "face", "faces"),
            {{"vertices", s.vertices.size()}, {"faces", s.faces.size()}}};
}

// Like a point list: with another vertex or face count, the numbers need
// not name the same things, so those are not compared one by one.
void compare_shields(Diff& d, const std::optional<pofread::Shield>& a, const std::optional<pofread::Shield>& b) {
    const Where w{"shield", "shield"};
    if (!a && !b) return;
    if (!a || !b) {
        note(d, w, "", a ? std::optional(shield_value(*a)) : std::nullopt, b ? std::optional(shield_value(*b)) : std::nullopt);
        return;
    }
    if (compare_integer(d, w, "vertices", static_cast<int64_t>(a->vertices.size()), static_cast<int64_t>(b->vertices.size())))
        for (size_t i = 0; i < a->vertices.size(); ++i)
            compare_vec(d, w, "vertex " + std::to_string(i), a->vertices[i], b->vertices[i]);
    if (!compare_integer(d, w, "faces", static_cast<int64_t>(a->faces.size()), static_cast<int64_t>(b->faces.size())))
        return;
    for (size_t f = 0; f < a->faces.size(); ++f) {
        const pofread::ShieldFace &fa = a->faces[f], &fb = b->faces[f];
        const std::string face = "face " + std::to_string(f);
        compare_vec(d, w, face + " normal", fa.normal, fb.normal);
        if (!std::equal(fa.vertex, fa.vertex + 3, fb.vertex))
            note(d, w, face + " vertices", numbers_value(fa.vertex), numbers_value(fb.vertex));
        if (!std::equal(fa.neighbour, fa.neighbour + 3, fb.neighbour))
            note(d, w, face + " neighbours", numbers_value(fa.neighbour), numbers_value(fb.neighbour));
    }
}

// ---- unknown chunks

struct UnknownChunk {
    std::string id;     // the four bytes as they are
    std::string shown;  // as pofread shows them
    std::span<const uint8_t> body;
    size_t known_before; // known chunks before it
    size_t occurrence;   // earlier unknown chunks of the same id
};

// Every part is cut to the file's bytes, so that nothing outside the file is read.
std::span<const uint8_t> cut(std::span<const uint8_t> bytes, size_t offset, size_t size) {
    offset = std::min(offset, bytes.size());
    return bytes.subspan(offset, std::min(size, bytes.size() - offset));
}

std::vector<UnknownChunk> unknown_chunks(const DiffInput& in) {
    std::vector<UnknownChunk> out;
    size_t known = 0;
    for (const pofread::Chunk& c : in.model.chunks) {
        if (c.known) {
            ++known;
            continue;
        }
        const auto id = cut(in.bytes, c.offset, 4);
        UnknownChunk u{std::string(id.begin(), id.end()), c.id, cut(in.bytes, c.offset + kf::CHUNK_HEAD_SIZE, c.size),
                       known, 0};
        for (const UnknownChunk& earlier : out) u.occurrence += earlier.id == u.id;
        out.push_back(std::move(u));
    }
    return out;
}

const UnknownChunk* find_chunk(const std::vector<UnknownChunk>& chunks, const UnknownChunk& like) {
    for (const UnknownChunk& c : chunks)
        if (c.id == like.id && c.occurrence == like.occurrence) return &c;
    return nullptr;
}

bool same_body(const UnknownChunk& a, const UnknownChunk& b) { return std::ranges::equal(a.body, b.body); }

// "4 bytes: 01 02 03 04"; of a longer body, eight bytes from `from`. As
// JSON: {"size": 40, "at": 20, "bytes": [20, 21, ...]}, the bytes shown.
Value body_value(std::span<const uint8_t> body, size_t from) {
    constexpr size_t WHOLE = 16, WINDOW = 8;
    Value v{count_of(body.size(), "byte", "bytes"), {{"size", body.size()}}};
    if (body.size() <= WHOLE) from = 0;
    v.data["at"] = from;
    v.data["bytes"] = nlohmann::json::array();
    if (body.empty()) return v;
    if (body.size() > WHOLE) v.text += ", at " + std::to_string(from);
    v.text += ":";
    const size_t end = body.size() <= WHOLE ? body.size() : std::min(body.size(), from + WINDOW);
    char hex[4];
    for (size_t i = from; i < end; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", body[i]);
        v.text += hex;
        v.data["bytes"].push_back(body[i]);
    }
    if (end < body.size()) v.text += " ...";
    return v;
}

// `chunk "XTRA"`, or `chunk "XTRA" (#2)` when either file has more than one of that id.
std::string chunk_field(const std::vector<UnknownChunk>& a, const std::vector<UnknownChunk>& b, const UnknownChunk& c) {
    auto count = [&](const std::vector<UnknownChunk>& list) {
        return std::count_if(list.begin(), list.end(), [&](const UnknownChunk& u) { return u.id == c.id; });
    };
    std::string field = "chunk " + quoted(c.shown);
    if (count(a) > 1 || count(b) > 1) field += " (#" + std::to_string(c.occurrence + 1) + ")";
    return field;
}

// Matched by id, the first of an id in one file with the first in the
// other, and so on.
void compare_unknown_chunks(Diff& d, const std::vector<UnknownChunk>& a, const std::vector<UnknownChunk>& b) {
    const Where w{"unknown chunks", "unknown chunks"};
    for (const UnknownChunk& ca : a) {
        const UnknownChunk* cb = find_chunk(b, ca);
        if (!cb) {
            note(d, w, chunk_field(a, b, ca), body_value(ca.body, 0), std::nullopt);
        } else if (!same_body(ca, *cb)) {
            const auto first = std::ranges::mismatch(ca.body, cb->body);
            const auto from = static_cast<size_t>(first.in1 - ca.body.begin());
            note(d, w, chunk_field(a, b, ca), body_value(ca.body, from), body_value(cb->body, from));
        }
    }
    for (const UnknownChunk& cb : b)
        if (!find_chunk(a, cb)) note(d, w, chunk_field(a, b, cb), std::nullopt, body_value(cb.body, 0));
}

// ---- the summary

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

bool same_padding(const DiffInput& a, const DiffInput& b) {
    // The normal counts of a point list are padded to a multiple of 4
    // bytes; nothing reads the padding.
    for (size_t i = 0; i < std::min(a.model.subobjects.size(), b.model.subobjects.size()); ++i) {
        const Subobject &sa = a.model.subobjects[i], &sb = b.model.subobjects[i];
        const size_t n = sa.vertices.size(), pad = (4 - n % 4) % 4;
        if (!std::ranges::equal(cut(a.bytes, sa.data_offset + kf::DEFPOINTS_NORMAL_COUNTS + n, pad),
                                cut(b.bytes, sb.data_offset + kf::DEFPOINTS_NORMAL_COUNTS + n, pad)))
            return false;
    }
    return true;
}

// What makes the bytes of two files differ whose models are the same.
std::vector<std::string> byte_reasons(const Diff& d, const DiffInput& a, const DiffInput& b,
                                      const std::vector<UnknownChunk>& ua, const std::vector<UnknownChunk>& ub) {
    std::vector<std::string> reasons;
    // With no difference found, both files hold the same unknown chunks.
    bool same_order = ua.size() == ub.size();
    for (size_t i = 0; same_order && i < ua.size(); ++i) same_order = ua[i].id == ub[i].id && same_body(ua[i], ub[i]);
    // Where they stand among the known chunks, whatever their order among themselves.
    std::multiset<size_t> places_a, places_b;
    for (const UnknownChunk& u : ua) places_a.insert(u.known_before);
    for (const UnknownChunk& u : ub) places_b.insert(u.known_before);
    const bool same_places = places_a == places_b;
    if (!same_order) reasons.push_back("the order of the unknown chunks");
    if (!same_places) reasons.push_back("where the unknown chunks stand among the other chunks");
    if (a.model.has_textures != b.model.has_textures) reasons.push_back("an empty texture chunk that only one file has");
    if (!d.relaid.empty()) {
        std::vector<std::string> numbers;
        for (int32_t n : d.relaid) numbers.push_back(std::to_string(n));
        reasons.push_back("where the opcodes stand in the model data of subobject" +
                          std::string(numbers.size() == 1 ? " " : "s ") + joined(numbers));
    }
    if (!same_padding(a, b)) reasons.push_back("the padding after the normal counts of a point list");
    if (d.within_tolerance > 0) {
        char tolerance[32];
        std::snprintf(tolerance, sizeof tolerance, "%g", *d.tolerance);
        reasons.push_back(count_of(d.within_tolerance, "value", "values") + " within the tolerance of " + tolerance);
    }
    if (reasons.empty()) reasons.push_back("bytes that hold nothing of the model");
    return reasons;
}

std::string differences_text(const std::vector<Difference>& found) {
    std::set<std::string> places;
    for (const Difference& f : found) places.insert(f.place);
    return count_of(found.size(), "difference", "differences") + " in " + count_of(places.size(), "place", "places");
}

} // namespace
} // namespace diff

Comparison compare_models(const DiffInput& a, const DiffInput& b, std::optional<double> tolerance) {
    using namespace diff;
    Diff d;
    d.tolerance = tolerance;
    compare_headers(d, a.model, b.model);
    compare_textures(d, a.model.textures, b.model.textures);
    compare_subobjects(d, a.model.subobjects, b.model.subobjects);
    compare_shields(d, a.model.shield, b.model.shield);
    compare_text(d, {"info", "info"}, "text", a.model.info, b.model.info);
    const auto ua = unknown_chunks(a), ub = unknown_chunks(b);
    compare_unknown_chunks(d, ua, ub);

    Comparison c;
    c.same_bytes = std::ranges::equal(a.bytes, b.bytes);
    if (!d.found.empty())
        c.summary = differences_text(d.found);
    else if (c.same_bytes)
        c.summary = "identical";
    else
        c.summary = "identical in structure: the bytes differ only in " + joined(byte_reasons(d, a, b, ua, ub));
    c.differences = std::move(d.found);
    return c;
}

} // namespace pofinfo
