// Pairs the triangles of two lists as multisets. First by their exact
// values: each triangle gets a key of its fill and its corners' bits, turned
// to start at its smallest corner; both lists are sorted by key and walked
// side by side. With a tolerance, when triangles are left alone on both
// sides, the pairing grows into a maximum matching of the triangles within
// the tolerance of each other: the second list is sorted by the grid cell
// of each triangle's centre, and a triangle's candidates are found in the
// cells around its own centre; each triangle left alone takes its nearest
// free candidate, and those still alone then look for an augmenting path,
// which may hand an exact pair's triangle to a near one. So no triangle
// stays alone while some rearrangement of the pairs would give it a
// partner.
#include "pofinfo/diff/geometry_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace pofinfo::diff {
namespace {

// ---- exact values

constexpr size_t NONE = std::numeric_limits<size_t>::max();

// Each triangle's partner in the other list, or NONE.
struct Pairing {
    std::vector<size_t> partner_of_a, partner_of_b;
};

constexpr size_t CORNER_WORDS = 8; // point, normal, u, v

using CornerWords = std::array<uint32_t, CORNER_WORDS>;
using Key = std::array<uint32_t, 2 + 3 * CORNER_WORDS>; // the fill, then the corners

// The bits of a number, -0 taken as 0: the two show alike, and the sign of
// a zero in a normal depends on the order of the corners it was worked out
// from.
uint32_t word_of(float x) { return std::bit_cast<uint32_t>(x == 0.0f ? 0.0f : x); }

CornerWords words_of(const ShownCorner& c) {
    return {word_of(c.point.x),  word_of(c.point.y),  word_of(c.point.z), word_of(c.normal.x),
            word_of(c.normal.y), word_of(c.normal.z), word_of(c.u),       word_of(c.v)};
}

// The same key for (a, b, c), (b, c, a) and (c, a, b): the corners taken
// from the turn that gives the smallest sequence.
Key key_of(const ShownTriangle& t) {
    const CornerWords w[3] = {words_of(t.corner[0]), words_of(t.corner[1]), words_of(t.corner[2])};
    Key best{};
    for (size_t turn = 0; turn < 3; ++turn) {
        Key k{};
        k[0] = t.fill.kind;
        k[1] = static_cast<uint32_t>(t.fill.value);
        for (size_t c = 0; c < 3; ++c) std::ranges::copy(w[(turn + c) % 3], k.begin() + 2 + static_cast<ptrdiff_t>(c * CORNER_WORDS));
        if (turn == 0 || k < best) best = k;
    }
    return best;
}

std::vector<std::pair<Key, size_t>> sorted_keys(const std::vector<ShownTriangle>& list) {
    std::vector<std::pair<Key, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(key_of(list[i]), i);
    std::ranges::sort(keys);
    return keys;
}

Pairing pair_exactly(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b) {
    Pairing p{std::vector<size_t>(a.size(), NONE), std::vector<size_t>(b.size(), NONE)};
    const auto ka = sorted_keys(a), kb = sorted_keys(b);
    for (size_t i = 0, j = 0; i < ka.size() && j < kb.size();) {
        if (ka[i].first < kb[j].first) {
            ++i;
        } else if (kb[j].first < ka[i].first) {
            ++j;
        } else {
            p.partner_of_a[ka[i].second] = kb[j].second;
            p.partner_of_b[kb[j].second] = ka[i].second;
            ++i, ++j;
        }
    }
    return p;
}

// ---- within a tolerance

double distance(std::initializer_list<std::pair<float, float>> pairs) {
    double sum = 0.0;
    for (const auto& [x, y] : pairs) {
        const double step = static_cast<double>(x) - static_cast<double>(y);
        sum += step * step;
    }
    return std::sqrt(sum);
}

double point_distance(pofread::Vec3 a, pofread::Vec3 b) { return distance({{a.x, b.x}, {a.y, b.y}, {a.z, b.z}}); }

// How far `b`, turned to start at its corner `turn`, lies from `a`: the
// largest distance between two paired points; nothing when any point,
// normal or pair of texture coordinates lies beyond the tolerance (or is
// not a number).
std::optional<double> turned_distance(const ShownTriangle& a, const ShownTriangle& b, size_t turn, double tolerance) {
    double worst = 0.0;
    for (size_t k = 0; k < 3; ++k) {
        const ShownCorner &ca = a.corner[k], &cb = b.corner[(k + turn) % 3];
        const double point = point_distance(ca.point, cb.point);
        if (!(point <= tolerance) || !(point_distance(ca.normal, cb.normal) <= tolerance) ||
            !(distance({{ca.u, cb.u}, {ca.v, cb.v}}) <= tolerance))
            return std::nullopt;
        worst = std::max(worst, point);
    }
    return worst;
}

std::optional<double> closest_turn(const ShownTriangle& a, const ShownTriangle& b, double tolerance) {
    if (a.fill.kind != b.fill.kind || a.fill.value != b.fill.value) return std::nullopt;
    std::optional<double> best;
    for (size_t turn = 0; turn < 3; ++turn)
        if (const auto d = turned_distance(a, b, turn, tolerance); d && (!best || *d < *best)) best = d;
    return best;
}

using Centre = std::array<double, 3>;
using Cell = std::array<int64_t, 3>;

// The mean of the points; nothing when it is not finite, since such a
// triangle has no partner within any tolerance (its exact twin was paired
// already).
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
    const double size = std::max(tolerance * (1 + 0x1p-20), largest * 0x1p-40);
    return size > 0 ? size : 1.0;
}

