// Every text the rules write, the server says and the packaged data holds reads in English through
// the catalogs the build compiled: long random games on the packaged data, with every reply and
// every note checked, and every packaged text. A message built outside its template, or a data text
// left untranslated, shows up here with its Chinese.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "game/rules/random.hpp"
#include "game/rules/rules.hpp"
#include "game/text/translator.hpp"
#include "game/rules_host/rules_host.hpp"

namespace velmora::text {
namespace {

const Translator& english() {
    static const Translator t = load_translator(Language::English, VELMORA_LOCALE_DIR);
    return t;
}

// Whether a text holds a Han character (U+3400..U+9FFF): what the English must not.
bool has_han(const std::string& s) {
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 >= 0xE3 && b0 <= 0xE9) {
            const unsigned cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6);
            if (cp >= 0x3400 && cp <= 0x9FFF) return true;
        }
    }
    return false;
}

std::vector<std::string> keys_of(const json& rec) {
    std::vector<std::string> out;
    for (const auto& [k, v] : rec.items()) out.push_back(k);
    return out;
}

TEST(EnglishCoverage, EveryReplyAndNoteOfLongGamesReadsInEnglish) {
    const Rules probe(DataDir(VELMORA_DATA_DIR), seeded_uniform(1), seeded_crypto(1));
    const auto species = keys_of(probe.species);
    const auto items = keys_of(get(probe.catalog, "items"));
    const auto recipes = keys_of(get(probe.catalog, "recipes"));
    const auto habitats = keys_of(get(probe.catalog, "habitats"));
    std::vector<std::string> tasks, places;
    for (const auto& t : get(probe.catalog, "tasks")) tasks.push_back(as_text(get(t, "id")));
    for (const auto& r : get(probe.catalog, "regions")) places.push_back(as_text(get(r, "site")));
    places.push_back("龟房");
    const std::vector<std::string> ops = {"welcome", "voucher", "adopt",  "adopt", "select",      "feed",  "feed",
                                          "observe", "observe", "care",   "light", "winter",      "water", "tank",
                                          "tank",    "project", "region", "gather", "restore",    "field_study",
                                          "craft",   "craft",   "shop",   "order", "claim",       "photo", "decor",
                                          "decor",   "sync",    "bogus"};
    std::set<std::string> untranslated, seen;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        Rules rules(DataDir(VELMORA_DATA_DIR), seeded_uniform(seed), seeded_crypto(seed));
        std::mt19937_64 gen(seed);
        auto below = [&](std::size_t n) { return static_cast<std::size_t>(gen() % n); };
        auto pick = [&](const std::vector<std::string>& v) { return v[below(v.size())]; };
        std::int64_t now = 1'700'000'000;
        json s = rules.fresh(now);
        // Plenty of everything, so that most ops get past their refusals to their notes.
        s["tc"] = 1'000'000;
        s["rp"] = 10'000;
        s["intro"] = 2;
        for (const auto& id : items) Rules::add_item(s, id, 50);
        auto check = [&](const json& v) {
            const std::string text = as_text(v);
            if (!has_han(text) || !seen.insert(text).second) return;
            if (has_han(english().text(text))) untranslated.insert(text);
        };
        for (int step = 0; step < 2500; ++step) {
            now += below(10) < 8 ? static_cast<std::int64_t>(below(4000)) : static_cast<std::int64_t>(below(45 * 86400));
            const std::string op = pick(ops);
            json a = json::object();
            if (op == "adopt" || op == "select" || op == "observe" || op == "project" || op == "photo") a["id"] = pick(species);
            if (op == "photo") a["place"] = pick(places);
            if (op == "water") a["id"] = pick({"level", "flow", "heater", "salt"});
            if (op == "tank") {
                a["id"] = pick(habitats);
                if (below(3) == 0) a["extra"] = true;
            }
            if (op == "region") a["index"] = static_cast<int>(below(9));
            if (op == "field_study") a["id"] = pick({"plant0", "wood0", "stone0", "gear0", "study0"});
            if (op == "craft") a["id"] = pick(recipes);
            if (op == "shop") a["id"] = pick(items);
            if (op == "order") a["id"] = pick({"wood2", "plant2", "stone2", "gear2", "study2"});
            if (op == "claim") a["id"] = pick(tasks);
            if (op == "decor") {
                a = {{"mode", "add"}, {"item", pick({"stone3", "wood3", "plant3", "stone4", "gear4"})},
                     {"x", 0.1 + 0.08 * static_cast<double>(below(10))}, {"y", 0.35 + 0.05 * static_cast<double>(below(10))}};
            }
            if (op == "gather" || op == "restore") a["index"] = static_cast<int>(below(3));
            check(get(rules.apply(s, op, a, now), "message"));
            for (const auto& entry : get(s, "journal")) {
                check(get(entry, "title"));
                check(get(entry, "body"));
            }
            for (const auto& photo : get(s, "photos")) check(get(photo, "region"));
        }
    }
    EXPECT_GT(seen.size(), 60u) << "the games reached too few of the rules' texts to say much";
    for (const auto& text : untranslated) ADD_FAILURE() << "no English for: " << text;
}

// Every text of the packaged files holding more than ASCII: names, descriptions, notes and ranges.
void packaged_texts(const json& v, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (unsigned char c : s)
            if (c >= 0x80) {
                out.push_back({where, s});
                break;
            }
    } else if (v.is_structured()) {
        for (const auto& [k, x] : v.items()) packaged_texts(x, where + "/" + k, out);
    }
}

TEST(EnglishCoverage, EveryPackagedTextReadsInEnglish) {
    const Rules rules(DataDir(VELMORA_DATA_DIR), seeded_uniform(1), seeded_crypto(1));
    std::vector<std::pair<std::string, std::string>> texts;
    packaged_texts(rules.catalog, "catalog", texts);
    packaged_texts(rules.species, "species", texts);
    ASSERT_GT(texts.size(), 300u);
    for (const auto& [where, text] : texts) {
        const std::string shown = english().text(text);
        EXPECT_FALSE(has_han(shown)) << where << ": " << text << " -> " << shown;
    }
}

}  // namespace
}  // namespace velmora::text
