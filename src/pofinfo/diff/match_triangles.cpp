// Pairs the triangles of two lists as multisets, in three passes, each over
// the triangles the passes before left alone:
// - by exact values: each triangle gets a key of its fill and its corners'
//   numbers, turned to start at its smallest corner; both lists are sorted
//   by key and walked side by side;
// - with a tolerance, by rounded values: the same keys with every number
//   rounded to a step a little below tolerance / sqrt(3), so that equal
//   keys lie within the tolerance; this pairs most triangles that moved a
//   little, fast, however wide the tolerance;
// - then by distance: the second list is sorted by fill and by the grid
//   cell of each triangle's centre, and a triangle's candidates are found
//   in the cells around its own centre. Each triangle still alone takes its
//   nearest free candidate, and those still alone then look for an
//   augmenting path, which may hand another pair's triangle to a near one.
// The pairs therefore form a maximum matching of the triangles within the
// tolerance of each other, but where more triangles of one fill crowd
// within a tolerance of each other than a triangle's search looks at (see
// MOST_SCANNED): there a triangle may stay alone that some rearrangement
// would pair.
#include "pofinfo/diff/geometry_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace pofinfo::diff {
namespace {

constexpr size_t NONE = std::numeric_limits<size_t>::max();

// Each triangle's partner in the other list, or NONE.
struct Pairing {
    std::vector<size_t> partner_of_a, partner_of_b;
};

void join(Pairing& p, size_t i, size_t j) {
    p.partner_of_a[i] = j;
    p.partner_of_b[j] = i;
}

// ---- distances

// Distances are compared squared, which spares a square root in the many
// comparisons that fail.
double squared_distance(std::initializer_list<std::pair<float, float>> pairs) {
    double sum = 0.0;
    for (const auto& [x, y] : pairs) {
        const double step = static_cast<double>(x) - static_cast<double>(y);
        sum += step * step;
    }
    return sum;
}

double squared_distance(pofread::Vec3 a, pofread::Vec3 b) { return squared_distance({{a.x, b.x}, {a.y, b.y}, {a.z, b.z}}); }

// How far `b`, turned to start at its corner `turn`, lies from `a`: the
// largest distance between two paired points; nothing when any point,
// normal or pair of texture coordinates lies beyond the tolerance (or is
// not a number).
std::optional<double> turned_distance(const ShownTriangle& a, const ShownTriangle& b, size_t turn, double tolerance) {
    const double most = tolerance * tolerance;
    double worst = 0.0;
    for (size_t k = 0; k < 3; ++k) {
        const ShownCorner &ca = a.corner[k], &cb = b.corner[(k + turn) % 3];
        const double point = squared_distance(ca.point, cb.point);
        if (!(point <= most) || !(squared_distance(ca.normal, cb.normal) <= most) ||
            !(squared_distance({{ca.u, cb.u}, {ca.v, cb.v}}) <= most))
            return std::nullopt;
        worst = std::max(worst, point);
    }
    return std::sqrt(worst);
}

bool same_fill(const Fill& a, const Fill& b) { return a.kind == b.kind && a.value == b.value; }

// The distance of the turn of `b` that lies nearest `a`, or nothing when
// no turn lies within the tolerance.
std::optional<double> closest_turn(const ShownTriangle& a, const ShownTriangle& b, double tolerance) {
    if (!same_fill(a.fill, b.fill)) return std::nullopt;
    std::optional<double> best;
    for (size_t turn = 0; turn < 3; ++turn)
        if (const auto d = turned_distance(a, b, turn, tolerance); d && (!best || *d < *best)) best = d;
    return best;
}

// ---- keys: exact, or rounded

constexpr size_t CORNER_NUMBERS = 8; // point, normal, u, v

using CornerKey = std::array<int64_t, CORNER_NUMBERS>;
using Key = std::array<int64_t, 2 + 3 * CORNER_NUMBERS>; // the fill, then the corners

std::array<float, CORNER_NUMBERS> numbers_of(const ShownCorner& c) {
    return {c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z, c.u, c.v};
}

// A number as a key: its bits, -0 taken as 0 (the two show alike, and the
// sign of a zero in a normal follows the order of the corners it was worked
// out from); with a step, the nearest multiple of the step, or nothing when
// there is none to hold.
std::optional<int64_t> key_number(float x, std::optional<double> step) {
    if (!step) return std::bit_cast<uint32_t>(x == 0.0f ? 0.0f : x);
    const double steps = std::round(static_cast<double>(x) / *step);
    if (!(std::abs(steps) < 0x1p53)) return std::nullopt;
    return static_cast<int64_t>(steps);
}

// The same key for (a, b, c), (b, c, a) and (c, a, b): the corners taken
// from the turn that gives the smallest sequence.
std::optional<Key> key_of(const ShownTriangle& t, std::optional<double> step) {
    CornerKey corners[3];
    for (size_t c = 0; c < 3; ++c) {
        const auto numbers = numbers_of(t.corner[c]);
        for (size_t k = 0; k < CORNER_NUMBERS; ++k) {
            const auto n = key_number(numbers[k], step);
            if (!n) return std::nullopt;
            corners[c][k] = *n;
        }
    }
    Key best{};
    for (size_t turn = 0; turn < 3; ++turn) {
        Key k{t.fill.kind, t.fill.value};
        for (size_t c = 0; c < 3; ++c)
            std::ranges::copy(corners[(turn + c) % 3], k.begin() + 2 + static_cast<ptrdiff_t>(c * CORNER_NUMBERS));
        if (turn == 0 || k < best) best = k;
    }
    return best;
}

std::vector<std::pair<Key, size_t>> sorted_keys(const std::vector<ShownTriangle>& list, const std::vector<size_t>& partner,
                                                std::optional<double> step) {
    std::vector<std::pair<Key, size_t>> keys;
    for (size_t i = 0; i < list.size(); ++i)
        if (partner[i] == NONE)
            if (const auto k = key_of(list[i], step)) keys.emplace_back(*k, i);
    std::ranges::sort(keys);
    return keys;
}

// Pairs the triangles still alone whose keys are equal: the first of a key
// in one list with the first in the other, and so on. A pair of rounded
// keys is kept only when it lies within the tolerance.
void pair_by_keys(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b, std::optional<double> step,
                  std::optional<double> tolerance, Pairing& p) {
    const auto ka = sorted_keys(a, p.partner_of_a, step), kb = sorted_keys(b, p.partner_of_b, step);
    for (size_t i = 0, j = 0; i < ka.size() && j < kb.size();) {
        if (ka[i].first < kb[j].first) {
            ++i;
        } else if (kb[j].first < ka[i].first) {
            ++j;
        } else {
            if (!tolerance || closest_turn(a[ka[i].second], b[kb[j].second], *tolerance)) join(p, ka[i].second, kb[j].second);
            ++i, ++j;
        }
    }
}

// ---- by distance

using Centre = std::array<double, 3>;
using Cell = std::array<int64_t, 5>; // the fill, then the cell

// The mean of the points; nothing when it is not finite, since such a
// triangle has no partner within any tolerance.
std::optional<Centre> centre_of(const ShownTriangle& t) {
    Centre c{};
    for (const ShownCorner& corner : t.corner) {
        c[0] += corner.point.x / 3.0;
        c[1] += corner.point.y / 3.0;
        c[2] += corner.point.z / 3.0;
    }
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return std::nullopt;
    return c;
}

// Partners' points lie within the tolerance of each other, so their centres
// do too: with cells at least that wide, a partner's centre lies in the
// cell of the triangle's own centre or in one of the 26 around it. The
// cells are a little wider than the tolerance, for the rounding of the
// centres, and wider still where the tolerance is tiny beside the
// coordinates, so that every cell number stays far inside the range of
// int64_t.
double cell_size(double tolerance, const std::vector<std::optional<Centre>>& centres) {
    double largest = 0.0;
    for (const auto& c : centres)
        if (c) largest = std::max({largest, std::abs((*c)[0]), std::abs((*c)[1]), std::abs((*c)[2])});
    return std::max(tolerance * (1 + 0x1p-20), largest * 0x1p-40);
}

Cell cell_of(const Fill& f, const Centre& c, double size, int64_t dx = 0, int64_t dy = 0, int64_t dz = 0) {
    return {f.kind, f.value, static_cast<int64_t>(std::floor(c[0] / size)) + dx,
            static_cast<int64_t>(std::floor(c[1] / size)) + dy, static_cast<int64_t>(std::floor(c[2] / size)) + dz};
}

struct Candidate {
    size_t b = 0; // index in the second list
    double distance = 0.0;
};

// A triangle keeps its nearest candidates among the first it looks at (its
// own cell first): where more crowd within a tolerance of each other, any
// of them will do, and the search stays short however wide the tolerance.
constexpr size_t MOST_CANDIDATES = 16;
constexpr size_t MOST_SCANNED = 1024;

// The pairing by distance under way. A triangle's candidates are found when
// it first needs them.
struct Matching {
    const std::vector<ShownTriangle>& a;
    const std::vector<ShownTriangle>& b;
    double tolerance = 0.0;
    double cell = 1.0;
    std::vector<std::pair<Cell, size_t>> grid; // the second list by fill and cell
    std::vector<std::optional<Centre>> centres; // the first list's, then the second's
    std::vector<std::vector<Candidate>> candidates;
    std::vector<bool> found;
    Pairing& pairing;
    // Per triangle of the second list: the last search that reached it. A
    // search that finds no path changes nothing, so what it reached is no
    // use to the next one either, and stays marked until a search succeeds.
    std::vector<size_t> seen;
    size_t searches = 0; // successful ones
};

const std::vector<Candidate>& candidates_of(Matching& m, size_t i) {
    std::vector<Candidate>& list = m.candidates[i];
    if (m.found[i]) return list;
    m.found[i] = true;
    const auto& centre = m.centres[i];
    if (!centre) return list;
    std::vector<Cell> cells = {cell_of(m.a[i].fill, *centre, m.cell)};
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz)
                if (dx != 0 || dy != 0 || dz != 0) cells.push_back(cell_of(m.a[i].fill, *centre, m.cell, dx, dy, dz));
    size_t scanned = 0;
    for (const Cell& cell : cells)
        for (auto at = std::ranges::lower_bound(m.grid, std::pair(cell, size_t{0}));
             at != m.grid.end() && at->first == cell && scanned < MOST_SCANNED; ++at, ++scanned) {
            // A partner's centre lies within the tolerance: most of the
            // cells' triangles are passed over on that alone.
            const Centre& other = *m.centres[m.a.size() + at->second];
            const double dx = other[0] - (*centre)[0], dy = other[1] - (*centre)[1], dz = other[2] - (*centre)[2];
            if (dx * dx + dy * dy + dz * dz > m.cell * m.cell) continue;
            if (const auto d = closest_turn(m.a[i], m.b[at->second], m.tolerance)) list.push_back({at->second, *d});
        }
    auto nearer = [](const Candidate& x, const Candidate& y) { return std::pair(x.distance, x.b) < std::pair(y.distance, y.b); };
    if (list.size() > MOST_CANDIDATES) {
        std::ranges::nth_element(list, list.begin() + MOST_CANDIDATES, nearer);
        list.resize(MOST_CANDIDATES);
    }
    std::ranges::sort(list, nearer);
    return list;
}

