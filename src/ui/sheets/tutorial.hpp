// The tutorial "教学": the five first steps of a keeper, and the way back to the home page.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class TutorialSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Tutorial;
    static constexpr const char* TITLE = "教学";
    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
