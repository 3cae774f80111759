/*
 * Formatting shared by reports, pictures and exports: palette colours by texture number, masked
 * control bytes, counted nouns and float text that reads back exactly.
 */
#include "pofinfo/present/present.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pofinfo {

namespace {

constexpr Colour8 palette[] = {
    {230, 159, 0}, {86, 180, 233}, {0, 158, 115}, {240, 228, 66},   {213, 94, 0},   {204, 121, 167},
    {160, 160, 170}, {148, 103, 189}, {140, 86, 75}, {188, 189, 34}, {23, 190, 207}, {255, 152, 150},
};

} // namespace

Colour8 texture_palette_colour(int32_t t) {
    constexpr auto n = static_cast<long long>(sizeof palette / sizeof palette[0]);
    // The second modulo keeps negatives in range: with 12 colours, t = -1 gives (-1 % 12 + 12) %
    // 12 = 11, the last colour.
    return palette[static_cast<size_t>(((static_cast<long long>(t) % n) + n) % n)];
}

std::string clean(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

std::string count_of(size_t n, const std::string& thing, const std::string& things) {
    // An empty plural falls back to thing plus "s"; count_of(3, "mesh", "meshes") gives "3
    // meshes".
    return std::to_string(n) + " " + (n == 1 ? thing : things.empty() ? thing + "s" : things);
}

std::string number_text(float v) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        // Stops at the first digit count whose text parses back to identical bits; NaN stops at
        // once.
        if (std::isnan(v) || std::bit_cast<uint32_t>(std::strtof(text, nullptr)) == std::bit_cast<uint32_t>(v)) break;
    }
    return text;
}

} // namespace pofinfo
