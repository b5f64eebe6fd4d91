// Numbers on velmora-load's command line: a value is taken whole or refused, never read as far as
// it looks like a number (atoi's "x" is 0, which a clamp then turned into a plausible setting).
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::load {

inline std::optional<long long> whole_number(const std::string& text, long long lo, long long hi) {
    if (text.empty() || text[0] == ' ' || text[0] == '+') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

inline std::optional<double> real_number(const std::string& text, double lo, double hi) {
    if (text.empty() || text[0] == ' ' || text[0] == '+') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace velmora::load
