// The species plate "物种详情": the specimen mat, names and features of the species the main screen
// points at, its identification notes or ecology, and the way to adopt it, to its project or to
// the turtle the player keeps. It keeps which of the two note sections it shows.
#pragma once

#include <string>

#include "game/rules/json.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class SpeciesPlateSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::SpeciesPlate;
    static constexpr const char* TITLE = "物种详情";
    std::string section = "辨识手记";  // or "生态资料"

    void draw(const SheetContext& c, kit::Widget* body) override;
    void flip_section(const SheetContext& c);
    // The species before or after `id` in the registry's order, wrapping at both ends.
    static void next_species(const SheetContext& c, const std::string& id, int dir);
    // The plate's main button: the turtle's record, its project, the habitat it needs, or adoption.
    static void guide_primary(const SheetContext& c, const std::string& id);
};

// The left column the plate and the life record share: the specimen mat with the species picture,
// the title and subtitle, and the feature chips. `profile` is the life record's face.
void specimen_column(const SheetContext& c, kit::Widget* body, const std::string& id, bool profile);

}  // namespace velmora
