// The visiting sheet "参观龟房": another player's tank with its decor where its owner put it, and
// the ways to share, like and save it. It keeps the room it was opened on.
#pragma once

#include <string>

#include "game/rules/json.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class VisitSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Visit;
    static constexpr const char* TITLE = "参观龟房";
    json room = json::object();  // the server's reply for the room being visited

    void draw(const SheetContext& c, kit::Widget* body) override;
    // Reads the room of `handle` and opens the sheet on it; a refusal is a toast.
    static void open(const SheetContext& c, const std::string& handle);
};

}  // namespace velmora
