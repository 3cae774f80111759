// The preview picture: its size, its title and legend, the model the right
// way up with its parts in place in each view, and the shield panel's open
// edges; the pictures written by pofinfo --png and read back. Then the
// canvas's rasteriser against the plain one it replaces, on generated
// triangles.
#include "pofinfo/support/fixtures.h"

#include "pofinfo/preview/preview.h"
#include "pofinfo/preview/preview_parts.h"
#include "pofread/pofread.h"
#include "support/cob_builder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kft;
using namespace pft;

namespace {

struct Picture {
    png_image image{};
    std::vector<uint8_t> rgb;

    explicit Picture(const std::vector<uint8_t>& png) {
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    }
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
    }
};

// Centre of the pixels of one colour in a panel, leaving out the corner
// that holds the axis cross.
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};

enum Hue { RED, GREEN, BLUE, GREY, EDGE_RED };

Spot find(const Picture& p, int panel, Hue hue) {
    const pofinfo::PanelRect r = pofinfo::preview_panel(panel);
    Spot s;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (x < 80 && y > r.height - 80) continue;
            const uint8_t* c = p.at(r.x + x, r.y + y);
            const int red = c[0], green = c[1], blue = c[2];
            bool match = false;
            switch (hue) {
            case RED: match = red > green + 40 && red > blue + 40; break;
            case GREEN: match = green > red + 40 && green > blue + 40; break;
            case BLUE: match = blue > red + 40 && blue > green + 40; break;
            case GREY: match = red > 30 && std::abs(red - green) < 4 && std::abs(red - blue) < 4; break;
            case EDGE_RED: match = red > 180 && green < 120 && blue < 120; break;
            }
            if (!match) continue;
            s.x += x;
            s.y += y;
            ++s.count;
        }
    if (s.count > 0) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}

// Four coloured blocks in subobjects: a grey hull at the origin, a red mast
// above it (model +y), a green yard on the mast reaching out to the right
// (model +x; its offset in the file is relative to the mast) and a blue bow
// ahead (model +z). The scene's axes: x forward, y left, z up.
std::vector<uint8_t> marker_model() {
    CobBuilder cob;
    cob.grou("hull");
    const int32_t hull = cob.last_id();
    cob.polh(cube(0.25f)).mat1(flat_material(0, 0.6f, 0.6f, 0.6f));
    cob.grou("mast", {0, 0, 2}, std::nullopt, hull);
    const int32_t mast = cob.last_id();
    cob.polh(cube_at({0, 0, 2}, 0.25f)).mat1(flat_material(0, 1, 0, 0));
    cob.grou("yard", {0, -2, 2}, std::nullopt, mast);
    cob.polh(cube_at({0, -2, 2}, 0.25f)).mat1(flat_material(0, 0, 1, 0));
    cob.grou("bow", {2, 0, 0}, std::nullopt, hull);
    cob.polh(cube_at({2, 0, 0}, 0.25f)).mat1(flat_material(0, 0, 0, 1));
    return convert(cob.end().bytes());
}

} // namespace

TEST(CliPreview, WritesAPngOfTheExpectedSize) {
    const auto pof = convert(rich_scene());
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, pof);
    EXPECT_EQ(r.status, 0) << r.err;
    const pofinfo::ImageSize size = pofinfo::preview_size(pofread::parse(pof));
    EXPECT_EQ(size.width, 992);
    EXPECT_EQ(size.height, 758);
    EXPECT_NE(r.out.find("(992 x 758)"), std::string::npos) << r.out;
    const Picture picture(r.png);
    ASSERT_FALSE(picture.rgb.empty()) << "not a readable PNG";
    EXPECT_EQ(picture.image.width, 992u);
    EXPECT_EQ(picture.image.height, 758u);
}

