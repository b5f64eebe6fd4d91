// The life record "档案" of the active turtle: the species column and its own figures (days kept,
// length, weight, temperament, adoption date), with the ways to its growth chart, the journal and
// the weight rankings.
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class LifeRecordSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::LifeRecord;
    static constexpr const char* TITLE = "档案";
    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
