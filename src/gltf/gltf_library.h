// The glTF library as the reader includes it: without its image codecs,
// since the reader needs an image's name only, never its pixels. These are
// the settings pofinfo's export compiles the library with (pofinfo's
// gltf_library.h): should both copies ever meet in one program, they are the
// same code.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
