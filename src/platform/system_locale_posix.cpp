// The language and the clock of a POSIX desktop: the locale variables of the environment, and the C
// library's local time, which reads TZ or /etc/localtime.
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/system_locale.hpp"

namespace velmora {

text::Language language_from_environment(const std::function<std::optional<std::string>(const char*)>& env) {
    auto value = [&](const char* name) { return env(name).value_or(""); };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(name);
        if (!locale.empty()) break;
    }
    const std::optional<text::Language> from_locale = text::language_for_locale(locale);
    if (from_locale) {
        const std::string list = value("LANGUAGE");
        if (auto first = text::language_for_locale(list.substr(0, list.find(':')))) return *first;
        return *from_locale;
    }
    return text::Language::Chinese;
}

text::Language system_language() {
    return language_from_environment([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    });
}

std::optional<std::int32_t> device_utc_offset(std::int64_t t) {
    // Without TZ and without /etc/localtime the C library silently uses UTC, which is no choice of
    // the player's; the game then keeps its own clock.
    const char* tz = std::getenv("TZ");
    std::error_code ignored;
    if ((tz == nullptr || *tz == '\0') && !std::filesystem::exists("/etc/localtime", ignored)) return std::nullopt;
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return std::nullopt;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace velmora
