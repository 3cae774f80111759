// The rasteriser's helpers: colours, text, views and the frame every view is
// fitted to. The Canvas that draws a panel is in canvas.cpp.
#include "pofinfo/preview/font.h"
#include "pofinfo/preview/preview_parts.h"
#include "pofinfo/present/present.h"

#include <algorithm>

namespace pofinfo::preview {

// Converts the palette's 8-bit channels to the 0 to 1 range that Rgb holds.
Rgb texture_colour(int32_t t) {
    const Colour8 c = texture_palette_colour(t);
    return bytes_rgb(c.r, c.g, c.b);
}

void draw_text(Image& img, int x, int y, const std::string& text, Rgb colour, int scale) {
    for (char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        // Font rows start at the space character, so code 32 is entry 0; any byte outside 32 to
        // 126 is drawn as '?'.
        const uint8_t* rows = font_rows[code >= 32 && code < 127 ? code - 32 : '?' - 32];
        for (int r = 0; r < FONT_HEIGHT; ++r)
            for (int c = 0; c < FONT_WIDTH; ++c)
                if (rows[r] >> (FONT_WIDTH - 1 - c) & 1) img.fill(x + c * scale, y + r * scale, scale, scale, colour);
        // One blank column separates the glyphs.
        x += (FONT_WIDTH + 1) * scale;
    }
}

std::string fit_text(std::string text, int pixels) {
    const auto max_chars = static_cast<size_t>(std::max(0, pixels / (FONT_WIDTH + 1)));
    // With room for 10 characters, a 14-character text keeps 8 and gains "..", making 10; with
    // room for fewer than 2, only ".." is left.
    if (text.size() > max_chars) text = text.substr(0, max_chars >= 2 ? max_chars - 2 : 0) + "..";
    return text;
}

View make_view(const char* caption, V3 dir, V3 up_hint) {
    View v;
    v.caption = caption;
    v.dir = unit(dir);
    // When up_hint is parallel to dir, the cross product is zero, and unit then gives a zero right
    // vector.
    v.right = unit(cross(up_hint, v.dir));
    v.up = cross(v.dir, v.right);
    return v;
}

Frame frame_of(const std::vector<V3>& points) {
    Frame f;
    if (points.empty()) return f;
    V3 lo = points[0], hi = points[0];
    for (const V3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The centre is the middle of the axis-aligned box, not the average point; the radius is then
    // the farthest point from it.
    f.center = (lo + hi) * 0.5;
    f.radius = 0;
    for (const V3& p : points) f.radius = std::max(f.radius, length(p - f.center));
    // A single point, all-equal points or a non-finite spread fall back to radius 1, as does an
    // empty list.
    if (!(f.radius > 0) || !std::isfinite(f.radius)) f.radius = 1;
    return f;
}

} // namespace pofinfo::preview
