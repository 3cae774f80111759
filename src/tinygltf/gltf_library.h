// The glTF library (Debian's header-only tinygltf) as every file of ours
// includes it: the converter's glTF reader and pofinfo's export. It never
// decodes or encodes pixels (the reader needs an image's name, the export
// puts images in as the bytes of their files), so it is built without its
// image codecs. These settings change the library's declarations, so they
// are here once, for everyone.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
