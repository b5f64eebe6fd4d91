// The nature market "自然市集": goods at the day's price, the daily purchase orders, and the tab
// that hosts the players' listings. It keeps its tab and its page, and the players' market it hosts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/sheets/online_market.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class Velmora;

class MarketSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Market;
    static constexpr const char* TITLE = "自然市集";
    std::string mode = "物资";
    int page = 0;
    OnlineMarketSheet online;

    void record(const SheetContext& c) override;
    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext& c) override;
    // Another tab starts at its first page; the players' listings are read again on the way in.
    void set_mode(const SheetContext& c, const std::string& tab);

private:
    // The goods or orders of the current tab, in the order they are listed.
    std::vector<std::string> listed(const Velmora& v) const;
    std::map<std::string, std::int64_t> prices_;  // today's quotes of the goods on the page
};

}  // namespace velmora
