// The preview's panels: which polygons are drawn, where each panel lies,
// and the whole picture.
#include "pofinfo/preview/font.h"
#include "pofread/hierarchy.h"
#include "pofinfo/preview/preview_parts.h"
#include "pofread/triangles.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace pofinfo::preview {

// Only the subobjects of detail level 0 are drawn, each moved by its hierarchy offset. Each
// polygon with at least three corners is split into a fan of triangles. The result is empty when
// the hierarchy has no detail levels.
std::vector<Triangle> model_triangles(const Model& m, const pofread::Hierarchy& h) {
    std::vector<Triangle> out;
    if (h.detail_levels.empty()) return out;
    for (size_t i : h.detail_levels[0].subobjects) {
        const Subobject& s = m.subobjects[i];
        for (const pofread::Polygon& p : s.polygons) {
            if (p.corners.size() < 3) continue;
            Rgb colour;
            if (p.kind == kf::POLY_FLAT) {
                const auto c = static_cast<uint32_t>(p.color_or_texture);
                // A flat polygon's colour is packed in color_or_texture: the low byte is red, the
                // next green, the next blue.
                colour = bytes_rgb(static_cast<int>(c & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c >> 16 & 0xff));
            } else {
                colour = texture_colour(p.color_or_texture);
            }
            const V3 offset{h.offset[i].x, h.offset[i].y, h.offset[i].z};
            auto corner = [&](size_t k) { return v3(s.vertices[p.corners[k].vertex]) + offset; };
            V3 normal = unit(v3(p.normal));
            for (const pofread::FanTriangle& f : pofread::fan_triangles(p.corners.size())) {
                Triangle t{{corner(f.corner[0]), corner(f.corner[1]), corner(f.corner[2])}, normal, colour};
                // A triangle with any non-finite corner is dropped here, so neither frame_of nor
                // the canvas ever sees it.
                if (!finite(t.p[0]) || !finite(t.p[1]) || !finite(t.p[2])) continue;
                // A zero normal is replaced by one from the triangle's own winding, p0 to p1 to
                // p2.
                if (length(t.normal) == 0) t.normal = unit(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
                out.push_back(t);
            }
        }
    }
    return out;
}

} // namespace pofinfo::preview

