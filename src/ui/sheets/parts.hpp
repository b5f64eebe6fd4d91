// The pieces the sheets share: the key-value row, the item picture and item row, the pager of five
// and its page arithmetic, the row of tab buttons, the one-line text field, the account notice and
// the action shortcut the list sheets press their buttons through. A page number lives in the sheet
// that shows it; the parts only read and turn it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/protocol/ops.hpp"
#include "kit/widgets.hpp"

namespace velmora {

class MainScreen;
class Velmora;

class SheetParts {
public:
    static constexpr int PAGE = 5;  // rows per page of the shared pager
    static constexpr float BODY_W = 830, BODY_H = 442;

    explicit SheetParts(MainScreen& host);

    // A key on the left, its value on the right and a rule under both.
    static void row(kit::Widget* body, float x, float y, float w, const std::string& key,
                    const std::string& value);
    // The heading over the bag's or the workshop's list, with the button to the other face at its right.
    static void stock_heading(kit::Widget* body, const std::string& heading, const std::string& other,
                              const std::string& icon, std::function<void()> open_other);
    // Calendar date in China Standard Time, "2024.03.07", whatever the device's time zone.
    static std::string date(std::int64_t seconds);

    // ---- item lists ----
    kit::TextureRef item_art(const std::string& id) const;
    std::string item_name(const std::string& id) const;
    // Row i of a list of five: the item's picture, name, a line under it and, when `label` is not
    // empty, a button calling `callback` (which may be empty: the button then does nothing).
    void item_row(kit::Widget* body, int i, const std::string& id, const std::string& sub,
                  const std::string& label, std::function<void()> callback);
    // The ids on page `page` of five, the page first held inside the list.
    static std::vector<std::string> page_ids(const std::vector<std::string>& ids, int& page);
    // "page / pages" between two arrows that turn `page` through n entries, wrapping at both ends.
    void pager(kit::Widget* body, int& page, int n, float y = 385);
    void flip(int& page, int dir, int total);
    // An action of the player's with the price they saw, where the action has one.
    void do_act(protocol::Op op, const std::string& id);

    // ---- tabs, fields, notices ----
    void menu(kit::Widget* body, const std::vector<std::string>& names, const std::string& selected,
              std::function<void(const std::string&)> callback);
    // Width of a tab button for a name of that many characters.
    static float menu_width(std::size_t characters);
    static kit::TextField* input(kit::Widget* b, const std::string& initial, const std::string& hint, float x,
                                 float y, float w, bool private_ = false);
    // The notice of the online sheets while the game is not signed in, with the way to the account.
    void need_account(kit::Widget* body, float y = 105);

private:
    MainScreen& host_;
    Velmora& velmora_;
};

}  // namespace velmora
