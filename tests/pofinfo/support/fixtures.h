// Models for the tests of the POF reader and of pofinfo: scenes converted by
// the built keelforge, a hand-made file with a deep opcode tree, byte helpers
// and a runner for the pofinfo program.
#pragma once

#include "base/keelforge.h"

#include "support/cob_builder.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pft {

// What a pofinfo function that throws kf::Fatal for a failure says: its
// message, or an empty string when `f` went through.
template <class F> std::string failure_of(F f) {
    try {
        f();
    } catch (const kf::Fatal& e) {
        return e.what();
    }
    return "";
}

// Converts a COB scene with the built keelforge; an empty result when no
// file was written (the calling test reports that).
std::vector<uint8_t> convert(const std::vector<uint8_t>& cob);

// A closed tetrahedron whose faces run every shared edge in opposite ways.
kft::Polh tetrahedron(float r);

// A cube of half size h placed at scene point p.
kft::Polh cube_at(kft::Point p, float h);

// One scene that reaches every part of the file:
//   0 hull     textured and flat faces
//   1 turret   child of hull, textured
//   2 barrel   child of turret
//   3 detail1
//   4 debris01
//   5 shield   closed tetrahedron (no subobject of its own)
//   6 fin      child of the shield group: written as subobject 5 with parent 5,
//              its one face names material 7, which has no texture entry
std::vector<uint8_t> rich_scene();

// The bundled example converted, or empty when examples/ship.cob is missing.
std::vector<uint8_t> example_pof();

// A file of one subobject whose model data nests `depth` sorting nodes, each
// with a one-triangle list at its back.
std::vector<uint8_t> deep_tree_pof(int depth);

int32_t get_i32(const std::vector<uint8_t>& b, size_t offset);
void put_i32(std::vector<uint8_t>& b, size_t offset, int32_t value);

// `pof` with its HDR2 detail list emptied (a valid file still).
std::vector<uint8_t> without_detail_list(std::vector<uint8_t> pof);

// `pof` with subobject `sub` given parent `parent` in its OBJ2 chunk.
std::vector<uint8_t> with_parent(std::vector<uint8_t> pof, size_t sub, int32_t parent);

struct ChunkAt {
    std::string id;
    size_t offset;
    uint32_t size;
};

// The chunk heads of a well-formed file, found by their size fields alone.
std::vector<ChunkAt> chunk_heads(const std::vector<uint8_t>& pof);
const ChunkAt& nth_chunk(const std::vector<ChunkAt>& chunks, const std::string& id, size_t n = 0);

struct PofinfoRun {
    int status = -1;
    std::string out, err;
    std::vector<uint8_t> png;       // the picture written to "{png}", if any
    std::string folder;             // the folder the run used (removed by now)
    std::vector<std::string> files; // every file left in it, sorted by name
    std::map<std::string, std::vector<uint8_t>> contents; // the bytes of each file, by path below the folder
};

// A file placed in the run's folder before the run, its name relative to
// the folder (its own folders are made): the bytes given, or a symbolic or
// hard link to `target`, another name in the folder (the model's included).
struct Placed {
    enum Kind { BYTES, SYMLINK, HARD_LINK };
    std::string name;
    std::vector<uint8_t> bytes;
    Kind kind = BYTES;
    std::string target;

    Placed(std::string name_, std::vector<uint8_t> bytes_) : name(std::move(name_)), bytes(std::move(bytes_)) {}
    Placed(std::string name_, Kind link, std::string target_)
        : name(std::move(name_)), kind(link), target(std::move(target_)) {}
};

// Runs the built pofinfo with `args` in a fresh temporary folder, which is
// also the working folder. "{file}" in an argument stands for the full path of
// a copy of `pof` there, named `file_name`; "{png}" for a picture path there,
// "{dir}" for the folder itself.
PofinfoRun run_pofinfo(const std::vector<std::string>& args, const std::vector<uint8_t>& pof = {},
                       const std::string& file_name = "model.pof", const std::vector<Placed>& placed = {});

// One red triangle in a group named wing, converted.
std::vector<uint8_t> small_model();

// small_model() with a format version the reader refuses (7).
std::vector<uint8_t> damaged_model();

// pofinfo's usage lines, as a usage error prints them after its reason.
extern const std::string usage_lines;

} // namespace pft
