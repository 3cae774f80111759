// The glTF library as every file of ours includes it. It never decodes or
// encodes pixels: images go into a file as the bytes of their own files, so
// the library is built without its image codecs. These settings change the
// library's declarations, so they must be the same wherever it is included.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
