// COB scenes saved as text: telling the two variants apart by their header,
// and turning a text scene into the binary bytes the COB reader reads, so
// that one reader gives both variants their meaning, checks and report.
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
// is recognised by its shape: 8 printable bytes (the name of the program
// that saved it, not looked at further), " V" and a version "dd.dd", the
// variant letter ('B' binary, 'A' text) at offset 15, the byte order ("LH"
// or "HL"), 13 printable bytes, and "\n" at offset 31 ("\r\n" for a text
// scene whose lines end so).
CobVariant classify_cob_header(std::span<const uint8_t> bytes);

// The binary scene equivalent to the text scene `text`: the header with 'B'
// at offset 15, then one binary chunk for each text chunk up to END, in the
// same order and with the same tags, versions, ids and parents, so that
// read_cob_file gives the text scene the binary scene's tables and report.
//
// A text chunk is its header line ("PolH V0.08 Id 1 Parent 0 Size 00013948")
// and the lines up to the next such line; its Size is not used.
// - PolH and Grou chunks: "Name" (",N" after the name is its duplicate
//   count; "NoName" is an empty name), "center", the "x axis", "y axis" and
//   "z axis" lines, "Transform" and its 4 rows (the fourth is not kept); then
//   for PolH "World Vertices N" and N lines of x y z, "Texture Vertices N"
//   and N lines of u v, "Faces N" and N faces "Face verts N flags F mat M"
//   each followed by its N corners "<v,t>" (on one line or more; a hole,
//   flag 0x08, has no material in the binary record and may leave "mat M"
//   out). Lines after these ("DrawFlags 0") are not read: the binary reader
//   reads nothing after them either.
// - Mat1 chunks: "mat# N", "shader: NAME  facet: F" (the shader byte is the
//   name's first letter; F is autoANGLE, faceted or smooth: 'a' and the
//   angle, 'f' or 's'), "rgb R,G,B", "alpha A  ka A  ks S  exp E  ior R",
//   and after it "  kd D", which the binary chunk holds after the record.
//   No other line may follow: the binary reader reads what follows the
//   record. The texture is that of the material's shader chunk (the first
//   ShBx chunk whose parent is the material, among the chunks that follow it
//   up to the next PolH, Grou, Mat1 or END): its colour shader's
//   "file name: string "FILE"" and its "S offset", "T offset", "S repeat"
//   and "T repeat" become the "t:" sub-chunk.
// - Every other chunk becomes an empty chunk of its tag, so that its report
//   line still appears; its lines are not read.
// - The END chunk ends the scene; the text after it is not read.
// Floats are rounded to float32 as strtof rounds them; lines may end in
// "\r\n".
//
// Throws Fatal (status 1) with a one-line message naming the text line
// (" Error: ASCII COB line N: expected ...") when the text is not such a
// scene. Memory and time grow with the text, never with the counts it gives.
std::vector<uint8_t> transcode_ascii_cob(std::span<const uint8_t> text);

} // namespace kf
