// What pofinfo prints or draws for a model read by pofread.
#pragma once

#include "pofread/pofread.h"

#include <cstdio>
#include <string>

namespace pofinfo {

// The readable summary. The verdict is left to print_verdict.
void print_summary(FILE* out, const pofread::Model& model, const std::string& path);

// Each subobject's opcode tree, one line per opcode, indented by nesting.
void print_tree(FILE* out, const pofread::Model& model);

// The verdict line: "valid" or "invalid: at byte N (0xN): PROBLEM".
void print_verdict(FILE* out, const pofread::Model& model);

// The verdict's text, without the line break.
std::string verdict_text(const pofread::Model& model);

// The summary as JSON text (with a final line break), the verdict in its
// "valid" and "problem" fields.
std::string summary_json(const pofread::Model& model, const std::string& path);

// The JSON text for a file that could not be read: its name, "valid": false
// and the error.
std::string error_json(const std::string& path, const std::string& error);

} // namespace pofinfo
