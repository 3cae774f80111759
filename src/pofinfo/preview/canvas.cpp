// The canvas one panel of the preview is drawn on: projection, shaded and
// depth-tested triangles, the outline, lines, the axis cross, and the
// supersampled image averaged into the picture.
#include "pofinfo/preview/preview_parts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pofinfo::preview {

static_assert(TILE * TILE == 64, "a tile's drawn pixels are the bits of a uint64_t");
// A bit in each row of a tile's mask.
constexpr uint64_t ROWS = 0x0101010101010101;
constexpr int BIG = 1 << 20; // more than any pixel index, to round through positive numbers
constexpr size_t MAX_TILES = (PANEL * SS + TILE - 1) / TILE; // along a side

Canvas::Canvas(const View& view, const Frame& frame)
    : view_(view), frame_(frame), size_(PANEL * SS), image_(size_, size_, {}), background_(static_cast<size_t>(size_)),
      drawn_from_(background_.size(), size_), drawn_to_(background_.size(), -1),
      depth_(static_cast<size_t>(size_) * static_cast<size_t>(size_), std::numeric_limits<double>::infinity()),
      covered_(depth_.size(), 0), tiles_((size_ + TILE - 1) / TILE),
      tile_drawn_(static_cast<size_t>(tiles_) * static_cast<size_t>(tiles_)), tile_far_(tile_drawn_.size()),
      tile_stale_(tile_drawn_.size()) {
    for (int y = 0; y < size_; ++y) {
        background_[static_cast<size_t>(y)] = mix(background_top, background_bottom, y / double(size_));
        std::fill_n(&image_.at(0, y), size_, background_[static_cast<size_t>(y)]);
    }
    start(view, frame);
}

void Canvas::start(const View& view, const Frame& frame) {
    view_ = view;
    frame_ = frame;
    scale_ = (size_ * 0.5 - 14.0 * SS) / frame.radius;
    // Only what the last panel drew needs clearing.
    for (size_t y = 0; y < background_.size(); ++y) {
        if (drawn_from_[y] > drawn_to_[y]) continue;
        const size_t from = y * static_cast<size_t>(size_) + static_cast<size_t>(drawn_from_[y]);
        const auto count = static_cast<size_t>(drawn_to_[y] - drawn_from_[y] + 1);
        std::fill_n(image_.pixels.begin() + static_cast<std::ptrdiff_t>(from), count, background_[y]);
        std::fill_n(depth_.begin() + static_cast<std::ptrdiff_t>(from), count, std::numeric_limits<double>::infinity());
        std::fill_n(covered_.begin() + static_cast<std::ptrdiff_t>(from), count, 0);
        drawn_from_[y] = size_;
        drawn_to_[y] = -1;
    }
    std::fill(tile_drawn_.begin(), tile_drawn_.end(), 0);
    std::fill(tile_far_.begin(), tile_far_.end(), -std::numeric_limits<double>::infinity());
    std::fill(tile_stale_.begin(), tile_stale_.end(), 0);
    labels_.clear();
}

void Canvas::mark_drawn(int y, int from, int to) {
    const auto row = static_cast<size_t>(y);
    drawn_from_[row] = std::min(drawn_from_[row], from);
    drawn_to_[row] = std::max(drawn_to_[row], to);
}

void Canvas::put(int x, int y, Rgb colour) {
    if (!image_.inside(x, y)) return;
    image_.at(x, y) = colour;
    mark_drawn(y, x, x);
}

bool Canvas::to_screen(const Triangle& t, double light_weight, Rgb tint, double tint_amount, Screen& s) const {
    const V3 a = project(t.p[0]), b = project(t.p[1]), c = project(t.p[2]);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-12)) return false;
    // Lit from above, left and in front of the viewer, on both sides.
    V3 n = t.normal;
    if (dot(n, view_.dir) > 0) n = n * -1.0;
    const V3 light = unit(view_.right * -0.35 + view_.up * 0.5 - view_.dir * 0.8);
    const double lambert = std::max(0.0, dot(n, light));
    const double shade = 0.3 + 0.7 * lambert * light_weight;
    Rgb colour = mix(t.colour, tint, tint_amount);
    s.colour = {colour.r * shade, colour.g * shade, colour.b * shade};
    s.a = a;
    s.b = b;
    s.c = c;
    s.area = area;
    s.x0 = pixel(std::floor(std::min({a.x, b.x, c.x})));
    s.x1 = pixel(std::ceil(std::max({a.x, b.x, c.x})));
    s.y0 = pixel(std::floor(std::min({a.y, b.y, c.y})));
    s.y1 = pixel(std::ceil(std::max({a.y, b.y, c.y})));
    return true;
}