namespace pofinfo {

using namespace preview;

// Panels fill COLUMNS columns left to right, then go down a row. The y returned is below the
// caption, where the drawing area starts.
PanelRect preview_panel(int index) {
    return {MARGIN + (index % COLUMNS) * (PANEL + MARGIN), TITLE_H + (index / COLUMNS) * (CAPTION_H + PANEL + MARGIN) + CAPTION_H,
            PANEL, PANEL};
}

std::string preview_title(const Model& m) {
    const pofread::Hierarchy h = pofread::build_hierarchy(m);
    const size_t parts = h.detail_levels.empty() ? 0 : h.detail_levels[0].subobjects.size();
    // Counted by building the triangle list again, so the title's count is exactly the number of
    // triangles render_preview draws.
    const size_t triangles = model_triangles(m, h).size();
    // The radius is the header's, as the summary prints it; the panels'
    // scale comes from the drawn points instead (see frame_of).
    char radius[64];
    std::snprintf(radius, sizeof radius, "%.3f", static_cast<double>(m.header.radius));
    return std::string("model radius ") + radius + " -- drawn: detail level 0, " + std::to_string(parts) + " subobject" +
           (parts == 1 ? "" : "s") + ", " + std::to_string(triangles) + " triangle" + (triangles == 1 ? "" : "s");
}

ImageSize preview_size(const Model& m) {
    // The width is COLUMNS panels with a margin on each side and between them. The height is the
    // title, two rows of captioned panels, and the legend.
    return {COLUMNS * PANEL + (COLUMNS + 1) * MARGIN, TITLE_H + 2 * (CAPTION_H + PANEL + MARGIN) + legend_height(m)};
}

std::vector<uint8_t> render_preview(const Model& m) {
    const ImageSize size = preview_size(m);
    Image img(size.width, size.height, bytes_rgb(18, 20, 25));

    const std::vector<Triangle> triangles = model_triangles(m, pofread::build_hierarchy(m));
    std::vector<V3> points;
    // Every corner of every drawn triangle goes in, three per triangle, so the model panels' scale
    // fits what is actually drawn.
    for (const Triangle& t : triangles) points.insert(points.end(), t.p, t.p + 3);
    const Frame frame = frame_of(points);

    // The title is drawn at scale 2, so its text is fitted to half the available width.
    draw_text(img, MARGIN, 8, fit_text(preview_title(m), (size.width - 2 * MARGIN) / 2), text_colour, 2);

    const View views[] = {
        make_view("front (from +z)", {0, 0, -1}, {0, 1, 0}),
        make_view("right side (from +x)", {-1, 0, 0}, {0, 1, 0}),
        make_view("top (from +y, front up)", {0, -1, 0}, {0, 0, 1}),
        make_view("three-quarter, front right above", {-1, -0.75, -1.1}, {0, 1, 0}),
        make_view("three-quarter, rear left below", {0.9, 0.6, 1}, {0, 1, 0}),
    };
    // Top left corner of panel i's caption; its drawing area lies below.
    auto panel_origin = [](int i) {
        const PanelRect r = preview_panel(i);
        return std::array<int, 2>{r.x, r.y - CAPTION_H};
    };
    auto caption = [&](int i, const std::string& text) {
        const auto o = panel_origin(i);
        img.fill(o[0], o[1], PANEL, CAPTION_H, bytes_rgb(40, 44, 54));
        draw_text(img, o[0] + 5, o[1] + 5, fit_text(text, PANEL - 10), text_colour);
    };

    // Panels 0, 1, 2, 3 and 5: the model; panel 4: the shield. One canvas
    // serves them all in turn.
    Canvas canvas(views[0], frame);
    // Views 0 to 4 go to these panels in order, leaving panel 4 for the shield.
    const int model_panels[] = {0, 1, 2, 3, 5};
    for (size_t v = 0; v < 5; ++v) {
        canvas.start(views[v], frame);
        for (const Triangle& t : triangles) canvas.triangle(t);
        // The outline has to come after all the triangles and before the axes: it reads covered
        // pixels, which put and line never set, so the axis cross is not outlined.
        canvas.outline();
        canvas.axes();
        const int i = model_panels[v];
        caption(i, views[v].caption);
        const auto o = panel_origin(i);
        canvas.blit(img, o[0], o[1] + CAPTION_H);
        // The message is written after the blit so that it lies over the panel's background.
        if (triangles.empty()) draw_text(img, o[0] + 10, o[1] + CAPTION_H + 10, "no polygons to draw", dim_text);
    }

    {
        const auto o = panel_origin(4);
        if (!m.shield) {
            caption(4, "shield: none");
            // A start with nothing drawn after it leaves the canvas as plain background, so the
            // blit gives an empty panel.
            canvas.start(views[3], frame);
            canvas.blit(img, o[0], o[1] + CAPTION_H);
            draw_text(img, o[0] + 10, o[1] + CAPTION_H + 10, "this model has no shield", dim_text);
        } else {
            const pofread::Shield& sh = *m.shield;
            std::vector<V3> all = points;
            for (const auto& v : sh.vertices)
                if (finite(v3(v))) all.push_back(v3(v));
            // Fitted to the model's points and the shield's finite vertices together, so both lie
            // inside the panel.
            const Frame shield_frame = frame_of(all);
            canvas.start(views[3], shield_frame);
            // The model in pale grey inside, the shield's edges over it:
            // front edges bright, back edges dim, open edges red.
            for (const Triangle& t : triangles) canvas.triangle(t, 0.6, bytes_rgb(120, 126, 136), 0.75);
            const V3 toward = canvas.view().dir;
            // Back-facing faces are drawn in pass 0 and front faces in pass 1, so the bright front
            // edges lie over the dim back ones.
            for (int pass = 0; pass < 2; ++pass)
                for (const pofread::ShieldFace& f : sh.faces) {
                    const bool front = dot(v3(f.normal), toward) < 0;
                    if (front != (pass == 1)) continue;
                    for (size_t e = 0; e < 3; ++e) {
                        const V3 a = canvas.project(v3(sh.vertices[static_cast<size_t>(f.vertex[e])]));
                        const V3 b = canvas.project(v3(sh.vertices[static_cast<size_t>(f.vertex[(e + 1) % 3])]));
                        Rgb colour = front ? bytes_rgb(110, 230, 255) : bytes_rgb(55, 105, 130);
                        // An edge with no neighbour (-1) is red whether its face is at the front
                        // or the back.
                        if (f.neighbour[e] == -1) colour = bytes_rgb(255, 70, 60);
                        canvas.line(a, b, colour, front ? 1.5 * SS : SS);
                    }
                }
            // The axes are drawn last, over the shield's edges.
            canvas.axes();
            caption(4, "shield: " + std::to_string(sh.faces.size()) + " faces, " + std::to_string(sh.open_edges) +
                           " open edges (red)");
            canvas.blit(img, o[0], o[1] + CAPTION_H);
        }
    }

    draw_legend(img, m);

    return rgb_bytes(img);
}

} // namespace pofinfo
