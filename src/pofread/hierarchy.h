// A model's structure, worked out once from what the reader read: each
// subobject's parent chain and place in model space, and which subobjects
// form each detail level, each debris piece and each root that the header
// lists nowhere. Every view of a model (the summary, the preview, the
// exports, the comparison) takes its structure from here, so no two of them
// can disagree about it. Depends on the reader's structs only.
#pragma once

#include "pofread/pofread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pofread {

// A point in model space, in double precision.
struct ModelPoint {
    double x = 0, y = 0, z = 0;
};

// A piece of the model that stands on its own: its root, and the root with
// every subobject whose parent chain reaches the root before any other
// piece's root, in file order.
struct Piece {
    size_t root = 0;
    std::vector<size_t> subobjects;
};

// Roots: each detail level and each debris piece that the header lists
// (entries that name no subobject of the file are left out), and each
// subobject whose chain ends without meeting one of those. A listed root
// leaves the parent the file may give it and stays in place: its model-space
// offset still sums the whole chain. Where the header lists no detail level
// at all, subobject 0 stands in for detail level 0, as the first subobject
// is the model's main body.
struct Hierarchy {
    std::vector<int32_t> parent;        // per subobject: the parent inside its piece, -1 for a root
    std::vector<ModelPoint> offset;     // per subobject: its offset plus every parent's, summed in double
    std::vector<size_t> root_of;        // per subobject: the root of its piece
    std::vector<Piece> detail_levels;   // in the header's order; [0] is detail level 0, the main one
    bool detail_listed = false;         // the header lists detail levels (false: subobject 0 stands in)
    std::vector<Piece> debris;          // in the header's order
    std::vector<Piece> unlisted;        // roots that the header lists nowhere, in file order
    std::vector<bool> in_loop;          // per subobject: its parent chain comes back to it (a fault the
                                        // reader reports; the chain is cut there and it counts as a root)
};

Hierarchy build_hierarchy(const Model& m);

// Whether the hierarchy has a detail level 0 and subobject i is part of it.
bool in_detail0(const Hierarchy& h, size_t i);

} // namespace pofread