// Gives triangle `start` of the first list a partner by an augmenting path,
// if there is one: each triangle on the path takes the candidate whose
// partner takes the next step. The walk keeps its own stack, so no path is
// too long for it.
void augment(Matching& m, size_t start) {
    struct Step {
        size_t a, next;
    };
    std::vector<Step> path = {{start, 0}};
    while (!path.empty()) {
        Step& s = path.back();
        const std::vector<Candidate>& list = candidates_of(m, s.a);
        // A free candidate ends the path at once, which keeps the paths
        // short where many triangles are near each other.
        if (s.next == 0) {
            const auto free = std::ranges::find_if(list, [&](const Candidate& c) { return m.pairing.partner_of_b[c.b] == NONE; });
            if (free != list.end()) {
                s.next = static_cast<size_t>(free - list.begin()) + 1;
                break;
            }
        }
        if (s.next == list.size()) {
            path.pop_back();
            continue;
        }
        const size_t b = list[s.next++].b;
        if (m.seen[b] == m.searches) continue;
        m.seen[b] = m.searches;
        path.push_back({m.pairing.partner_of_b[b], 0}); // taken: a free one ended the path above
    }
    if (path.empty()) return;
    for (const Step& step : path) join(m.pairing, step.a, m.candidates[step.a][step.next - 1].b);
    ++m.searches;
}

