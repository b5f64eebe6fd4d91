// Loading the packaged catalog, registry and species files, and refusing any file the rules or the
// screens could not use: every fault is reported with the file and the JSON path that hold it.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "game/rules/json_parse.hpp"
#include "game/rules/rules.hpp"

namespace velmora {

namespace {

std::string describe(const std::string& file, const std::string& path, const std::string& what) {
    return path.empty() ? file + ": " + what : file + ": " + path + ": " + what;
}

// One JSON pointer token: "~" and "/" inside a key must not read as structure.
std::string token(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string child(const std::string& path, const std::string& key) {
    return path + "/" + token(key);
}
std::string child(const std::string& path, std::size_t index) {
    return path + "/" + std::to_string(index);
}

bool is_whole(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15;
}

// Type checks for one file. Each check names the JSON path, so a content author finds the fault at once.
class Checker {
public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw DataError(file_, path, what);
    }

    const json& field(const json& rec, const std::string& path, const std::string& key,
                      const std::string& expected) const {
        auto it = rec.find(key);
        if (it == rec.end()) fail(child(path, key), "missing (expected " + expected + ")");
        return *it;
    }

    const json& record(const json& v, const std::string& path) const {
        if (!v.is_object()) fail(path, "expected a record");
        return v;
    }
    const json& record(const json& rec, const std::string& path, const std::string& key) const {
        return record(field(rec, path, key, "a record"), child(path, key));
    }

    const json& list(const json& v, const std::string& path, std::size_t at_least = 0) const {
        if (!v.is_array()) fail(path, "expected a list");
        if (v.size() < at_least)
            fail(path, "expected a list of at least " + std::to_string(at_least) + " entries");
        return v;
    }
    const json& list(const json& rec, const std::string& path, const std::string& key,
                     std::size_t at_least = 0) const {
        return list(field(rec, path, key, "a list"), child(path, key), at_least);
    }

    std::string text(const json& v, const std::string& path) const {
        if (!v.is_string()) fail(path, "expected text");
        return v.get<std::string>();
    }
    std::string text(const json& rec, const std::string& path, const std::string& key) const {
        return text(field(rec, path, key, "text"), child(path, key));
    }

    double number(const json& v, const std::string& path) const {
        if (!v.is_number()) fail(path, "expected a number");
        return v.get<double>();
    }
    double number(const json& rec, const std::string& path, const std::string& key) const {
        return number(field(rec, path, key, "a number"), child(path, key));
    }

    std::int64_t whole(const json& v, const std::string& path, std::int64_t min) const {
        if (!is_whole(v)) fail(path, "expected a whole number");
        std::int64_t n = as_int(v);
        if (n < min) fail(path, "expected a whole number of at least " + std::to_string(min));
        return n;
    }
    std::int64_t whole(const json& rec, const std::string& path, const std::string& key,
                       std::int64_t min = 0) const {
        return whole(field(rec, path, key, "a whole number"), child(path, key), min);
    }

    bool boolean(const json& rec, const std::string& path, const std::string& key) const {
        const json& v = field(rec, path, key, "true or false");
        if (!v.is_boolean()) fail(child(path, key), "expected true or false");
        return v.get<bool>();
    }

    void texts(const json& rec, const std::string& path, const std::string& key,
               std::size_t at_least = 0) const {
        const json& l = list(rec, path, key, at_least);
        for (std::size_t i = 0; i < l.size(); ++i) text(l[i], child(child(path, key), i));
    }

    // An optional key must still have its type when it is present.
    void optional_text(const json& rec, const std::string& path, const std::string& key) const {
        if (rec.contains(key)) text(rec, path, key);
    }

private:
    std::string file_;
};

json read_json(const DataFiles& data, const std::string& name) {
    std::string problem;
    const std::optional<std::string> text = data.read(name, problem);
    if (!text) throw DataError(name, "", problem.empty() ? "cannot be read" : problem);
    try {
        return parse_json(*text);
    } catch (const json::parse_error& e) {
        // nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the reader needs
        // only the position and the reason.
        std::string why = e.what();
        auto close = why.find("] ");
        if (close != std::string::npos) why = why.substr(close + 2);
        throw DataError(name, "", "not valid JSON: " + why);
    }
}

const std::array<const char*, 13> ECONOMY_KEYS = {"initial_tc",
                                                  "season_days",
                                                  "craft_time_percent",
                                                  "tank_cost",
                                                  "welcome_discount",
                                                  "order_reward",
                                                  "order_cash_base",
                                                  "order_units",
                                                  "daily_resource_capacity",
                                                  "resource_regen_seconds",
                                                  "study_units",
                                                  "study_fee",
                                                  "market_fee_percent"};

// The item ids the rules and screens name themselves.
const std::array<const char*, 16> NAMED_ITEMS = {"food",   "plant0", "wood0",  "stone0", "gear0",  "study0",
                                                 "plant2", "wood2",  "stone2", "gear2",  "study2", "stone3",
                                                 "wood3",  "plant3", "stone4", "gear4"};

const std::array<const char*, 8> HABITAT_KINDS = {"pond",     "mud",     "stream", "wetland",
                                                  "tropical", "estuary", "ravine", "deep"};

const std::array<const char*, 5> DECOR_TEXTURES = {"rock", "wood", "plant", "hide", "timber"};

const std::string DECOR_USE = "造景或生态建设";

void check_catalog(const json& c) {
    Checker k("catalog.json");
    k.record(c, "");

    const json& economy = k.record(c, "", "economy");
    for (const char* key : ECONOMY_KEYS) k.number(economy, "/economy", key);
    for (auto it = economy.begin(); it != economy.end(); ++it)
        k.number(it.value(), child("/economy", it.key()));
    for (const char* key : {"season_days", "resource_regen_seconds"})
        if (economy[key].get<double>() < 1) k.fail(child("/economy", key), "expected a number of at least 1");

    const json& items = k.record(c, "", "items");
    for (auto it = items.begin(); it != items.end(); ++it) {
        std::string path = child("/items", it.key());
        const json& rec = k.record(it.value(), path);
        k.text(rec, path, "name");
        k.whole(rec, path, "price");
        k.optional_text(rec, path, "use");
        k.optional_text(rec, path, "chain");
        k.optional_text(rec, path, "art");
        if (rec.contains("tradable")) k.boolean(rec, path, "tradable");
        if (rec.contains("use") && rec["use"].get<std::string>() == DECOR_USE) {
            std::string art = k.text(rec, path, "art");
            if (std::find(DECOR_TEXTURES.begin(), DECOR_TEXTURES.end(), art) == DECOR_TEXTURES.end())
                k.fail(child(path, "art"), "expected one of rock, wood, plant, hide, timber");
        }
    }
    for (const char* id : NAMED_ITEMS)
        if (!items.contains(id)) k.fail(child("/items", id), "missing (the game needs this item)");

    const json& recipes = k.record(c, "", "recipes");
    for (auto it = recipes.begin(); it != recipes.end(); ++it) {
        std::string path = child("/recipes", it.key());
        const json& rec = k.record(it.value(), path);
        if (!items.contains(it.key())) k.fail(path, "the product is no item of /items");
        if (k.number(rec, path, "seconds") < 0)
            k.fail(child(path, "seconds"), "expected a number of at least 0");
        k.whole(rec, path, "rp");
        k.whole(rec, path, "fee");
        const json& materials = k.record(rec, path, "materials");
        for (auto m = materials.begin(); m != materials.end(); ++m) {
            std::string mpath = child(child(path, "materials"), m.key());
            if (!items.contains(m.key())) k.fail(mpath, "no item of /items has this id");
            k.whole(m.value(), mpath, 1);
        }
    }

    const json& regions = k.list(c, "", "regions", 1);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        std::string path = child("/regions", i);
        const json& rec = k.record(regions[i], path);
        k.text(rec, path, "name");
        k.whole(rec, path, "rp");
        k.text(rec, path, "art");
        if (!items.contains(k.text(rec, path, "item")))
            k.fail(child(path, "item"), "no item of /items has this id");
        k.text(rec, path, "site");
    }

