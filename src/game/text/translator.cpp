#include "game/text/translator.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/text/number_format.hpp"

namespace velmora::text {

Translator::Translator(Language language, std::vector<Catalog> catalogs)
    : language_(language), catalogs_(std::move(catalogs)) {
    for (const Catalog& c : catalogs_)
        for (const std::string& source : c.templates())
            if (const std::string* translation = find(source)) templates_.push_back({TextTemplate(source), TextTemplate(*translation)});
    // Of two templates a text fits, the one with more fixed text says more about it: "已领取 %d TC 和
    // %d RP" before a bare "%s  +%d".
    std::stable_sort(templates_.begin(), templates_.end(), [](const Pair& a, const Pair& b) {
        return a.source.literal_size() > b.source.literal_size();
    });
}

const std::string* Translator::find(std::string_view source) const {
    for (const Catalog& c : catalogs_)
        if (const std::string* t = c.find(source)) return t;
    return nullptr;
}

std::string Translator::tr(std::string_view source) const {
    const std::string* t = chinese() ? nullptr : find(source);
    return t ? *t : std::string(source);
}

std::string Translator::number(std::int64_t n) const { return format_number(language_, n); }

std::string Translator::shown_value(const TextTemplate& tpl, std::size_t position, const std::string& value) const {
    for (const TextTemplate::Part& p : tpl.parts()) {
        if (!p.directive || static_cast<std::size_t>(p.position) != position) continue;
        if (p.kind == TextTemplate::Kind::Text) return tr(value);
        try {
            std::size_t used = 0;
            if (p.kind == TextTemplate::Kind::Integer && !p.padded) {
                const long long n = std::stoll(value, &used);
                if (used == value.size()) return number(n);
            } else if (p.kind == TextTemplate::Kind::Real && !p.padded) {
                const double x = std::stod(value, &used);
                if (used == value.size()) return format_decimal(language_, x, p.precision < 0 ? 6 : p.precision);
            }
        } catch (const std::exception&) {
            // Not a number after all (a hand-edited save): shown as it stands.
        }
        return value;
    }
    return value;
}

std::string Translator::text(std::string_view written) const {
    if (chinese()) return std::string(written);
    if (const std::string* t = find(written)) return *t;
    for (const Pair& pair : templates_) {
        const auto ways = pair.source.match(written);
        if (ways.empty()) continue;
        // Where the text could be split more than one way ("记录了%s的%s。" over a name holding 的),
        // the split whose parts the catalogs know is the one the rules wrote.
        const std::vector<std::string>* best = nullptr;
        int best_known = -1;
        for (const auto& values : ways) {
            int known = 0;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (pair.source.kind_of(i) == TextTemplate::Kind::Text && find(values[i])) ++known;
            if (known > best_known) best = &values, best_known = known;
        }
        std::vector<std::string> shown(best->size());
        for (std::size_t i = 0; i < best->size(); ++i) shown[i] = shown_value(pair.source, i, (*best)[i]);
        return pair.translation.fill(shown);
    }
    return std::string(written);
}

std::string Translator::fill_for_language(std::string_view pattern, std::vector<std::string> values) const {
    const TextTemplate source(pattern);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = shown_value(source, i, values[i]);
    return TextTemplate(tr(pattern)).fill(values);
}

Translator load_translator(Language language, const std::filesystem::path& locale_dir, std::vector<std::string>* problems) {
    if (language == Language::Chinese) return Translator();
    std::vector<Catalog> catalogs;
    for (std::string_view domain : DOMAINS) {
        const std::filesystem::path path = locale_dir / std::string(language_code(language)) / (std::string(domain) + ".mo");
        std::ifstream in(path, std::ios::binary);
        std::optional<Catalog> c;
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            c = Catalog::from_mo(bytes.str());
        }
        if (c)
            catalogs.push_back(std::move(*c));
        else if (problems)
            problems->push_back(path.string() + (in ? ": not a translation catalog" : ": cannot be read"));
    }
    return Translator(language, std::move(catalogs));
}

}  // namespace velmora::text
