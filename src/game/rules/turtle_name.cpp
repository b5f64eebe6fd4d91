// The name is decoded into code points once; trimming, the control test and the length all work on
// them, so a wide space is never cut in half and a malformed byte can never pass as a character.
// Each point keeps the offset of its first byte, so the trimmed name is cut from the original text.
#include "game/rules/turtle_name.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {
namespace {

struct Point {
    char32_t cp;
    std::size_t at;
};

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are malformed, since a name
// the screens or the database would read differently must not be stored.
std::optional<std::vector<Point>> decode(std::string_view s) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0, least = 0;
        if (b0 < 0x80) {
            n = 1, cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            n = 2, cp = b0 & 0x1F, least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            n = 3, cp = b0 & 0x0F, least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            n = 4, cp = b0 & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + n > s.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(Point{cp, i});
        i += n;
    }
    return out;
}

// Unicode's white space: a pasted name often brings a no-break or an ideographic space along.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x2028 || c == 0x2029) return true;  // line and paragraph separators
    // Direction marks, embeddings, overrides and isolates: they would turn the text after the name around.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return true;
    return c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

NameCheck refused(std::string why) { return NameCheck{"", std::move(why)}; }

}  // namespace

NameCheck check_turtle_name(const json& given) {
    if (!given.is_string()) return refused("名字要用文字来写");
    const std::string& raw = given.get_ref<const std::string&>();
    const auto points = decode(raw);
    if (!points) return refused("名字里有无法识别的字符");

    const std::vector<Point>& p = *points;
    std::size_t begin = 0, end = p.size();
    while (begin < end && is_space(p[begin].cp)) ++begin;
    while (end > begin && is_space(p[end - 1].cp)) --end;
    if (begin == end) return refused("请给它起个名字");
    for (std::size_t i = begin; i < end; ++i)
        if (is_control(p[i].cp)) return refused("名字里不能有换行或控制字符");
    if (end - begin > MAX_NAME_LENGTH) return refused("名字最多 12 个字");
    const std::size_t last = end == p.size() ? raw.size() : p[end].at;
    return NameCheck{raw.substr(p[begin].at, last - p[begin].at), ""};
}

}  // namespace velmora
