#include "ui/sheets/journal_page.hpp"

#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/illustration_mat.hpp"
#include "ui/main.hpp"
#include "ui/sheets/album.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float PAGE_TOP = 151, PANEL_H = 493;
constexpr float MARGIN = 36, RIGHT_W = 320;
constexpr float ENTRY_TOP = 66, ENTRY_STEP = 79, DISC = 36;
constexpr float RIGHT_GAP = 20;  // between the two panels
constexpr float PAD = 24;        // inside both panels
constexpr style::Rect LEFT_HEADING{PAD, 16, 300, 34};

// The pager at the left panel's top right: arrows either side of "page / pages".
constexpr float TURN_Y = 14, TURN_W = 40, TURN_H = 38, TURN_MARGIN = 20, POSITION_W = 76;

// An empty journal: a large icon over the heading and the paragraph, centred.
constexpr float EMPTY_ICON = 72, EMPTY_ICON_Y = 136, EMPTY_TITLE_Y = 228, EMPTY_TITLE_H = 40;
constexpr float EMPTY_TEXT_X = 48, EMPTY_TEXT_Y = 280, EMPTY_TEXT_H = 60;

// An entry: its icon on a disc, a thread down to the next disc, the title and date over the body.
constexpr float DISC_ICON = 20, THREAD_GAP = 4, TEXT_GAP = 16, DATE_W = 120;
constexpr float TITLE_UP = 2, ENTRY_TITLE_H = 28, BODY_Y = 26, BODY_H = 24;

// The photo panel: the camera icon and heading, the newest photo over its caption and date, the
// way to the album along its bottom.
constexpr style::Rect RIGHT_HEADING{54, 16, 220, 34};
constexpr float HEADING_ICON_Y = 23, HEADING_ICON = 22;
constexpr float PICTURE_Y = 66, PICTURE_H = 240, EMPTY_CAMERA = 64;
constexpr float PHOTO_NOTE_GAP = 20, PHOTO_NOTE_H = 90;
constexpr float CAPTION_GAP = 14, CAPTION_H = 30, DATE_GAP = 44, DATE_H = 24, ALBUM_H = 46;

// Under both panels: a rule and the way to the community at the right.
constexpr float RULE_GAP = 9, COMMUNITY_GAP = 8, COMMUNITY_W = 160, COMMUNITY_H = 40;

}  // namespace

