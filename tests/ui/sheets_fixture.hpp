// A local-trial session on fakes, the main screen over a windowless widget tree, and the sheets
// object drawn into the main screen's frame as the player sees it. Shared by the sheet tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/velmora.hpp"
#include "support/session_probe.hpp"
#include "ui/main.hpp"
#include "ui/sheets/registry.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"
#include "ui_fakes.hpp"

namespace velmora::sheets_test {

using namespace ui_test;

// Visits every visible widget under `w`, `w` first, in drawing order.
inline void walk(kit::Widget& w, const std::function<void(kit::Widget&)>& visit) {
    if (!w.visible) return;
    visit(w);
    for (const auto& c : w.children()) walk(*c, visit);
}

// The main screen over a session on the fakes, with the sheets' ways in: open one, put a state
// behind it, find what it shows and tap it as a player does. The sheet fixtures grow from here.
class SheetScreen : public ScreenTest {
protected:
    Sheets& sheets() { return *main->sheets; }
    json& state() { return test_state(*session); }

    // Replaces the game state (a fresh one changed by `edit`) and rebuilds.
    void with_state(const std::function<void(json&)>& edit) {
        json s = session->rules.fresh(clock->system);
        edit(s);
        test_state(*session) = std::move(s);
        main->schedule();
        frame();
    }

    // A sheet by the title the player sees.
    void open(const std::string& name) {
        const std::optional<SheetId> id = sheet_titled(name);
        ASSERT_TRUE(id) << name << " is no sheet's title";
        main->open_sheet(*id);
        frame();
    }

    // The widgets whose own text is `text`, visible ones only, in drawing order.
    std::vector<kit::Widget*> with_text(const std::string& text, kit::Widget* under = nullptr) {
        std::vector<kit::Widget*> out;
        walk(under ? *under : ui.root(), [&](kit::Widget& w) {
            if (w.text() == text) out.push_back(&w);
        });
        return out;
    }
    bool shows(const std::string& text) { return !with_text(text).empty(); }
    // Every visible text inside the open sheet's body, in drawing order.
    std::vector<std::string> body_texts() {
        std::vector<std::string> out;
        if (!main->built.modal_body) return out;
        walk(*main->built.modal_body, [&](kit::Widget& w) {
            if (!w.text().empty()) out.push_back(w.text());
        });
        return out;
    }
    // A button's kind, read back from its look.
    static std::string kind(const kit::Button* b) {
        using style::ButtonKind;
        const std::pair<const char*, ButtonKind> kinds[] = {{"primary", ButtonKind::Primary},
                                                            {"active", ButtonKind::Active},
                                                            {"outlined", ButtonKind::Outlined},
                                                            {"plain", ButtonKind::Plain}};
        for (const auto& [name, k] : kinds) {
            style::Kind want = style::kind_of(k);
            if (b->styles[0].fill == want.fill && b->styles[0].border == want.border && b->text_color == want.text)
                return name;
        }
        return "other";
    }
    // A real tap at the widget's centre, through the widget tree, then one frame.
    void tap(kit::Widget* w) {
        ASSERT_NE(w, nullptr);
        tap_at(w->window_rect().centre());
    }
    void tap_at(kit::Vec2 c) {
        click(c);
        frame();
    }
};

// The sheets of a local trial, with no server to answer.
class SheetsTest : public SheetScreen {
protected:
    std::shared_ptr<SilentTransport> transport = std::make_shared<SilentTransport>();

    void SetUp() override {
        launch(transport);
        frame();
    }

    const json& catalog() { return session->rules.catalog; }
    std::size_t body_children() { return main->built.modal_body ? main->built.modal_body->children().size() : 0; }
    // Buttons of the open sheet when one is open (the page beneath has buttons of the same names).
    kit::Button* button(const std::string& text) {
        for (kit::Widget* w : with_text(text, main->built.dialog))
            if (auto* b = dynamic_cast<kit::Button*>(w)) return b;
        return nullptr;
    }
    std::vector<kit::Button*> buttons(const std::string& text) {
        std::vector<kit::Button*> out;
        for (kit::Widget* w : with_text(text, main->built.dialog))
            if (auto* b = dynamic_cast<kit::Button*>(w)) out.push_back(b);
        return out;
    }
    // Buttons inside the open sheet that show only this icon.
    std::vector<kit::Button*> icon_buttons(const std::string& icon) {
        std::vector<kit::Button*> out;
        if (!main->built.dialog) return out;
        walk(*main->built.dialog, [&](kit::Widget& w) {
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->icon_id == icon && b->label.empty()) out.push_back(b);
        });
        return out;
    }
    void press(const std::string& text) {
        kit::Button* b = button(text);
        ASSERT_NE(b, nullptr) << "no button \"" << text << "\"";
        tap(b);
    }
    // The widget's rectangle in the sheet body's units.
    kit::Rect in_body(kit::Widget* w) {
        const kit::Affine to_body = main->built.modal_body->world_transform().inverse();
        const kit::Rect r = w->window_rect();
        const kit::Vec2 a = to_body.apply(r.pos()), b = to_body.apply({r.right(), r.bottom()});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
};

}  // namespace velmora::sheets_test
