// Renders the habitat view offscreen into PNG files, to look at: a furnished tank with the turtle
// visiting a piece, the same tank at night and with its light off, the decor editor with a selected piece, the turtle going into the cave, and the nature
// world with the explorer at a site (and on the lotus pond's bank).
//
//   habitat_snapshot <output dir> [packaged folder with assets/]   (SDL_VIDEODRIVER=offscreen)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <numbers>

#include "support/stand_in_art.hpp"
#include "game/shaders/swimmer.hpp"
#include "game/shaders/water.hpp"
#include "habitat_fixture.hpp"
#include "kit/window.hpp"

using namespace velmora;

namespace {

void run(kit::Window& window, double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) window.ui().update(1.0 / 60);
}

bool shoot(kit::Window& window, const std::string& path) {
    window.render();
    auto img = window.read_pixels();
    if (!img || !img->save_png(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

void furnish(fakes::FakeSession& s) {
    s.piece("stone3", "rock", 0.24, 0.62);
    s.piece("plant3", "plant", 0.66, 0.5, 0, 120);
    s.piece("wood3", "wood", 0.72, 0.75, 30);
    s.piece("stone4", "rock", 0.42, 0.44, 330);
    s.piece("plant0", "plant", 0.52, 0.8, 0, 90);
    s.piece("wood0", "wood", 0.2, 0.82, 300, 80);
    s.piece("stone0", "rock", 0.86, 0.58, 0, 70);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(out);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    kit::WindowOptions o;
    o.width = 1280, o.height = 720;
    o.hidden = true;
    o.vsync = false;
    if (argc > 2) o.asset_root = argv[2];
    std::string why;
    auto window = kit::Window::open(o, &why);
    if (!window) {
        std::fprintf(stderr, "no GL window: %s\n", why.c_str());
        return 2;
    }
    std::printf("%s\n", window->renderer().describe().c_str());

    fakes::FakeSession session(VELMORA_SOURCE_DIR "/data");
    session.adopt("N01");
    furnish(session);
    session.game_time += 6 * 3600;  // midday at UTC+8

    auto owned = std::make_unique<Habitat>(session, window->textures(), seeded_random(7), &art::STAND_INS);
    Habitat& view = *static_cast<Habitat*>(window->ui().root().attach(std::move(owned)));
    view.set_rect(0, 0, 1280, 720);
    view.configure(false, "N01", HabitatMode::Watch);
    run(*window, 1.0);
    // Send the turtle onto the basking stone and let it climb.
    view.scene().trail.visit(session.decor()[0]);
    run(*window, 7.0);
    bool ok = shoot(*window, out + "/habitat_tank.png");

    view.tap({0.6, 0.62});
    run(*window, 0.6);
    view.feed();
    run(*window, 1.2);
    ok &= shoot(*window, out + "/habitat_feed.png");

    session.game_time += 10 * 3600;  // 20:00 at UTC+8
    view.configure(false, "N01", HabitatMode::Watch);
    run(*window, 0.5);
    ok &= shoot(*window, out + "/habitat_night.png");

    // Midday with the tank light off: the evening look, on every layer alike.
    session.game_time -= 10 * 3600;
    Rules::environment(session.game)["light"] = false;
    view.configure(false, "N01", HabitatMode::Watch);
    run(*window, 0.5);
    ok &= shoot(*window, out + "/habitat_light_off.png");
    Rules::environment(session.game)["light"] = true;
    session.game_time += 10 * 3600;

    session.game_time -= 10 * 3600;
    view.scene().selected = 1;
    view.configure(false, "N01", HabitatMode::Edit);
    view.scene().selected = 1;
    view.preview_size(150);
    run(*window, 0.2);
    ok &= shoot(*window, out + "/habitat_edit.png");
    view.end_preview();

    // The turtle going into the cave: behind its rock, its wake hidden with it.
    view.scene().selected = -1;
    view.configure(false, "N01", HabitatMode::Watch);
    view.scene().trail.visit(session.decor()[3]);
    for (int k = 0; k < 3; ++k) {
        run(*window, 2.0);
        ok &= shoot(*window, out + "/habitat_shelter" + std::to_string(k) + ".png");
        std::printf("  phase %s, sheltered %.2f\n", view.scene().trail.phase.c_str(), view.scene().sheltered);
    }

    session.game["region"] = 2;
    view.configure(true, "N04", HabitatMode::Watch);
    view.approach("observe");
    run(*window, 2.0);
    ok &= shoot(*window, out + "/habitat_nature.png");
    // The lotus pond: the explorer works a site out on the water from the bank above it.
    session.game["region"] = 0;
    view.configure(true, "N01", HabitatMode::Watch);
    view.approach("gather");
    run(*window, 2.0);
    ok &= shoot(*window, out + "/habitat_lotus.png");
    // A sheet of strokes: the stand-in turtle through one limb cycle, paddling and with flippers,
    // then under water and basking.
    window->ui().root().clear_children();
    auto* sheet = window->ui().root().add<kit::Panel>(kit::BoxStyle{kit::Color::hex("#6f9a8c")});
    sheet->set_rect(0, 0, 1280, 720);
    auto sheet_of = [&](const std::string& id) {
        std::string base = window->textures().resolve("assets/art/species/" + id);
        auto picture = kit::Image::load(base + ".webp");
        if (!picture) picture = art::stand_in_species(id);
        auto mask = kit::Image::load(base + ".parts.webp");
        return kit::Texture::from_image(swimmer_sheet(*picture, mask ? *mask : art::parts_mask(*picture)));
    };
    auto tex = sheet_of("R06"), paddler = sheet_of("N01");
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            auto* pic = sheet->add<kit::Picture>(row == 1 ? tex : paddler);
            pic->fit = kit::Fit::Stretch;
            pic->set_rect(float(col * 320), float(row * 240), 320, 240);
            pic->material = std::make_shared<kit::Material>(shaders::swimmer());
            for (const char* name : {"variation", "side_neck", "reach", "land", "immersion"}) pic->material->set(name, 0.f);
            pic->material->set("flipper", row == 1 ? 1.f : 0.f);
            pic->material->set("phase", float(col * std::numbers::pi / 2));
            pic->material->set("stroke", row == 2 ? 0.3f : 1.f);
            if (row == 2) pic->material->set(col < 2 ? "immersion" : "land", col % 2 ? 0.95f : 0.5f);
            if (row == 2 && col == 1) pic->material->set("reach", 1.f);
        }
    ok &= shoot(*window, out + "/habitat_strokes.png");
    // Every background through the water shader, by day and (right half of each row) by night.
    window->ui().root().clear_children();
    auto* bgs = window->ui().root().add<kit::Panel>(kit::BoxStyle{kit::Color::hex("#000000")});
    bgs->set_rect(0, 0, 1280, 720);
    const char* arts[] = {"room", "mud", "stream", "wetland", "tropical", "estuary", "ravine", "deep",
                          "lotus", "stream_wild", "wild", "estuary_wild", "ravine_wild", "river_wild", "room", "deep"};
    for (int k = 0; k < 16; ++k) {
        auto* pic = bgs->add<kit::Picture>(window->textures().get(std::string("assets/art/") + arts[k] + ".webp"));
        if (!pic->texture) pic->texture = kit::Texture::from_image(art::stand_in_background(arts[k]));
        pic->fit = kit::Fit::Cover;
        pic->set_rect(float((k % 4) * 320), float((k / 4) * 180), 318, 178);
        pic->material = std::make_shared<kit::Material>(shaders::water());
        pic->material->set("season_tint", kit::Color{1, 1, 1, 1});
        pic->material->set("evening", k >= 14 ? 1.f : 0.f);
        pic->material->set("motion", 1.f);
        pic->material->set("u_time", 3.f);
    }
    ok &= shoot(*window, out + "/habitat_waters.png");
    for (const auto& e : window->renderer().errors()) std::fprintf(stderr, "shader: %s\n", e.c_str());
    return ok && window->renderer().errors().empty() ? 0 : 1;
}
