// The comparison as a readable list and as JSON.
#include "pofinfo/diff/diff.h"

#include <nlohmann/json.hpp>

namespace pofinfo {

// Builds the line from the path, adds ": FIELD" only when the field is non-empty, then picks the
// form by which values are present; for example, path "header", field "radius", a "1" and b "2"
// give "header: radius 1 -> 2".
std::string difference_line(const Difference& d) {
    std::string line = d.path + (d.field.empty() ? "" : ": " + d.field);
    if (d.a && d.b) return line + " " + d.a->text + " -> " + d.b->text;
    if (d.b) return line + " added: " + d.b->text;
    // Reached when b is absent; if a is absent too, the line ends in "removed: " with no value.
    return line + " removed: " + (d.a ? d.a->text : "");
}

void print_comparison(FILE* out, const Comparison& c) {
    for (const Difference& d : c.differences) std::fprintf(out, "%s\n", difference_line(d).c_str());
    std::fprintf(out, "%s\n", c.summary.c_str());
}

namespace {

// An absent value becomes JSON null.
nlohmann::json optional_data(const std::optional<Value>& v) { return v ? v->data : nlohmann::json(nullptr); }

// Names and paths come from the file and the command line and need not be
// UTF-8: what is not is replaced.
std::string dump(const nlohmann::json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"; }

} // namespace

std::string comparison_json(const Comparison& c, const std::string& path_a, const std::string& path_b) {
    nlohmann::json list = nlohmann::json::array();
    for (const Difference& d : c.differences)
        list.push_back({{"place", d.place}, {"path", d.path}, {"field", d.field}, {"a", optional_data(d.a)},
                        {"b", optional_data(d.b)}});
    // The object is a plain nlohmann::json, so it sorts its keys rather than keeping this order.
    const nlohmann::json j = {{"a", path_a},
                              {"b", path_b},
                              {"identical", c.differences.empty()},
                              {"same_bytes", c.same_bytes},
                              {"summary", c.summary},
                              {"differences", list}};
    return dump(j);
}

std::string comparison_error_json(const std::string& path_a, const std::string& path_b, const std::string& error) {
    return dump({{"a", path_a}, {"b", path_b}, {"error", error}});
}

} // namespace pofinfo
