// A local trial session on fakes, a widget tree without a window, and the main screen over them,
// for the tests of the home page, the editor, the photos and the field guide.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/habitat.hpp"
#include "support/session_probe.hpp"
#include "game/velmora.hpp"
#include "ui/home.hpp"
#include "ui/main.hpp"
#include "ui/style.hpp"
#include "ui_fakes.hpp"

namespace velmora::testing_pages {

using namespace ui_test;

class Pages : public ScreenTest {
protected:
    // What the session talks to: a server that never answers, unless a test sets another first.
    std::shared_ptr<Transport> transport;

    void start(kit::Vec2 window = {1920, 1080}) {
        device.hold_captures = true;
        launch(transport ? transport : std::make_shared<SilentTransport>(), window);
        rebuild();
    }

    // Runs the end of the frame (the rebuild any change asked for) and builds the current page.
    void rebuild() {
        device.end_frame();
        main->build();
    }

    json& state() { return test_state(*session); }
    Habitat* habitat() { return pages::view(*main); }

    // Adopts a starter the way a player does and shows the result.
    void adopt(const std::string& id = "N01") {
        pages::adopt(*main, id);
        rebuild();
    }

    std::vector<kit::Widget*> with_text(const std::string& text) {
        std::vector<kit::Widget*> out;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            if (w.text() == text) out.push_back(&w);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return out;
    }
    bool shows(const std::string& text) { return !with_text(text).empty(); }
    kit::Button* button(const std::string& text) {
        for (kit::Widget* w : with_text(text))
            if (auto* b = dynamic_cast<kit::Button*>(w)) return b;
        return nullptr;
    }
    std::vector<kit::Button*> icon_buttons(const std::string& icon) {
        std::vector<kit::Button*> out;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->icon_id == icon) out.push_back(b);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return out;
    }
    kit::Button* icon_button(const std::string& icon) {
        auto all = icon_buttons(icon);
        return all.empty() ? nullptr : all.front();
    }
    kit::Button* focus_button() {
        for (kit::Button* b : icon_buttons("expand"))
            if (b->tooltip == "沉浸观察") return b;
        return nullptr;
    }
    // Presses a button the way the pointer does.
    void tap(kit::Widget* w) {
        ASSERT_NE(w, nullptr);
        click(w->window_rect().centre());
    }
    // A button's kind, read back from its look.
    static std::string kind(const kit::Button* b) {
        const kit::BoxStyle& normal = b->styles[std::size_t(kit::ButtonState::Normal)];
        using style::ButtonKind;
        const std::pair<const char*, ButtonKind> kinds[] = {
            {"primary", ButtonKind::Primary}, {"active", ButtonKind::Active}, {"outlined", ButtonKind::Outlined},
            {"glass", ButtonKind::Glass},     {"warm", ButtonKind::Warm},     {"plain", ButtonKind::Plain}};
        for (const auto& [name, k] : kinds) {
            style::Kind want = style::kind_of(k);
            if (normal.fill == want.fill && normal.border == want.border && b->text_color == want.text) return name;
        }
        return "custom";
    }
    // A widget's rectangle in design units of the frame.
    kit::Rect design_rect(const kit::Widget* w) {
        kit::Affine to_frame = main->frame->world_transform().inverse();
        kit::Rect r = w->window_rect();
        kit::Vec2 a = to_frame.apply(r.pos()), b = to_frame.apply({r.right(), r.bottom()});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    const json& tank() { return state()["tanks"][Rules::slot(state())]; }
    std::string toast() { return main->built.toast && main->built.toast->visible ? main->built.toast_text->text() : std::string(); }

    // ---- online play against a scripted server ----
    std::shared_ptr<ScriptedServer> server;
    json server_state;  // the account as the server keeps it

    // Starts signed in to an account holding a fresh state with the starter N01 adopted.
    void start_online() {
        serve();
        start();
        sign_in("alice");
    }
    // Puts the scripted server behind the session; before start().
    void serve() {
        server = std::make_shared<ScriptedServer>();
        transport = server;
    }
    // Signs a started session in to `handle` through the scripted server, the way the login card does.
    void sign_in(const std::string& handle) {
        ASSERT_NE(server, nullptr) << "sign_in() needs serve() before start()";
        server_state = session->rules.fresh(clock->system);
        session->rules.apply(server_state, "adopt", json{{"id", "N01"}}, clock->system);
        session->login(handle, "password1", false);
        server->answer([&](const json&) {
            return json{{"ok", true}, {"token", "tok"}, {"handle", handle},
                        {"state", server_state}, {"now", clock->system}};
        });
        frame();
        ASSERT_EQ(session->mode(), Velmora::Mode::Online);
    }
    // The server runs the oldest waiting action on its copy of the state, or answers `refusal`.
    void reply(std::optional<json> refusal = std::nullopt) {
        server->answer([&](const json& body) {
            if (refusal) return *refusal;
            json r = session->rules.apply(server_state, as_text(body["op"]), body["args"], clock->system);
            r["state"] = server_state;
            r["now"] = clock->system;
            return r;
        });
        frame();
    }
};

}  // namespace velmora::testing_pages
