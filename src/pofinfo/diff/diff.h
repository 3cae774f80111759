// Compares two models read by pofread and names where they differ, in the
// model's own terms: header fields, textures, subobjects and their point
// lists and opcode trees, the shield, the info text and unknown chunks.
#pragma once

#include "pofread/pofread.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pofinfo {

// A compared value twice over: as the readable list shows it, and as the
// JSON document gives it to a script: a number as a number, a point or
// vector as [x, y, z], a box as [[min x, y, z], [max x, y, z]], a list of
// numbers as an array, a name or text as a string, a thing in one file only
// as an object of its fields. A float that is not finite, which JSON has no
// number for, is the string "nan", "inf" or "-inf".
struct Value {
    std::string text;
    nlohmann::json data;
};

// One difference, reported once, at the most specific place that explains it.
struct Difference {
    std::string place; // "header", "textures", "subobject 2", "shield", "info" or "unknown chunks"
    std::string path;  // the place, or a place inside it: "subobject 2 / sortnorm @0x120 / front"
    std::string field; // what differs there ("radius", "texture 3"); empty when the path names it whole
    // The values in the first and in the second file; absent when the thing
    // is in the other file only.
    std::optional<Value> a, b;
};

// One file to compare: the model pofread made of it, and its bytes (for the
// unknown chunks and the parts that carry no model content).
struct DiffInput {
    const pofread::Model& model;
    std::span<const uint8_t> bytes;
};

struct Comparison {
    std::vector<Difference> differences; // in the order of the places
    bool same_bytes = false;
    // "identical", "identical in structure: the bytes differ only in ...",
    // or "N differences in M places".
    std::string summary;
};

// Compares two valid models. Without a tolerance numbers must be equal to
// the bit; with one, a number that differs by at most `tolerance`, or a
// point, vector or box corner that moved by at most that distance, counts
// as equal.
Comparison compare_models(const DiffInput& a, const DiffInput& b, std::optional<double> tolerance);

// One line of the readable list: "PATH: FIELD A -> B", "PATH: FIELD added:
// B", "PATH: FIELD removed: A" (without ": FIELD" when the field is empty).
std::string difference_line(const Difference& d);

// The readable list: one line per difference, then the summary line.
void print_comparison(FILE* out, const Comparison& c);

// The comparison as one JSON document (with a final line break): both file
// names, "identical", "same_bytes", "summary" and "differences", each with
// "place", "path", "field" and the values "a" and "b" (null when absent)
// as Value::data gives them.
std::string comparison_json(const Comparison& c, const std::string& path_a, const std::string& path_b);

// The JSON document for a comparison that could not be made: both file
// names and the error.
std::string comparison_error_json(const std::string& path_a, const std::string& path_b, const std::string& error);

} // namespace pofinfo
