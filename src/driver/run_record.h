// What one conversion did, for the report that scripts read
// (keelforge --json): one JSON document per scene.
#pragma once

#include "model/run_facts.h"

#include <optional>
#include <string>
#include <vector>

namespace kf {

struct RunRecord {
    std::string scene;
    std::string output;
    int status = 1;
    std::string error;               // the error as the plain run prints it, empty when none
    std::optional<RunCounts> counts; // once the model was built
    std::vector<RunWarning> warnings;
};

// The record as one line of JSON (with its line break):
// {"scene": ..., "output": ..., "status": 0, "error": null or "Error: ...",
//  "counts": {...} or null, "warnings": [{"kind": ..., "text": ...}, ...]}.
// The error is the message without its leading blank and line break.
std::string run_json(const RunRecord& record);

} // namespace kf
