#include "game/rules/views.hpp"

#include "game/rules/rules.hpp"

namespace velmora {

std::int64_t Bag::count(const std::string& item) const { return as_int(get(get(s_, "bag"), item)); }

void Bag::add(const std::string& item, std::int64_t delta) {
    json& bag = s_["bag"];
    if (!bag.is_object()) bag = json::object();
    bag[item] = sat_add(as_int(get(bag, item)), delta);
}

double TankEnv::level() const { return as_real(get(e_, "level"), Rules::water_defaults(habitat_).level); }
double TankEnv::salinity() const { return as_real(get(e_, "salinity"), Rules::water_defaults(habitat_).salinity); }
double TankEnv::flow() const { return as_real(get(e_, "flow"), Rules::water_defaults(habitat_).flow); }
double TankEnv::waste() const { return as_real(get(e_, "waste")); }
bool TankEnv::heater() const { return is_true(get(e_, "heater")); }
bool TankEnv::light() const { return Rules::light_on(e_); }
std::string TankEnv::winter(const std::string& fallback) const { return as_text(get(e_, "winter"), fallback); }

}  // namespace velmora
