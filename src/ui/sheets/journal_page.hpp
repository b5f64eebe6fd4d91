// The life journal page, drawn straight into the journal tab's frame (not a sheet): the recent
// entries as a timeline five to a page, the newest photograph with the way to the album, and the
// way to the community. It keeps its page.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class JournalPage {
public:
    static constexpr int PER_PAGE = 5;
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* parent);
    void turn(const SheetContext& c, int dir, int total);
};

}  // namespace velmora