Cell cell_of(const Centre& c, double size) {
    return {static_cast<int64_t>(std::floor(c[0] / size)), static_cast<int64_t>(std::floor(c[1] / size)),
            static_cast<int64_t>(std::floor(c[2] / size))};
}

struct Candidate {
    size_t b = 0; // index in the second list
    double distance = 0.0;
};

// A triangle with more candidates than this keeps the nearest: where that
// many lie within the tolerance of each other, any of them will do, and the
// paths to try stay short.
constexpr size_t MOST_CANDIDATES = 16;

// The pairing within a tolerance under way. A triangle's candidates are
// found when it first needs them: most triangles of the first list have an
// exact partner and never do.
struct Matching {
    const std::vector<ShownTriangle>& a;
    const std::vector<ShownTriangle>& b;
    double tolerance = 0.0;
    double cell = 1.0;
    std::vector<std::pair<Cell, size_t>> grid; // the second list by cell
    std::vector<std::vector<Candidate>> candidates;
    std::vector<bool> found;
    Pairing& pairing;
    std::vector<size_t> seen; // per triangle of the second list: the last search that reached it
};

const std::vector<Candidate>& candidates_of(Matching& m, size_t i) {
    std::vector<Candidate>& list = m.candidates[i];
    if (m.found[i]) return list;
    m.found[i] = true;
    const auto centre = centre_of(m.a[i]);
    if (!centre) return list;
    const Cell home = cell_of(*centre, m.cell);
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const Cell cell = {home[0] + dx, home[1] + dy, home[2] + dz};
                for (auto at = std::ranges::lower_bound(m.grid, std::pair(cell, size_t{0})); at != m.grid.end() && at->first == cell; ++at)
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

void join(Pairing& p, size_t i, size_t j) {
    p.partner_of_a[i] = j;
    p.partner_of_b[j] = i;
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
        if (s.next == list.size()) {
            path.pop_back();
            continue;
        }
        const size_t b = list[s.next++].b;
        if (m.seen[b] == start) continue;
        m.seen[b] = start;
        if (m.pairing.partner_of_b[b] != NONE) {
            path.push_back({m.pairing.partner_of_b[b], 0});
            continue;
        }
        for (const Step& step : path) join(m.pairing, step.a, m.candidates[step.a][step.next - 1].b);
        return;
    }
}

void pair_within(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b, double tolerance, Pairing& p) {
    std::vector<std::optional<Centre>> centres;
    for (const auto* list : {&a, &b})
        for (const ShownTriangle& t : *list) centres.push_back(centre_of(t));
    Matching m{a, b, tolerance, cell_size(tolerance, centres), {}, std::vector<std::vector<Candidate>>(a.size()),
               std::vector<bool>(a.size(), false), p, std::vector<size_t>(b.size(), NONE)};
    for (size_t j = 0; j < b.size(); ++j)
        if (const auto& c = centres[a.size() + j]) m.grid.emplace_back(cell_of(*c, m.cell), j);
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

} // namespace

Unmatched match_triangles(const std::vector<ShownTriangle>& a, const std::vector<ShownTriangle>& b,
                          std::optional<double> tolerance) {
    Pairing p = pair_exactly(a, b);
    const bool alone_a = std::ranges::count(p.partner_of_a, NONE) > 0, alone_b = std::ranges::count(p.partner_of_b, NONE) > 0;
    if (tolerance && alone_a && alone_b) pair_within(a, b, *tolerance, p);
    Unmatched alone;
    for (size_t i = 0; i < a.size(); ++i)
        if (p.partner_of_a[i] == NONE) alone.a.push_back(i);
    for (size_t j = 0; j < b.size(); ++j)
        if (p.partner_of_b[j] == NONE) alone.b.push_back(j);
    return alone;
}

} // namespace pofinfo::diff
