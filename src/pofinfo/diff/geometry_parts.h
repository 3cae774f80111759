// The parts of the comparison of what two models show that its files share:
// a triangle as the model shows it, and the matching of two sets of them.
#pragma once

#include "pofread/pofread.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pofinfo::diff {

// What a triangle is filled with. Texture names are numbered once for both
// models (see compare_geometry), so that a texture compares by its name
// whatever number each file gives it.
struct Fill {
    enum Kind : uint8_t { COLOUR, NAMED_TEXTURE, NUMBERED_TEXTURE, SHIELD };
    Kind kind = COLOUR;
    // COLOUR: the colour as the file holds it; NAMED_TEXTURE: the name's
    // number in the comparison; NUMBERED_TEXTURE: the texture number of a
    // texture without a name; SHIELD: 0.
    int32_t value = 0;
};

// A corner as the model shows it: u and v are 0 where no texture is laid
// on; a shield triangle's corners all carry its face normal.
struct ShownCorner {
    pofread::Vec3 point, normal;
    float u = 0.0f, v = 0.0f;
};

// The corners in the file's order: the same triangle may start at any of
// them, but (a, c, b) faces the other way and is another triangle.
struct ShownTriangle {
    Fill fill;
    ShownCorner corner[3];
};

// The triangles of each list that found no partner in the other, by their
// index in their list, in list order.
struct Unmatched {
    std::vector<size_t> a, b;
};

// Pairs the triangles of two lists as multisets: two triangles are partners
// when their fills are equal and, from some corner on, each corner's point,
// normal and texture coordinates are equal to the bit (0 and -0 alike) or,
// with a tolerance, each at most that far apart.
Unmatched match_triangles(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b,
                          std::optional<double> tolerance);

} // namespace pofinfo::diff
