// Small image files of each kind that --textures takes, for the export's
// tests and checks: a 4 x 4 checker as PNG, as JPEG and as TGA.
#pragma once

#include <cstdint>
#include <vector>

namespace kft {

std::vector<uint8_t> tiny_png();
std::vector<uint8_t> tiny_jpeg();
std::vector<uint8_t> tiny_tga();

} // namespace kft
