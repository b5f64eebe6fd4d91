// The rules engine: the packaged catalog and species data, and every operation on the game state record.
// It owns the loaded data and the random sources; the state it works on belongs to the caller and is
// changed in place. Player refusals are reply records {ok: false, message}, never exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/rules/json.hpp"
#include "game/rules/random.hpp"
#include "game/rules/views.hpp"

namespace velmora {

// A packaged data file that cannot be used: names the file and the JSON path of the fault.
class DataError : public std::runtime_error {
public:
    DataError(const std::string& file, const std::string& path, const std::string& what);
    std::string file, path;
};

// {ok, message}
json result(bool ok, const std::string& message);

// Where the packaged data files come from; the caller's, so the rules read no file themselves.
struct DataFiles {
    virtual ~DataFiles() = default;
    // The text of one file by its name under the data directory ("catalog.json", "species/N01.json").
    // Without it, `problem` says why in a few words with where it was looked for ("missing (looked
    // for /usr/share/velmora/data/catalog.json)").
    virtual std::optional<std::string> read(const std::string& name, std::string& problem) const = 0;
};

class Rules {
public:
    static constexpr std::int64_t DAY = 86400;
    static constexpr int MIN_DECOR_PCT = 40;
    static constexpr int MAX_DECOR_PCT = 200;
    static const std::vector<std::string> STARTERS;  // "N01", "N03", "N04"
    static const json BASIC_DECOR;                   // {"rock": "stone3", "wood": "wood3", "plant": "plant3", "hide": "stone4"}

    // Loads catalog.json, registry.json and species/<id>.json from `data`; throws DataError. The random
    // sources are the caller's too (the system's, or seeded ones for a repeatable run); null ones are
    // a caller's bug and throw std::invalid_argument.
    Rules(const DataFiles& data, std::shared_ptr<UniformSource> uniform, std::shared_ptr<CryptoSource> crypto);

    json catalog;  // economy, items, recipes, regions, habitats, tasks
    json species;  // species id to species record, in registry order

    // State record
    json fresh(std::int64_t now) const;
    static void note(json& s, std::int64_t now, const std::string& title, const std::string& body,
                     const std::string& icon);
    static void count_event(json& s, const std::string& kind);
    static void add_item(json& s, const std::string& id, std::int64_t delta);
    static std::string slot(const json& s);
    static json& environment(json& s);
    // The current tank's water record, or the one environment() would make for it; the state stays
    // as it is.
    static json environment_of(const json& s);
    // The current tank's water record (made as environment() makes it), read through its view.
    static TankEnv tank_env(json& s);
    // The water a new tank of a habitat kind starts with; a reading of a tank whose record lacks a
    // value takes it from here too.
    struct Water {
        double level, salinity, flow;
    };
    static Water water_defaults(const std::string& habitat);
    // Whether an environment's lamp is on: a missing "light" counts as on, as in a new state.
    static bool light_on(const json& env);

    // A save file far beyond what play can grow it to (the lists are capped and the day-keyed sets
    // forget past days, so even years of play stay well under 1 MB) is not a save of this game.
    static constexpr std::size_t MAX_SAVE_BYTES = std::size_t{8} << 20;
    // Stored numbers are held within ±2^53 at load: far beyond anything play reaches, exact as a
    // real, and small enough that a sum of two never overflows.
    static constexpr std::int64_t STORED_MAX = std::int64_t{1} << 53;
    // Brings a state read from outside (a save file, the server, a tool's input) into the range the
    // rules compute with: numbers within ±STORED_MAX, the journal, photos, jobs, histories, tanks and
    // harvest credits within their caps, past days' study and order keys dropped. Values already in
    // range keep their bytes. False when the record is no state at all (no "tanks" record); it is
    // brought into range all the same.
    static bool bring_into_range(json& s);
    // Drops the study and order keys of days before `today`: only today's are ever read, and kept
    // for ever they would grow the save by every day played.
    static void forget_past_days(json& s, std::int64_t today);

    // Economy overrides
    void set_economy(const json& values);
    const json& packaged_economy() const { return packaged_economy_; }

    // Time, water and growth
    int season(const json& s, std::int64_t now) const;
    // Makes the current tank's water record when it has none, then reads it (what the ops do).
    json conditions(json& s, std::int64_t now) const;
    // The same reading of a state that is only looked at.
    json reading(const json& s, std::int64_t now) const;
    json growth_at(const std::string& id, std::int64_t birth, std::int64_t now) const;
    std::string winter_plan(const json& s) const;
    std::int64_t craft_seconds(const json& s, const std::string& id, std::int64_t now) const;
    void settle(json& s, std::int64_t now) const;
    // When the device's clock plainly went wrong, moves every time and day of the state by one
    // amount so that `last` becomes `now`: nothing elapses, nothing finishes, and nothing done on a
    // day of the wrong clock can be done again on today. Wrong means `last` more than a day ahead of
    // `now` (a clock that ran ahead and came back), or a state made and last settled before
    // CLOCK_FLOOR while `now` is past it (a first start with the clock at 1970); and a clock that
    // swings forward again, within 30 days, to where it had run ahead moves the state back there.
    // True when it moved the state. Local trial only: online the server's clock rules.
    static bool rebase(json& s, std::int64_t now);
    static constexpr std::int64_t CLOCK_FLOOR = 1'577'836'800;  // 2020-01-01 00:00 UTC
    // The state's note of the last move back: {"ahead_at": the time the clock had run ahead to,
    // "by": the seconds the state was moved}; local saves only.
    static constexpr const char* REBASED = "rebased";

    // Actions
    json apply(json& s, const std::string& op, const json& a, std::int64_t now);
    // Every op apply knows, in alphabetical order (for the tools' help and their manuals).
    static std::vector<std::string> op_names();
    json adjust_decor(json& s, const json& a, std::int64_t now);

    // Prices
    std::int64_t tank_price(const json& s) const;
    std::int64_t order_price(const json& s, const std::string& id) const;
    json& quote(json& s, const std::string& id, std::int64_t now) const;
    std::int64_t shop_price(json& s, const std::string& id, std::int64_t now) const;
    // The price shop_price would charge today, without recording the quote.
    std::int64_t shop_price_of(const json& s, const std::string& id, std::int64_t now) const;
    void market_signal(json& s, const std::string& id, bool demand, std::int64_t now) const;

    // Helpers the ops share.
    const json& economy(const std::string& key) const;  // null when missing
    std::int64_t economy_int(const std::string& key) const;
    const json& species_record(const std::string& id) const;  // null when id is no species
    const json& item(const std::string& id) const;            // null when id is no item
    static std::int64_t day_of(std::int64_t t);               // t / DAY, cut toward zero
    // Times in a state come from a save file and can hold any whole number, so arithmetic on them
    // saturates rather than overflowing: span is the seconds from `from` to `to` (0 when `to` is not
    // later), later is `t` moved by `seconds`, held at the ends of the range.
    static std::int64_t span(std::int64_t from, std::int64_t to);
    static std::int64_t later(std::int64_t t, std::int64_t seconds);

    UniformSource& uniform() { return *uniform_; }
    CryptoSource& crypto() { return *crypto_; }

private:
    json packaged_economy_;
    std::shared_ptr<UniformSource> uniform_;
    std::shared_ptr<CryptoSource> crypto_;
};

}  // namespace velmora
