#include "ui/pages_parts.hpp"

#include <algorithm>
#include <cmath>

#include "ui/entry.hpp"
#include "ui/illustration_mat.hpp"
#include "ui/main.hpp"
#include "ui/sheets/journal_page.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora::pages {

float text_width(MainScreen& host, const kit::Font& font, float size, const std::string& text) {
    const float scale = host.frame && host.frame->scale > 0 ? host.frame->scale : 1;
    const int px = std::max(1, int(std::lround(size * scale)));
    return host.ui.text().measure(font, px, text) / scale;
}

kit::Widget* specimen_mat(kit::Widget* parent, kit::Rect box, kit::Color paper) {
    SpecimenMat* mat = velmora::specimen_mat(parent, box);
    mat->paper = paper;
    return mat;
}

void journey_button(MainScreen& host, bool wild) { host.entry->journey(host, wild); }

void draw_journal_page(MainScreen& host) { host.sheets->journal().draw(host.sheets->context(), host.frame); }

}  // namespace velmora::pages
