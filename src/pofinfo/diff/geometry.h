// Compares what two models show rather than how their bytes are laid out,
// so that a model converted from another format can be shown to be the same
// as the original even when its polygons come in another order or its BSP
// trees are shaped otherwise: the subobjects matched by name, each with its
// place in the hierarchy and its triangles as a multiset, and the shield's
// triangles as a multiset.
#pragma once

#include "pofinfo/diff/diff.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pofinfo {

// One difference in what the models show: as the JSON gives it (the
// place, path, field and both values, as --diff has them), and as the
// readable list shows it: one line, or for a set of triangles the counts
// and, indented below, some of the triangles in one model only.
struct ShownDifference {
    Difference difference;
    std::vector<std::string> lines;
};

struct GeometryComparison {
    std::vector<ShownDifference> differences; // subobjects in the first file's order, those of the second only, the shield
    std::string summary;                      // "identical" or "N differences in M places"
};

// Compares two valid models:
// - subobjects by name; of several with one name, the first in the first
//   file with the first in the second, and so on (the path then says
//   `subobject "NAME" (#2)`). A subobject in one file only is one
//   difference. Each pair is compared on its parent (by name, as the
//   hierarchy has it: a detail level's or debris piece's root has none),
//   its offset (its own offset when it has a parent in both models, else
//   its offset in model space), the detail levels it is the root of (its
//   places in the header's detail list) and whether it is listed as debris;
// - per subobject, its polygons fanned into triangles, each with its
//   texture (by name; by number when the texture has no name) or flat
//   colour and its corners' points, normals and, when textured, texture
//   coordinates, compared as multisets whatever the order of the polygons,
//   the corner the fan starts at or the first corner of a triangle, but
//   not its facing; all the triangles of a subobject that found no partner
//   make one difference;
// - the shield's triangles (points and face normal) likewise.
// Numbers are equal to the bit, but 0 and -0 alike (they show alike, and
// the sign of a zero in a normal follows the order of the corners it was
// worked out from); with a tolerance, points, vectors and texture
// coordinate pairs at most that far apart count as equal.
GeometryComparison compare_geometry(const pofread::Model& a, const pofread::Model& b, std::optional<double> tolerance);

// The readable list: the lines of each difference, then the summary line.
void print_geometry_comparison(FILE* out, const GeometryComparison& c);

// The comparison as one JSON document (with a final line break): both file
// names, "identical", "summary" and "differences" as comparison_json gives
// them.
std::string geometry_comparison_json(const GeometryComparison& c, const std::string& path_a, const std::string& path_b);

} // namespace pofinfo
