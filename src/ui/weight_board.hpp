// The server-wide weight rankings: the sheet that lists every player's turtles, or only the
// player's own, ranked by weight, page by page, refreshed every 30 seconds while it is open. It owns
// the last good rankings reply, the toggle, the page and the ticket that lets the newest request win.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/rules/json.hpp"
#include "kit/widgets.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class MainScreen;

class WeightBoard final : public Sheet {
public:
    // The sheet's name, with which it is opened and dispatched.
    static constexpr SheetId ID = SheetId::WeightBoard;
    static constexpr const char* TITLE = "全服体重榜";
    static constexpr std::int64_t REFRESH_MS = 30'000;

    json data = json::object();  // the last good rankings reply
    bool mine = false;           // only the player's own turtles are asked for
    bool loading = false;        // a request is in flight
    bool refreshing = false;     // that request reloads the page on screen, which stays until it answers
    std::string error;           // shown instead of the table
    int request_id = 0;          // number of the newest request
    int page = 1;                // asked for or shown, counting from 1
    std::int64_t refresh_at = 0;  // monotonic milliseconds at which the next refresh is due

    void open(MainScreen& host);
    // keep: the table on screen stays until the reply (the 30-second refresh), instead of the
    // loading line that a new page or a switch of board shows.
    void fetch(MainScreen& host, int number, bool keep = false);
    void tick(MainScreen& host);  // every frame while the sheet is open
    void choose(MainScreen& host, bool own);
    void draw(MainScreen& host, kit::Widget* body);
    void draw(const SheetContext& c, kit::Widget* body) override { draw(c.host, body); }

private:
    void table(MainScreen& host, kit::Widget* body);
    // Replies check it: one that arrives after the board is gone is dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmora
