#include "game/text/language_preference.hpp"

namespace velmora::text {

std::optional<Language> preferred_language(const nlohmann::ordered_json& prefs) {
    if (!prefs.is_object()) return std::nullopt;
    const auto it = prefs.find(LANGUAGE_PREF);
    if (it == prefs.end() || !it->is_string()) return std::nullopt;
    return language_from_code(it->get<std::string>());
}

void set_preferred_language(nlohmann::ordered_json& prefs, std::optional<Language> language) {
    if (!prefs.is_object()) prefs = nlohmann::ordered_json::object();
    if (language)
        prefs[LANGUAGE_PREF] = std::string(language_code(*language));
    else
        prefs.erase(LANGUAGE_PREF);
}

Language chosen_language(const nlohmann::ordered_json& prefs, Language system) {
    return preferred_language(prefs).value_or(system);
}

}  // namespace velmora::text
