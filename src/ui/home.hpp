// The pages beside the main screen's frame: the home and nature page with its panels (home.cpp),
// the decor editor in the home page's side panel (editor.cpp), the focus view and photo capture
// (photos.cpp), and the field guide and journal tabs (guide.cpp). They keep nothing of their own:
// each draws from the host's view state and the session's state, and every player action goes
// through Velmora.action. All of them take the main screen as `host`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/json.hpp"
#include "kit/widgets.hpp"

namespace velmora {

class MainScreen;
class Velmora;
class Habitat;

namespace pages {

// The species seen in each nature region, by region index.
inline constexpr std::array<const char*, 9> REGION_SPECIES{"N01", "R04", "N04", "R02", "R05",
                                                           "SR01", "SR02", "N02", "N03"};
// Where the editor's place button tries to put a new piece, in this order (scene fractions).
inline constexpr std::array<std::pair<double, double>, 7> PLACE_SPOTS{
    {{0.34, 0.63}, {0.71, 0.61}, {0.52, 0.78}, {0.2, 0.7}, {0.82, 0.78}, {0.44, 0.45}, {0.62, 0.4}}};
inline constexpr double SPOT_CLEARANCE = 0.12;
inline constexpr int GUIDE_PAGE = 10;
inline constexpr double ZOOM_STEP = 0.18;
inline constexpr int PHOTO_QUALITY = 88;

// The main screen's one habitat view (never null).
Habitat* view(MainScreen& host);

// ---- home page (home.cpp) ----
void home(MainScreen& host);
std::string scene_sid(MainScreen& host);
void turtle_side(MainScreen& host, kit::Widget* panel);
void nature_side(MainScreen& host, kit::Widget* panel);
void fact_row(kit::Widget* panel, float y, const std::string& icon, const std::string& key,
              const std::string& value, kit::Color colour);
void bottom(MainScreen& host, bool wild);
std::string water_quality(MainScreen& host);
std::string comfort(MainScreen& host);
void feed(MainScreen& host);
void wild_action(MainScreen& host, const std::string& op);
void cycle_starter(MainScreen& host, int dir);
void adopt(MainScreen& host, const std::string& id);
// The current region's catalog record (null when the index is out of range), and its name.
const json& region(const Velmora& v);
std::string region_name(const Velmora& v);

// ---- decor editor (editor.cpp) ----
void open_editor(MainScreen& host);
void editor_side(MainScreen& host, kit::Widget* panel);
void selected_tools(MainScreen& host, kit::Widget* panel, const json& piece);
void pick_item(MainScreen& host, const std::string& id);
void place_item(MainScreen& host);
void piece_selected(MainScreen& host, int i);
void edit_action(MainScreen& host, const std::string& op, int turn = 1);
void show_percent(MainScreen& host, int value);
void adjust_percent(MainScreen& host, int step);
void save_percent(MainScreen& host, int value);
// The current tank's decor list, as the habitat view shows it.
const json& pieces(MainScreen& host);
// The first of PLACE_SPOTS at least SPOT_CLEARANCE from every piece; {-1, -1} when none is.
std::pair<double, double> free_spot(const json& pieces);
// The decor texture path for an item and its art.
std::string decor_art_path(const std::string& item, const std::string& art);

// ---- focus view and photos (photos.cpp) ----
void draw_focus(MainScreen& host);
void zoom_by(MainScreen& host, double delta);
void snap_photo(MainScreen& host);
std::string photo_name(const Velmora& v, const json& record);
// A stable 32-bit FNV-1a hash of UTF-8 text: the owner part of an online photo's file name.
std::uint32_t name_hash(const std::string& text);
// The window rectangle `rect` (window units) in the pixels of an image of `image` size taken of a
// window of `window` size, cut to the image; empty when nothing is left.
kit::Rect crop_rect(const kit::Rect& rect, kit::Vec2 window, kit::Vec2 image);

// ---- field guide and journal (guide.cpp) ----
inline const std::vector<std::string> GUIDE_FILTERS{"全部", "普通", "稀有", "特别稀有", "已拥有",
                                                    "已观察", "淡水", "泥龟", "溪流", "湿地",
                                                    "热带", "河口", "幽谷", "深水"};
void guide(MainScreen& host);
std::vector<std::string> filtered(MainScreen& host);
std::vector<std::string> filtered(const Velmora& v, const std::string& filter);
void set_filter(MainScreen& host, const std::string& name);
void change_page(MainScreen& host, int step);
int page_count(std::size_t ids);
void journal(MainScreen& host);

}  // namespace pages
}  // namespace velmora
