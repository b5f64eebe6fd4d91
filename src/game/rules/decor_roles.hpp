// How a decor item behaves in the habitat scene and which decor texture draws it; shared by the
// motion, the projection, the editor and the sheets.
#pragma once

#include <string>
#include <vector>

#include "game/rules/json.hpp"

namespace velmora {

extern const std::vector<std::string> STAGES;  // basking stages: "stone3", "stone9", "wood3", "wood9", "wood10"

// "bask", "cave", "flow", "grass", "root", "bed" or "inspect".
std::string role(const std::string& item);
// "timber", "hide" or `fallback` (the piece's or catalog item's art).
std::string artwork(const std::string& item, const std::string& fallback);
// The packaged picture of a catalog item (`record` is its catalog entry, null when unknown): a decor
// piece shows its decor texture, the picture it has in the tank; any other item, a good that never
// stands in a tank, its own picture "assets/art/items/<item>.webp".
std::string item_picture(const std::string& item, const json& record);
// size_pct (100 when missing) × 0.01.
double prop_size(const json& piece);
// Depth scale at scene height y: 0.69 far back to 1.14 in front, by smooth step over 0.24..0.87.
double perspective(double y);

}  // namespace velmora
