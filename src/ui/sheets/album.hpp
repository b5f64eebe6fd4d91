// The photograph album "影像": one photograph a page, newest first, with its caption. It keeps the
// page (the photograph shown).
#pragma once

#include <string>

#include "game/rules/json.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class AlbumSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Album;
    static constexpr const char* TITLE = "影像";
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
};

// "region  ·  species": the caption of a photograph on the journal page and in the album.
std::string photo_caption(const Velmora& v, const json& record);

}  // namespace velmora
