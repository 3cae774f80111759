// Reading the scene a run converts: a binary COB file as ever, or, with
// --import, a scene in any format the converter reads.
#pragma once

#include "cob/scene.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kf {

// Reads the binary COB scene open as `in`. A regular file is read through
// the cursor's window, so the chunks the reader skips are never read at all;
// anything else (a pipe, a device) is read whole first.
void read_input(FILE* in, Scene& scene, FILE* out);

// Whether `path` ends in `extension` (lower case, with its dot), letter case ignored.
bool has_extension(const std::string& path, const char* extension);

// What a scene file is by the header it starts with: a COB scene, binary or
// text, or anything else (read_other_format tells more, by content and
// where that cannot tell, by name).
enum class SceneFormat { BINARY_COB, ASCII_COB, OTHER };

// `head` is the start of the file: at least its first 32 bytes when it has
// them.
SceneFormat scene_format(std::span<const uint8_t> head);

// Reads the scene open as `in` (named `path`) in whichever format it is, and
// fills the scene tables with positions to be scaled by `scale` (a COB
// scene's own scale times it). A binary COB scene is read exactly as
// read_input reads it; a text one is turned into the binary chunks first.
// Throws Fatal.
void read_any_scene(FILE* in, const std::string& path, double scale, Scene& scene, FILE* out);

// A scene without a COB header, all of whose bytes are `bytes`, read from
// the file `path` (empty when it came through a pipe): a glTF scene by its
// content, a damaged COB or glTF scene by its name (for its reader's
// message), or any other one, which keelforge-import reads with the
// system's importer library.
// (import_formats.cpp; in a build without the import, no_import_formats.cpp
// refuses it.)
void read_other_format(std::span<const uint8_t> bytes, const std::string& path, double scale, Scene& scene,
                       FILE* out);

} // namespace kf
