// Read-only typed views of the game state for the screens. The rules make them, so every category
// and threshold a screen shows (a tank's depth, a turtle's satiety) is defined here once; making one
// never changes the state (a tank without its water record reads as the record the rules would make).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/json.hpp"

namespace velmora {

class Rules;

// The current tank: its habitat kind, its water and the reading of that water.
struct TankView {
    std::string habitat;       // the habitat kind ("pond", "estuary", ...)
    std::string name;          // the kind's display name
    std::string art;           // the kind's background art
    double level = 0, flow = 0, salinity = 0;
    bool heater = false, light = true;
    std::string winter_plan;   // "稳定水温" for a turtle that does not rest in winter
    // The reading: "偏冷" / "舒适" / "偏热", "优良" / "正常" / "需要改善", "舒适" / "需要调整".
    std::string temperature, quality, comfort;

    std::string depth_text() const { return level > 0.7 ? "深" : level < 0.5 ? "浅" : "中"; }
    std::string flow_text() const { return flow < 0.5 ? "缓" : "急"; }
    std::string salinity_text() const { return salinity < 0.7 ? "适宜" : "偏高"; }
    bool brackish() const { return habitat == "estuary"; }
};

// The turtle in the current tank, if any.
struct TurtleView {
    bool present = false;
    std::string id;
    std::string name;  // the name the player gave it
    double satiety = 0;
    // "需要观察" while the tank needs adjusting, "恢复中" until its recovery ends, else "健康".
    std::string condition;
    std::string satiety_text;  // "已吃饱" above 78, else "适中"
};

// The bag: item counts, read without making the record.
class BagView {
public:
    explicit BagView(const json& state);
    std::int64_t count(const std::string& item) const;  // 0 when absent
    // The items held at least once, in the bag's order.
    std::vector<std::string> held() const;

private:
    const json& bag_;
};

// The workshop: its jobs and how long a recipe takes now.
struct JobsView {
    std::size_t running = 0;  // jobs in progress or waiting to be collected
};

TankView tank_view(const Rules& rules, const json& s, std::int64_t now);
TurtleView turtle_view(const Rules& rules, const json& s, std::int64_t now);
JobsView jobs_view(const json& s);
// The parts of turtle_view that the first-meeting card and tests use on a turtle record alone.
std::string condition_text(const std::string& comfort, const json& turtle, std::int64_t now);
std::string satiety_text(const json& turtle);

}  // namespace velmora
