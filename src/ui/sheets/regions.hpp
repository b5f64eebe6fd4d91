// The field map "区域地图": a card per nature region, locked until the research points it needs.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class RegionsSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Regions;
    static constexpr const char* TITLE = "区域地图";
    void draw(const SheetContext& c, kit::Widget* body) override;

private:
    static void enter_region(const SheetContext& c, int index);
};

}  // namespace velmora
