// The glTF library's implementation, compiled once for every program that
// reads or writes glTF.
#define TINYGLTF_IMPLEMENTATION
#include "tinygltf/gltf_library.h"