// The title gives the radius that the summary prints, from the header. The
// small model's triangle spans a sphere of radius 14.1 only, which sets the
// panels' scale; its header says 20.
TEST(CliPreview, TitleGivesTheHeaderRadius) {
    EXPECT_EQ(pofinfo::preview_title(pofread::parse(small_model())),
              "model radius 20.000 -- drawn: detail level 0, 1 subobject, 1 triangle");
    for (const auto& pof : {convert(rich_scene()), example_pof()}) {
        const PofinfoRun r = run_pofinfo({"{file}"}, pof);
        const std::string line = "\nmodel: radius ";
        const size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t from = at + line.size();
        const std::string radius = r.out.substr(from, r.out.find(',', from) - from);
        const std::string title = pofinfo::preview_title(pofread::parse(pof));
        EXPECT_TRUE(title.starts_with("model radius " + radius + " -- drawn: ")) << title << " / " << radius;
    }
}

TEST(CliPreview, LegendGrowsWithTheTextures) {
    // Six textures and one texture number without entry: two legend rows
    // of four instead of one.
    CobBuilder cob;
    Polh o = cube();
    for (size_t f = 0; f < 6; ++f) o.faces[f].material = static_cast<uint16_t>(f);
    cob.polh(o);
    for (uint16_t t = 0; t < 6; ++t) cob.mat1(textured_material(t, "t" + std::to_string(t) + ".bmp"));
    cob.polh(triangle({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 8)); // a texture number without entry
    const pofread::Model m = pofread::parse(convert(cob.end().bytes()));
    ASSERT_TRUE(m.ok) << m.problem;
    EXPECT_EQ(pofinfo::preview_size(m).height, 758 + 14);
}

TEST(CliPreview, ModelIsRightWayUpWithPartsInPlace) {
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, marker_model());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Picture p(r.png);
    ASSERT_FALSE(p.rgb.empty());

    // Nearer blocks hide farther ones, so each view measures against a block
    // it can see in line with the hull.
    // Front view, from +z (the bow hides the hull): up is up, and the
    // model's right (+x) is on the viewer's left.
    {
        const Spot bow = find(p, 0, BLUE), mast = find(p, 0, RED), yard = find(p, 0, GREEN);
        ASSERT_GT(bow.count, 20);
        ASSERT_GT(mast.count, 20);
        ASSERT_GT(yard.count, 20);
        EXPECT_LT(mast.y, bow.y - 30);
        EXPECT_NEAR(mast.x, bow.x, 3);
        EXPECT_NEAR(yard.y, mast.y, 3); // the yard hangs on the mast, not at its own offset alone
        EXPECT_LT(yard.x, mast.x - 30);
    }
    // Right side, from +x (the yard hides the mast): forward (+z) to the right, up is up.
    {
        const Spot hull = find(p, 1, GREY), yard = find(p, 1, GREEN), bow = find(p, 1, BLUE);
        ASSERT_GT(hull.count, 20);
        ASSERT_GT(bow.count, 20);
        EXPECT_GT(bow.x, hull.x + 30);
        EXPECT_NEAR(bow.y, hull.y, 3);
        EXPECT_LT(yard.y, hull.y - 30);
        EXPECT_NEAR(yard.x, hull.x, 3);
    }
    // Top, from +y (the mast hides the hull): forward up, the model's right on the right.
    {
        const Spot mast = find(p, 2, RED), yard = find(p, 2, GREEN), bow = find(p, 2, BLUE);
        ASSERT_GT(mast.count, 20);
        EXPECT_LT(bow.y, mast.y - 30);
        EXPECT_NEAR(bow.x, mast.x, 3);
        EXPECT_GT(yard.x, mast.x + 30);
        EXPECT_NEAR(yard.y, mast.y, 3);
    }
}

