// The texts of compared values and the comparisons of single values.
#include "pofinfo/diff/diff_parts.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pofinfo::diff {

// Records one difference in d.found; either value may be empty, for something present in one model
// only.
void note(Diff& d, const Where& w, const std::string& field, std::optional<Value> a, std::optional<Value> b) {
    d.found.push_back({w.place, w.path, field, std::move(a), std::move(b)});
}

std::string integer_text(int64_t v) {
    // Twenty-four bytes hold the longest int64_t text, "-9223372036854775808" (20 characters), and
    // its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return text;
}

std::string vec_text(Vec3 v) { return "(" + number_text(v.x) + ", " + number_text(v.y) + ", " + number_text(v.z) + ")"; }

std::string box_text(Vec3 min, Vec3 max) { return vec_text(min) + " to " + vec_text(max); }

std::string numbers_text(std::span<const int32_t> list) {
    if (list.empty()) return "none";
    std::string text;
    // The numbers are joined by single spaces, so {0, 2} gives "0 2"; an empty list reads "none"
    // in the text, while its JSON is an empty array.
    for (int32_t n : list) text += (text.empty() ? "" : " ") + integer_text(n);
    return text;
}

nlohmann::json number_json(float v) {
    // JSON has no number for NaN or the infinities, so they go out as strings.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // The shortest decimal that reads back as the float, as the text shows
    // it, rather than the float's long exact expansion as a double.
    return std::strtod(number_text(v).c_str(), nullptr);
}

nlohmann::json vec_json(Vec3 v) { return nlohmann::json::array({number_json(v.x), number_json(v.y), number_json(v.z)}); }

nlohmann::json box_json(Vec3 min, Vec3 max) { return nlohmann::json::array({vec_json(min), vec_json(max)}); }

Value integer_value(int64_t v) { return {integer_text(v), v}; }

Value number_value(float v) { return {number_text(v), number_json(v)}; }

Value vec_value(Vec3 v) { return {vec_text(v), vec_json(v)}; }

Value box_value(Vec3 min, Vec3 max) { return {box_text(min, max), box_json(min, max)}; }

Value numbers_value(std::span<const int32_t> list) {
    return {numbers_text(list), nlohmann::json(std::vector<int32_t>(list.begin(), list.end()))};
}

Value text_value(const std::string& s) { return {quoted(s), s}; }

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Quotes and backslashes get a backslash, newline and tab their short escapes, and other
        // control bytes and 0x7f a \xNN escape, so 0x01 becomes \x01; bytes from 0x80 pass
        // unchanged.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string colour_text(int32_t colour) {
    const auto c = static_cast<uint32_t>(colour);
    char text[16];
    // With a zero top byte the low byte is shown first, so 0x0000ff reads #ff0000; any other value
    // shows all eight hex digits.
    if (c >> 24 == 0)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
    else
        std::snprintf(text, sizeof text, "0x%08x", c);
    return text;
}

bool same_floats(Diff& d, std::span<const float> a, std::span<const float> b) {
    // The bit test lets identical NaNs match but tells 0 from -0; without a tolerance those two
    // differ here.
    bool same_bits = a.size() == b.size();
    for (size_t i = 0; same_bits && i < a.size(); ++i)
        same_bits = std::bit_cast<uint32_t>(a[i]) == std::bit_cast<uint32_t>(b[i]);
    if (same_bits) return true;
    // Lists of different lengths never match, whatever the tolerance.
    if (!d.tolerance || a.size() != b.size()) return false;
    // The tolerance bounds the Euclidean distance of the whole list: (1, 2, 3) against (1, 2, 3.5)
    // is 0.5 apart and passes a tolerance of 0.5.
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double step = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += step * step;
    }
    // NaN and infinite values fail this test unless their bits agree.
    if (!(std::sqrt(sum) <= *d.tolerance)) return false;
    // Counts the comparisons that passed only through the tolerance, not by equal bits.
    ++d.within_tolerance;
    return true;
}

namespace {

// Lays a vector out as an array so that same_floats can take it as a span of three.
std::array<float, 3> coords(Vec3 v) { return {v.x, v.y, v.z}; }

} // namespace

bool compare_integer(Diff& d, const Where& w, const std::string& field, int64_t a, int64_t b) {
    if (a == b) return true;
    note(d, w, field, integer_value(a), integer_value(b));
    return false;
}

bool compare_number(Diff& d, const Where& w, const std::string& field, float a, float b) {
    // A single float is passed as a span of one, so the tolerance bounds its absolute difference.
    if (same_floats(d, std::span(&a, 1), std::span(&b, 1))) return true;
    note(d, w, field, number_value(a), number_value(b));
    return false;
}

bool compare_vec(Diff& d, const Where& w, const std::string& field, Vec3 a, Vec3 b) {
    if (same_floats(d, coords(a), coords(b))) return true;
    note(d, w, field, vec_value(a), vec_value(b));
    return false;
}

bool compare_box(Diff& d, const Where& w, const std::string& field, Vec3 a_min, Vec3 a_max, Vec3 b_min, Vec3 b_max) {
    // Both corners are compared, so that each one within the tolerance is counted.
    const bool same_min = same_floats(d, coords(a_min), coords(b_min));
    // Evaluated even when the minimum corners differ, so a maximum corner within the tolerance is
    // still counted.
    const bool same_max = same_floats(d, coords(a_max), coords(b_max));
    if (same_min && same_max) return true;
    note(d, w, field, box_value(a_min, a_max), box_value(b_min, b_max));
    return false;
}

bool compare_text(Diff& d, const Where& w, const std::string& field, const std::string& a, const std::string& b) {
    // Texts compare byte for byte; a differing pair is noted in quoted, escaped form.
    if (a == b) return true;
    note(d, w, field, text_value(a), text_value(b));
    return false;
}

} // namespace pofinfo::diff
