#include "ui/sheets/album.hpp"

#include <algorithm>

#include "game/velmora.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

std::string photo_caption(const Velmora& v, const json& record) {
    const std::string species = as_text(get(record, "species"));
    return as_text(get(record, "region")) + "  ·  " +
           as_text(get(v.rules.species_record(species), "chinese_name"), species);
}

void AlbumSheet::draw(const SheetContext& c, kit::Widget* body) {
    constexpr float BODY_W = SheetParts::BODY_W;
    const json& photos = get(c.velmora.state, "photos");
    if (!photos.is_array() || photos.empty()) return;
    const int count = int(photos.size());
    page = std::clamp(page, 0, count - 1);
    const json& record = photos[std::size_t(page)];

    constexpr float PICTURE_H = 326;
    if (auto texture = c.sheets.photo_texture(record)) {
        style::picture(body, kit::TextureRef(texture), 0, 0, BODY_W, PICTURE_H);
    } else {
        style::label(body, "影像记录已同步，原图保存在拍摄设备。", 0, PICTURE_H / 2 - 18, BODY_W, 36, 17,
                     style::MUTED, false, style::Align::Centre);
    }
    style::label(body, photo_caption(c.velmora, record), 0, PICTURE_H + 12, BODY_W, 34, 19, style::INK, true,
                 style::Align::Centre);
    // One page per photo: the pager counts pages of five, so it is given five entries a photo.
    c.parts.pager(body, page, count * SheetParts::PAGE, 391);
}

}  // namespace velmora
