// Typed views over the two records the ops read most: the bag and the water of the current tank.
// They read and write the state's own JSON (keys, value types and order as before), so what is
// stored stays byte for byte what it was; they only spare the ops the raw key lookups.
#pragma once

#include <cstdint>
#include <string>

#include "game/rules/json.hpp"

namespace velmora {

// Item counts under the state's "bag". It holds the state, not the bag: the bag is an element of the
// top-level record, which moves whenever a key is added to the state (an ordered record is a vector).
class Bag {
public:
    explicit Bag(json& state) : s_(state) {}
    std::int64_t count(const std::string& item) const;  // 0 when absent
    // Adds `delta` (negative to take), saturating at the ends of the stored range.
    void add(const std::string& item, std::int64_t delta);

private:
    json& s_;
};

// The water record of one tank (state.environments[slot]). What the record lacks reads as the
// water a new tank of its habitat kind starts with: no heater, the lamp on, no waste.
class TankEnv {
public:
    TankEnv(json& record, std::string habitat) : e_(record), habitat_(std::move(habitat)) {}

    double level() const;
    double salinity() const;
    double flow() const;
    double waste() const;
    bool heater() const;
    bool light() const;
    std::string winter(const std::string& fallback = "") const;  // the winter plan the tank is set to
    bool has_winter() const { return has(e_, "winter"); }
    // The water's temperature on the reading's 0..1 scale in a season (0 spring .. 3 winter), from the
    // habitat kind, the lamp, the level and the heater.
    double temperature(int season) const;
    const std::string& habitat() const { return habitat_; }

    void set_level(double v) { e_["level"] = v; }
    void set_salinity(double v) { e_["salinity"] = v; }
    void set_flow(double v) { e_["flow"] = v; }
    void set_waste(double v) { e_["waste"] = v; }
    void set_heater(bool on) { e_["heater"] = on; }
    void set_light(bool on) { e_["light"] = on; }
    void set_winter(const std::string& plan) { e_["winter"] = plan; }
    void set_maintained(std::int64_t t) { e_["maintained"] = t; }

private:
    json& e_;
    std::string habitat_;
};

}  // namespace velmora
