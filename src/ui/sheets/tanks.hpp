// The habitats sheet "生态缸": a card per habitat type (enter the player's tank of that type, or
// build one) and the switcher through the player's tanks in the order they were built.
#pragma once

#include <functional>
#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

class TanksSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Tanks;
    static constexpr const char* TITLE = "生态缸";
    void draw(const SheetContext& c, kit::Widget* body) override;

private:
    static void tank_switch(const SheetContext& c, const std::string& id);
    static void choose_tank(const SheetContext& c, const std::string& key);
    static void add_tank(const SheetContext& c);
};

// A card of the habitats sheet and the field map: a button of kind "active" for the current choice,
// "outlined" otherwise, and a picture cropped to a rounded frame inside it.
kit::Button* sheet_card(kit::Widget* body, kit::Rect box, bool current, std::function<void()> press);
kit::Picture* cropped_picture(kit::Widget* parent, const std::string& path, kit::Rect box);

}  // namespace velmora
