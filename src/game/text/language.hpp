// The languages the game speaks and how a locale name or a stored choice maps to one. Chinese is the
// source: every text is written in it, and the other languages are catalogs over it.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::text {

enum class Language { Chinese, English };

// "zh" or "en": the folder of the language's catalogs and the value kept in the preferences.
std::string_view language_code(Language language);
// The language of a stored code; nothing for anything else.
std::optional<Language> language_from_code(std::string_view code);
// The language for a locale or language tag as systems and browsers name them ("zh_CN.UTF-8",
// "zh-Hant-TW", "en_GB", "fr-FR"): Chinese for every zh, English for any other language. Nothing
// when the name chooses no language ("", "C", "POSIX"), so the caller can look further.
std::optional<Language> language_for_locale(std::string_view locale);

}  // namespace velmora::text