TEST(CliPreview, ShieldPanelShowsOpenEdgesInRed) {
    auto open = convert(CobBuilder().grou("hull").polh(cube()).grou("shield").polh(triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}))
                            .end().bytes());
    const PofinfoRun r = run_pofinfo({"--png", "{png}", "{file}"}, open);
    ASSERT_EQ(r.status, 0);
    const Picture p(r.png);
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_GT(find(p, 4, EDGE_RED).count, 50);

    const PofinfoRun closed = run_pofinfo({"--png", "{png}", "{file}"}, convert(rich_scene()));
    const Picture q(closed.png);
    ASSERT_FALSE(q.rgb.empty());
    EXPECT_EQ(find(q, 4, EDGE_RED).count, 0);
}

// The rasteriser (Canvas::triangle) skips the pixels and tiles that the
// plain loop over the bounding box (Canvas::triangle_every_pixel) tests and
// rejects, and must draw exactly what that loop draws: the same pixels in
// the same colours, the same depths to the last bit, ties between equal
// depths won by the same triangle. Each case draws its triangles on two
// canvases, one per rasteriser, and compares them whole.
namespace {

namespace pv = pofinfo::preview;

// A canvas whose projection leaves model points where they are: screen x
// and y are the model's x and y (up is down the screen), depth is z.
const pv::View flat_view{"test", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}};
const pv::Frame flat_frame{{pv::PANEL * pv::SS * 0.5, pv::PANEL * pv::SS * 0.5, 0}, pv::PANEL * pv::SS * 0.5 - 14.0 * pv::SS};
pv::Canvas flat_canvas() { return pv::Canvas(flat_view, flat_frame); }

constexpr double SIDE = pv::PANEL * pv::SS; // the canvas's side in pixels

struct Random {
    std::mt19937_64 engine;
    explicit Random(uint64_t seed) : engine(seed) {}
    double between(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(engine() >> 11) * 0x1p-53; }
    pv::V3 point(double lo, double hi, double z_lo, double z_hi) {
        return {between(lo, hi), between(lo, hi), between(z_lo, z_hi)};
    }
};

pv::Triangle tri(pv::V3 a, pv::V3 b, pv::V3 c, pv::Rgb colour) {
    return {{a, b, c}, pv::unit(pv::cross(b - a, c - a)), colour};
}

// A colour of its own for triangle i, so that the picture tells which
// triangle won each pixel.
pv::Rgb colour_of(size_t i) {
    return {static_cast<double>(i % 7) / 7.0, static_cast<double>(i % 11) / 11.0, static_cast<double>(i % 13) / 13.0};
}

// Triangles of every size across and beyond the canvas, at random depths.
std::vector<pv::Triangle> scattered_triangles() {
    Random r(1);
    std::vector<pv::Triangle> out;
    for (size_t i = 0; i < 400; ++i) {
        const double size = i % 4 == 0 ? 600 : i % 4 == 1 ? 120 : i % 4 == 2 ? 20 : 3;
        const pv::V3 at = r.point(-40, SIDE + 40, -5, 5);
        auto corner = [&] { return at + pv::V3{r.between(-size, size), r.between(-size, size), r.between(-2, 2)}; };
        out.push_back(tri(corner(), corner(), corner(), colour_of(i)));
    }
    return out;
}

// Long strips thinner than a pixel, all crossing the canvas's centre at
// depths that cross too: the shape that made the plain loop slow.
std::vector<pv::Triangle> strips_through_the_centre() {
    Random r(2);
    std::vector<pv::Triangle> out;
    const pv::V3 centre{SIDE / 2, SIDE / 2, 0};
    for (size_t i = 0; i < 600; ++i) {
        const double angle = r.between(0, 6.283185307179586), width = r.between(0.05, 1.5);
        const pv::V3 along{std::cos(angle) * 290, std::sin(angle) * 290, r.between(-3, 3)};
        const pv::V3 across{-std::sin(angle) * width, std::cos(angle) * width, r.between(-0.1, 0.1)};
        const pv::V3 p = centre + along, q = centre + along + across;
        const pv::V3 p2 = centre - along, q2 = centre - along - across;
        out.push_back(tri(p, q, p2, colour_of(i)));
        out.push_back(tri(p, p2, q2, colour_of(i + 1)));
    }
    return out;
}

