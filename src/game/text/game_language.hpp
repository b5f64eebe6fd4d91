// The language the game speaks now and the translator for it. It owns the loaded catalogs; the
// session keeps one, the screens read translator() on every rebuild, and a change of the player's
// choice (or of the system's language at start) loads the other catalogs once. What the catalogs
// could not give is kept in problems() for the log, and the game goes on in Chinese where they lack.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/text/language.hpp"
#include "game/text/translator.hpp"

namespace velmora::text {

class GameLanguage {
public:
    // locale_dir: the packaged catalogs (packaged_locale_dir()); system: system_language().
    GameLanguage(std::filesystem::path locale_dir, Language system);

    // Follows the preferences' choice (or the system's language without one). True when the
    // language changed, so the caller rebuilds the screens.
    bool follow(const nlohmann::ordered_json& prefs);

    Language language() const { return translator_.language(); }
    Language system() const { return system_; }
    const Translator& translator() const { return translator_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::filesystem::path locale_dir_;
    Language system_;
    Translator translator_;
    std::vector<std::string> problems_;
};

}  // namespace velmora::text