void Canvas::triangle_every_pixel(const Triangle& t, double light_weight, Rgb tint, double tint_amount) {
    Screen s;
    if (to_screen(t, light_weight, tint, tint_amount, s)) fill_bounding_box(s);
}

void Canvas::triangle(const Triangle& t, double light_weight, Rgb tint, double tint_amount) {
    Screen s;
    if (!to_screen(t, light_weight, tint, tint_amount, s)) return;
    // The bounds below hold for finite numbers only; a triangle reaching
    // past them (which a fitted frame never gives) is drawn the plain way.
    const double reach = 4.0 * size_;
    const bool bounded = std::isfinite(s.area) && finite(s.a) && finite(s.b) && finite(s.c) &&
                         std::max({std::fabs(s.a.x), std::fabs(s.b.x), std::fabs(s.c.x), std::fabs(s.a.y),
                                   std::fabs(s.b.y), std::fabs(s.c.y)}) < reach;
    if (bounded)
        fill_covered_tiles(s);
    else
        fill_bounding_box(s);
}

void Canvas::fill_bounding_box(const Screen& s) {
    const V3 a = s.a, b = s.b, c = s.c;
    const double area = s.area;
    for (int y = s.y0; y <= s.y1; ++y) {
        for (int x = s.x0; x <= s.x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double w0 = (b.x - px) * (c.y - py) - (b.y - py) * (c.x - px);
            double w1 = (c.x - px) * (a.y - py) - (c.y - py) * (a.x - px);
            double w2 = (a.x - px) * (b.y - py) - (a.y - py) * (b.x - px);
            if (area < 0) {
                w0 = -w0;
                w1 = -w1;
                w2 = -w2;
            }
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const double z = (w0 * a.z + w1 * b.z + w2 * c.z) / std::fabs(area);
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x);
            if (z >= depth_[i]) continue;
            depth_[i] = z;
            covered_[i] = 1;
            image_.at(x, y) = s.colour;
        }
    }
    for (int y = s.y0; y <= s.y1; ++y) mark_drawn(y, s.x0, s.x1);
    refresh_tiles(s.x0, s.x1, s.y0, s.y1);
}

