// The credits sheet "制作信息": what the game is made with, and the packaged licence texts of the
// platform and the two fonts in a scroll area.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class CreditsSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Credits;
    static constexpr const char* TITLE = "制作信息";
    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
