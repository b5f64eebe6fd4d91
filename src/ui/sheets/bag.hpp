// The inventory "背包": every item the bag holds, five to a page, each with the way to use it (a
// decor piece goes to the editor, anything else to the workshop). It keeps its page.
#pragma once

#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

class BagSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Bag;
    static constexpr const char* TITLE = "背包";
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
    // A decor piece opens the editor on the home page with the piece ready to place.
    static void use_item(const SheetContext& c, const std::string& id, bool placeable);
};

}  // namespace velmora
