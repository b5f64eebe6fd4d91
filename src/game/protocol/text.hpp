// Typed text as the game and the server read it: the white space around it and its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game/rules/json.hpp"

namespace velmora::protocol {

// The text without the white space around it: ASCII white space, and the ideographic space (U+3000)
// and no-break space (U+00A0) a Chinese keyboard or a pasted name brings. What lies between is kept.
std::string trim_text(std::string_view text);
// The number of characters (code points) of UTF-8 text.
inline std::size_t text_length(const std::string& text) { return utf8_length(text); }

}  // namespace velmora::protocol
