#include "ui/sheets/album.hpp"

#include <algorithm>

#include "game/velmora.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

// The photo over its caption, the pager under both; the note for a photo kept on another device
// sits where the photo would.
constexpr float BODY_W = SheetParts::BODY_W;
constexpr float PICTURE_H = 326, NOTE_H = 36, CAPTION_GAP = 12, CAPTION_H = 34, PAGER_Y = 391;

}  // namespace

std::string photo_caption(const Velmora& v, const json& record) {
    const std::string species = as_text(get(record, "species"));
    return as_text(get(record, "region")) + "  ·  " +
           as_text(get(v.rules.species_record(species), "chinese_name"), species);
}

void AlbumSheet::draw(const SheetContext& c, kit::Widget* body) {
    const json& photos = get(c.velmora.state(), "photos");
    if (!photos.is_array() || photos.empty()) return;
    const int count = int(photos.size());
    page = std::clamp(page, 0, count - 1);
    const json& record = photos[std::size_t(page)];

    if (auto texture = c.sheets.photo_texture(record)) {
        style::picture(body, kit::TextureRef(texture), {0, 0, BODY_W, PICTURE_H});
    } else {
        style::label(body, "影像记录已同步，原图保存在拍摄设备。",
                     {0, (PICTURE_H - NOTE_H) / 2, BODY_W, NOTE_H}, style::text::empty);
    }
    style::label(body, photo_caption(c.velmora, record), {0, PICTURE_H + CAPTION_GAP, BODY_W, CAPTION_H},
                 style::text::name.sized(19).centred());
    // One page per photo: the pager counts pages of five, so it is given five entries a photo.
    c.parts.pager(body, page, count * SheetParts::PAGE, PAGER_Y);
}

}  // namespace velmora
