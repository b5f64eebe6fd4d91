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

// How the system's answer maps to a language, apart from where it is read, so tests can give their
// own. On POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set names the locale, and the
// first entry of GNU's list LANGUAGE goes before it when a locale is set (as gettext does). In the
// browser the tag under "navigator.language"; on Windows the locale name under "LOCALE_NAME".
text::Language language_from_environment(const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace velmora
