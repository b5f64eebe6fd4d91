#include <gtest/gtest.h>

#include "game/text/game_language.hpp"
#include "game/text/language.hpp"
#include "game/text/language_preference.hpp"

namespace velmora::text {
namespace {

TEST(Language, ChineseForEveryZhLocaleEnglishForAnyOther) {
    using L = std::optional<Language>;
    for (auto [locale, language] : std::initializer_list<std::pair<const char*, L>>{
             {"zh_CN.UTF-8", Language::Chinese},
             {"zh_TW", Language::Chinese},
             {"zh-Hant-TW", Language::Chinese},
             {"ZH-cn", Language::Chinese},
             {"zh", Language::Chinese},
             {"en_GB.UTF-8", Language::English},
             {"en-US", Language::English},
             {"fr_FR@euro", Language::English},
             {"ja", Language::English},
             {"zu_ZA", Language::English},  // starts with z, is not Chinese
             {"C", std::nullopt},
             {"C.UTF-8", std::nullopt},
             {"POSIX", std::nullopt},
             {"", std::nullopt}})
        EXPECT_EQ(language_for_locale(locale), language) << locale;
}

TEST(LanguagePreference, RemembersTheChoiceAndFollowsTheSystemWithoutOne) {
    nlohmann::ordered_json prefs = {{"motion", true}, {"sound", false}};
    EXPECT_EQ(preferred_language(prefs), std::nullopt);
    EXPECT_EQ(chosen_language(prefs, Language::English), Language::English);
    set_preferred_language(prefs, Language::Chinese);
    EXPECT_EQ(prefs["language"], "zh");
    EXPECT_EQ(chosen_language(prefs, Language::English), Language::Chinese);
    set_preferred_language(prefs, Language::English);
    EXPECT_EQ(chosen_language(prefs, Language::Chinese), Language::English);
    set_preferred_language(prefs, std::nullopt);
    EXPECT_FALSE(prefs.contains("language"));
    EXPECT_EQ(prefs, (nlohmann::ordered_json{{"motion", true}, {"sound", false}})) << "the other settings stay";
}

TEST(LanguagePreference, AHandEditedValueFollowsTheSystem) {
    for (const auto& value : {nlohmann::ordered_json("fr"), nlohmann::ordered_json(1), nlohmann::ordered_json(nullptr),
                              nlohmann::ordered_json("ZH")})
        EXPECT_EQ(chosen_language({{"language", value}}, Language::English), Language::English) << value;
    EXPECT_EQ(chosen_language(nlohmann::ordered_json::array(), Language::Chinese), Language::Chinese);
}

}  // namespace
}  // namespace velmora::text

namespace velmora::text {
namespace {

TEST(GameLanguage, StartsInTheSystemsLanguageAndFollowsThePlayersChoice) {
    GameLanguage speech(VELMORA_LOCALE_DIR, Language::English);
    EXPECT_EQ(speech.language(), Language::English);
    EXPECT_TRUE(speech.problems().empty());
    EXPECT_EQ(speech.translator().tr("背包"), "Bag");

    nlohmann::ordered_json prefs = {{"motion", true}};
    EXPECT_FALSE(speech.follow(prefs)) << "no choice: the system's language, already loaded";
    set_preferred_language(prefs, Language::Chinese);
    EXPECT_TRUE(speech.follow(prefs));
    EXPECT_EQ(speech.translator().tr("背包"), "背包");
    EXPECT_FALSE(speech.follow(prefs));
    set_preferred_language(prefs, std::nullopt);
    EXPECT_TRUE(speech.follow(prefs));
    EXPECT_EQ(speech.translator().text("龟币不足"), "Not enough TC");
}

TEST(GameLanguage, WithoutItsCatalogsTheGameGoesOnInChineseAndSaysWhy) {
    GameLanguage speech(std::filesystem::path(VELMORA_LOCALE_DIR) / "missing", Language::English);
    EXPECT_EQ(speech.translator().text("龟币不足"), "龟币不足");
    EXPECT_EQ(speech.problems().size(), 2u);
}

}  // namespace
}  // namespace velmora::text
