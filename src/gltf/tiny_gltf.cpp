// The glTF library's implementation, compiled once for the reader.
#define TINYGLTF_IMPLEMENTATION
#include "gltf/gltf_library.h"
