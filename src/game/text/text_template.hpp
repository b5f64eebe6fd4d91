// A player text with variable parts, written the way printf reads it ("已出售 %s × %d"): the one
// form in which the rules, the server and the screens write such texts and the catalogs translate
// them. It fills a template, and it finds the values a written text was filled with, so that a
// message or a journal entry stored long ago can be written again in another language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora::text {

class TextTemplate {
public:
    // What a directive takes: a whole number (d, i, u), a real (f, g, e) or a text (s, c).
    enum class Kind { Integer, Real, Text };
    struct Part {
        std::string literal;    // the text before the directive (or all of it, for the last part)
        bool directive = false; // false only for a trailing literal
        Kind kind = Kind::Text;
        int position = 0;       // which value it shows, from 0: "%2$s" names the second explicitly
        bool padded = false;    // a width or a zero flag: the digits are laid out, not just counted
        int precision = -1;     // the digits after the point a real is written with; -1: printf's 6
    };

    explicit TextTemplate(std::string_view pattern);

    const std::string& pattern() const { return pattern_; }
    const std::vector<Part>& parts() const { return parts_; }
    // How many values it takes (the highest position named, plus one).
    std::size_t arity() const { return arity_; }
    // The number of bytes of fixed text: of two templates that match, the longer one is more specific.
    std::size_t literal_size() const { return literal_size_; }
    Kind kind_of(std::size_t position) const;

    // Every way `text` could have been written from this template: the values in order of position,
    // at most `limit` ways. A text variable part takes at least one character; whole numbers and
    // reals take their digits (with a sign, and a decimal point for reals).
    std::vector<std::vector<std::string>> match(std::string_view text, std::size_t limit = 8) const;

    // The template with each directive replaced by the value at its position (values already
    // written out: this never formats a number itself); a missing value leaves the directive blank.
    std::string fill(const std::vector<std::string>& values) const;

private:
    std::string pattern_;
    std::vector<Part> parts_;
    std::size_t arity_ = 0;
    std::size_t literal_size_ = 0;
};

// Whether a text holds a printf directive and so is a template rather than a plain text.
bool is_template(std::string_view text);

// The rules' and the server's way to write a message with variable parts: the pattern stays in the
// source as one piece, where the catalog extraction finds it and a translator sees it whole.
std::string fill_values(std::string_view pattern, const std::vector<std::string>& values);
inline std::string value_text(std::string_view v) { return std::string(v); }
inline std::string value_text(const std::string& v) { return v; }
inline std::string value_text(const char* v) { return v; }
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::string value_text(T v) {
    return std::to_string(v);
}
// A real with every digit it holds: the template's directive decides how it is shown.
std::string value_text(double v);
template <class... Values>
std::string fill_in(std::string_view pattern, const Values&... values) {
    return fill_values(pattern, {value_text(values)...});
}

}  // namespace velmora::text