void pair_by_distance(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b, double tolerance, Pairing& p) {
    std::vector<std::optional<Centre>> centres;
    for (const auto* list : {&a, &b})
        for (const ShownTriangle& t : *list) centres.push_back(centre_of(t));
    const double cell = cell_size(tolerance, centres);
    Matching m{a, b, tolerance, cell, {}, std::move(centres), std::vector<std::vector<Candidate>>(a.size()),
               std::vector<bool>(a.size(), false), p, std::vector<size_t>(b.size(), NONE), 0};
    for (size_t j = 0; j < b.size(); ++j)
        if (const auto& c = m.centres[a.size() + j]) m.grid.emplace_back(cell_of(b[j].fill, *c, m.cell), j);
    std::ranges::sort(m.grid);

    std::vector<size_t> alone;
    for (size_t i = 0; i < a.size(); ++i)
        if (p.partner_of_a[i] == NONE) alone.push_back(i);
    for (size_t i : alone)
        for (const Candidate& c : candidates_of(m, i))
            if (p.partner_of_b[c.b] == NONE) {
                join(p, i, c.b);
                break;
            }
    for (size_t i : alone)
        if (p.partner_of_a[i] == NONE && !candidates_of(m, i).empty()) augment(m, i);

}

bool any_alone(const std::vector<size_t>& partners) { return std::ranges::find(partners, NONE) != partners.end(); }

} // namespace

Unmatched match_triangles(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b,
                          std::optional<double> tolerance) {
    Pairing p{std::vector<size_t>(a.size(), NONE), std::vector<size_t>(b.size(), NONE)};
    pair_by_keys(a, b, std::nullopt, std::nullopt, p);
    // Within a tolerance of 0 lie only equal numbers, which the exact keys paired.
    if (tolerance && *tolerance > 0 && any_alone(p.partner_of_a) && any_alone(p.partner_of_b)) {
        pair_by_keys(a, b, *tolerance / std::sqrt(3.0) * (1 - 0x1p-20), tolerance, p);
        if (any_alone(p.partner_of_a) && any_alone(p.partner_of_b)) pair_by_distance(a, b, *tolerance, p);
    }
    Unmatched alone;
    for (size_t i = 0; i < a.size(); ++i)
        if (p.partner_of_a[i] == NONE) alone.a.push_back(i);
    for (size_t j = 0; j < b.size(); ++j)
        if (p.partner_of_b[j] == NONE) alone.b.push_back(j);
    return alone;
}

} // namespace pofinfo::diff
