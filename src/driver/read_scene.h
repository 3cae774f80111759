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

// What a scene file holds, as its content tells (its name only where the
// content cannot).
enum class SceneFormat { BINARY_COB, ASCII_COB, GLTF, OTHER };

// `head` is the start of the file (at least its first 32 bytes when it has
// them), or all of it; `all` says which: a JSON file is known for glTF by
// its content only when all of it is at hand.
SceneFormat scene_format(std::span<const uint8_t> head, bool all, const std::string& path);

// Reads the scene open as `in` (named `path`) in whichever format it is, and
// fills the scene tables with positions to be scaled by `scale` (a COB
// scene's own scale times it). A binary COB scene is read exactly as
// read_input reads it. Throws Fatal.
void read_any_scene(FILE* in, const std::string& path, double scale, Scene& scene, FILE* out);

} // namespace kf
