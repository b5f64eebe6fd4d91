#include "ui/sheets/visit.hpp"

#include <cstdio>

#include "game/decor_pose.hpp"
#include "game/rules/decor_roles.hpp"
#include "game/velmora.hpp"
#include "platform/transport.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Route;

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
// The room's scene across the top with the owner's turtle in it; under it the owner's name over the
// habitat at the left, and the share, like and star buttons at the right.
constexpr float ROOM_W = 825, ROOM_H = 321;
constexpr style::Rect TURTLE{317, 149, 181, 97};
constexpr float NAME_W = 420, OWNER_GAP = 14, OWNER_H = 34, HABITAT_GAP = 50, HABITAT_H = 26;
constexpr float BUTTONS_GAP = 22, BUTTON_H = 44, SHARE_W = 124, LIKE_W = 104, STAR_W = 146;
constexpr float SHARE_X = BODY_W - 394, LIKE_X = BODY_W - 260, STAR_X = BODY_W - STAR_W;

// A habitat type's display name and background art, from the catalog's [name, art] pair.
std::string habitat_name(const Velmora& v, const std::string& id) {
    const json& entry = get(get(v.rules.catalog, "habitats"), id);
    return entry.is_array() && !entry.empty() ? as_text(entry[0], id) : id;
}
std::string habitat_art(const Velmora& v, const std::string& id) {
    const json& entry = get(get(v.rules.catalog, "habitats"), id);
    return entry.is_array() && entry.size() > 1 ? as_text(entry[1]) : std::string();
}

kit::Affine to_kit(const velmora::Affine& t) {
    return {float(t.x.x), float(t.x.y), float(t.y.x), float(t.y.y), float(t.origin.x), float(t.origin.y)};
}

}  // namespace

void VisitSheet::open(const SheetContext& c, const std::string& handle) {
    Sheets* sheets = &c.sheets;
    MainScreen* h = &c.host;
    // One path segment whatever the handle holds: "/", "?" or ".." cannot reach another route.
    c.velmora.request(protocol::visit_path(encode_path_segment(handle)), json::object(), Velmora::Method::GET,
                      sheets->guarded([sheets, h](const json& reply) {
                          if (!is_true(get(reply, "ok"))) {
                              const std::string text = as_text(get(reply, "message"));
                              h->message(text.empty() ? std::string("这间龟房暂未开放") : text);
                              return;
                          }
                          sheets->sheet<VisitSheet>().room = reply;
                          h->open_sheet(ID);
                      }));
}

void VisitSheet::draw(const SheetContext& c, kit::Widget* body) {
    if (!room.is_object() || room.empty()) return;
    Velmora& v = c.velmora;
    const json& shown = get(room, "room");
    const std::string habitat = as_text(get(shown, "habitat"));
    const float x = (BODY_W - ROOM_W) / 2;

    kit::Panel* scene = style::panel(body, {x, 0, ROOM_W, ROOM_H}, style::MINT, 12);
    scene->clip = true;
    scene->clip_radius = 12;
    const std::string art = habitat_art(v, habitat);
    if (!art.empty()) {
        kit::Picture* back =
            style::picture(scene, kit::TextureRef("assets/art/" + art + ".webp"), {0, 0, ROOM_W, ROOM_H});
        back->fit = kit::Fit::Cover;
    }

    // The decor stands where its owner put it, projected into this picture as the habitat view
    // would project it into a scene of the same size; nothing sways here.
    struct Sprite {
        std::shared_ptr<kit::Texture> texture;
        kit::Affine transform;
    };
    std::vector<Sprite> sprites;
    kit::TextureCache& textures = c.host.ui.textures();
    const json& pieces = get(shown, "pieces");
    if (pieces.is_array())
        for (const json& q : pieces) {
            if (!q.is_object()) continue;
            const std::string item = as_text(get(q, "item"));
            auto texture =
                textures.get("assets/art/decor/" + artwork(item, as_text(get(q, "art"))) + ".webp");
            if (!texture || texture->width() <= 0 || texture->height() <= 0) continue;
            const velmora::Vec2 size{double(texture->width()), double(texture->height())};
            const velmora::Vec2 at{as_real(get(q, "x")), as_real(get(q, "y"))};
            sprites.push_back({texture, to_kit(pose::project(q, size, {ROOM_W, ROOM_H}, at))});
        }
    auto canvas = std::make_unique<kit::Canvas>();
    canvas->on_redraw = [sprites](kit::Canvas& drawn) {
        for (const Sprite& s : sprites) {
            drawn.set_transform(s.transform);
            drawn.texture(s.texture);
        }
    };
    style::at(scene, std::move(canvas), {0, 0, ROOM_W, ROOM_H});

    const json& species = v.rules.species_record(as_text(get(shown, "species")));
    if (species.is_object()) style::picture(scene, kit::TextureRef(as_text(get(species, "art"))), TURTLE);

    const std::string handle = as_text(get(room, "handle"));
    style::label(body, handle + " 的龟房", {x, ROOM_H + OWNER_GAP, NAME_W, OWNER_H}, style::text::heading);
    style::label(body, habitat_name(v, habitat), {x, ROOM_H + HABITAT_GAP, NAME_W, HABITAT_H},
                 style::text::key);

    const float buttons_y = ROOM_H + BUTTONS_GAP;
    MainScreen* h = &c.host;
    Sheets* sheets = &c.sheets;
    // Sharing copies the owner's handle, which another player types into the friends tab.
    style::button(
        body, "分享账号", "users", {SHARE_X, buttons_y, SHARE_W, BUTTON_H},
        [h, handle] {
            h->ui.platform().set_clipboard(handle);
            h->message("已复制展主账号");
        },
        style::ButtonKind::Outlined);
    style::button(
        body, "赞赏", "leaf", {LIKE_X, buttons_y, LIKE_W, BUTTON_H},
        [sheets, handle] {
            sheets->remote_post(Route::CommunityLike, json{{"handle", handle}}, Route::Community);
        },
        style::ButtonKind::Outlined);
    style::button(
        body, "收藏造景", "heart", {STAR_X, buttons_y, STAR_W, BUTTON_H},
        [sheets, handle] {
            sheets->remote_post(Route::CommunityStar, json{{"handle", handle}}, Route::Community);
        },
        style::ButtonKind::Primary);
}

}  // namespace velmora
