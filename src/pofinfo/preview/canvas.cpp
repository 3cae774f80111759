// The canvas one panel of the preview is drawn on: projection, shaded and
// depth-tested triangles, the outline, lines, the axis cross, and the
// supersampled image averaged into the picture.
#include "pofinfo/preview/preview_parts.h"

#include <algorithm>
#include <cmath>

namespace pofinfo::preview {

Canvas::Canvas(const View& view, const Frame& frame)
    : view_(view), frame_(frame), size_(PANEL * SS), image_(size_, size_, {}),
      depth_(static_cast<size_t>(size_) * static_cast<size_t>(size_), std::numeric_limits<double>::infinity()),
      covered_(depth_.size(), false) {
    scale_ = (size_ * 0.5 - 14.0 * SS) / frame.radius;
    for (int y = 0; y < size_; ++y) {
        const Rgb c = mix(background_top, background_bottom, y / double(size_));
        for (int x = 0; x < size_; ++x) image_.at(x, y) = c;
    }
}

void Canvas::triangle(const Triangle& t, double light_weight, Rgb tint, double tint_amount) {
    const V3 a = project(t.p[0]), b = project(t.p[1]), c = project(t.p[2]);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-12)) return;
    // Lit from above, left and in front of the viewer, on both sides.
    V3 n = t.normal;
    if (dot(n, view_.dir) > 0) n = n * -1.0;
    const V3 light = unit(view_.right * -0.35 + view_.up * 0.5 - view_.dir * 0.8);
    const double lambert = std::max(0.0, dot(n, light));
    const double shade = 0.3 + 0.7 * lambert * light_weight;
    Rgb colour = mix(t.colour, tint, tint_amount);
    colour = {colour.r * shade, colour.g * shade, colour.b * shade};

    const int x0 = pixel(std::floor(std::min({a.x, b.x, c.x})));
    const int x1 = pixel(std::ceil(std::max({a.x, b.x, c.x})));
    const int y0 = pixel(std::floor(std::min({a.y, b.y, c.y})));
    const int y1 = pixel(std::ceil(std::max({a.y, b.y, c.y})));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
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
            covered_[i] = true;
            image_.at(x, y) = colour;
        }
    }
}

void Canvas::outline() {
    std::vector<bool> edge(covered_.size(), false);
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x) {
            if (!covered(x, y)) continue;
            if (!covered(x - 1, y) || !covered(x + 1, y) || !covered(x, y - 1) || !covered(x, y + 1))
                edge[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)] = true;
        }
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x)
            if (edge[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)])
                image_.at(x, y) = mix(image_.at(x, y), {}, 0.55);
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
            for (int dx = -r; dx < std::max(1, r); ++dx) image_.put(x + dx, y + dy, colour);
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
                        image_.put(static_cast<int>(origin.x) + dx, static_cast<int>(origin.y) + dy, item.colour);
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
    for (int y = 0; y < PANEL; ++y)
        for (int x = 0; x < PANEL; ++x) {
            Rgb sum{};
            for (int dy = 0; dy < SS; ++dy)
                for (int dx = 0; dx < SS; ++dx) {
                    const Rgb c = image_.pixels[static_cast<size_t>(y * SS + dy) * static_cast<size_t>(size_) +
                                                static_cast<size_t>(x * SS + dx)];
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            out.put(x0 + x, y0 + y, {sum.r / (SS * SS), sum.g / (SS * SS), sum.b / (SS * SS)});
        }
    for (const Label& l : labels_) draw_text(out, x0 + static_cast<int>(l.x), y0 + static_cast<int>(l.y), l.text, l.colour);
}

} // namespace pofinfo::preview
