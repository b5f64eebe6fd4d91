// Small pieces the page files share: text measuring in design units, the specimen mat the species
// pictures lie on, and the first-meeting journey button of the headline band.
#pragma once

#include <string>

#include "kit/widgets.hpp"

namespace velmora {
class MainScreen;
namespace pages {

// Default paper of a specimen mat; the guide's cards give their own.
inline constexpr kit::Color MAT_PAPER = kit::Color::hex("#e7ebdb");

// Width of one line of text in design units, measured at the size it is drawn on screen.
float text_width(MainScreen& host, const kit::Font& font, float size, const std::string& text);
// A pass-through specimen mat at a place in the parent's units.
kit::Widget* specimen_mat(kit::Widget* parent, kit::Rect box, kit::Color paper = MAT_PAPER);
// The first-meeting journey button, drawn by the entry screens into the headline band.
void journey_button(MainScreen& host, bool wild);
// The journal tab's content under its headline: the sheets' journal page.
void draw_journal_page(MainScreen& host);

}  // namespace pages
}  // namespace velmora
