// What pofinfo's reports, pictures and exports show alike: the colour that
// stands for each texture number, text from the file made printable, counted
// words, and numbers as the shortest decimal that gives the float back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pofinfo {

// An 8-bit sRGB colour.
struct Colour8 {
    uint8_t r = 0, g = 0, b = 0;
};

// The colour that stands for texture number t until an image is given: a
// palette of colours that stay apart from each other and from the preview's
// background, repeating for higher numbers (negative ones count from the
// end).
Colour8 texture_palette_colour(int32_t t);

// Text from the file as the readable reports print it: control bytes, which
// would garble the terminal, shown as '?'.
std::string clean(const std::string& s);

// "1 triangle", "2 triangles"; `things` for a plural that is not thing + "s".
std::string count_of(size_t n, const std::string& thing, const std::string& things = "");

// Six significant digits where they read back as the same float, up to the
// nine that always do: two different floats never print alike, and most
// print short.
std::string number_text(float v);

} // namespace pofinfo
