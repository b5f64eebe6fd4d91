// Decor roles and textures: the small tables that tell the scene how each item behaves and looks.
#include "game/rules/decor_roles.hpp"

#include <algorithm>

namespace velmora {

const std::vector<std::string> STAGES = {"stone3", "stone9", "wood3", "wood9", "wood10"};

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool one_of(const std::string& item, std::initializer_list<const char*> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const char* id) { return item == id; });
}

}  // namespace

std::string role(const std::string& item) {
    // The order matters: the named caves and devices come before the chain prefixes they share.
    if (std::find(STAGES.begin(), STAGES.end(), item) != STAGES.end()) return "bask";
    if (one_of(item, {"stone4", "wood4", "wood6", "gear7"})) return "cave";
    if (one_of(item, {"gear3", "gear4", "gear5"})) return "flow";
    if (starts_with(item, "plant") && item != "plant6") return "grass";
    if (starts_with(item, "wood")) return "root";
    if (starts_with(item, "stone") || item == "plant6") return "bed";
    return "inspect";
}

std::string artwork(const std::string& item, const std::string& fallback) {
    if (one_of(item, {"wood3", "wood9", "wood10"})) return "timber";
    if (one_of(item, {"wood4", "stone4"})) return "hide";
    return fallback;
}

std::string item_picture(const std::string& item, const json& record) {
    if (as_text(get(record, "use")) == "造景或生态建设")
        return "assets/art/decor/" + artwork(item, as_text(get(record, "art"))) + ".webp";
    return "assets/art/items/" + item + ".webp";
}

double prop_size(const json& piece) {
    return as_real(get(piece, "size_pct"), 100.0) * 0.01;
}

double perspective(double y) {
    double t = std::clamp((y - 0.24) / (0.87 - 0.24), 0.0, 1.0);
    double eased = t * t * (3.0 - 2.0 * t);
    return 0.69 + (1.14 - 0.69) * eased;
}

}  // namespace velmora
