// The players' market, the third tab of the nature market: list a tradable good at a whole price,
// search the listings, buy another player's or take back one's own, four to a page. It keeps its
// page and its search text; the listings themselves are the host's last reply of "/market".
#pragma once

#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

class OnlineMarketSheet final : public Sheet {
public:
    static constexpr int LISTINGS_PAGE = 4;
    int page = 0;
    std::string filter;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
};

}  // namespace velmora