// The fast path makes the same decisions as fill_bounding_box, pixel for
// pixel: every pixel it draws goes through the same arithmetic in the same
// order. What it adds only leaves pixels out that the plain test would
// reject: a row's span, computed from the edges with a margin larger than
// the rounding of the edge functions, and a tile whose drawn depths all lie
// at or in front of the triangle's nearest depth there, less a margin larger
// than the rounding of the interpolated depth.
void Canvas::fill_covered_tiles(const Screen& s) {
    const V3 a = s.a, b = s.b, c = s.c;
    const double abs_area = std::fabs(s.area);
    const double sign = s.area < 0 ? -1.0 : 1.0;

    // Every vertex and every pixel centre of the box lie within dx by dy.
    const double dx = std::max({a.x, b.x, c.x, s.x1 + 1.0}) - std::min({a.x, b.x, c.x, double(s.x0)});
    const double dy = std::max({a.y, b.y, c.y, s.y1 + 1.0}) - std::min({a.y, b.y, c.y, double(s.y0)});
    const double reach = (dx + dy) * (dx + dy);
    // An edge function computed at a pixel centre is two products of
    // differences at most dx and dy, so it is off by less than about 8
    // units in the last place of dx * dy; edge_error is 16 times that.
    const double edge_error = 0x1p-48 * reach + 1e-300;
    // The interpolated depth is off by at most a few units in the last place
    // of the largest depth, times how thin the triangle is (reach / area):
    // a sliver's depth is known far less well than a broad triangle's.
    const double thin = 1.0 + reach / abs_area;
    const double depth_error =
        std::max({std::fabs(a.z), std::fabs(b.z), std::fabs(c.z)}) * 0x1p-32 * thin * thin + 1e-280;

    // Edge k's function, signed to be positive inside: zero through (x, y),
    // growing by step_x a pixel to the right and step_y a pixel down. On the
    // row through py it is at least -edge_error on one side of
    // x + (-edge_error - step_y * (py - y)) / step_x: the right side when
    // step_x > 0 (a left bound), the left side when step_x < 0 (a right
    // bound); with step_x = 0 it is the same all along the row. The bound
    // moves by `down` a row down. Computed, it is off by a few units in the
    // last place of the numbers it is made of; `slack`, on the side of the
    // pixels it lets in, is thousands of times that.
    struct Edge {
        double x, y, step_x, step_y, per_x, down, slack;
    };
    Edge edges[3] = {{b.x, b.y, sign * (b.y - c.y), sign * (c.x - b.x), 0, 0, 0},
                     {c.x, c.y, sign * (c.y - a.y), sign * (a.x - c.x), 0, 0, 0},
                     {a.x, a.y, sign * (a.y - b.y), sign * (b.x - a.x), 0, 0, 0}};
    const Edge* lefts[3];
    const Edge* rights[3];
    const Edge* flats[3];
    size_t left_count = 0, right_count = 0, flat_count = 0;
    for (Edge& e : edges) {
        if (e.step_x == 0) {
            flats[flat_count++] = &e;
            continue;
        }
        e.per_x = 1.0 / e.step_x;
        e.down = -e.step_y * e.per_x;
        const double farthest = (3.0 * edge_error + 2.0 * std::fabs(e.step_y) * (dy + 1.0)) * std::fabs(e.per_x);
        e.slack = (std::fabs(e.x) + farthest + 1.0) * 0x1p-40;
        if (e.step_x > 0) {
            e.slack = -e.slack;
            lefts[left_count++] = &e;
        } else {
            rights[right_count++] = &e;
        }
    }
    auto bound = [&](const Edge& e, double py) { return e.x + (-edge_error - e.step_y * (py - e.y)) * e.per_x + e.slack; };
    auto outside = [&](const Edge& e, double py) { return -edge_error - e.step_y * (py - e.y) > 0; };
    // The plane of the depths: its slope across and down the screen.
    const double slope_x = (edges[0].step_x * a.z + edges[1].step_x * b.z + edges[2].step_x * c.z) / abs_area;
    const double slope_y = (edges[0].step_y * a.z + edges[1].step_y * b.z + edges[2].step_y * c.z) / abs_area;

    // Pixels from..to whose centres lie within lo..hi (pixel x has its
    // centre at x + 0.5), inside the bounding box; from > to when none is.
    // Clamped first, so that both convert to int; a bound just below an
    // integer may let in one pixel more, which the exact test then rejects.
    auto pixels_within = [&](double lo, double hi, int& from, int& to) {
        const double first = std::min(std::max(lo, s.x0 + 0.5), s.x1 + 1.5) - 0.5; // from s.x0 to s.x1 + 1
        const double last = std::max(std::min(hi, s.x1 + 0.5), s.x0 - 0.5) - 0.5;  // from s.x0 - 1 to s.x1
        from = BIG - static_cast<int>(BIG - first); // the ceiling, as first + BIG > 0
        to = static_cast<int>(last + BIG) - BIG;    // the floor
    };

    // Pixels from x = from to to of row y, in one tile, as fill_bounding_box
    // draws them.
    auto shade_pixels = [&](int y, int from, int to, size_t tile) {
        mark_drawn(y, from, to);
        const double py = y + 0.5;
        const double ay = a.y - py, by = b.y - py, cy = c.y - py;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(size_);
        for (int x = from; x <= to; ++x) {
            const double px = x + 0.5;
            const double ax = a.x - px, bx = b.x - px, cx = c.x - px;
            double w0 = bx * cy - by * cx;
            double w1 = cx * ay - cy * ax;
            double w2 = ax * by - ay * bx;
            if (s.area < 0) {
                w0 = -w0;
                w1 = -w1;
                w2 = -w2;
            }
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const double z = (w0 * a.z + w1 * b.z + w2 * c.z) / abs_area;
            const size_t i = row + static_cast<size_t>(x);
            if (z >= depth_[i]) continue;
            // A new pixel may push the tile's farthest depth back; one
            // drawn over may have held it, which is then found again.
            const uint64_t bit = uint64_t{1} << (y % TILE * TILE + x % TILE);
            if (!(tile_drawn_[tile] & bit)) {
                tile_drawn_[tile] |= bit;
                tile_far_[tile] = std::max(tile_far_[tile], z);
            } else if (!(depth_[i] < tile_far_[tile])) {
                tile_stale_[tile] = 1;
            }
            depth_[i] = z;
            covered_[i] = 1;
            image_.pixels[i] = s.colour;
        }
    };

    // Band by band of TILE rows: the span of pixels the band's rows may
    // cover, from each edge's bounds at its top and bottom rows; which tiles
    // of that span to draw (those where the triangle may lie in front of
    // something drawn); then row by row, the row's span in those tiles.
    std::array<uint8_t, MAX_TILES> draw_tile;
    double top_bound[3];
    for (int ty = s.y0 / TILE; ty <= s.y1 / TILE; ++ty) {
        const int top = std::max(s.y0, ty * TILE), bottom = std::min(s.y1, ty * TILE + TILE - 1);
        bool empty = false;
        for (size_t f = 0; f < flat_count; ++f)
            empty = empty || (outside(*flats[f], top + 0.5) && outside(*flats[f], bottom + 0.5));
        if (empty) continue;
        double lo = s.x0 + 0.5, hi = s.x1 + 0.5;
        for (size_t l = 0; l < left_count; ++l) {
            top_bound[l] = bound(*lefts[l], top + 0.5);
            lo = std::max(lo, std::min(top_bound[l], top_bound[l] + (bottom - top) * lefts[l]->down));
        }
        for (size_t r = 0; r < right_count; ++r) {
            top_bound[left_count + r] = bound(*rights[r], top + 0.5);
            hi = std::min(hi, std::max(top_bound[left_count + r], top_bound[left_count + r] + (bottom - top) * rights[r]->down));
        }
        int band_from, band_to;
        pixels_within(lo, hi, band_from, band_to);
        if (band_from > band_to) continue;

        bool any = false;
        for (int tx = band_from / TILE; tx <= band_to / TILE; ++tx) {
            const size_t tile = static_cast<size_t>(ty) * static_cast<size_t>(tiles_) + static_cast<size_t>(tx);
            // The rectangle of the band's span inside this tile: when all its
            // pixels are drawn and the plane's nearest depth over their
            // centres is at or behind the farthest of them, none is drawn.
            const int left = tx * TILE, x0 = std::max(left, band_from), x1 = std::min(left + TILE - 1, band_to);
            const uint64_t row_bits = ((uint64_t{1} << (x1 - x0 + 1)) - 1) << (x0 - left);
            const uint64_t rect = row_bits * (ROWS >> (TILE * (TILE - 1 - (bottom - top)))) << (TILE * (top - ty * TILE));
            bool hidden = false;
            if ((rect & ~tile_drawn_[tile]) == 0) {
                const double half_w = (x1 - x0) * 0.5, half_h = (bottom - top) * 0.5;
                const double mid_x = x0 + half_w + 0.5, mid_y = top + half_h + 0.5;
                const double nearest = a.z + slope_x * (mid_x - a.x) + slope_y * (mid_y - a.y) -
                                       std::fabs(slope_x) * half_w - std::fabs(slope_y) * half_h;
                const double far = tile_stale_[tile] ? find_tile_far(tile) : tile_far_[tile];
                hidden = nearest - depth_error >= far;
            }
            draw_tile[static_cast<size_t>(tx)] = hidden ? 0 : 1;
            any = any || !hidden;
        }
        if (!any) continue;

        // The rows' spans, all TILE of them at once (those below the band's
        // last row are not used).
        double row_lo[TILE], row_hi[TILE];
        for (int r = 0; r < TILE; ++r) {
            row_lo[r] = s.x0 + 0.5;
            row_hi[r] = s.x1 + 0.5;
        }
        for (size_t l = 0; l < left_count; ++l) {
            const double at_top = top_bound[l], down = lefts[l]->down;
            for (int r = 0; r < TILE; ++r) row_lo[r] = std::max(row_lo[r], at_top + r * down);
        }
        for (size_t r = 0; r < right_count; ++r) {
            const double at_top = top_bound[left_count + r], down = rights[r]->down;
            for (int k = 0; k < TILE; ++k) row_hi[k] = std::min(row_hi[k], at_top + k * down);
        }
        for (size_t f = 0; f < flat_count; ++f)
            for (int r = 0; r < TILE; ++r)
                if (outside(*flats[f], top + r + 0.5)) row_hi[r] = -1;
        int from[TILE], to[TILE];
        for (int r = 0; r < TILE; ++r) pixels_within(row_lo[r], row_hi[r], from[r], to[r]);

        for (int y = top; y <= bottom; ++y) {
            const int last = to[y - top];
            for (int x = from[y - top]; x <= last;) {
                const int tx = x / TILE, end = std::min(last, tx * TILE + TILE - 1);
                if (draw_tile[static_cast<size_t>(tx)])
                    shade_pixels(y, x, end, static_cast<size_t>(ty) * static_cast<size_t>(tiles_) + static_cast<size_t>(tx));
                x = end + 1;
            }
        }
    }
}

