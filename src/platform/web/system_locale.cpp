// The language and the clock of the browser: navigator.languages (the player's ordered choice, then
// navigator.language) and the offset of the page's Date, which follows the device's time zone.
// Compiled only into the browser build.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/system_locale.hpp"

namespace {

// clang-format off
EM_JS(char*, velmora_browser_language, (), {
    var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
    return stringToNewUTF8(String(list[0] || ""));
});
EM_JS(int, velmora_browser_offset_minutes, (double t), {
    return -new Date(t * 1000).getTimezoneOffset();
});
// clang-format on

}  // namespace

namespace velmora {

text::Language language_from_environment(const std::function<std::optional<std::string>(const char*)>& env) {
    const std::optional<std::string> tag = env("navigator.language");
    return text::language_for_locale(tag.value_or("")).value_or(text::Language::Chinese);
}

text::Language system_language() {
    char* tag = velmora_browser_language();
    std::string language = tag ? tag : "";
    std::free(tag);
    return language_from_environment([&](const char*) -> std::optional<std::string> { return language; });
}

std::optional<std::int32_t> device_utc_offset(std::int64_t t) {
    // A browser always knows its zone (UTC itself when the device says nothing more).
    return velmora_browser_offset_minutes(static_cast<double>(t)) * 60;
}

}  // namespace velmora
