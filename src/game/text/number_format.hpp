// Numbers as each language writes them in the game's texts.
#pragma once

#include <cstdint>
#include <string>

#include "game/text/language.hpp"

namespace velmora::text {

// A whole number: plain digits in Chinese ("12345"); in English with a comma between thousands from
// five digits up ("12,345"), while four-digit amounts stay whole ("1200"), as English print has them.
std::string format_number(Language language, std::int64_t n);
// A real with a fixed number of decimals ("12.5"); both languages write a decimal point.
std::string format_decimal(Language language, double x, int decimals);

}  // namespace velmora::text
