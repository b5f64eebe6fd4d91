#include "game/text/game_language.hpp"

#include "game/text/language_preference.hpp"

namespace velmora::text {

GameLanguage::GameLanguage(std::filesystem::path locale_dir, Language system)
    : locale_dir_(std::move(locale_dir)), system_(system) {
    translator_ = load_translator(system_, locale_dir_, &problems_);
}

bool GameLanguage::follow(const nlohmann::ordered_json& prefs) {
    const Language wanted = chosen_language(prefs, system_);
    if (wanted == translator_.language()) return false;
    translator_ = load_translator(wanted, locale_dir_, &problems_);
    return true;
}

}  // namespace velmora::text