double Canvas::find_tile_far(size_t t) {
    const int left = static_cast<int>(t % static_cast<size_t>(tiles_)) * TILE;
    const int top = static_cast<int>(t / static_cast<size_t>(tiles_)) * TILE;
    double far = -std::numeric_limits<double>::infinity();
    for (int bit = 0; bit < TILE * TILE; ++bit) {
        if (!(tile_drawn_[t] >> bit & 1)) continue;
        const double d =
            depth_[static_cast<size_t>(top + bit / TILE) * static_cast<size_t>(size_) + static_cast<size_t>(left + bit % TILE)];
        // A depth that is no number lets every later depth test draw.
        far = d > far ? d : std::isnan(d) ? std::numeric_limits<double>::infinity() : far;
    }
    tile_far_[t] = far;
    tile_stale_[t] = 0;
    return far;
}

void Canvas::refresh_tiles(int x0, int x1, int y0, int y1) {
    for (int ty = y0 / TILE; ty <= y1 / TILE; ++ty)
        for (int tx = x0 / TILE; tx <= x1 / TILE; ++tx) {
            const size_t t = static_cast<size_t>(ty) * static_cast<size_t>(tiles_) + static_cast<size_t>(tx);
            uint64_t drawn = 0;
            for (int bit = 0; bit < TILE * TILE; ++bit)
                if (covered(tx * TILE + bit % TILE, ty * TILE + bit / TILE)) drawn |= uint64_t{1} << bit;
            tile_drawn_[t] = drawn;
            tile_stale_[t] = 1;
        }
}