// Squares on the pixel grid cut into two triangles, and triangles with
// corners on pixel centres: edge functions exactly zero at pixel centres,
// edges along rows and columns, neighbours sharing their edges.
std::vector<pv::Triangle> edges_through_pixel_centres() {
    std::vector<pv::Triangle> out;
    size_t i = 0;
    for (double y = 20; y < 600; y += 37)
        for (double x = 20; x < 600; x += 29) {
            const double s = 3 + static_cast<double>(i % 9) * 4.5, z = static_cast<double>(i % 5);
            const pv::V3 a{x, y, z}, b{x + s, y, z}, c{x + s, y + s, z + 1}, d{x, y + s, z + 1};
            out.push_back(tri(a, b, c, colour_of(i)));
            out.push_back(tri(a, c, d, colour_of(i + 1)));
            out.push_back(tri({x + 0.5, y + 0.5, z - 1}, {x + s + 0.5, y + 0.5, z}, {x + 0.5, y + s + 0.5, z}, colour_of(i + 2)));
            i += 3;
        }
    return out;
}

// Each triangle drawn twice in other colours, and again mirrored (the other
// winding): every depth test of the second and third copies is a tie, which
// the first drawn wins.
std::vector<pv::Triangle> equal_depths() {
    Random r(3);
    std::vector<pv::Triangle> out;
    for (size_t i = 0; i < 120; ++i) {
        const pv::V3 a = r.point(0, SIDE, -1, 1), b = r.point(0, SIDE, -1, 1), c = r.point(0, SIDE, -1, 1);
        out.push_back(tri(a, b, c, colour_of(i)));
        out.push_back(tri(a, b, c, colour_of(i + 1)));
        out.push_back(tri(c, b, a, colour_of(i + 2)));
    }
    return out;
}

// A wall in front of the whole canvas drawn first, then triangles behind it
// (whole tiles skipped), at its depth exactly (ties in tiles whose depths
// are all known) and through it.
std::vector<pv::Triangle> behind_a_wall() {
    Random r(4);
    std::vector<pv::Triangle> out;
    out.push_back(tri({-10, -10, 1}, {SIDE + 10, -10, 1}, {SIDE + 10, SIDE + 10, 1}, colour_of(0)));
    out.push_back(tri({-10, -10, 1}, {SIDE + 10, SIDE + 10, 1}, {-10, SIDE + 10, 1}, colour_of(1)));
    for (size_t i = 0; i < 300; ++i) {
        const double z = i % 3 == 0 ? 1 : i % 3 == 1 ? r.between(1, 3) : r.between(0, 2);
        const pv::V3 a = r.point(0, SIDE, z, z), b = r.point(0, SIDE, z, z), c = r.point(0, SIDE, z, z);
        out.push_back(tri(a, b, c, colour_of(i + 2)));
    }
    // A slope through the wall, drawn once it is all known.
    out.push_back(tri({0, 0, 0}, {SIDE, 0, 2}, {0, SIDE, 1}, colour_of(400)));
    return out;
}

// Slivers: nearly straight triangles whose area is just above what is drawn
// at all, whose depths are known far less well than a broad triangle's.
std::vector<pv::Triangle> slivers() {
    Random r(5);
    std::vector<pv::Triangle> out;
    out.push_back(tri({0, 0, 2}, {SIDE, 0, 2}, {0, SIDE, 2}, colour_of(0)));
    for (size_t i = 0; i < 300; ++i) {
        const pv::V3 a = r.point(0, SIDE, 0, 4), b = r.point(0, SIDE, 0, 4);
        const double t = r.between(0.1, 0.9), off = std::ldexp(1.0, -static_cast<int>(i % 40));
        const pv::V3 c{a.x + (b.x - a.x) * t + off, a.y + (b.y - a.y) * t, r.between(0, 4)};
        out.push_back(tri(a, b, c, colour_of(i + 1)));
    }
    return out;
}

