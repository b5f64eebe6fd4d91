// The habitat care sheet "养护": water devices, lighting, tidying and the winter plan of the tank
// the player stands in.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class CareSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Care;
    static constexpr const char* TITLE = "养护";
    void record(const SheetContext& c) override;
    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