void Canvas::outline() {
    // A drawn pixel is on the border when a neighbour is not drawn or off
    // the canvas. Darkening changes no pixel's drawn state, so one pass does.
    const auto side = static_cast<size_t>(size_);
    for (size_t y = 0; y < side; ++y)
        for (int x = drawn_from_[y]; x <= drawn_to_[y]; ++x) {
            const size_t i = y * side + static_cast<size_t>(x);
            if (!covered_[i]) continue;
            if (x == 0 || x == size_ - 1 || y == 0 || y == side - 1 || !covered_[i - 1] || !covered_[i + 1] ||
                !covered_[i - side] || !covered_[i + side])
                image_.pixels[i] = mix(image_.pixels[i], {}, 0.55);
        }
}

void Canvas::line(V3 a, V3 b, Rgb colour, double width) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(len)) return;
    const int steps = std::max(1, static_cast<int>(std::min(len, 4.0 * size_)));
    const int r = static_cast<int>(width / 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = i / double(steps);
        const double fx = a.x + (b.x - a.x) * t, fy = a.y + (b.y - a.y) * t;
        if (!(fx > -size_ && fx < 2.0 * size_ && fy > -size_ && fy < 2.0 * size_)) continue;
        const int x = static_cast<int>(fx), y = static_cast<int>(fy);
        for (int dy = -r; dy < std::max(1, r); ++dy)
            for (int dx = -r; dx < std::max(1, r); ++dx) put(x + dx, y + dy, colour);
    }
}

