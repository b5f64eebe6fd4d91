// A session for the habitat view without Velmora: the packaged rules, a state it owns, a game clock
// and a monotonic clock the test winds, the motion preference, the keys held, and the actions sent.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/habitat.hpp"
#include "support/stand_in_art.hpp"
#include "kit/widgets.hpp"
#include "game/rules_host/rules_host.hpp"

namespace velmora::fakes {

class FakeSession : public HabitatSession {
public:
    explicit FakeSession(const std::string& data_dir)
        : rules_(DataDir(data_dir), seeded_uniform(1), seeded_crypto(1)) {
        game = rules_.fresh(game_time);
    }

    const Rules& rules() const override { return rules_; }
    const json& state() const override { return game; }
    std::int64_t now() const override { return game_time; }
    bool motion() const override { return motion_on; }
    void action(const std::string& op, const json& args) override { actions.emplace_back(op, args); }
    std::int64_t ticks_ms() const override { return ticks; }
    Vec2 direction_keys() const override { return keys; }

    // Adopts a turtle of `species` into the current tank, the way the "adopt" op leaves the record.
    void adopt(const std::string& species, std::int64_t seed = 1234567) {
        json t = json::object();
        t["uuid"] = std::to_string(game_time) + "-" + std::to_string(seed);
        t["species"] = species;
        t["seed"] = seed;
        t["bold"] = 0.25 + double(seed % 53) / 100.0;
        t["explore"] = 0.3 + double(seed % 57) / 100.0;
        t["slot"] = Rules::slot(game);
        game["turtles"][species] = t;
        game["active"] = species;
    }
    json& decor() { return game["tanks"][Rules::slot(game)]; }
    json& piece(const std::string& item, const std::string& art, double x, double y, int angle = 0, int size = 100) {
        decor().push_back(json{{"item", item}, {"art", art}, {"x", x}, {"y", y}, {"angle", angle}, {"size_pct", size}});
        return decor().back();
    }

    json game;  // the game state record
    std::int64_t game_time = 1'700'000'000;  // 2023-11-14 22:13 UTC, 06:13 at UTC+8
    std::int64_t ticks = 100'000;
    bool motion_on = true;
    Vec2 keys;
    std::vector<std::pair<std::string, json>> actions;

private:
    Rules rules_;
};

// What the kit's Ui needs from a platform, doing nothing.
struct QuietPlatform : kit::Platform {
    void start_text_input(const kit::Rect&, kit::KeyboardType) override {}
    void stop_text_input() override {}
    void set_clipboard(const std::string&) override {}
    std::string clipboard() override { return {}; }
    void set_cursor(kit::Cursor) override {}
};

// The view on a 1000 × 600 window of a kit Ui without a GPU, with a turtle adopted, so that input
// arrives the way the window delivers it. Stand-in pictures replace the packaged art.
struct Scene {
    static constexpr float W = 1000, H = 600;
    FakeSession session{VELMORA_SOURCE_DIR "/data"};
    QuietPlatform platform;
    kit::Atlas atlas{512, 1};
    kit::TextEngine text{atlas};
    kit::TextureCache textures{"/nonexistent-packaged-folder"};
    kit::Ui ui{platform, text, atlas, textures};
    Habitat* view = nullptr;

    explicit Scene(const std::string& species = "N01") {
        ui.resize({W, H});
        session.adopt(species);
        view = static_cast<Habitat*>(ui.root().attach(std::make_unique<Habitat>(session, textures, seeded_random(11), &art::STAND_INS)));
        view->set_rect(0, 0, W, H);
    }
    kit::Vec2 at(Vec2 uv) const { return {float(uv.x * W), float(uv.y * H)}; }
    void press(Vec2 uv) { ui.pointer_down(at(uv)); }
    void move(Vec2 uv) { ui.pointer_move(at(uv)); }
    void release(Vec2 uv) { ui.pointer_up(at(uv)); }
    void finger(kit::TouchEvent::Phase phase, std::int64_t id, kit::Vec2 px) { ui.touch(phase, id, px); }
    // Frames of 1/60 s through the kit's update, as the window runs them.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) ui.update(1.0 / 60);
    }
    // Where a texture pixel of piece i lands in the scene, in scene fractions.
    Vec2 scene_of_texel(int i, Vec2 texel) const {
        const kit::Texture* tex = view->piece_texture(view->pieces()[std::size_t(i)]);
        Vec2 local = texel - Vec2{tex->width() / 2.0, tex->height() / 2.0};
        return view->piece_pose(i).apply(local) / Vec2{W, H};
    }
};

}  // namespace velmora::fakes
