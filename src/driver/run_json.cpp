/*
 * Renders a RunRecord as one JSON line by hand: strings pass through json_string, the error first
 * through trimmed, and the counts and warnings are joined with a comma before every entry but the
 * first. Absent counts and an empty error become null.
 */
#include "driver/run_record.h"

#include <cstdio>

namespace kf {

namespace {

// A JSON string: quotes, backslashes and control bytes escaped; other bytes
// as they are (file names and scene names are passed on as given).
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// E.g. " Error: no faces\n" becomes "Error: no faces"; only spaces and line breaks are stripped,
// trailing ones first.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

} // namespace

std::string run_json(const RunRecord& r) {
    std::string out = "{\"scene\": " + json_string(r.scene) + ", \"output\": " + json_string(r.output) +
                      ", \"status\": " + std::to_string(r.status) +
                      ", \"error\": " + (r.error.empty() ? "null" : json_string(trimmed(r.error))) + ", \"counts\": ";
    if (r.counts) {
        const RunCounts& c = *r.counts;
        const std::pair<const char*, uint32_t> counts[] = {
            {"groups", c.groups},         {"objects", c.objects},     {"faces", c.faces},
            {"vertices", c.vertices},     {"materials", c.materials}, {"textures", c.textures},
            {"subobjects", c.subobjects}, {"polygons", c.polygons},   {"shield_triangles", c.shield_triangles},
        };
        out += "{";
        // E.g. groups 2 and objects 5 give {"groups": 2, "objects": 5, ...}, in the order of the
        // table above.
        for (size_t i = 0; i < std::size(counts); ++i)
            out += (i ? ", \"" : "\"") + std::string(counts[i].first) + "\": " + std::to_string(counts[i].second);
        out += "}";
    } else {
        out += "null";
    }
    out += ", \"warnings\": [";
    for (size_t i = 0; i < r.warnings.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"kind\": ") + json_string(r.warnings[i].kind) +
               ", \"text\": " + json_string(r.warnings[i].text) + "}";
    return out + "]}\n";
}

} // namespace kf
