// The workshop "制作台": every recipe with its materials, time and fee, five to a page, and the
// stations in use. It keeps its page.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class WorkshopSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Workshop;
    static constexpr const char* TITLE = "制作台";
    static constexpr int STATIONS = 3;
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
};

}  // namespace velmora