void JournalPage::draw(const SheetContext& c, kit::Widget* parent) {
    Velmora& v = c.velmora;
    const float width = c.host.width_ui;
    Sheets* sheets = &c.sheets;
    const json& journal = get(v.state(), "journal");
    const int entries = journal.is_array() ? int(journal.size()) : 0;
    const int pages = std::max(1, (entries + PER_PAGE - 1) / PER_PAGE);
    page = std::clamp(page, 0, pages - 1);

    // Left: the recent entries as a timeline, five to a page.
    const float left_w = width - (2 * MARGIN + RIGHT_W + RIGHT_GAP);
    kit::Panel* left =
        style::panel(parent, {MARGIN, PAGE_TOP, left_w, PANEL_H}, style::WHITE, 15, style::EDGE);
    style::label(left, "最近记录", LEFT_HEADING, style::text::heading);
    char position[48];
    std::snprintf(position, sizeof position, "%d / %d", page + 1, pages);
    style::button(left, "", "right", {left_w - TURN_MARGIN - TURN_W, TURN_Y, TURN_W, TURN_H},
                  [this, sheets, pages] { turn(sheets->context(), 1, pages); });
    style::label(left, position, {left_w - TURN_MARGIN - TURN_W - POSITION_W, TURN_Y, POSITION_W, TURN_H},
                 style::text::key.centred());
    style::button(left, "", "left",
                  {left_w - TURN_MARGIN - TURN_W - POSITION_W - TURN_W, TURN_Y, TURN_W, TURN_H},
                  [this, sheets, pages] { turn(sheets->context(), -1, pages); });

    if (entries == 0) {
        style::icon(left, "journal", (left_w - EMPTY_ICON) / 2, EMPTY_ICON_Y, EMPTY_ICON, style::GREEN);
        style::label(left, "手账的第一页", {PAD, EMPTY_TITLE_Y, left_w - 2 * PAD, EMPTY_TITLE_H},
                     style::text::title.centred());
        kit::Label* hint = style::para(left, "领养伙伴，或去自然世界记录一次观察，这里便会留下第一条记录。",
                                       {EMPTY_TEXT_X, EMPTY_TEXT_Y, left_w - 2 * EMPTY_TEXT_X, EMPTY_TEXT_H},
                                       style::text::paragraph);
        hint->align = kit::Align::Centre;
    } else {
        const int first = PER_PAGE * page;
        const int last = std::min(entries, first + PER_PAGE);
        for (int i = first; i < last; ++i) {
            const json& entry = journal[std::size_t(i)];
            const float y = ENTRY_TOP + ENTRY_STEP * float(i - first);
            kit::Panel* disc = style::panel(left, {PAD, y, DISC, DISC}, style::MINT, DISC / 2);
            const std::string icon = as_text(get(entry, "icon"));
            style::icon(disc, icon.empty() ? std::string("journal") : icon, (DISC - DISC_ICON) / 2,
                        (DISC - DISC_ICON) / 2, DISC_ICON, style::GREEN);
            // The thread runs toward the next entry's disc, so it stops at the last one on the page.
            if (i + 1 < last)
                style::line(left, PAD + DISC / 2, y + DISC + THREAD_GAP, 1,
                            ENTRY_STEP - DISC - 2 * THREAD_GAP);
            const float text_x = PAD + DISC + TEXT_GAP;
            style::label(left, as_text(get(entry, "title")),
                         {text_x, y - TITLE_UP, left_w - text_x - PAD - DATE_W, ENTRY_TITLE_H},
                         style::text::name);
            style::label(left, SheetParts::date(as_int(get(entry, "at"))),
                         {left_w - PAD - DATE_W, y - TITLE_UP, DATE_W, ENTRY_TITLE_H},
                         style::text::note.right());
            style::label(left, as_text(get(entry, "body")),
                         {text_x, y + BODY_Y, left_w - text_x - PAD, BODY_H}, style::text::note);
        }
    }

    // Right: the newest photograph and the way to the album.
    const float right_x = width - MARGIN - RIGHT_W;
    kit::Panel* right =
        style::panel(parent, {right_x, PAGE_TOP, RIGHT_W, PANEL_H}, style::WHITE, 15, style::EDGE);
    style::icon(right, "camera", PAD, HEADING_ICON_Y, HEADING_ICON, style::GREEN);
    style::label(right, "影像收藏", RIGHT_HEADING, style::text::heading);
    const json& photos = get(v.state(), "photos");
    const float pic_w = RIGHT_W - 2 * PAD, pic_h = PICTURE_H;
    if (!photos.is_array() || photos.empty()) {
        specimen_mat(right, {PAD, PICTURE_Y, pic_w, pic_h});
        style::icon(right, "camera", PAD + (pic_w - EMPTY_CAMERA) / 2, PICTURE_Y + (pic_h - EMPTY_CAMERA) / 2,
                    EMPTY_CAMERA, style::GREEN);
        style::para(right, "在龟房或自然世界点“留影”，把当时的水光和伙伴收入手账。",
                    {PAD, PICTURE_Y + pic_h + PHOTO_NOTE_GAP, pic_w, PHOTO_NOTE_H},
                    style::text::paragraph_small);
    } else {
        const json& newest = photos[0];
        // A photo whose file stays on another device shows its caption alone, as the album does.
        if (auto texture = c.sheets.photo_texture(newest)) {
            kit::Panel* frame = style::panel(right, {PAD, PICTURE_Y, pic_w, pic_h}, style::MINT, 10);
            frame->clip = true;
            frame->clip_radius = 10;
            kit::Picture* picture = style::picture(frame, kit::TextureRef(texture), {0, 0, pic_w, pic_h});
            picture->fit = kit::Fit::Cover;
        }
        style::label(right, photo_caption(v, newest),
                     {PAD, PICTURE_Y + pic_h + CAPTION_GAP, pic_w, CAPTION_H}, style::text::name.sized(17));
        style::label(right, SheetParts::date(as_int(get(newest, "at"))),
                     {PAD, PICTURE_Y + pic_h + DATE_GAP, pic_w, DATE_H}, style::text::note);
        char view[64];
        std::snprintf(view, sizeof view, "查看 %d 张影像", int(photos.size()));
        style::button(
            right, view, "camera", {PAD, PANEL_H - PAD - ALBUM_H, pic_w, ALBUM_H},
            [h = &c.host] { h->open_sheet(AlbumSheet::ID); }, style::ButtonKind::Primary);
    }

    // The frame's last units, under both panels.
    const float rule_y = PAGE_TOP + PANEL_H + RULE_GAP;
    style::line(parent, MARGIN, rule_y, width - 2 * MARGIN);
    style::button(
        parent, "好友与展览", "users",
        {width - MARGIN - COMMUNITY_W, rule_y + COMMUNITY_GAP, COMMUNITY_W, COMMUNITY_H},
        [sheets] { CommunitySheet::open(sheets->context()); }, style::ButtonKind::Outlined);
}

void JournalPage::turn(const SheetContext& c, int dir, int total) {
    if (total < 1) total = 1;
    page = ((page + dir) % total + total) % total;
    c.host.schedule();
}

}  // namespace velmora
