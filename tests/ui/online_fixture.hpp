// The sheets fixture over a scripted game server: every request is kept until the test answers
// it (or an automatic answer applies), so a test can hold replies back, reorder them or let them
// fail. Shared by the online sheet tests and the weight board tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sheets_fixture.hpp"
#include "ui_fakes.hpp"

namespace velmora::sheets_test {

// The sheets over a session whose server is a scripted one, drawn into a windowless tree whose
// platform keeps the clipboard; `sign_in` makes the session online.
class OnlineSheets : public SheetScreen {
protected:
    std::shared_ptr<ScriptedServer> server = std::make_shared<ScriptedServer>();
    // What the session talks to: the scripted server unless a test sets another before start().
    std::shared_ptr<Transport> transport;
    std::string endpoint = ENDPOINT;

    void SetUp() override { start(); }
    void start() {
        launch(transport ? transport : server, {1920, 1080}, endpoint);
        frame();
    }

    // Signs in as `handle`; the server answers with a fresh state changed by `edit`.
    void sign_in(const std::string& handle = "alice", const std::function<void(json&)>& edit = {}) {
        json st = session->rules.fresh(clock->system);
        if (edit) edit(st);
        session->login(handle, "password1", false);
        ASSERT_TRUE(server->answer("/account/login", json{{"ok", true},
                                                          {"token", "tok-" + handle},
                                                          {"handle", handle},
                                                          {"state", st},
                                                          {"now", clock->system}}));
        frame();
        ASSERT_EQ(session->mode(), Velmora::Mode::Online);
    }

    // Buttons anywhere in the tree, the page beneath the sheet first.
    kit::Button* button(const std::string& text) {
        for (kit::Widget* w : with_text(text))
            if (auto* b = dynamic_cast<kit::Button*>(w)) return b;
        return nullptr;
    }
    std::vector<kit::Button*> buttons(const std::string& text) {
        std::vector<kit::Button*> out;
        for (kit::Widget* w : with_text(text))
            if (auto* b = dynamic_cast<kit::Button*>(w)) out.push_back(b);
        return out;
    }
    // Buttons inside the open sheet's body that show only this icon.
    std::vector<kit::Button*> icon_buttons(const std::string& icon, kit::Widget* under = nullptr) {
        std::vector<kit::Button*> out;
        kit::Widget* root = under ? under : main->built.modal_body;
        if (!root) return out;
        walk(*root, [&](kit::Widget& w) {
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->icon_id == icon && b->label.empty()) out.push_back(b);
        });
        return out;
    }
    template <class W>
    std::vector<W*> all_of(kit::Widget* under = nullptr) {
        std::vector<W*> out;
        kit::Widget* root = under ? under : main->built.modal_body;
        if (!root) return out;
        walk(*root, [&](kit::Widget& w) {
            if (auto* t = dynamic_cast<W*>(&w)) out.push_back(t);
        });
        return out;
    }
    void press(const std::string& text) {
        kit::Button* b = button(text);
        ASSERT_NE(b, nullptr) << "no button \"" << text << "\"";
        tap(b);
    }
    // Types into a text field as a player does: focus, select what is there, type.
    void type_into(kit::TextField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        ui.focus(field);
        field->select_all();
        field->insert(text);
    }
    // Answers a waiting request and runs the frame in which its reply is handled.
    void reply(const std::string& path, const json& body) {
        ASSERT_TRUE(server->answer(path, body)) << "nothing waits for " << path;
        frame();
    }
};

}  // namespace velmora::sheets_test
