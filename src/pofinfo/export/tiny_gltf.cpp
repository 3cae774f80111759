// The glTF library's implementation, compiled once for everything that
// links pofinfo_export.
#define TINYGLTF_IMPLEMENTATION
#include "pofinfo/export/gltf_library.h"
