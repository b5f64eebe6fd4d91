// A turtle's name as the player types it, checked the same way on the device and on the server:
// the white space around it is dropped, and what is left must be 1 to 12 characters of real text.
#pragma once

#include <cstddef>
#include <string>

#include "game/rules/json.hpp"

namespace velmora {

// Characters are Unicode code points, so 12 Chinese characters fit as well as 12 Latin letters.
inline constexpr std::size_t MAX_NAME_LENGTH = 12;

struct NameCheck {
    std::string name;     // the trimmed name, when it is accepted
    std::string refusal;  // the player's reason when it is not; empty when accepted
    bool ok() const { return refusal.empty(); }
};

// Refused in this order: not text, not valid UTF-8, nothing left after trimming, a control
// character (line breaks, C0/C1 controls and the direction controls that would reorder the text
// shown around the name), more than MAX_NAME_LENGTH characters.
NameCheck check_turtle_name(const json& given);

}  // namespace velmora
