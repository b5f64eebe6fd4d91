// The game's texts in the player's language. It owns the catalogs of one language (the messages of
// the game, the rules and the server; the packaged data) and answers every lookup from them: a
// screen's own text by its exact Chinese, and any text the rules, the server or an old save hold,
// exactly or by the template it was written from, with its names translated and its numbers
// written for the language. In Chinese, and for whatever the catalogs lack, the text stays as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/text/catalog.hpp"
#include "game/text/language.hpp"
#include "game/text/text_template.hpp"

namespace velmora::text {

// The catalogs of a language, one MO file each: the game's messages and the packaged data.
inline constexpr std::string_view DOMAINS[] = {"velmora", "velmora-data"};

// Marks a text for the catalogs where it is kept for later (a table of titles) rather than
// translated where it stands; the text itself, unchanged.
constexpr const char* N_(const char* text) { return text; }

class Translator {
public:
    // Chinese: every text as it is written.
    Translator() = default;
    // Earlier catalogs win where two translate the same text.
    Translator(Language language, std::vector<Catalog> catalogs);

    Language language() const { return language_; }
    bool chinese() const { return language_ == Language::Chinese; }

    // A text of the screens, by its exact Chinese; a template comes back as the language's template.
    std::string tr(std::string_view source) const;
    // A text the rules, the server or a save wrote: exactly, else by the first (most specific)
    // template that it fits, filled with its values: names and other texts translated where the
    // catalogs know them (a turtle's own name stays), whole numbers written for the language.
    std::string text(std::string_view written) const;
    // A marked template filled for the language: fill(tr(pattern), values) with numbers written
    // for it.
    template <class... Values>
    std::string format(std::string_view pattern, const Values&... values) const {
        return fill_for_language(pattern, {value_text(values)...});
    }
    // A whole number as the language writes it (format_number).
    std::string number(std::int64_t n) const;

private:
    struct Pair {
        TextTemplate source;
        TextTemplate translation;
    };
    const std::string* find(std::string_view source) const;
    std::string fill_for_language(std::string_view pattern, std::vector<std::string> values) const;
    // A value of a template as this language shows it.
    std::string shown_value(const TextTemplate& tpl, std::size_t position, const std::string& value) const;

    Language language_ = Language::Chinese;
    std::vector<Catalog> catalogs_;
    std::vector<Pair> templates_;  // most fixed text first
};

// The translator for `language` from the catalogs in locale_dir/<code>/<domain>.mo. Chinese needs
// no files. A file that is missing or damaged is left out and named in `problems`, so the game
// still starts and shows the texts the other catalogs have (the rest in Chinese).
Translator load_translator(Language language, const std::filesystem::path& locale_dir,
                           std::vector<std::string>* problems = nullptr);

}  // namespace velmora::text
