// The parts of the model comparison that its files share: the comparison
// under way, the texts of values, and the comparisons of single values that
// note a difference where there is one.
#pragma once

#include "pofinfo/diff/diff.h"
#include "pofinfo/present/present.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pofinfo::diff {

using pofread::Vec3;

// Where the values being compared stand.
struct Where {
    std::string place; // see Difference::place
    std::string path;
};

// A comparison under way.
struct Diff {
    std::optional<double> tolerance;
    std::vector<Difference> found;
    size_t within_tolerance = 0;  // values whose bits differ, by no more than the tolerance
    std::vector<int32_t> relaid;  // subobjects whose equal opcodes stand at other offsets
};

void note(Diff& d, const Where& w, const std::string& field, std::optional<Value> a, std::optional<Value> b);

// Values as the differences show them and as the JSON gives them (see Value).
nlohmann::json number_json(float v); // the number that number_text shows; "nan", "inf", "-inf" as strings
nlohmann::json vec_json(Vec3 v);     // [x, y, z]
nlohmann::json box_json(Vec3 min, Vec3 max); // [[min x, y, z], [max x, y, z]]
Value integer_value(int64_t v);
Value number_value(float v);
Value vec_value(Vec3 v);
Value box_value(Vec3 min, Vec3 max);
Value numbers_value(std::span<const int32_t> list); // "0 3 4" or "none"; an array
Value text_value(const std::string& s);             // quoted; the string as it is

// Texts of values, as the differences show them.
std::string integer_text(int64_t v);
std::string vec_text(Vec3 v);
std::string box_text(Vec3 min, Vec3 max);
std::string numbers_text(std::span<const int32_t> list); // "0 3 4", or "none"
// A flat colour: "#rrggbb", or the whole field in hex when its unused top
// byte is set.
std::string colour_text(int32_t colour);
std::string quoted(const std::string& s);                // in quotes; \n, \t, other control bytes as \xNN

// Whether two sets of floats (a number, a point, ...) agree: to the bit, or
// within the tolerance, measured as the distance between them. A value
// taken as equal only thanks to the tolerance is counted.
bool same_floats(Diff& d, std::span<const float> a, std::span<const float> b);

// Each compares one field and notes it when the values differ; each
// returns whether they agree.
bool compare_integer(Diff& d, const Where& w, const std::string& field, int64_t a, int64_t b);
bool compare_number(Diff& d, const Where& w, const std::string& field, float a, float b);
bool compare_vec(Diff& d, const Where& w, const std::string& field, Vec3 a, Vec3 b);
bool compare_box(Diff& d, const Where& w, const std::string& field, Vec3 a_min, Vec3 a_max, Vec3 b_min, Vec3 b_max);
bool compare_text(Diff& d, const Where& w, const std::string& field, const std::string& a, const std::string& b);

// The point lists and the opcode trees of two subobjects of one number.
// `w` names the subobject.
void compare_model_data(Diff& d, const Where& w, const pofread::Subobject& a, const pofread::Subobject& b);

} // namespace pofinfo::diff
