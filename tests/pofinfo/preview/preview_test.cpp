// The preview picture: its size, its title and legend, the model the right
// way up with its parts in place in each view, and the shield panel's open
// edges; the pictures written by pofinfo --png and read back.
#include "pofinfo/support/fixtures.h"

#include "pofinfo/preview/preview.h"
#include "pofread/pofread.h"
#include "support/cob_builder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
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
