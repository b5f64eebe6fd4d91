// The player's choice of language as the preferences keep it: the key "language" of the preferences
// record, "zh" or "en", absent (or anything else) to follow the system. The settings sheet sets it
// and the session reads it at start and after each change.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "game/text/language.hpp"

namespace velmora::text {

inline constexpr const char* LANGUAGE_PREF = "language";

// The stored choice, or nothing when the player has not chosen (or the file holds something else).
std::optional<Language> preferred_language(const nlohmann::ordered_json& prefs);
// Stores the choice; no language removes it, and the game follows the system again.
void set_preferred_language(nlohmann::ordered_json& prefs, std::optional<Language> language);
// The language the game speaks: the player's choice, else the system's.
Language chosen_language(const nlohmann::ordered_json& prefs, Language system);

}  // namespace velmora::text
