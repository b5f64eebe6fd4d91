// The entry screens: the login card shown in gate mode, the first-meeting card that walks a new
// account through its first three steps, and the journey button the home page carries until the
// tank voucher is spent. A plain object, not a widget: the main screen calls it while it rebuilds.
// It owns the few choices that survive a rebuild (the tab, the account name typed so far, the
// starter picked) and borrows the widgets of the current login card; it holds no game data.
#pragma once

#include <cstdint>
#include <string>

#include "game/rules/json.hpp"
#include "kit/widgets.hpp"
#include "ui/confirmation.hpp"

namespace velmora {

class MainScreen;
class Velmora;

class Entry {
public:
    explicit Entry(MainScreen& host) : host_(host) {}
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // ---- choices kept across rebuilds ----
    bool register_ = false;      // which tab is shown: false "账号登录", true "新用户注册"
    std::string last_handle;     // the account name typed so far
    std::string picked = "N01";  // the starter chosen on the first-meeting card

    // ---- widgets of the current login card (valid only for the tree that drew them) ----
    kit::TextField* handle = nullptr;
    kit::TextField* secret = nullptr;
    kit::Label* hint = nullptr;
    kit::Button* submit_button = nullptr;

    // ---- the login card ----
    void draw_login(MainScreen& host);
    kit::TextField* field(MainScreen& host, kit::Widget* panel, const std::string& text,
                          const std::string& placeholder, float y, bool masked);
    void select_tab(MainScreen& host, bool create);
    void toggle_eye();
    // Shows a status text and makes the submit button usable again; nothing when no card is drawn.
    void status(const std::string& text);
    void submit();
    // Escape on the login card: back to the local trial (asking first when a sign-in is stored);
    // true when the key was used.
    bool escape(MainScreen& host);
    // The questions asked before signing out.
    static Confirmation sign_out_question(Velmora& v);
    static Confirmation trial_question(Velmora& v);

    // ---- the first meeting ----
    void draw_intro(MainScreen& host);
    void choose(MainScreen& host, const std::string& id);
    void perform(const std::string& op, const json& args = json::object());

    // ---- the home page's journey button ----
    void journey(MainScreen& host, bool wild);

    // Whether a card of the current tree is on screen (the widgets above may be used).
    bool card_shown() const;

    // The texts of the account-name and password checks, in the order they are made.
    static std::string check_form(const std::string& handle_text, const std::string& password);

private:
    std::string submit_text() const;
    void step_choose(MainScreen& host, kit::Widget* card);
    void step_meal(MainScreen& host, kit::Widget* card);
    void step_gift(MainScreen& host, kit::Widget* card);

    MainScreen& host_;
    std::uint64_t card_build_ = 0;  // the rebuild that drew the login card's widgets
    bool card_drawn_ = false;
    // Between submit() and the outcome: a rebuild meanwhile keeps the button waiting.
    bool submitting_ = false;
};

}  // namespace velmora
