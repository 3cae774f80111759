// Reading a scene with keelforge-import, the program that links the system's
// importer library: in a process of its own, so that neither the library's
// start-up cost nor whatever a hostile file makes it do reaches keelforge.
#pragma once

#include "import/import_scene.h"

#include <string>

namespace kf {

// The program's path: beside keelforge's own file (a build folder), else in
// the library-program folder of the installation (KEELFORGE_IMPORT_PROGRAM_DIR,
// relative to keelforge's folder). Empty when neither exists.
std::string import_program_path();

// Runs the program on the scene file `path` and reads the scene it writes.
// Throws Fatal with the program's own error line when it refuses the file,
// and with a line of its own when the program is missing, ends on a signal
// (" Error: cannot read the scene: the importer library stopped on signal
// N") or writes something that is not a scene.
ImportScene read_with_import_program(const std::string& path);

} // namespace kf
