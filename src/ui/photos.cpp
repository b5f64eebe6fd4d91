// The focus view (the scene over the whole frame with its floating buttons) and photo capture: the
// drawn window is cropped to the scene after the next frame, the "photo" action records it, and the
// picture is kept on the device as a JPEG under a name the journal and the album can recompute.
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "game/habitat.hpp"
#include "game/velmora.hpp"
#include "platform/utf8_path.hpp"
#include "ui/home.hpp"
#include "ui/main.hpp"
#include "ui/style.hpp"

namespace velmora::pages {

using protocol::Op;

namespace {

namespace fs = std::filesystem;

// A record's text as part of a file name. Online the records come from the server, so a uid or
// species such as "../x" must not lead the file out of the photos directory. Real uids (hex digits)
// and species ids (letters and digits) pass unchanged, so writer and readers still agree.
std::string file_part(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!plain) c = '_';
    }
    return out;
}

// Keeps the cropped picture once the "photo" action has been recorded.
void keep_photo(MainScreen& host, const kit::Image& picture) {
    Velmora& v = host.velmora;
    const json& photos = get(v.state(), "photos");
    if (!photos.is_array() || photos.empty()) return;
    const std::string dir = v.photos_dir();
    std::error_code ec;
    fs::create_directories(utf8_path(dir), ec);
    const std::string file = dir + "/" + photo_name(v, photos[0]);
    const bool written = !ec && picture.save_jpeg(file, PHOTO_QUALITY);
    host.message(written ? "照片已收入生活手账" : "观察已记入手账，照片文件未能保存");
}

}  // namespace

// The focus view's glass controls: back at the top left, zoom out and in at the top right, the camera
// at the bottom right, all the same distance from the frame's edges.
constexpr float EDGE_X = 24, EDGE_Y = 22, CONTROL = 44, ZOOM_GAP = 10, WIDE_W = 108;

void draw_focus(MainScreen& host) {
    MainScreen* h = &host;
    const float w = host.width_ui;
    host.place_habitat(host.frame, 0, 0, w, FRAME_HEIGHT);
    // Always watching here, even with the editor on: the full scene is for looking.
    if (Habitat* hv = view(host)) hv->configure(host.view_state().tab == "自然", scene_sid(host), HabitatMode::Watch);

    style::button(
        host.frame, "返回", "back", {EDGE_X, EDGE_Y, WIDE_W, CONTROL}, [h] { h->toggle_focus(); },
        style::ButtonKind::Glass);
    style::button(
        host.frame, "", "minus", {w - EDGE_X - CONTROL - ZOOM_GAP - CONTROL, EDGE_Y, CONTROL, CONTROL},
        [h] { zoom_by(*h, -ZOOM_STEP); }, style::ButtonKind::Glass);
    style::button(
        host.frame, "", "plus", {w - EDGE_X - CONTROL, EDGE_Y, CONTROL, CONTROL},
        [h] { zoom_by(*h, ZOOM_STEP); }, style::ButtonKind::Glass);
    style::button(
        host.frame, "留影", "camera", {w - EDGE_X - WIDE_W, FRAME_HEIGHT - EDGE_Y - CONTROL, WIDE_W, CONTROL},
        [h] { snap_photo(*h); }, style::ButtonKind::Glass);
}

void zoom_by(MainScreen& host, double delta) {
    if (Habitat* h = view(host)) h->set_zoom(h->zoom() + delta);
}

std::uint32_t name_hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::string photo_name(const Velmora& v, const json& record) {
    const bool online = v.mode() == Velmora::Mode::Online;
    const std::string owner = online ? std::to_string(name_hash(v.account)) : "local";
    std::string uid = as_text(get(record, "uid"));
    if (uid.empty()) uid = std::to_string(as_int(get(record, "at")));
    return owner + "_" + file_part(uid) + "_" + file_part(as_text(get(record, "species"))) + ".jpg";
}

kit::Rect crop_rect(const kit::Rect& rect, kit::Vec2 window, kit::Vec2 image) {
    if (window.x <= 0 || window.y <= 0 || image.x <= 0 || image.y <= 0) return {};
    const float sx = image.x / window.x, sy = image.y / window.y;
    const kit::Rect scaled{rect.x * sx, rect.y * sy, rect.w * sx, rect.h * sy};
    const kit::Rect cut = scaled.intersect({0, 0, image.x, image.y});
    // Whole pixels: edges to the nearest pixel boundary, so a scene that fills the window keeps
    // every pixel of it.
    const float x0 = std::round(cut.x), y0 = std::round(cut.y);
    const float x1 = std::round(cut.right()), y1 = std::round(cut.bottom());
    if (!(x1 - x0 >= 1 && y1 - y0 >= 1)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void snap_photo(MainScreen& host) {
    Velmora& v = host.velmora;
    if (host.view_state().tab == "龟房" && as_text(get(v.state(), "active")).empty()) {
        host.message("领养伙伴后就可以为它拍照");
        return;
    }
    if (!host.habitat_attached() || !host.habitat->visible_in_tree()) return;
    // What is photographed is what is on screen now: the scene's place, its species and its spot.
    const kit::Rect rect = host.habitat->window_rect();
    const std::string id = scene_sid(host);
    const std::string place = host.view_state().tab == "龟房" ? std::string("龟房") : region_name(v);
    MainScreen* h = &host;
    host.device.capture_next_frame(host.guarded([h, rect, id, place](std::optional<kit::Image> image) {
        if (!image || image->empty()) return;
        const kit::Rect r = crop_rect(rect, h->ui.window_size(), {float(image->width), float(image->height)});
        if (r.w <= 0 || r.h <= 0) return;
        auto picture = std::make_shared<kit::Image>(image->crop(int(r.x), int(r.y), int(r.w), int(r.h)));
        h->velmora.action(Op::Photo, json{{"id", id}, {"place", place}}, false, h->guarded([h, picture](const json& reply) {
            // A refusal online has been shown by the session; locally there is nothing to keep.
            if (is_true(get(reply, "ok"))) keep_photo(*h, *picture);
        }));
    }));
}

}  // namespace velmora::pages
