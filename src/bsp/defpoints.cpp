/*
 * Builds the per-segment tables of Slots once for a model and writes a segment's OP_DEFPOINTS
 * opcode, which lists its vertex positions, each followed by that vertex's normals. The
 * constructor sums normal counts into first_normal and groups vertices and polygons by segment
 * with a counting sort. write_defpoints then restarts and fills vertex_slot and normal_slot for
 * one segment. The polygon opcodes read those slots, so a segment's defpoints come before its
 * polygons.
 */
#include "bsp/bsp.h"

namespace kf {

namespace {

// Groups the numbers 0 .. n-1 by the segment `segment_of` gives them, each
// group in order; numbers whose segment is not one of the model's belong to none.
template <typename SegmentOf>
void group_by_segment(size_t n, size_t segments, SegmentOf segment_of, std::vector<uint32_t>& start,
                      std::vector<uint32_t>& members) {
    // Counting sort: start[s + 1] first counts segment s's members, then the prefix sums make
    // start[s] the first index of group s and start[segments] the total. Example: segments 1, 0, 1
    // with two segments give counts [0, 1, 2] and then starts [0, 1, 3].
    start.assign(segments + 1, 0);
    auto valid = [&](int32_t s) { return s >= 0 && static_cast<size_t>(s) < segments; };
    for (size_t i = 0; i < n; ++i)
        if (const int32_t s = segment_of(i); valid(s)) ++start[static_cast<size_t>(s) + 1];
    for (size_t s = 1; s <= segments; ++s) start[s] += start[s - 1];
    members.resize(start[segments]);
    // fill is each group's next free position, and walking i upward keeps every group in index
    // order; the example gives members [1, 0, 2].
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (const int32_t s = segment_of(i); valid(s)) members[fill[static_cast<size_t>(s)]++] = static_cast<uint32_t>(i);
}

std::span<const uint32_t> group(const std::vector<uint32_t>& start, const std::vector<uint32_t>& members,
                                int32_t segment) {
    // A negative segment, or one with no group, gives an empty span.
    if (segment < 0 || static_cast<size_t>(segment) + 1 >= start.size()) return {};
    const size_t s = static_cast<size_t>(segment);
    return {members.data() + start[s], start[s + 1] - start[s]};
}

} // namespace

Slots::Slots(const Model& model)
    : vertex_slot(model.Vcount()), normal_slot(model.n_normals()), first_normal(model.Vcount()) {
    // A running sum of n_norms: a vertex's normals sit in model_normal right after those of every
    // lower-numbered vertex, whatever their segment.
    uint32_t normals = 0;
    for (uint32_t i = 0; i < model.Vcount(); ++i) {
        first_normal[i] = normals;
        normals += model.vertex[i].n_norms;
    }
    const size_t segments = model.segment.size();
    group_by_segment(model.Vcount(), segments, [&](size_t i) { return model.vertex[i].segment; }, vertex_start, vertices);
    group_by_segment(model.Pcount(), segments, [&](size_t p) { return model.model_poly[p].segment; }, poly_start, polys);
}

std::span<const uint32_t> Slots::segment_vertices(int32_t segment) const { return group(vertex_start, vertices, segment); }
std::span<const uint32_t> Slots::segment_polys(int32_t segment) const { return group(poly_start, polys, segment); }

void write_defpoints(PofBuffer& pof, Slots& slots, const Model& model, int32_t segment, FILE* out) {
    // Progress lines go to `out`, before anything is written to the buffer.
    std::fprintf(out, " doing 1: Segment = %d\n", segment);
    const std::span<const uint32_t> own = slots.segment_vertices(segment);
    int32_t n_verts = 0, n_norms = 0;
    for (uint32_t i : own) {
        ++n_verts;
        n_norms += static_cast<int32_t>(model.vertex[i].n_norms);
    }
    std::fprintf(out, " doing 1: n_verts = %d\n", n_verts);
    std::fprintf(out, " doing 1: n_norms = %d\n", n_norms);

    // The one-byte normal counts are padded with zeros to a multiple of 4: 5 vertices take 8 count
    // bytes, so points is DEFPOINTS_NORMAL_COUNTS + 8, and the opcode adds one vec3 per vertex and
    // per normal.
    const int32_t padded = (n_verts + 3) / 4 * 4;
    const uint32_t points = DEFPOINTS_NORMAL_COUNTS + static_cast<uint32_t>(padded);
    PofBlock op = pof_put_op(pof, OP_DEFPOINTS, points + VEC3_SIZE * static_cast<uint32_t>(n_verts + n_norms));
    op.i32(n_verts);
    op.i32(n_norms);
    op.u32(points);
    for (uint32_t i : own) op.u8(static_cast<uint8_t>(model.vertex[i].n_norms));
    for (int32_t i = n_verts; i < padded; ++i) op.u8(0);

    // Each vertex's normals follow those of every lower-numbered vertex in
    // the normal table, whatever their segment.
    slots.next_vertex_slot = 0;
    // Numbering restarts at 0 for each segment, so slots index this segment's point list only; the
    // slot tables keep the latest numbers written.
    slots.next_normal_slot = 0;
    for (uint32_t i : own) {
        const ModelVertex& v = model.vertex[i];
        op.point(v.position);
        // Vertex slots count vertices only, while normals get their own count, both in the order
        // the segment's vertices are walked.
        slots.vertex_slot[i] = slots.next_vertex_slot++;
        for (uint32_t k = slots.first_normal[i]; k < slots.first_normal[i] + v.n_norms; ++k) {
            op.point(model.model_normal[k]);
            slots.normal_slot[k] = slots.next_normal_slot++;
        }
    }
}

} // namespace kf
