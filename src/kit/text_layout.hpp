#pragma once
// Our own line breaking and ellipsis: the font only measures, this decides where lines end.
// Chinese breaks between any two characters, Latin only at spaces (a word wider than the line is
// cut), and no line may begin with closing punctuation or end with opening punctuation. A Chinese
// paragraph does not end on a lone fragment of one or two characters when the line before can
// spare them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Width in pixels of a run of UTF-8 text.
using MeasureFn = std::function<float(std::string_view)>;

namespace utf8 {
// Decodes the code point at s[i] and advances i; malformed bytes count as U+FFFD one byte each.
char32_t next(std::string_view s, std::size_t& i);
std::size_t count(std::string_view s);                         // code points
std::size_t offset_of(std::string_view s, std::size_t index);  // byte offset of the index-th code point
std::string encode(char32_t c);
std::string prefix(std::string_view s, std::size_t codepoints);
}  // namespace utf8

bool is_closing_punctuation(char32_t c);
bool is_opening_punctuation(char32_t c);
// Characters between which a line may break without a space (CJK ideographs, kana, full-width forms).
bool breaks_anywhere(char32_t c);

inline constexpr std::string_view ELLIPSIS = "\u2026";

// The longest beginning of `text` that fits `max_width` together with an ellipsis, plus the ellipsis;
// `text` itself when it fits. Trailing spaces before the ellipsis are dropped.
std::string ellipsize(std::string_view text, float max_width, const MeasureFn& measure);

struct LineBreakOptions {
    float max_width = 0;  // <= 0: never wrap (only explicit newlines break)
    int max_lines = 0;    // 0: unlimited; otherwise the last kept line ends with an ellipsis if cut
};

// Splits text into lines no wider than max_width; spaces at a line end are dropped.
std::vector<std::string> break_lines(std::string_view text, const LineBreakOptions& options,
                                     const MeasureFn& measure);

}  // namespace kit
