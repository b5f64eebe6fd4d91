// Trimming walks whole UTF-8 sequences from both ends, so a wide space is never cut in half and the
// continuation bytes of another character are never mistaken for one.
#include "game/protocol/text.hpp"

namespace velmora::protocol {
namespace {

// The byte length of the white space that starts at i, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
    for (std::string_view wide : {std::string_view("\xE3\x80\x80"), std::string_view("\xC2\xA0")})
        if (s.substr(i, wide.size()) == wide) return wide.size();
    return 0;
}

}  // namespace

std::string trim_text(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t w = space_at(s, begin);
        if (w == 0) break;
        begin += w;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t back = end - 1;
        while (back > begin && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
        if (space_at(s, back) != end - back) break;
        end = back;
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace velmora::protocol
