// An imported scene as bytes, and back: how the scene reader that runs in a
// process of its own (keelforge-import, linked with the system's importer
// library) hands its scene to keelforge. Little-endian, counts before their
// items; reading checks every count against the bytes that remain, so a
// damaged stream can never make it allocate more than the stream's size.
#pragma once

#include "import/import_scene.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kf {

std::vector<uint8_t> write_import_scene(const ImportScene& scene);

// Throws Fatal(" Error: the scene reader's output is damaged") for bytes
// that are not a whole scene.
ImportScene read_import_scene(std::span<const uint8_t> bytes);

} // namespace kf
