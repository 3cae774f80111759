// Writes binary COB scenes as text, for tests: the scene builder's scenes
// (and the bench scenes made with it) in the text layout the modeller writes,
// so that transcoding them back can be checked against the binary reading.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kft {

// The text form of `binary`, up to its END chunk:
// - PolH, Grou and Mat1 chunks with every field the reader reads, floats
//   printed with 9 significant digits so that they read back exactly;
// - a Mat1 chunk's texture ("t:" sub-chunk) as a shader chunk (ShBx) after
//   it whose colour shader is a texture map; that chunk takes the id after
//   the largest id of the scene;
// - any other chunk as its header line and one line of its bytes in hex.
// Throws std::invalid_argument for what the text cannot say: a name that is
// "NoName" or ends in ",DIGITS", a facet letter other than 'a', 'f' and 's',
// Mat1 bytes after the record other than one texture sub-chunk, a PolH
// chunk with bytes after its faces.
std::string write_ascii_cob(std::span<const uint8_t> binary);

} // namespace kft
