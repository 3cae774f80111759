// The legend under the preview's panels: one swatch per texture, a line for
// flat polygons.
#include "pofinfo/preview/font.h"
#include "pofinfo/preview/preview_parts.h"

#include <algorithm>

namespace pofinfo::preview {

namespace {

// One legend line: swatch says whether a coloured square is drawn before the text, so the
// flat-polygon entry, built with swatch false, never shows its colour.
struct Legend {
    std::string text;
    Rgb colour;
    bool swatch;
};

// Gathers the texture indices that non-flat polygons use, each once, then adds every TXTR index
// not already there and sorts them ascending. An index with no TXTR entry, such as -1 or 7 when
// there are 5 textures, is still listed, under "(no TXTR entry)". The flat-polygon line comes
// last, and only when some polygon is flat.
std::vector<Legend> legend_entries(const Model& m) {
    std::vector<Legend> out;
    std::vector<int32_t> used;
    bool flat = false;
    for (const Subobject& s : m.subobjects)
        for (const pofread::Polygon& p : s.polygons) {
            if (p.kind == kf::POLY_FLAT) flat = true;
            else if (std::find(used.begin(), used.end(), p.color_or_texture) == used.end())
                used.push_back(p.color_or_texture);
        }
    for (size_t t = 0; t < m.textures.size(); ++t)
        if (std::find(used.begin(), used.end(), static_cast<int32_t>(t)) == used.end())
            used.push_back(static_cast<int32_t>(t));
    std::sort(used.begin(), used.end());
    for (int32_t t : used) {
        std::string name = t >= 0 && static_cast<size_t>(t) < m.textures.size()
                               ? m.textures[static_cast<size_t>(t)]
                               : std::string("(no TXTR entry)");
        out.push_back({"texture " + std::to_string(t) + ": " + name, texture_colour(t), true});
    }
    if (flat) out.push_back({"flat polygons: their own colour", {}, false});
    return out;
}

} // namespace

// At least one row is kept even with no entries, for the "no polygons" line. With LEGEND_COLUMNS
// at 3, 7 entries would take (7 + 2) / 3 = 3 rows.
int legend_height(const Model& m) {
    const auto n = static_cast<int>(legend_entries(m).size());
    const int rows = std::max(1, (n + LEGEND_COLUMNS - 1) / LEGEND_COLUMNS);
    return 18 + rows * LEGEND_ROW + MARGIN;
}

void draw_legend(Image& img, const Model& m) {
    const int width = img.width;
    // The same sum preview_size puts before legend_height: the title, then two rows of caption,
    // panel and margin.
    const int legend_y = TITLE_H + 2 * (CAPTION_H + PANEL + MARGIN);
    draw_text(img, MARGIN, legend_y + 2, "colours:", text_colour);
    const auto entries = legend_entries(m);
    const int column_w = (width - 2 * MARGIN) / LEGEND_COLUMNS;
    if (entries.empty()) draw_text(img, MARGIN, legend_y + 18, "no polygons", dim_text);
    // Entries run across a row first: entry k sits in column k % LEGEND_COLUMNS and row k /
    // LEGEND_COLUMNS.
    for (size_t k = 0; k < entries.size(); ++k) {
        const int x = MARGIN + static_cast<int>(k % LEGEND_COLUMNS) * column_w;
        const int y = legend_y + 16 + static_cast<int>(k / LEGEND_COLUMNS) * LEGEND_ROW;
        int text_x = x;
        if (entries[k].swatch) {
            img.fill(x, y, 10, 10, entries[k].colour);
            text_x += 14;
        }
        // The width left for the text loses the swatch's 14 pixels and a 6 pixel gap, so fit_text
        // keeps each entry inside its column.
        draw_text(img, text_x, y + 2, fit_text(entries[k].text, column_w - (text_x - x) - 6), text_colour);
    }

}

} // namespace pofinfo::preview