    const json& habitats = k.record(c, "", "habitats");
    for (auto it = habitats.begin(); it != habitats.end(); ++it) {
        std::string path = child("/habitats", it.key());
        const json& entry = k.list(it.value(), path, 2);
        k.text(entry[0], child(path, 0));
        k.text(entry[1], child(path, 1));
    }
    for (const char* kind : HABITAT_KINDS)
        if (!habitats.contains(kind))
            k.fail(child("/habitats", kind), "missing (the game needs this habitat kind)");

    const json& tasks = k.list(c, "", "tasks");
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        std::string path = child("/tasks", i);
        const json& rec = k.record(tasks[i], path);
        for (const char* key : {"id", "event", "title"}) k.text(rec, path, key);
        for (const char* key : {"target", "tc", "rp"}) k.whole(rec, path, key);
    }
}

// Species ids become file names, so only plain ids are accepted: no "..", no separators.
bool plain_id(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
               ch == '_' || ch == '-';
    });
}

std::vector<std::string> check_registry(const json& r) {
    Checker k("registry.json");
    k.list(r, "", 1);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < r.size(); ++i) {
        std::string id = k.text(r[i], child("", i));
        if (!plain_id(id)) k.fail(child("", i), "expected a species id (letters, digits, '_' or '-')");
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            k.fail(child("", i), "species id listed twice");
        ids.push_back(id);
    }
    for (const auto& id : Rules::STARTERS)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            k.fail("", "the starter species " + id + " is not registered");
    return ids;
}

