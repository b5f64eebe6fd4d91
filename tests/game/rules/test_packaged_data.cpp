// The data files the game ships (data/catalog.json, registry.json, species/<id>.json) checked against
// what the rules, the scene and the screens take for granted: the ids they name, the kinds and counts
// their tables assume, and the consistency between items, recipes, regions, habitats and species.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/rules/json.hpp"
#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"

namespace {

using velmora::json;
namespace fs = std::filesystem;

const fs::path DATA = fs::path(VELMORA_SOURCE_DIR) / "data";

// null when the file is missing or is not JSON, so the test that reads it fails with the file's name.
json load(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    json v = json::parse(in, nullptr, false);
    return v.is_discarded() ? json(nullptr) : v;
}

const json& catalog() {
    static const json c = load(DATA / "catalog.json");
    return c;
}

const json& registry() {
    static const json r = load(DATA / "registry.json");
    return r;
}

const json& species(const std::string& id) {
    static std::map<std::string, json> cache;
    auto it = cache.find(id);
    if (it == cache.end()) it = cache.emplace(id, load(DATA / "species" / (id + ".json"))).first;
    return it->second;
}

std::vector<std::string> registered() {
    std::vector<std::string> ids;
    if (registry().is_array())
        for (const auto& v : registry())
            if (v.is_string()) ids.push_back(v.get<std::string>());
    return ids;
}

// Reads that never insert and never throw: a missing key reads as null, "" or the fallback.
const json& at(const json& rec, const std::string& key) {
    return velmora::get(rec, key);
}
std::string text_of(const json& rec, const std::string& key) {
    const json& v = at(rec, key);
    return v.is_string() ? v.get<std::string>() : "";
}
double number_of(const json& rec, const std::string& key, double fallback) {
    return velmora::as_real(at(rec, key), fallback);
}
const json& list_of(const json& rec, const std::string& key) {
    static const json empty = json::array();
    const json& v = at(rec, key);
    return v.is_array() ? v : empty;
}

bool is_text(const json& v) {
    return v.is_string() && !v.get<std::string>().empty();
}
bool is_whole(const json& v) {
    return v.is_number_integer() || (v.is_number_float() && v.get<double>() == std::trunc(v.get<double>()));
}
bool is_texts(const json& v, std::size_t at_least) {
    return v.is_array() && v.size() >= at_least && std::all_of(v.begin(), v.end(), is_text);
}
bool one_of(const std::string& s, std::initializer_list<const char*> set) {
    return std::any_of(set.begin(), set.end(), [&](const char* x) { return s == x; });
}
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const std::vector<std::string> RAW = {"plant0", "wood0", "stone0", "gear0", "study0"};
const std::vector<std::string> ORDER_GOODS = {"plant2", "wood2", "stone2", "gear2", "study2"};
const std::vector<std::string> COUNTED = {"observe", "gather", "restore", "field_study", "craft", "photo"};
const std::vector<std::string> HABITAT_KINDS = {"pond",     "mud",     "stream", "wetland",
                                                "tropical", "estuary", "ravine", "deep"};
// The wild species the nature tab shows in region 0 to 8.
const std::vector<std::string> REGION_SPECIES = {"N01",  "R04",  "N04", "R02", "R05",
                                                 "SR01", "SR02", "N02", "N03"};
const std::string DECOR_USE = "造景或生态建设";

// The salinity a tank of this kind starts with.
double default_salinity(const std::string& kind) {
    return kind == "estuary" ? 0.48 : 0.02;
}

bool placeable(const json& item) {
    return text_of(item, "use") == DECOR_USE;
}

int rarity_rank(const std::string& rarity) {
    return rarity == "N" ? 0 : rarity == "R" ? 1 : rarity == "SR" ? 2 : -1;
}

// Whole-number checks on a key: present, whole and at least `min`.
bool whole_at_least(const json& rec, const std::string& key, double min) {
    const json& v = at(rec, key);
    return is_whole(v) && v.get<double>() >= min;
}

bool listed(const json& list, const std::string& value) {
    return std::any_of(list.begin(), list.end(),
                       [&](const json& v) { return v.is_string() && v.get<std::string>() == value; });
}

// ---------------------------------------------------------------------------------------------- catalog

TEST(PackagedCatalog, EconomyHoldsEveryTunedValue) {
    const json& e = at(catalog(), "economy");
    ASSERT_TRUE(e.is_object()) << "catalog.json is missing or has no economy record";
    for (const char* key : {"initial_tc", "season_days", "tank_cost", "welcome_discount", "order_reward",
                            "order_cash_base", "order_units", "daily_resource_capacity",
                            "resource_regen_seconds", "study_units", "study_fee", "market_fee_percent"})
        EXPECT_TRUE(whole_at_least(e, key, 0)) << key;
    EXPECT_TRUE(at(e, "craft_time_percent").is_number());
    // Both divide: a season of zero days or a refill period of zero seconds breaks the clock.
    EXPECT_GE(number_of(e, "season_days", 0), 1.0);
    EXPECT_GE(number_of(e, "resource_regen_seconds", 0), 1.0);
    // One delivery takes order_units from the bag; a full gathering spot must be able to supply them.
    EXPECT_GE(number_of(e, "daily_resource_capacity", 0), number_of(e, "order_units", 1e9));
}

TEST(PackagedCatalog, EveryItemTheGameNamesExists) {
    const json& items = at(catalog(), "items");
    ASSERT_TRUE(items.is_object());
    for (const char* id :
         {"food",  "plant0", "wood0",  "stone0", "gear0",  "study0", "plant2", "wood2",  "stone2",
          "gear2", "study2", "stone3", "wood3",  "plant3", "stone4", "gear4",  "stone9", "wood4",
          "wood6", "wood9",  "wood10", "gear3",  "gear5",  "gear7",  "plant6"})
        EXPECT_TRUE(items.contains(id)) << id;
}

TEST(PackagedCatalog, ItemsHaveEveryFieldAndAPictureTheSceneCanDraw) {
    const json& items = at(catalog(), "items");
    ASSERT_TRUE(items.is_object());
    for (const auto& [id, it] : items.items()) {
        SCOPED_TRACE(id);
        // The rules cut and append characters of ids ("wood2" gives "wood0"): a word, then a number.
        auto digits = id.find_first_of("0123456789");
        EXPECT_TRUE(id == "food" || (digits != std::string::npos && digits > 0 &&
                                     id.find_first_not_of("0123456789", digits) == std::string::npos));
        EXPECT_TRUE(is_text(at(it, "name")));
        EXPECT_TRUE(whole_at_least(it, "price", 1));
        EXPECT_TRUE(is_text(at(it, "use")));
        EXPECT_TRUE(is_text(at(it, "chain")));
        EXPECT_TRUE(at(it, "tradable").is_boolean());
        // Every bag row draws assets/art/decor/<art>.webp; a placed piece keeps its art, and only the
        // three base textures are valid there (hide and timber come from the item id alone).
        std::string art = text_of(it, "art");
        if (placeable(it))
            EXPECT_TRUE(one_of(art, {"rock", "wood", "plant"})) << art;
        else
            EXPECT_TRUE(one_of(art, {"rock", "wood", "plant", "hide", "timber"})) << art;
    }
    // Prices of 20 or less never move, which keeps raw materials cheap for good.
    for (const auto& id : RAW) {
        EXPECT_LE(number_of(at(items, id), "price", 999), 20) << id;
        EXPECT_FALSE(placeable(at(items, id))) << id;
    }
    for (const char* id : {"stone3", "wood3", "plant3", "stone4", "gear4", "stone9", "wood4", "wood6",
                           "wood9", "wood10", "gear3", "gear5", "gear7", "plant6"})
        EXPECT_TRUE(placeable(at(items, id))) << id << " is a decor piece the scene gives a role";
}

TEST(PackagedCatalog, OrderGoodsLeadBackToTheirRawMaterial) {
    const json& items = at(catalog(), "items");
    for (const auto& id : ORDER_GOODS) {
        std::string raw = id.substr(0, id.size() - 1) + "0";
        EXPECT_NE(std::find(RAW.begin(), RAW.end(), raw), RAW.end()) << id;
        EXPECT_TRUE(items.contains(raw)) << id << " -> " << raw;
        EXPECT_FALSE(placeable(at(items, id))) << id << " is delivered, not placed";
    }
}

TEST(PackagedCatalog, RecipesUseExistingMaterialsAndCoverDecorAndOrders) {
    const json& items = at(catalog(), "items");
    const json& recipes = at(catalog(), "recipes");
    ASSERT_TRUE(items.is_object());
    ASSERT_TRUE(recipes.is_object());
    for (const auto& [id, r] : recipes.items()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(items.contains(id)) << "the product is no item";
        EXPECT_GE(number_of(r, "seconds", 0), 1);
        EXPECT_TRUE(whole_at_least(r, "rp", 0));
        EXPECT_TRUE(whole_at_least(r, "fee", 0));
        const json& materials = at(r, "materials");
        ASSERT_TRUE(materials.is_object() && !materials.empty());
        for (const auto& [m, n] : materials.items()) {
            EXPECT_TRUE(items.contains(m)) << m;
            EXPECT_TRUE(is_whole(n) && n.get<double>() >= 1) << m;
            EXPECT_NE(m, id) << "a recipe that eats its own product";
        }
    }
    for (const auto& [id, it] : items.items()) {
        if (placeable(it)) {
            EXPECT_TRUE(recipes.contains(id)) << id << " is decor without a recipe";
        }
    }
    for (const auto& id : ORDER_GOODS) EXPECT_TRUE(recipes.contains(id)) << id;
}

TEST(PackagedCatalog, NineRegionsBeginningAtTheLotusPond) {
    const json& regions = at(catalog(), "regions");
    const json& items = at(catalog(), "items");
    ASSERT_TRUE(regions.is_array());
    ASSERT_EQ(regions.size(), 9u);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const json& r = regions[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(is_text(at(r, "name")) && is_text(at(r, "site")) && is_text(at(r, "art")));
        EXPECT_TRUE(whole_at_least(r, "rp", 0));
        std::string item = text_of(r, "item");
        EXPECT_TRUE(items.contains(item) && std::find(RAW.begin(), RAW.end(), item) != RAW.end()) << item;
        // A photo keeps its place cut to 30 characters; a longer region name would lose its end.
        EXPECT_LE(velmora::utf8_length(text_of(r, "name")), 30u);
    }
    EXPECT_EQ(text_of(regions[0], "name"), "荷塘湿地");
    EXPECT_EQ(text_of(regions[0], "item"), "plant0");
    EXPECT_LE(number_of(regions[0], "rp", 99), 4) << "the welcome gift of 4 RP must open the first region";
    EXPECT_TRUE(std::any_of(regions.begin(), regions.end(),
                            [](const json& r) { return text_of(r, "art") == "wild"; }));
}

TEST(PackagedCatalog, RegionsOfRarerSpeciesNeedMoreResearch) {
    const json& regions = at(catalog(), "regions");
    ASSERT_EQ(regions.size(), REGION_SPECIES.size());
    std::map<int, std::pair<double, double>> span;  // rarity rank -> lowest and highest region rp
    for (std::size_t i = 0; i < regions.size(); ++i) {
        int rank = rarity_rank(text_of(species(REGION_SPECIES[i]), "rarity"));
        ASSERT_GE(rank, 0) << REGION_SPECIES[i];
        double rp = number_of(regions[i], "rp", 0);
        auto [it, first] = span.try_emplace(rank, rp, rp);
        if (!first) it->second = {std::min(it->second.first, rp), std::max(it->second.second, rp)};
    }
    for (auto it = span.begin(); std::next(it) != span.end(); ++it)
        EXPECT_LT(it->second.second, std::next(it)->second.first) << "regions of rarity rank " << it->first;
}

TEST(PackagedCatalog, EightHabitatKindsInOrderWithNameAndBackground) {
    const json& habitats = at(catalog(), "habitats");
    ASSERT_TRUE(habitats.is_object());
    std::vector<std::string> kinds;
    for (const auto& [kind, entry] : habitats.items()) {
        kinds.push_back(kind);
        EXPECT_TRUE(entry.is_array() && entry.size() == 2 && is_text(entry[0]) && is_text(entry[1])) << kind;
    }
    EXPECT_EQ(kinds, HABITAT_KINDS);
    // The scene, the care sheet and the shared restoration draw these backgrounds by name.
    for (auto [kind, art] : {std::pair{"pond", "room"}, {"deep", "deep"}, {"wetland", "wetland"}}) {
        const json& entry = at(habitats, kind);
        EXPECT_TRUE(entry.is_array() && entry.size() == 2 && entry[1] == art) << kind;
    }
}

TEST(PackagedCatalog, TasksCountEventsTheStateCounts) {
    const json& tasks = at(catalog(), "tasks");
    ASSERT_TRUE(tasks.is_array());
    std::set<std::string> ids, events;
    for (const auto& t : tasks) {
        std::string id = text_of(t, "id");
        SCOPED_TRACE(id);
        EXPECT_TRUE(!id.empty() && ids.insert(id).second) << "missing or repeated id";
        std::string event = text_of(t, "event");
        EXPECT_NE(std::find(COUNTED.begin(), COUNTED.end(), event), COUNTED.end()) << event;
        events.insert(event);
        EXPECT_TRUE(whole_at_least(t, "target", 1));
        EXPECT_TRUE(whole_at_least(t, "tc", 0));
        EXPECT_TRUE(whole_at_least(t, "rp", 0));
        EXPECT_TRUE(is_text(at(t, "title")));
    }
    for (const auto& kind : COUNTED) EXPECT_TRUE(events.count(kind)) << "no task counts " << kind;
}

// ---------------------------------------------------------------------------------------------- species

TEST(PackagedSpecies, RegistryListsTwentyIdsByRarity) {
    std::vector<std::string> ids = registered();
    ASSERT_EQ(ids.size(), 20u) << "registry.json must list 20 species ids";
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "an id is listed twice";
    for (const char* id : {"N01", "N02", "N03", "N04", "R02", "R04", "R05", "SR01", "SR02"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    for (const auto& id : REGION_SPECIES) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    auto prefix_rank = [](const std::string& id) {
        return rarity_rank(id.substr(0, id.find_first_of("0123456789")));
    };
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_LE(prefix_rank(ids[i - 1]), prefix_rank(ids[i])) << ids[i - 1] << " before " << ids[i];
}

TEST(PackagedSpecies, EveryRecordHasEveryKeyWithItsType) {
    using Check = std::function<bool(const json&)>;
    auto number = [](const json& rec, const char* key) { return at(rec, key).is_number(); };
    auto boolean = [](const json& rec, const char* key) { return at(rec, key).is_boolean(); };
    auto positive = [](const json& rec, const char* key) { return number_of(rec, key, 0) > 0; };
    const std::vector<std::pair<std::string, Check>> keys = {
        {"chinese_name", is_text},
        {"scientific_name", is_text},
        {"family", is_text},
        {"aliases", [](const json& v) { return is_texts(v, 1); }},
        {"features", [](const json& v) { return is_texts(v, 2); }},
        {"facts", [](const json& v) { return is_texts(v, 3); }},
        {"diet_profile", is_text},
        {"feeding_behavior", is_text},
        {"hiding_behavior", is_text},
        {"range", is_text},
        {"habitat_label", is_text},
        {"habitat_type", is_text},
        {"compatible_habitat_types", [](const json& v) { return is_texts(v, 1); }},
        {"rarity", is_text},
        {"unlock_conditions",
         [&](const json& v) { return whole_at_least(v, "rp", 0) && boolean(v, "project"); }},
        {"growth_curve", [&](const json& v) { return positive(v, "target") && positive(v, "days"); }},
        {"water_quality_sensitivity", [](const json& v) { return v.is_number() && v >= 0.8 && v <= 1.3; }},
        {"salinity_profile",
         [&](const json& v) {
             return number(v, "virtual_min") && number(v, "virtual_max") &&
                    at(v, "virtual_min") <= at(v, "virtual_max");
         }},
        {"brumation_eligibility", [](const json& v) { return v.is_boolean(); }},
        {"art", is_text},
        {"animation_profile", is_text},
        {"movement_profile", [&](const json& v) { return boolean(v, "bottom") && positive(v, "speed"); }},
        {"basking_behavior", is_text},
        {"scientific_sources", [](const json& v) { return is_texts(v, 1); }},
    };
    for (const auto& id : registered()) {
        const json& s = species(id);
        ASSERT_TRUE(s.is_object()) << "data/species/" << id << ".json is missing or not a JSON record";
        for (const auto& [key, ok] : keys) EXPECT_TRUE(ok(at(s, key))) << id << ": " << key;
    }
}

TEST(PackagedSpecies, ValuesAreOnesTheGameKnows) {
    const json& habitats = at(catalog(), "habitats");
    for (const auto& id : registered()) {
        const json& s = species(id);
        SCOPED_TRACE(id);
        std::string rarity = text_of(s, "rarity");
        EXPECT_TRUE(one_of(rarity, {"N", "R", "SR"})) << rarity;
        EXPECT_TRUE(!rarity.empty() && id.size() > rarity.size() &&
                    id.compare(0, rarity.size(), rarity) == 0 &&
                    id.find_first_not_of("0123456789", rarity.size()) == std::string::npos)
            << "the id must be its rarity followed by a number";
        EXPECT_EQ(text_of(s, "art"), "assets/art/species/" + id + ".webp");
        EXPECT_TRUE(one_of(text_of(s, "animation_profile"), {"flipper", "side", "slider", "musk", "mud"}));
        std::string kind = text_of(s, "habitat_type");
        EXPECT_TRUE(habitats.contains(kind)) << kind;
        const json& compatible = list_of(s, "compatible_habitat_types");
        for (const auto& k : compatible)
            EXPECT_TRUE(k.is_string() && habitats.contains(k.get<std::string>())) << k;
        EXPECT_TRUE(listed(compatible, kind)) << "its own kind must be a compatible tank";
        for (const auto& url : list_of(s, "scientific_sources"))
            EXPECT_TRUE(url.is_string() && url.get<std::string>().rfind("https://", 0) == 0) << url;
    }
}

TEST(PackagedSpecies, HabitatLabelIsTheNameOfItsOwnTank) {
    // The label completes "请先准备…" and the conservation entry, so it must name the tank to build.
    const json& habitats = at(catalog(), "habitats");
    for (const auto& id : registered()) {
        const json& s = species(id);
        const json& entry = at(habitats, text_of(s, "habitat_type"));
        ASSERT_TRUE(entry.is_array() && !entry.empty()) << id;
        EXPECT_EQ(at(s, "habitat_label"), entry[0]) << id;
    }
}

TEST(PackagedSpecies, EveryCompatibleTankStartsWithComfortableSalinity) {
    // Comfort needs the tank's salinity inside the profile, so a new tank of every listed kind must qualify.
    for (const auto& id : registered()) {
        const json& s = species(id);
        const json& profile = at(s, "salinity_profile");
        for (const auto& k : list_of(s, "compatible_habitat_types")) {
            double salt = default_salinity(k.is_string() ? k.get<std::string>() : "");
            EXPECT_TRUE(number_of(profile, "virtual_min", 9) <= salt &&
                        salt <= number_of(profile, "virtual_max", -9))
                << id << " in a new " << k << " tank (salinity " << salt << ")";
        }
    }
}

TEST(PackagedSpecies, StartersMoveIntoTheFirstPondWithoutConditions) {
    for (const auto& id : velmora::Rules::STARTERS) {
        const json& s = species(id);
        const json& unlock = at(s, "unlock_conditions");
        EXPECT_TRUE(listed(list_of(s, "compatible_habitat_types"), "pond")) << id;
        EXPECT_EQ(number_of(unlock, "rp", -1), 0) << id;
        EXPECT_FALSE(velmora::is_true(at(unlock, "project"))) << id;
    }
}

TEST(PackagedSpecies, OnlyRareSpeciesNeedAConservationProject) {
    for (const char* id : {"SR01", "SR02"}) {
        EXPECT_EQ(text_of(species(id), "rarity"), "SR") << id;
        EXPECT_TRUE(velmora::is_true(at(at(species(id), "unlock_conditions"), "project"))) << id;
    }
    // "project" refuses every species that is not SR, so such a species could never be adopted.
    for (const auto& id : registered()) {
        if (velmora::is_true(at(at(species(id), "unlock_conditions"), "project"))) {
            EXPECT_EQ(text_of(species(id), "rarity"), "SR") << id;
        }
    }
}

TEST(PackagedSpecies, TextsFitTheSentencesThatFrameThem) {
    // Features end "记录了%s的%s。" and show as chips; diet and behaviours are followed by "。" or "，".
    const std::vector<std::string> stops = {"。", "，", "、", "；", "！", "？", ".", ","};
    auto ends_in_stop = [&](const std::string& s) {
        return std::any_of(stops.begin(), stops.end(), [&](const std::string& p) { return ends_with(s, p); });
    };
    for (const auto& id : registered()) {
        const json& s = species(id);
        SCOPED_TRACE(id);
        for (const auto& f : list_of(s, "features")) EXPECT_FALSE(ends_in_stop(velmora::as_text(f))) << f;
        for (const char* key : {"diet_profile", "feeding_behavior", "hiding_behavior"})
            EXPECT_FALSE(ends_in_stop(text_of(s, key))) << key;
        for (const auto& f : list_of(s, "facts")) EXPECT_TRUE(ends_with(velmora::as_text(f), "。")) << f;
    }
}

// ---------------------------------------------------------------------------------------------- engine

TEST(PackagedData, TheRulesEngineLoadsItInRegistryOrder) {
    velmora::Rules rules(velmora::DataDir(DATA), velmora::seeded_uniform(1), velmora::seeded_crypto(1));
    std::vector<std::string> order;
    for (const auto& [id, rec] : rules.species.items()) order.push_back(id);
    EXPECT_EQ(order, registered());
    EXPECT_EQ(rules.catalog, catalog());
    // A new state's bag and the editor's basic decor must all be catalog items, the decor placeable.
    const json& items = at(catalog(), "items");
    json fresh = rules.fresh(0);
    for (const auto& [id, n] : at(fresh, "bag").items()) EXPECT_TRUE(items.contains(id)) << id;
    for (const auto& [art, id] : velmora::Rules::BASIC_DECOR.items())
        EXPECT_TRUE(placeable(at(items, velmora::as_text(id)))) << id;
}

}  // namespace
