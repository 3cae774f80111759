// COB scenes saved as text: telling the two variants apart by their header,
// and turning a text scene into the binary bytes the COB reader reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kf {

// What the first bytes of a file are: no COB header, or the header of a
// binary or of a text scene.
enum class CobVariant {
    NOT_COB,
    BINARY,
    TEXT,
};

// The variant the 32-byte header at the start of `bytes` announces. A header
// is recognised by its shape: a name, " V" and a version "dd.dd", the variant
// letter ('B' binary, 'A' text) at offset 15, the byte order ("LH" or "HL"),
// blanks, and a line end at offset 31 ("\r" for a text file whose lines end
// in "\r\n"). The bytes of the name are not looked at.
CobVariant classify_cob_header(std::span<const uint8_t> bytes);

// The binary scene equivalent to the text scene `text`: the header with 'B'
// at offset 15, then one binary chunk for each text chunk up to END, in the
// same order and with the same tags, versions, ids and parents, so that
// read_cob_file gives the text scene the binary scene's tables and report.
//
// - PolH, Grou and Mat1 chunks carry every field the reader reads, parsed
//   from their lines (floats rounded to float32 as strtof rounds them).
// - A Mat1 chunk takes its texture from its shader chunk (the ShBx chunk
//   whose parent is the material, among the chunks that follow it up to the
//   next PolH, Grou, Mat1 or END): a colour shader with a "file name" becomes
//   the "t:" sub-chunk with the name and its placement.
// - Every other chunk becomes an empty chunk of its tag, so that its report
//   line still appears; its lines are not read.
// - The END chunk ends the scene; the text after it is not read.
//
// Throws Fatal (status 1) with a one-line message naming the text line
// (" Error: ASCII COB line N: ...") when the text is not such a scene.
std::vector<uint8_t> transcode_ascii_cob(std::span<const uint8_t> text);

} // namespace kf