void Canvas::axes() {
    const V3 origin{34.0 * SS, size_ - 34.0 * SS, 0};
    const struct {
        V3 axis;
        Rgb colour;
        const char* label;
    } items[] = {{{1, 0, 0}, bytes_rgb(235, 80, 70), "x"},
                 {{0, 1, 0}, bytes_rgb(90, 210, 90), "y"},
                 {{0, 0, 1}, bytes_rgb(90, 150, 255), "z"}};
    for (const auto& item : items) {
        const double sx = dot(item.axis, view_.right), sy = dot(item.axis, view_.up);
        if (std::hypot(sx, sy) < 0.05) {
            // Pointing at or away from the viewer: a dot or a ring.
            const bool toward = dot(item.axis, view_.dir) < 0;
            for (int dy = -3 * SS; dy <= 3 * SS; ++dy)
                for (int dx = -3 * SS; dx <= 3 * SS; ++dx) {
                    const double d = std::hypot(dx, dy);
                    if (toward ? d <= 2.5 * SS : (d <= 3 * SS && d >= 2 * SS))
                        put(static_cast<int>(origin.x) + dx, static_cast<int>(origin.y) + dy, item.colour);
                }
            labels_.push_back({origin.x / SS + 6, origin.y / SS - 12, item.label, item.colour});
            continue;
        }
        const V3 tip{origin.x + sx * 22 * SS, origin.y - sy * 22 * SS, 0};
        line(origin, tip, item.colour, 1.5 * SS);
        labels_.push_back({tip.x / SS + sx * 6 - 2, tip.y / SS - sy * 6 - 3, item.label, item.colour});
    }
}

void Canvas::blit(Image& out, int x0, int y0) const {
    for (int y = 0; y < PANEL; ++y) {
        // The columns drawn in this row's SS rows; a block outside them is
        // the background, averaged once for the row (in the same order).
        int from = size_, to = -1;
        Rgb background{};
        for (int dy = 0; dy < SS; ++dy) {
            const auto row = static_cast<size_t>(y * SS + dy);
            from = std::min(from, drawn_from_[row]);
            to = std::max(to, drawn_to_[row]);
            for (int dx = 0; dx < SS; ++dx) {
                const Rgb c = background_[row];
                background = {background.r + c.r, background.g + c.g, background.b + c.b};
            }
        }
        background = {background.r / (SS * SS), background.g / (SS * SS), background.b / (SS * SS)};
        for (int x = 0; x < PANEL; ++x) {
            if (x * SS + SS - 1 < from || x * SS > to) {
                out.put(x0 + x, y0 + y, background);
                continue;
            }
            Rgb sum{};
            for (int dy = 0; dy < SS; ++dy)
                for (int dx = 0; dx < SS; ++dx) {
                    const Rgb c = image_.pixels[static_cast<size_t>(y * SS + dy) * static_cast<size_t>(size_) +
                                                static_cast<size_t>(x * SS + dx)];
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            out.put(x0 + x, y0 + y, {sum.r / (SS * SS), sum.g / (SS * SS), sum.b / (SS * SS)});
        }
    }
    for (const Label& l : labels_) draw_text(out, x0 + static_cast<int>(l.x), y0 + static_cast<int>(l.y), l.text, l.colour);
}

} // namespace pofinfo::preview
