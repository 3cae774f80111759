// Seeded random damage to real files, the same files in the same order for
// every test that asks: bits flipped, size, count and offset fields set to
// odd values or moved a little, and files cut short. The reader and each of
// pofinfo's features are tried on them in their own folder's tests.
#pragma once

#include "pofread/pofread.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pft {

// Calls `check` with each of the 3000 damaged files, under a trace that
// names its round; stops at the first fatal failure.
void for_each_damaged_file(const std::function<void(const std::vector<uint8_t>& file)>& check);

// Makes the rich scene's turret and barrel each other's parent and detail1
// its own: a loop the reader rejects, for the library calls that take a
// model as it is.
void loop_parents(pofread::Model& m);

} // namespace pft
