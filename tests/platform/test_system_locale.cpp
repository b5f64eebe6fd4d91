#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/system_locale.hpp"

namespace velmora {
namespace {

using text::Language;
using Env = std::map<std::string, std::string>;

Language from(const Env& env) {
    return language_from_environment([&](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(SystemLocale, TheFirstLocaleVariableThatIsSetChoosesTheLanguage) {
    struct Case {
        Env env;
        Language language;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
             {{{"LANG", "en_US.UTF-8"}}, Language::English},
             {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, Language::English},
             {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "zh_TW.UTF-8"}}, Language::Chinese},
             {{{"LC_ALL", ""}, {"LANG", "zh_SG"}}, Language::Chinese},  // an empty variable is not set
             {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, Language::Chinese},  // GNU's list goes first
             {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_GB:zh"}}, Language::English},
             {{{"LANG", "C"}, {"LANGUAGE", "en_GB"}}, Language::Chinese},  // ...but only with a locale set
             {{{"LANG", "C.UTF-8"}}, Language::Chinese},
             {{}, Language::Chinese},
         })
        EXPECT_EQ(from(c.env), c.language);
}

TEST(SystemLocale, TheDeviceOffsetFollowsTz) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    // 2024-07-01 12:00 UTC: summer time in Europe, none in China.
    constexpr std::int64_t JULY = 1'719'835'200;
    for (auto [zone, offset] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {"UTC0", 0}, {"CST-8", 8 * 3600}, {"EST5EDT,M3.2.0,M11.1.0", -4 * 3600}, {"IST-5:30", 19'800}}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(device_utc_offset(JULY), std::optional<std::int32_t>(offset)) << zone;
    }
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace velmora
