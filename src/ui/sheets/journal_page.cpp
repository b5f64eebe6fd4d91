#include "ui/sheets/journal_page.hpp"

#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/album.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/specimen_mat.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float PAGE_TOP = 151, PANEL_H = 493;
constexpr float MARGIN = 36, RIGHT_W = 320;
constexpr float ENTRY_TOP = 66, ENTRY_STEP = 79, DISC = 36;

}  // namespace

void JournalPage::draw(const SheetContext& c, kit::Widget* parent) {
    Velmora& v = c.velmora;
    const float width = c.host.width_ui;
    Sheets* sheets = &c.sheets;
    const json& journal = get(v.state, "journal");
    const int entries = journal.is_array() ? int(journal.size()) : 0;
    const int pages = std::max(1, (entries + PER_PAGE - 1) / PER_PAGE);
    page = std::clamp(page, 0, pages - 1);

    // Left: the recent entries as a timeline, five to a page.
    const float left_w = width - 412;
    kit::Panel* left = style::panel(parent, MARGIN, PAGE_TOP, left_w, PANEL_H, style::WHITE, 15, style::EDGE);
    style::label(left, "最近记录", 24, 16, 300, 34, 22, style::INK, true);
    char position[48];
    std::snprintf(position, sizeof position, "%d / %d", page + 1, pages);
    style::button(left, "", "right", left_w - 20 - 40, 14, 40, 38,
                  [this, sheets, pages] { turn(sheets->context(), 1, pages); });
    style::label(left, position, left_w - 20 - 40 - 76, 14, 76, 38, 15, style::SOFT, false,
                 style::Align::Centre);
    style::button(left, "", "left", left_w - 20 - 40 - 76 - 40, 14, 40, 38,
                  [this, sheets, pages] { turn(sheets->context(), -1, pages); });

    if (entries == 0) {
        style::icon(left, "journal", (left_w - 72) / 2, 136, 72, style::GREEN);
        style::label(left, "手账的第一页", 24, 228, left_w - 48, 40, 24, style::INK, true,
                     style::Align::Centre);
        kit::Label* hint = style::para(left, "领养伙伴，或去自然世界记录一次观察，这里便会留下第一条记录。",
                                       48, 280, left_w - 96, 60, 16, style::SOFT);
        hint->align = kit::Align::Centre;
    } else {
        const int first = PER_PAGE * page;
        const int last = std::min(entries, first + PER_PAGE);
        for (int i = first; i < last; ++i) {
            const json& entry = journal[std::size_t(i)];
            const float y = ENTRY_TOP + ENTRY_STEP * float(i - first);
            kit::Panel* disc = style::panel(left, 24, y, DISC, DISC, style::MINT, DISC / 2);
            const std::string icon = as_text(get(entry, "icon"));
            style::icon(disc, icon.empty() ? std::string("journal") : icon, 8, 8, 20, style::GREEN);
            // The thread runs toward the next entry's disc, so it stops at the last one on the page.
            if (i + 1 < last) style::line(left, 24 + DISC / 2, y + DISC + 4, 1, ENTRY_STEP - DISC - 8);
            const float text_x = 24 + DISC + 16;
            style::label(left, as_text(get(entry, "title")), text_x, y - 2, left_w - text_x - 24 - 120, 28,
                         18, style::INK, true);
            style::label(left, SheetParts::date(as_int(get(entry, "at"))), left_w - 24 - 120, y - 2, 120, 28,
                         14, style::MUTED, false, style::Align::Right);
            style::label(left, as_text(get(entry, "body")), text_x, y + 26, left_w - text_x - 24, 24, 14,
                         style::MUTED);
        }
    }

    // Right: the newest photograph and the way to the album.
    const float right_x = width - MARGIN - RIGHT_W;
    kit::Panel* right =
        style::panel(parent, right_x, PAGE_TOP, RIGHT_W, PANEL_H, style::WHITE, 15, style::EDGE);
    style::icon(right, "camera", 24, 23, 22, style::GREEN);
    style::label(right, "影像收藏", 54, 16, 220, 34, 22, style::INK, true);
    const json& photos = get(v.state, "photos");
    const float pic_w = RIGHT_W - 48, pic_h = 240;
    if (!photos.is_array() || photos.empty()) {
        specimen_mat(right, 24, 66, pic_w, pic_h);
        style::icon(right, "camera", 24 + (pic_w - 64) / 2, 66 + (pic_h - 64) / 2, 64, style::GREEN);
        style::para(right, "在龟房或自然世界点“留影”，把当时的水光和伙伴收入手账。", 24, 66 + pic_h + 20,
                    pic_w, 90, 15, style::SOFT);
    } else {
        const json& newest = photos[0];
        // A photo whose file stays on another device shows its caption alone, as the album does.
        if (auto texture = c.sheets.photo_texture(newest)) {
            kit::Panel* frame = style::panel(right, 24, 66, pic_w, pic_h, style::MINT, 10);
            frame->clip = true;
            frame->clip_radius = 10;
            kit::Picture* picture = style::picture(frame, kit::TextureRef(texture), 0, 0, pic_w, pic_h);
            picture->fit = kit::Fit::Cover;
        }
        style::label(right, photo_caption(v, newest), 24, 66 + pic_h + 14, pic_w, 30, 17, style::INK, true);
        style::label(right, SheetParts::date(as_int(get(newest, "at"))), 24, 66 + pic_h + 44, pic_w, 24, 14,
                     style::MUTED);
        char view[64];
        std::snprintf(view, sizeof view, "查看 %d 张影像", int(photos.size()));
        style::button(
            right, view, "camera", 24, PANEL_H - 24 - 46, pic_w, 46,
            [h = &c.host] { h->open_sheet(AlbumSheet::TITLE); }, style::ButtonKind::Primary);
    }

    // The frame's last units, under both panels.
    const float rule_y = PAGE_TOP + PANEL_H + 9;
    style::line(parent, MARGIN, rule_y, width - 2 * MARGIN);
    style::button(
        parent, "好友与展览", "users", width - MARGIN - 160, rule_y + 8, 160, 40,
        [sheets] { CommunitySheet::open(sheets->context()); }, style::ButtonKind::Outlined);
}

void JournalPage::turn(const SheetContext& c, int dir, int total) {
    if (total < 1) total = 1;
    page = ((page + dir) % total + total) % total;
    c.host.schedule();
}

}  // namespace velmora
