// A check made before the library reads a file: the item counts that a
// PLY or OFF header declares must fit in the file. The library allocates
// what a header declares before it reads the items, so a header counting
// billions of faces in a file of a few bytes would take gigabytes first.
#pragma once

#include <string>

namespace kf {

// Returns "" when the file is no PLY or OFF file or its counts fit, or the
// reason the file is refused ("the header counts 3535352353586 faces, more
// than the file's 309 bytes can hold").
std::string check_declared_counts(const std::string& path);

} // namespace kf