void check_species(const json& sp, const std::string& file, const json& habitats) {
    Checker k(file);
    k.record(sp, "");
    for (const char* key :
         {"chinese_name", "scientific_name", "family", "diet_profile", "feeding_behavior", "hiding_behavior",
          "range", "habitat_label", "art", "animation_profile", "basking_behavior"})
        k.text(sp, "", key);
    k.texts(sp, "", "aliases");
    k.texts(sp, "", "features", 2);
    k.texts(sp, "", "facts", 3);
    k.texts(sp, "", "scientific_sources", 1);

    if (!habitats.contains(k.text(sp, "", "habitat_type")))
        k.fail("/habitat_type", "expected a habitat kind of the catalog");
    k.texts(sp, "", "compatible_habitat_types");
    const json& compatible = sp["compatible_habitat_types"];
    for (std::size_t i = 0; i < compatible.size(); ++i)
        if (!habitats.contains(compatible[i].get<std::string>()))
            k.fail(child("/compatible_habitat_types", i), "expected a habitat kind of the catalog");

    std::string rarity = k.text(sp, "", "rarity");
    if (rarity != "N" && rarity != "R" && rarity != "SR")
        k.fail("/rarity", "expected \"N\", \"R\" or \"SR\"");

    const json& unlock = k.record(sp, "", "unlock_conditions");
    k.whole(unlock, "/unlock_conditions", "rp");
    k.boolean(unlock, "/unlock_conditions", "project");

    const json& curve = k.record(sp, "", "growth_curve");
    k.number(curve, "/growth_curve", "target");
    // The time constant divides the age: zero or less would make every length meaningless.
    if (k.number(curve, "/growth_curve", "days") <= 0)
        k.fail("/growth_curve/days", "expected a number above 0");

    k.number(sp, "", "water_quality_sensitivity");
    const json& salinity = k.record(sp, "", "salinity_profile");
    k.number(salinity, "/salinity_profile", "virtual_min");
    k.number(salinity, "/salinity_profile", "virtual_max");
    k.boolean(sp, "", "brumation_eligibility");

    const json& movement = k.record(sp, "", "movement_profile");
    k.boolean(movement, "/movement_profile", "bottom");
    k.number(movement, "/movement_profile", "speed");
}

}  // namespace

DataError::DataError(const std::string& file_name, const std::string& json_path, const std::string& what)
    : std::runtime_error(describe(file_name, json_path, what)), file(file_name), path(json_path) {}

Rules::Rules(const DataFiles& data, std::shared_ptr<UniformSource> uniform,
             std::shared_ptr<CryptoSource> crypto)
    : uniform_(std::move(uniform)), crypto_(std::move(crypto)) {
    if (!uniform_ || !crypto_)
        throw std::invalid_argument(
            "Rules: pass the random sources (system_uniform/system_crypto, or seeded ones)");
    catalog = read_json(data, "catalog.json");
    check_catalog(catalog);
    packaged_economy_ = catalog["economy"];

    json registry = read_json(data, "registry.json");
    species = json::object();
    for (const auto& id : check_registry(registry)) {
        std::string file = "species/" + id + ".json";
        json record = read_json(data, file);
        check_species(record, file, catalog["habitats"]);
        species[id] = std::move(record);
    }
}

}  // namespace velmora
