// JSON as the game keeps it: records keep the order of their keys, and stored numbers are read back
// through the conversions below, because a state parsed from text has reals where integers were written.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

using json = nlohmann::ordered_json;

// A number cut toward zero; anything that is not a finite number gives `fallback`.
// Reals beyond the 64-bit range are clamped to it rather than overflowing.
std::int64_t as_int(const json& v, std::int64_t fallback = 0);
// A number as a real; anything that is not a number gives `fallback`.
double as_real(const json& v, double fallback = 0.0);
// Text as it is; a whole number as its digits, another number in its shortest form, a boolean as
// "true"/"false"; null (absent) gives `fallback`.
std::string as_text(const json& v, const std::string& fallback = "");
// The boolean true only; every other value (1, "true", null) is false.
bool is_true(const json& v);

// The value under `key` of a record, or null when `rec` is no record or lacks the key. Never inserts.
const json& get(const json& rec, const std::string& key);
// Whether a record holds `key`.
bool has(const json& rec, const std::string& key);

// Rounding rules the game uses: halves away from zero, and "snap to a step, halves up". A real
// beyond the 64-bit range rounds to the nearest end of it, and a NaN to 0.
std::int64_t round_half_away(double x);

// Sums, differences and products of stored numbers held at the ends of the 64-bit range instead of
// overflowing: a damaged or hostile state can hold any whole number.
std::int64_t sat_add(std::int64_t a, std::int64_t b);
std::int64_t sat_sub(std::int64_t a, std::int64_t b);
std::int64_t sat_mul(std::int64_t a, std::int64_t b);
double snap(double x, double step);

// Number of characters (code points) of UTF-8 text, and its first n characters.
std::size_t utf8_length(const std::string& text);
std::string utf8_prefix(const std::string& text, std::size_t n);

}  // namespace velmora
