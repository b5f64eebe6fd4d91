// Numbers on velmora-load's command line: a value is taken whole or refused, never read as far as
// it looks like a number (atoi's "x" is 0, which a clamp then turned into a plausible setting).
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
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

// An option's value, or `wrong` (which does not return) called with one line on why it is refused.
template <class Wrong>
long long whole_option(const std::string& name, const std::string& text, long long lo, long long hi, Wrong wrong) {
    auto n = whole_number(text, lo, hi);
    if (!n) wrong(name + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " (got \"" + text + "\")");
    return *n;
}

template <class Wrong>
double real_option(const std::string& name, const std::string& text, double lo, double hi, Wrong wrong) {
    auto n = real_number(text, lo, hi);
    if (!n) {
        char range[96];
        std::snprintf(range, sizeof range, " must be a number from %g to %g (got \"", lo, hi);
        wrong(name + range + text + "\")");
    }
    return *n;
}

}  // namespace velmora::load
