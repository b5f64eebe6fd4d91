#include "game/text/language.hpp"

#include <cctype>

namespace velmora::text {

std::string_view language_code(Language language) { return language == Language::Chinese ? "zh" : "en"; }

std::optional<Language> language_from_code(std::string_view code) {
    if (code == "zh") return Language::Chinese;
    if (code == "en") return Language::English;
    return std::nullopt;
}

std::optional<Language> language_for_locale(std::string_view locale) {
    // The language is what comes before the territory, the script, the encoding or the modifier.
    const std::string_view lang = locale.substr(0, locale.find_first_of("_-.@"));
    if (lang.empty() || lang == "C" || lang == "POSIX") return std::nullopt;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lang.size() == 2 && lower(lang[0]) == 'z' && lower(lang[1]) == 'h') return Language::Chinese;
    return Language::English;
}

}  // namespace velmora::text
