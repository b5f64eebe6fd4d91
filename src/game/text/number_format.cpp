#include "game/text/number_format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::text {

std::string format_number(Language language, std::int64_t n) {
    std::string digits = std::to_string(n);
    if (language == Language::Chinese) return digits;
    const std::size_t first = n < 0 ? 1 : 0;
    if (digits.size() - first <= 4) return digits;
    for (std::size_t i = digits.size(); i > first + 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

std::string format_decimal(Language language, double x, int decimals) {
    if (!std::isfinite(x)) x = 0;
    char out[400];
    std::snprintf(out, sizeof out, "%.*f", decimals, x);
    std::string s = out;
    if (language == Language::Chinese) return s;
    // Only the whole part takes separators.
    const std::size_t first = s[0] == '-' ? 1 : 0;
    const std::size_t point = std::min(s.find('.'), s.size());
    if (point - first <= 4) return s;
    for (std::size_t i = point; i > first + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

}  // namespace velmora::text
