#include "game/text/text_template.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace velmora::text {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the directive that starts at pattern[at] (a '%'), or 0 when none starts there.
// Reads "%[n$][flags][width][.precision][length]conversion".
std::size_t directive_length(std::string_view p, std::size_t at, TextTemplate::Part& part, int& next_position) {
    std::size_t i = at + 1;
    int explicit_position = 0;
    std::size_t j = i;
    while (j < p.size() && digit(p[j])) ++j;
    // More digits than any template needs is no directive (and no number to overflow on).
    if (j > i && j < p.size() && p[j] == '$') {
        if (j - i > 2) return 0;
        explicit_position = std::stoi(std::string(p.substr(i, j - i)));
        i = j + 1;
    }
    bool padded = false;
    while (i < p.size() && std::string_view("-+ #0'").find(p[i]) != std::string_view::npos) {
        padded = padded || p[i] == '0' || p[i] == '-';
        ++i;
    }
    if (i < p.size() && digit(p[i])) padded = true;
    while (i < p.size() && digit(p[i])) ++i;
    if (i < p.size() && p[i] == '.') {
        const std::size_t first = ++i;
        while (i < p.size() && digit(p[i])) ++i;
        if (i - first > 2) return 0;
        part.precision = i > first ? std::stoi(std::string(p.substr(first, i - first))) : 0;
    }
    while (i < p.size() && std::string_view("hlLqjzt").find(p[i]) != std::string_view::npos) ++i;
    if (i >= p.size()) return 0;
    const char conv = p[i];
    if (std::string_view("diuxX").find(conv) != std::string_view::npos)
        part.kind = TextTemplate::Kind::Integer;
    else if (std::string_view("fFgGeE").find(conv) != std::string_view::npos)
        part.kind = TextTemplate::Kind::Real;
    else if (conv == 's' || conv == 'c')
        part.kind = TextTemplate::Kind::Text;
    else
        return 0;
    part.directive = true;
    part.padded = padded;
    part.position = explicit_position > 0 ? explicit_position - 1 : next_position++;
    return i + 1 - at;
}

// The end of a number of the given kind written at text[at], or `at` when none is written there.
std::size_t number_end(std::string_view t, std::size_t at, TextTemplate::Kind kind) {
    std::size_t i = at;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == digits) return at;
    if (kind == TextTemplate::Kind::Real && i + 1 < t.size() && t[i] == '.' && digit(t[i + 1])) {
        ++i;
        while (i < t.size() && digit(t[i])) ++i;
    }
    return i;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Matcher {
    const TextTemplate& tpl;
    std::string_view text;
    std::size_t limit;
    std::vector<std::string> values;
    std::vector<std::vector<std::string>> found;

    void run(std::size_t part, std::size_t at) {
        if (found.size() >= limit) return;
        const auto& parts = tpl.parts();
        if (part == parts.size()) {
            if (at == text.size()) found.push_back(values);
            return;
        }
        const TextTemplate::Part& p = parts[part];
        if (text.substr(at, p.literal.size()) != p.literal) return;
        at += p.literal.size();
        if (!p.directive) {
            run(part + 1, at);
            return;
        }
        auto take = [&](std::size_t end) {
            std::string saved = std::move(values[p.position]);
            values[p.position] = std::string(text.substr(at, end - at));
            run(part + 1, end);
            values[p.position] = std::move(saved);
        };
        if (p.kind == TextTemplate::Kind::Text) {
            // Shortest first, one whole character more each time.
            for (std::size_t end = at + 1; end <= text.size(); ++end) {
                if (end < text.size() && continuation(text[end])) continue;
                take(end);
                if (found.size() >= limit) return;
            }
        } else {
            const std::size_t end = number_end(text, at, p.kind);
            if (end > at) take(end);
        }
    }
};

}  // namespace

TextTemplate::TextTemplate(std::string_view pattern) : pattern_(pattern) {
    Part current;
    int next_position = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            current.literal += '%';
            i += 2;
            continue;
        }
        if (pattern[i] == '%') {
            Part directive = current;
            if (std::size_t n = directive_length(pattern, i, directive, next_position); n > 0) {
                arity_ = std::max<std::size_t>(arity_, static_cast<std::size_t>(directive.position) + 1);
                literal_size_ += directive.literal.size();
                parts_.push_back(std::move(directive));
                current = Part{};
                i += n;
                continue;
            }
        }
        current.literal += pattern[i++];
    }
    if (!current.literal.empty() || parts_.empty()) {
        literal_size_ += current.literal.size();
        parts_.push_back(std::move(current));
    }
}

TextTemplate::Kind TextTemplate::kind_of(std::size_t position) const {
    for (const Part& p : parts_)
        if (p.directive && static_cast<std::size_t>(p.position) == position) return p.kind;
    return Kind::Text;
}

std::vector<std::vector<std::string>> TextTemplate::match(std::string_view text, std::size_t limit) const {
    Matcher m{*this, text, limit, std::vector<std::string>(arity_), {}};
    m.run(0, 0);
    return std::move(m.found);
}

std::string TextTemplate::fill(const std::vector<std::string>& values) const {
    std::string out;
    for (const Part& p : parts_) {
        out += p.literal;
        if (p.directive && static_cast<std::size_t>(p.position) < values.size()) out += values[p.position];
    }
    return out;
}

std::string value_text(double v) {
    char out[40];
    std::snprintf(out, sizeof out, "%.17g", v);
    return out;
}

bool is_template(std::string_view text) {
    const TextTemplate t(text);
    return t.arity() > 0;
}

std::string fill_values(std::string_view pattern, const std::vector<std::string>& values) {
    return TextTemplate(pattern).fill(values);
}

}  // namespace velmora::text
