#include "ui/sheets/sheets.hpp"

#include <filesystem>
#include <system_error>

#include "game/velmora.hpp"
#include "platform/utf8_path.hpp"
#include "ui/home.hpp"
#include "ui/main.hpp"
#include "ui/sheets/journal_page.hpp"
#include "ui/sheets/registry.hpp"
#include "ui/style.hpp"
#include "ui/weight_board.hpp"

namespace velmora {

namespace {

namespace fs = std::filesystem;

const kit::Color VEIL = kit::Color::hex("#17392f99");  // dark green at 60 %
const kit::Color ACCENT = kit::Color::hex("#a49269");

// The dialog, centred across the frame; its caption row, the title under it, the close button at
// the top right and the rule over the body.
constexpr float DIALOG_W = 878, DIALOG_H = 569, DIALOG_TOP = 70;
constexpr float BODY_X = 24, BODY_Y = 112;
constexpr float STROKE_X = 28, STROKE_Y = 35, STROKE_W = 18, STROKE_H = 2;
constexpr style::Rect CAPTION{54, 26, 500, 20};
constexpr style::Rect TITLE{28, 46, 700, 44};
constexpr float CLOSE = 44, CLOSE_TOP = 26, CLOSE_MARGIN = 28;
constexpr float RULE_Y = 102;

}  // namespace

Sheets::Sheets(MainScreen& host) : host_(host), parts_(host), journal_(std::make_unique<JournalPage>()) {}

Sheets::~Sheets() = default;

Velmora& Sheets::velmora() const {
    return host_.velmora;
}

std::string Sheets::caption(SheetId id) { return sheet_entry(id).caption; }

std::string Sheets::title(SheetId id) { return sheet_entry(id).title; }

Sheet& Sheets::find(SheetId id) {
    if (auto it = live_.find(id); it != live_.end()) return *it->second;
    return *live_.emplace(id, sheet_entry(id).make()).first->second;
}

WeightBoard& Sheets::board() {
    return sheet<WeightBoard>();
}

void Sheets::opening(SheetId id) { find(id).on_open(context()); }

void Sheets::draw(SheetId id) {
    MainScreen& h = host_;
    if (!h.frame) return;

    // The veil and the dialog take the pointer and do nothing with it: the page beneath is out of
    // reach while a sheet is open, and a tap beside the dialog does not close it.
    kit::Panel* veil = style::panel(h.frame, {0, 0, h.width_ui, FRAME_HEIGHT}, VEIL);
    veil->pointer = kit::PointerMode::Take;
    h.built.overlay = veil;

    kit::Panel* dialog = style::panel(h.frame, {(h.width_ui - DIALOG_W) / 2, DIALOG_TOP, DIALOG_W, DIALOG_H},
                                      style::WHITE, 18, style::EDGE);
    dialog->pointer = kit::PointerMode::Take;
    h.built.dialog = dialog;

    style::line(dialog, STROKE_X, STROKE_Y, STROKE_W, STROKE_H, ACCENT);
    style::label(dialog, caption(id), CAPTION, style::text::caption.sized(12));
    style::label(dialog, title(id), TITLE, style::text::name.sized(30));
    MainScreen* hp = &h;
    style::button(
        dialog, "", "close", {DIALOG_W - CLOSE_MARGIN - CLOSE, CLOSE_TOP, CLOSE, CLOSE},
        [hp] { hp->close_sheet(); }, style::ButtonKind::Outlined);
    style::line(dialog, BODY_X, RULE_Y, SheetParts::BODY_W);
    kit::Widget* body = style::area(dialog, {BODY_X, BODY_Y, SheetParts::BODY_W, SheetParts::BODY_H});
    h.built.modal_body = body;

    Sheet& sheet = find(id);
    sheet.record(context());
    sheet.draw(context(), body);
}

// ---- server link ------------------------------------------------------------------------------

void Sheets::fetch_data(protocol::Route route, std::function<void()> done) {
    MainScreen* h = &host_;
    const std::string path = protocol::path(route);
    // The players' market is read cheapest first, so a seller's flood of dear listings cannot push
    // the fair ones out of the page the server sends; the reply is kept under the route's own path.
    const std::string query = route == protocol::Route::Market ? "?sort=price" : "";
    velmora().request(path + query, json::object(), Velmora::Method::GET,
                      guarded([this, h, path, done = std::move(done)](const json& reply) {
                          if (!is_true(get(reply, "ok"))) {
                              // The last data stays on screen; only the toast tells of the failure.
                              const std::string text = as_text(get(reply, "message"));
                              h->message(text.empty() ? std::string("读取失败") : text);
                          } else {
                              network_data[path] = reply;
                              // Stored whatever is open, but only these sheets show it.
                              if (h->view_state().opened == SheetId::Community || h->view_state().opened == SheetId::Market)
                                  h->schedule();
                          }
                          if (done) done();
                      }));
}

void Sheets::remote_post(protocol::Route route, const json& body, std::optional<protocol::Route> refresh,
                         std::function<void(const json&)> done) {
    MainScreen* h = &host_;
    velmora().mutate(protocol::path(route), body, true, guarded([this, h, refresh, done = std::move(done)](const json& reply) {
                         if (is_true(get(reply, "ok")) && refresh) {
                             fetch_data(*refresh, [h, reply, done] {
                                 h->schedule();
                                 if (done) done(reply);
                             });
                             return;
                         }
                         h->schedule();
                         if (done) done(reply);
                     }));
}

// ---- photographs ------------------------------------------------------------------------------

std::shared_ptr<kit::Texture> Sheets::photo_texture(const json& record) {
    const std::string path = velmora().photos_dir() + "/" + pages::photo_name(velmora(), record);
    std::error_code ec;
    if (!fs::exists(utf8_path(path), ec)) return nullptr;
    if (path != photo_cache_.path) {
        std::optional<kit::Image> image = kit::Image::load(path);
        if (!image || image->empty()) return nullptr;
        photo_cache_.texture = kit::Texture::from_image(*image);
        photo_cache_.path = path;
    }
    return photo_cache_.texture;
}

}  // namespace velmora
