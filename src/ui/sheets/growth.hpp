// The growth record "成长曲线": the active turtle's length or weight by measured day. It keeps which
// of the two the chart shows.
#pragma once

#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

class GrowthSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Growth;
    static constexpr const char* TITLE = "成长曲线";
    std::string field = "length";  // "length" or "weight"

    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
