#include "support/bench_scenes.h"

#include "support/cob_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kft {

namespace {

// A closed band of n faces over n vertices (n even) around (x, y, 0),
// crumpled into a ball: its two edges follow a closed curve that winds
// through the unit cube, so that the faces fill a volume as the parts of a
// modelled object do (a flat ring would give every tree a few large leaves).
// The vertices alternate between the two edges and face t joins the
// `corners` vertices from t on; with three corners, the triangles are wound
// alike.
Polh band(uint32_t n, uint32_t corners, float x, float y) {
    constexpr double pi = 3.14159265358979323846;
    Polh o;
    o.name = "Band";
    o.translate(x, y, 0);
    // The curve closes after one period; the more faces, the more it winds
    // (frequencies without a common factor, so it never retraces itself).
    const double steps = n / 2;
    const double wind = std::max(1.0, std::round(std::sqrt(steps) / 8));
    for (uint32_t i = 0; i < n; ++i) {
        const double s = 2.0 * pi * ((i / 2) + (i % 2 ? 0.5 : 0.0)) / steps;
        const double edge = i % 2 ? 0.03 : 0.0;
        o.vertices.push_back({static_cast<float>(std::sin(3 * wind * s)),
                              static_cast<float>(std::sin((4 * wind + 1) * s + 0.5)),
                              static_cast<float>(std::sin((7 * wind + 2) * s) + edge)});
    }
    o.uvs = {{0, 0}, {1, 0}, {0, 1}};
    for (uint32_t t = 0; t < n; ++t) {
        Face f;
        for (uint32_t k = 0; k < corners; ++k) {
            f.vertices.push_back(static_cast<int32_t>((t + k) % n));
            f.uvs.push_back(static_cast<int32_t>(k % 3));
        }
        if (corners == 3 && t % 2) std::swap(f.vertices[0], f.vertices[1]);
        o.faces.push_back(f);
    }
    return o;
}

void skipped(CobBuilder& cob, size_t bytes) {
    constexpr size_t CHUNK = size_t{16} << 20;
    for (; bytes > 0; bytes -= std::min(bytes, CHUNK)) cob.unknown("Bmap", std::min(bytes, CHUNK));
}

} // namespace

std::string BenchScene::label() const {
    std::string s = std::to_string(triangles) + " " + (smooth ? "smooth" : "faceted") + ", " +
                    std::to_string(groups) + (groups == 1 ? " group" : " groups");
    if (corners != 3) s += ", " + std::to_string(corners) + " corners each";
    if (skipped_bytes > 0)
        s += ", " + std::to_string(skipped_bytes >> 20) + " MiB skipped " + (skipped_between ? "between" : "before");
    return s;
}

std::vector<uint8_t> bench_scene(const BenchScene& spec) {
    if (spec.groups == 0 || spec.triangles % 2 != 0 || spec.triangles < 4 * spec.groups)
        throw std::invalid_argument("bench_scene: an even number of triangles, at least 4 per group");
    if (spec.corners < 3 || spec.corners > 20 || spec.corners > 2 * (spec.triangles / 2 / spec.groups))
        throw std::invalid_argument("bench_scene: 3 to 20 corners, no more than a group's vertices");
    CobBuilder cob;
    if (!spec.skipped_between) skipped(cob, spec.skipped_bytes);
    // Band sizes: even, as equal as they can be, adding up to `triangles`.
    const uint32_t pairs = spec.triangles / 2;
    for (uint32_t g = 0; g < spec.groups; ++g) {
        const uint32_t n = 2 * (pairs / spec.groups + (g < pairs % spec.groups ? 1 : 0));
        const float x = static_cast<float>(g % 10) * 3.0f, y = static_cast<float>(g / 10) * 3.0f;
        if (spec.skipped_between && g > 0) skipped(cob, spec.skipped_bytes / (spec.groups - 1));
        cob.grou(g == 0 ? "hull" : "part" + std::to_string(g), {x, y, 0});
        cob.polh(band(n, spec.corners, x, y));
        cob.mat1(Mat1{.number = 0,
                      .facet = spec.smooth ? 's' : 'f',
                      .subchunks = sub_t("D:\\maps\\plate" + std::to_string(g % 8) + ".bmp")});
    }
    cob.end();
    return cob.bytes();
}

} // namespace kft
