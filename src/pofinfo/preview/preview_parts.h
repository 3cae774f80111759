// The preview's parts, shared by its files: the layout constants, the
// double-precision vector of the projection arithmetic, colours, the image
// and the rasteriser that draws one panel. Used only inside the preview.
#pragma once

#include "pofread/hierarchy.h"
#include "pofinfo/preview/preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pofinfo::preview {

using pofread::Model;
using pofread::Subobject;

constexpr int PANEL = 320;      // side of one view, in pixels
constexpr int MARGIN = 8;       // between panels and around the picture
constexpr int TITLE_H = 30;     // the picture's title bar
constexpr int CAPTION_H = 16;   // each panel's caption strip
constexpr int SS = 2;           // supersampling factor of the views
constexpr int LEGEND_ROW = 14;  // one legend line
constexpr int LEGEND_COLUMNS = 4;
constexpr int COLUMNS = 3;
constexpr int TILE = 8;         // side of the canvas's depth tiles, in supersampled pixels: 64 bits

// The projection works in doubles; file points come in as kf::vec3.
struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a) {
    const double l = length(a);
    return l > 0 && std::isfinite(l) ? a * (1.0 / l) : V3{};
}
inline bool finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline V3 v3(kf::vec3 v) { return {v.x, v.y, v.z}; }

struct Rgb {
    double r = 0, g = 0, b = 0; // 0 to 1
};
inline Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Rgb bytes_rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// The colour of textured polygons of texture number t.
Rgb texture_colour(int32_t t);

inline const Rgb background_top = bytes_rgb(58, 64, 76);
inline const Rgb background_bottom = bytes_rgb(28, 31, 38);
inline const Rgb text_colour = bytes_rgb(230, 232, 236);
inline const Rgb dim_text = bytes_rgb(150, 156, 166);

struct Triangle {
    V3 p[3];
    V3 normal;
    Rgb colour;
};

struct Image {
    int width, height;
    std::vector<Rgb> pixels;
    Image(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    void put(int x, int y, Rgb c) {
        if (inside(x, y)) at(x, y) = c;
    }
    void fill(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) put(x, y, c);
    }
};

void draw_text(Image& img, int x, int y, const std::string& text, Rgb colour, int scale = 1);

// Cuts a text to at most `pixels` wide, marking the cut with "..".
std::string fit_text(std::string text, int pixels);

// A camera looking along `dir`: the model's axes are x right, y up and z
// forward (a left-handed frame), so the screen's right is up x dir.
struct View {
    const char* caption;
    V3 dir, right, up;
};

View make_view(const char* caption, V3 dir, V3 up_hint);

// The sphere that every view is fitted to, so all panels share one scale.
struct Frame {
    V3 center;
    double radius = 1;
};

Frame frame_of(const std::vector<V3>& points);

// One panel being drawn, at SS times the final resolution (canvas.cpp).
class Canvas {
public:
    Canvas(const View& view, const Frame& frame);
    // Starts a new panel on this canvas, reusing its memory.
    void start(const View& view, const Frame& frame);

    // Screen position (x, y) and depth of a model point.
    V3 project(V3 p) const {
        const V3 q = p - frame_.center;
        return {size_ * 0.5 + dot(q, view_.right) * scale_, size_ * 0.5 - dot(q, view_.up) * scale_, dot(q, view_.dir)};
    }

    // A shaded triangle, depth tested against what is drawn. A pixel is
    // covered when its centre (x + 0.5, y + 0.5) has all three edge functions
    // at least 0 (with the sign of the triangle's area); its depth is
    // interpolated from them, and a depth at or behind the one drawn is
    // skipped, so of equal depths the first triangle drawn stays. Only the
    // pixels near the triangle are visited, and an 8 x 8 tile whose drawn
    // depths all lie in front of the triangle is skipped whole.
    void triangle(const Triangle& t, double light_weight = 1.0, Rgb tint = {}, double tint_amount = 0);
    // The same picture and depths drawn the plain way: every pixel of the
    // triangle's bounding box tested. What triangle() is checked against,
    // and how it draws a triangle whose screen position is not finite.
    void triangle_every_pixel(const Triangle& t, double light_weight = 1.0, Rgb tint = {}, double tint_amount = 0);
    // Darkens the pixels on the border of the drawn shape, so the silhouette
    // stands out against the background.
    void outline();
    // A line from screen point a to b, `width` pixels wide, without depth test.
    void line(V3 a, V3 b, Rgb colour, double width = SS);
    // A small axis cross in the panel's lower left corner: x red, y green, z blue.
    void axes();
    // Averages each SS x SS block into the final picture at (x0, y0).
    void blit(Image& out, int x0, int y0) const;

    const View& view() const { return view_; }
    // The supersampled picture and depths drawn so far (for the tests).
    const Image& image() const { return image_; }
    const std::vector<double>& depths() const { return depth_; }

private:
    struct Label {
        double x, y;
        std::string text;
        Rgb colour;
    };

    // A triangle on the screen: its corners projected, its area (twice the
    // signed area, the sum of the three edge functions), its shaded colour
    // and its bounding box of pixels, clamped to the canvas.
    struct Screen {
        V3 a, b, c;
        double area;
        Rgb colour;
        int x0, x1, y0, y1;
    };
    // False when the triangle is too small to draw.
    bool to_screen(const Triangle& t, double light_weight, Rgb tint, double tint_amount, Screen& s) const;
    void fill_bounding_box(const Screen& s);
    void fill_covered_tiles(const Screen& s);
    // Finds the farthest depth drawn in tile t again (infinity where a pixel
    // holds no number), after a write may have brought it nearer.
    double find_tile_far(size_t t);
    void refresh_tiles(int x0, int x1, int y0, int y1);

    // Notes that row y was drawn on from column `from` to `to`.
    void mark_drawn(int y, int from, int to);
    // One pixel of a line or the axis cross, where it is on the canvas.
    void put(int x, int y, Rgb colour);

    // A screen coordinate clamped into the canvas before it becomes an int.
    int pixel(double v) const { return static_cast<int>(std::clamp(v, 0.0, size_ - 1.0)); }

    bool covered(int x, int y) const {
        return x >= 0 && y >= 0 && x < size_ && y < size_ &&
               covered_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)];
    }

    View view_;
    Frame frame_;
    int size_;
    double scale_ = 1;
    Image image_;
    // The background colour of each row, and the columns of each row drawn
    // on since the panel started (none while from > to): what start() must
    // clear, outline() look at and blit() average.
    std::vector<Rgb> background_;
    std::vector<int> drawn_from_, drawn_to_;
    std::vector<double> depth_;
    std::vector<uint8_t> covered_;
    // Per tile of TILE x TILE pixels: which of its pixels are drawn (bit
    // 8 * row + column), a depth at or behind every drawn one, and whether a
    // write may have brought the farthest nearer than that.
    int tiles_ = 0;
    std::vector<uint64_t> tile_drawn_;
    std::vector<double> tile_far_;
    std::vector<uint8_t> tile_stale_;
    std::vector<Label> labels_;
};

// The polygons of detail level 0 (as the hierarchy `h` of `m` has it) in
// model space, fanned into triangles with their colours.
std::vector<Triangle> model_triangles(const pofread::Model& m, const pofread::Hierarchy& h);

// Height of the legend under the panels.
int legend_height(const pofread::Model& m);
// Draws the legend of colours under the panels.
void draw_legend(Image& img, const pofread::Model& m);

// The picture as rows of 8-bit red, green and blue.
std::vector<uint8_t> rgb_bytes(const Image& img);

} // namespace pofinfo::preview
