// What the device says about its player's language and clock: the language the game speaks unless
// the player chose one, and the time zone the journal's dates and the scene's evening follow.
// One declaration for every platform; each build compiles the definition for its own system:
// system_locale_posix.cpp (Linux and other POSIX desktops), web/system_locale.cpp (the browser),
// windows/system_locale.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/text/language.hpp"

namespace velmora {

// The system's language: Chinese for any zh locale, English for any other; Chinese, the game's own
// language, when the system names none.
text::Language system_language();

// Seconds east of UTC of the device's clock at Unix time t, or nothing when the device names no time
// zone (the game then keeps China Standard Time).
std::optional<std::int32_t> device_utc_offset(std::int64_t t);

// The POSIX reading, apart from the environment it reads so tests can give their own: the first of
// LANGUAGE (GNU's list, its first entry, honoured only when a locale is set, as gettext does),
// LC_ALL, LC_MESSAGES and LANG that names a language.
text::Language language_from_environment(const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace velmora
