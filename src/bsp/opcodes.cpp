/*
 * Writes the single opcodes of a subobject's tree: list ends, polygons, sorting nodes and boxes,
 * each as one block of known size. It also holds the margin arithmetic that widens boxes.
 */
#include "bsp/bsp.h"

#include <cmath>
#include <limits>

namespace kf {

namespace {

// The sum is taken in double and rounded to float once, so a margin under half a float step at a's
// magnitude leaves a unchanged.
float shift(float a, double by) { return static_cast<float>(static_cast<double>(a) + by); }

} // namespace

vec3 widen_min(vec3 a) {
    const double m = -static_cast<double>(BOX_MARGIN);
    return {shift(a.x, m), shift(a.y, m), shift(a.z, m)};
}

vec3 widen_max(vec3 a) {
    const double m = static_cast<double>(BOX_MARGIN);
    return {shift(a.x, m), shift(a.y, m), shift(a.z, m)};
}

vec3 root_box_max(vec3 max) {
    vec3 w = widen_max(max);
    auto above = [](float widened, float m) {
        // When rounding swallowed the margin, nextafter gives the smallest float above m, so the
        // open-above box still reaches past max.
        return widened > m ? widened : std::nextafter(m, std::numeric_limits<float>::infinity());
    };
    return {above(w.x, max.x), above(w.y, max.y), above(w.z, max.z)};
}

// The end of a list: an opcode head whose size field holds 0.
void write_eof(PofBuffer& pof) {
    // Only the head: the opcode and a size of 0, no body.
    PofBlock op = pof_put_block(pof, OP_HEAD_SIZE);
    op.i32(OP_EOF);
    op.i32(0);
}

void write_poly_op(PofBuffer& pof, const Slots& slots, const Model& model, uint32_t poly) {
    const ModelPoly& p = model.model_poly[poly];
    // Every face type other than FACE_FLAT is written textured, with u and v after each corner's
    // two slots; the size counts that per-corner share.
    const bool textured = p.type != FACE_FLAT;
    const uint32_t size = POLY_CORNERS + p.n_points * (textured ? TMAP_CORNER_SIZE : FLAT_CORNER_SIZE);
    PofBlock op = pof_put_op(pof, textured ? OP_TMAPPOLY : OP_FLATPOLY, size);
    op.point(p.normal);
    op.point(p.center);
    op.f32(p.radius);
    op.i32(static_cast<int32_t>(p.n_points));
    op.i32(p.color_or_texture);
    for (const ModelCorner& c : model.corners(p)) {
        // The slots write_defpoints gave this vertex and normal in the current segment's point
        // list.
        op.u16(slots.vertex_slot[c.vertex]);
        op.u16(slots.normal_slot[c.normal_index]);
        if (textured) {
            op.f32(c.u);
            op.f32(c.v);
        }
    }
}

void write_sortnorm(PofBuffer& pof, vec3 normal, vec3 point, vec3 min, vec3 max) {
    // The list offsets stay 0 here; build_bsp patches each one when its list begins.
    PofBlock op = pof_put_op(pof, OP_SORTNORM, SORTNORM_SIZE);
    op.point(normal);
    op.point(point);
    for (int i = 0; i < 6; ++i) op.i32(0); // reserved, then the five list offsets
    op.point(min);
    op.point(max);
}

void write_boundbox(PofBuffer& pof, vec3 min, vec3 max) {
    PofBlock op = pof_put_op(pof, OP_BOUNDBOX, BOUNDBOX_SIZE);
    // Widened by BOX_MARGIN on each side; write_leaf later overwrites these six floats with its
    // polygons' unwidened bounds.
    op.point(widen_min(min));
    op.point(widen_max(max));
}

} // namespace kf