// A triangle with an infinite corner, drawn the plain way (its depths are no
// numbers, which every later depth test draws over), then others on top.
std::vector<pv::Triangle> an_infinite_corner() {
    std::vector<pv::Triangle> out = slivers();
    const double inf = std::numeric_limits<double>::infinity();
    out.insert(out.begin() + 1, pv::Triangle{{{100, 100, 0}, {inf, 300, 0}, {200, 500, 0}}, {0, 0, -1}, colour_of(9)});
    out.push_back(tri({50, 50, 3}, {500, 80, 3}, {90, 600, 3}, colour_of(10)));
    return out;
}

// Where two canvases differ, or "" when they are the same to the last bit.
std::string first_difference(const pv::Canvas& fast, const pv::Canvas& plain) {
    const auto& a = fast.image().pixels;
    const auto& b = plain.image().pixels;
    const auto& da = fast.depths();
    const auto& db = plain.depths();
    for (size_t i = 0; i < a.size(); ++i) {
        const bool same_colour = a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b;
        const bool same_depth = std::bit_cast<uint64_t>(da[i]) == std::bit_cast<uint64_t>(db[i]);
        if (same_colour && same_depth) continue;
        const size_t side = static_cast<size_t>(SIDE);
        return "pixel (" + std::to_string(i % side) + ", " + std::to_string(i / side) + "): depth " +
               std::to_string(da[i]) + " instead of " + std::to_string(db[i]) + (same_colour ? "" : ", another colour");
    }
    return "";
}

} // namespace

TEST(PreviewRaster, DrawsWhatThePlainLoopDraws) {
    const struct {
        const char* name;
        std::function<std::vector<pv::Triangle>()> triangles;
    } cases[] = {
        {"scattered triangles", scattered_triangles},
        {"strips through the centre", strips_through_the_centre},
        {"edges through pixel centres", edges_through_pixel_centres},
        {"equal depths", equal_depths},
        {"behind a wall", behind_a_wall},
        {"slivers", slivers},
        {"an infinite corner", an_infinite_corner},
    };
    for (const auto& c : cases) {
        pv::Canvas fast = flat_canvas(), plain = flat_canvas();
        for (const pv::Triangle& t : c.triangles()) {
            fast.triangle(t);
            plain.triangle_every_pixel(t);
        }
        EXPECT_EQ(first_difference(fast, plain), "") << c.name;
    }
}

// One canvas serves every panel in turn: started again, it clears what the
// last panel drew (the picture, the depths, the tiles, the outline's view of
// what is drawn) and draws and blits as a new canvas does.
TEST(PreviewRaster, ACanvasStartedAgainDrawsAsANewOne) {
    pv::Canvas reused = flat_canvas(), fresh = flat_canvas();
    for (const pv::Triangle& t : strips_through_the_centre()) reused.triangle(t);
    reused.outline();
    reused.axes();
    reused.start(flat_view, flat_frame);
    for (pv::Canvas* c : {&reused, &fresh}) {
        for (const pv::Triangle& t : edges_through_pixel_centres()) c->triangle(t);
        c->outline();
        c->axes();
        c->line({10, 600, 0}, {630, 20, 0}, {1, 0, 0}, 3);
        c->line({2, 2, 0}, {15, 17, 0}, {0, 1, 0}); // alone in its rows, so it ends what they draw
    }
    EXPECT_EQ(first_difference(reused, fresh), "");
    pv::Image a(pv::PANEL, pv::PANEL, {}), b(pv::PANEL, pv::PANEL, {});
    reused.blit(a, 0, 0);
    fresh.blit(b, 0, 0);
    EXPECT_TRUE(pv::rgb_bytes(a) == pv::rgb_bytes(b)) << "the blitted panels differ";
}
